/*
 * Runs a server in a second thread and carries the calls into it through a context object that
 * lives there. The constructor, the destructor and conversationCount() block until the queued work
 * is done, so a handler must not call them: it would wait for itself.
 */
#include "platform/dde/testing/server_thread.h"

#include <QMetaObject>
#include <QThread>

namespace platform::dde::testing {

ServerThread::ServerThread(const QString& service, const QString& topic, Handlers handlers)
    : thread_(std::make_unique<QThread>()), context_(std::make_unique<QObject>()) {
    context_->moveToThread(thread_.get());
    thread_->start();
    QMetaObject::invokeMethod(
        context_.get(),
        [&] {
            server_ = std::make_unique<Server>(service, topic, std::move(handlers));
            listening_ = server_->listen();
            error_ = server_->errorString();
        },
        Qt::BlockingQueuedConnection);
}

ServerThread::~ServerThread() {
    // Must come before quit(): this call needs the thread's event loop, and the server's sockets
    // belong to that thread.
    QMetaObject::invokeMethod(
        context_.get(), [&] { server_.reset(); }, Qt::BlockingQueuedConnection);
    context_.release()->deleteLater();  // deleted in its thread as the thread finishes
    thread_->quit();
    thread_->wait();
}

int ServerThread::conversationCount() const {
    int count = 0;
    QMetaObject::invokeMethod(
        context_.get(), [&] { count = server_->conversationCount(); }, Qt::BlockingQueuedConnection);
    return count;
}

}  // namespace platform::dde::testing
