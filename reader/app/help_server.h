#pragma once
// The help server: other programs show a page of a book in a running reader by sending
// "Show " + book path + "|" + page to the DDE service "Tarnview", topic "NeedHelp". The
// request becomes a pending book link that the window follows on the next tick of a
// 400 ms timer, on its own thread; several requests within one tick leave only the last.

#include "platform/dde/server.h"

#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace readerapp {

inline const QString kHelpService = QStringLiteral("Tarnview");
inline const QString kHelpTopic = QStringLiteral("NeedHelp");
inline constexpr int kHelpTickMs = 400;

// The link an execute request asks for: "vexo://" + up to 127 characters after the first
// blank of its first line, when the verb before that blank is "SHOW" or "VISUALIZZA" in
// any letter case; nothing otherwise.
std::optional<QString> ParseHelpRequest(const QString& request);

// A one-shot timer the help server starts; tests fire it by hand.
class TickTimer {
public:
    virtual ~TickTimer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    std::function<void()> OnTick;
};

class QtTickTimer final : public TickTimer {
public:
    explicit QtTickTimer(int intervalMs);
    void start() override { timer_.start(); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

class HelpServer {
public:
    // `onTick` runs on the timer's tick; it takes the pending link with TakePending().
    explicit HelpServer(std::function<void()> onTick, std::unique_ptr<TickTimer> timer = {});
    ~HelpServer();
    HelpServer(const HelpServer&) = delete;
    HelpServer& operator=(const HelpServer&) = delete;

    // Starts serving; false (with errorString()) when another reader serves already.
    bool listen();
    QString errorString() const { return server_.errorString(); }

    bool RequestPending() const { return pending_; }
    QString PendingLink() const { return link_; }
    // The link to follow now (clears the pending request), or nothing.
    std::optional<QString> TakePending();
    TickTimer& Timer() { return *timer_; }

    // What the execute handler does with one request.
    void ExecuteMacro(const QString& request);

private:
    void Tick();

    std::function<void()> onTick_;
    std::unique_ptr<TickTimer> timer_;
    platform::dde::Server server_;
    bool pending_ = false;
    QString link_;
};

}  // namespace readerapp
