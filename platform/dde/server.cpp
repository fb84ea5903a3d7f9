#include "platform/dde/server.h"

#include "platform/dde/frame.h"
#include "platform/dde/names.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::dde {

struct Server::Conversation {
    QLocalSocket* socket = nullptr;
    FrameReader reader;
    bool initiated = false;
    bool busy = false;    // a handler of this conversation is running
    bool closed = false;  // ended while a handler ran; dropped when it returns
};

namespace {

enum class Probe { Nothing, Live, Stale };

// Whether a process accepts connections on the socket file at `path`. A connection to a
// socket whose owner is gone is refused at once, so this never waits.
Probe probeSocket(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(bytes.size()) >= sizeof(address.sun_path)) {
        return Probe::Nothing;  // listen() reports the name as too long
    }
    std::memcpy(address.sun_path, bytes.constData(), bytes.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Probe::Live;  // cannot tell: never take over a name that may be served
    }
    const int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    const int error = errno;
    ::close(fd);
    if (result == 0) {
        return Probe::Live;
    }
    switch (error) {
        case ENOENT:
            return Probe::Nothing;
        case ECONNREFUSED:
        case ENOTSOCK:
            return Probe::Stale;
        default:
            return Probe::Live;  // e.g. a full backlog: someone is serving
    }
}

// Holds an exclusive lock on a folder while a server checks and takes its name, so two
// servers starting at once cannot both decide that a stale socket is theirs.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
        : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

}  // namespace

Server::Server(QString service, QString topic, Handlers handlers)
    : service_(std::move(service)), topic_(std::move(topic)), handlers_(std::move(handlers)) {}

Server::~Server() {
    *alive_ = false;
    close();
}

bool Server::isListening() const {
    return server_ && server_->isListening();
}

bool Server::listen() {
    if (isListening()) {
        return true;
    }
    error_.clear();
    const QString name = QStringLiteral("DDE service \"%1\", topic \"%2\"").arg(service_, topic_);
    QString folderError;
    path_ = dde::socketPath(service_, topic_, &folderError);
    if (path_.isEmpty()) {
        error_ = QStringLiteral("Cannot serve %1: %2").arg(name, folderError);
        return false;
    }
    FolderLock lock(QFileInfo(path_).path());
    switch (probeSocket(path_)) {
        case Probe::Live:
            error_ = QStringLiteral("Cannot serve %1: another program serves it already.").arg(name);
            return false;
        case Probe::Stale:
            if (!QLocalServer::removeServer(path_) || QFileInfo::exists(path_)) {
                error_ = QStringLiteral("Cannot serve %1: the stale socket \"%2\" cannot be removed.").arg(name, path_);
                return false;
            }
            break;
        case Probe::Nothing:
            break;
    }
    server_ = std::make_unique<QLocalServer>();
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { accept(); });
    if (!server_->listen(path_)) {
        error_ = QStringLiteral("Cannot serve %1 at \"%2\": %3").arg(name, path_, server_->errorString());
        server_.reset();
        return false;
    }
    return true;
}

void Server::close() {
    for (auto& [socket, conversation] : conversations_) {
        conversation->closed = true;
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    }
    conversations_.clear();
    if (server_) {
        server_->close();  // removes the socket file
        server_.reset();
    }
}

void Server::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(nullptr);
        auto conversation = std::make_shared<Conversation>();
        conversation->socket = socket;
        conversations_[socket] = conversation;
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { receive(socket); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] { end(socket); });
        if (socket->bytesAvailable() > 0) {
            receive(socket);
        }
    }
}

void Server::end(QLocalSocket* socket) {
    const auto found = conversations_.find(socket);
    if (found == conversations_.end()) {
        return;
    }
    const auto conversation = found->second;
    conversations_.erase(found);
    conversation->closed = true;
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

void Server::receive(QLocalSocket* socket) {
    const auto found = conversations_.find(socket);
    if (found == conversations_.end()) {
        return;
    }
    const auto conversation = found->second;
    conversation->reader.append(socket->readAll());
    if (conversation->busy) {
        return;  // the running handler's loop below picks the new frames up
    }
    const auto alive = alive_;
    conversation->busy = true;
    while (!conversation->closed) {
        const auto message = conversation->reader.next();
        if (!message) {
            break;
        }
        const bool goOn = answer(*conversation, *message);
        if (!*alive) {
            return;  // a handler destroyed the server
        }
        if (!goOn) {
            break;
        }
        conversation->reader.append(socket->readAll());
    }
    conversation->busy = false;
    if (!conversation->closed && conversation->reader.failed()) {
        end(socket);  // a malformed or oversized frame: this conversation only
    }
}

bool Server::answer(Conversation& conversation, const Message& message) {
    auto reply = [&](const Message& answer) {
        if (!conversation.closed) conversation.socket->write(encodeFrame(answer));
    };
    if (!conversation.initiated) {
        // Names are compared without regard to letter case, as the socket name is.
        if (message.kind != MessageKind::Initiate || message.first.toCaseFolded() != service_.toCaseFolded() ||
            message.second.toCaseFolded() != topic_.toCaseFolded()) {
            reply({MessageKind::Nack, QStringLiteral("no such service and topic")});
            conversation.socket->flush();
            end(conversation.socket);
            return false;
        }
        conversation.initiated = true;
        reply({MessageKind::Ack});
        return true;
    }
    switch (message.kind) {
        case MessageKind::Execute: {
            const bool positive = handlers_.execute ? handlers_.execute(message.first) : true;
            reply(positive ? Message{MessageKind::Ack} : Message{MessageKind::Nack, QStringLiteral("execute refused")});
            return true;
        }
        case MessageKind::Poke: {
            const bool positive = handlers_.poke && handlers_.poke(message.first, message.second);
            reply(positive ? Message{MessageKind::Ack} : Message{MessageKind::Nack, QStringLiteral("poke refused")});
            return true;
        }
        case MessageKind::Request: {
            const auto data = handlers_.request ? handlers_.request(message.first) : std::nullopt;
            const QByteArray frame = data ? encodeFrame({MessageKind::Data, *data}) : QByteArray();
            if (frame.isEmpty()) {
                reply({MessageKind::Nack, QStringLiteral("request refused")});
            } else if (!conversation.closed) {
                conversation.socket->write(frame);
            }
            return true;
        }
        case MessageKind::Terminate:  // not answered: the client has gone already
            end(conversation.socket);
            return false;
        default:
            // A second initiate or a server's message from a client: the peer is confused.
            end(conversation.socket);
            return false;
    }
}

}  // namespace platform::dde
