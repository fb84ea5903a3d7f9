/*
 * Turns an execute request into one pending link and holds it until the timer fires. ExecuteMacro
 * parses and stores the link and starts the timer; Tick stops it and runs the callback, which
 * collects the link with TakePending.
 */
#include "reader/app/help_server.h"

#include "reader/app/startup.h"

namespace readerapp {

std::optional<QString> ParseHelpRequest(const QString& request) {
    const QString line = request.section(u'\n', 0, 0).section(u'\r', 0, 0);
    const qsizetype blank = line.indexOf(u' ');
    if (blank < 0) return std::nullopt;
    const QString verb = line.left(blank).toUpper();
    if (verb != u"SHOW" && verb != u"VISUALIZZA") return std::nullopt;
    return QStringLiteral("vexo://") + line.mid(blank + 1, kMaxLinkText);
}

QtTickTimer::QtTickTimer(int intervalMs) {
    timer_.setInterval(intervalMs);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (OnTick) OnTick();
    });
}

HelpServer::HelpServer(std::function<void()> onTick, std::unique_ptr<TickTimer> timer)
    : onTick_(std::move(onTick)),
      timer_(timer ? std::move(timer) : std::make_unique<QtTickTimer>(kHelpTickMs)),
      server_(kHelpService, kHelpTopic,
              platform::dde::Handlers{[this](const QString& command) {
                                          ExecuteMacro(command);
                                          return true;
                                      },
                                      {},
                                      {}}) {
    timer_->OnTick = [this] { Tick(); };
}

HelpServer::~HelpServer() {
    // The callback captures this, so it is cleared before the members are destroyed.
    timer_->OnTick = nullptr;
}

bool HelpServer::listen() {
    return server_.listen();
}

void HelpServer::ExecuteMacro(const QString& request) {
    const std::optional<QString> link = ParseHelpRequest(request);
    if (!link) return;
    pending_ = true;
    link_ = *link;
    // Starting a running QTimer restarts its interval, so a further request delays the tick by
    // another full period.
    timer_->start();
}

std::optional<QString> HelpServer::TakePending() {
    if (!pending_) return std::nullopt;
    pending_ = false;
    return link_;
}

void HelpServer::Tick() {
    timer_->stop();
    if (onTick_) onTick_();
}

}  // namespace readerapp
