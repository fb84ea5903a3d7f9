#pragma once
// The server side of DDE conversations on one service and topic.
//
// A server listens on a local socket (names.h) and answers every conversation a client
// opens there: each execute and poke is acknowledged positively or negatively, each
// request answered with data or refused. Handlers run on the thread that owns the server,
// from its event loop. A client's calls block that client's thread (client.h), so a
// client and a server in one thread would only time out: tests run a server in a thread
// of its own (testing/server_thread.h) or in another process.
//
// Only one server of a service and topic exists per user: listen() fails while another
// process serves the name, and that server keeps serving; a socket file left by a server
// that died is removed and taken over. A malformed or oversized frame ends only the
// conversation it came on.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace platform::dde {

struct Handlers {
    // The answer to an execute: true acknowledges it positively. Unset: positive.
    std::function<bool(const QString& command)> execute;
    // The answer to a poke: true acknowledges it positively. Unset: negative.
    std::function<bool(const QString& item, const QString& data)> poke;
    // The data of an item, or nothing to refuse the request. Unset: refused.
    std::function<std::optional<QString>(const QString& item)> request;
};

class Server {
public:
    Server(QString service, QString topic, Handlers handlers = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool listen();
    void close();
    bool isListening() const;
    // Why listen() failed, naming the service, topic and cause.
    QString errorString() const { return error_; }
    QString socketPath() const { return path_; }
    int conversationCount() const { return static_cast<int>(conversations_.size()); }

private:
    struct Conversation;
    void accept();
    void receive(QLocalSocket* socket);
    // Answers one message; false ends the conversation.
    bool answer(Conversation& conversation, const struct Message& message);
    void end(QLocalSocket* socket);

    QString service_;
    QString topic_;
    Handlers handlers_;
    QString path_;
    QString error_;
    std::unique_ptr<QLocalServer> server_;
    std::map<QLocalSocket*, std::shared_ptr<Conversation>> conversations_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::dde
