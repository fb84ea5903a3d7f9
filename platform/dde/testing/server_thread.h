#pragma once
// Test support: a DDE server running in a thread of its own, so that a test can call
// the blocking client from its main thread; and a clock that moves on by a fixed step
// each time it is read, so that time-outs pass without the test waiting for them.

#include "platform/dde/clock.h"
#include "platform/dde/server.h"

#include <QString>
#include <atomic>
#include <memory>

class QObject;
class QThread;

namespace platform::dde::testing {

class ServerThread {
public:
    // Starts the thread and, in it, a server on the service and topic; handlers run in
    // that thread. listening() tells whether the server got its name.
    ServerThread(const QString& service, const QString& topic, Handlers handlers = {});
    ~ServerThread();
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    bool listening() const { return listening_; }
    QString errorString() const { return error_; }
    int conversationCount() const;

private:
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> context_;  // lives in thread_: calls into the server run there
    std::unique_ptr<Server> server_;    // lives in thread_; made and destroyed there
    bool listening_ = false;
    QString error_;
};

class SteppingClock final : public Clock {
public:
    explicit SteppingClock(qint64 stepMs) : step_(stepMs) {}
    qint64 nowMs() const override { return now_.fetch_add(step_) + step_; }
    qint64 readings() const { return now_.load() / step_; }

private:
    qint64 step_;
    mutable std::atomic<qint64> now_{0};
};

}  // namespace platform::dde::testing
