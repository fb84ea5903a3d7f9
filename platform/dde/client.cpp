/*
 * Carries each DDE call as one framed message and one framed answer over a local socket. initiate
 * connects, files the channel under a new number and sends the opening message through exchange,
 * which execute, poke and request use too; terminate writes its frame without waiting for an
 * answer. A time-out, a lost connection or a malformed answer removes the channel, while a refused
 * command, poke or request leaves it open.
 */
#include "platform/dde/client.h"

#include "platform/dde/frame.h"
#include "platform/dde/names.h"

#include <QLocalSocket>
#include <algorithm>

namespace platform::dde {

struct Client::Channel {
    QString service;
    QString topic;
    QLocalSocket socket;
    // Bytes that arrive beyond one answer stay here for the next call, so each socket needs a
    // reader of its own.
    FrameReader reader;

    QString name() const { return QStringLiteral("service \"%1\", topic \"%2\"").arg(service, topic); }
};

namespace {

// Blocking waits are cut into short slices so that a time-out is measured on the
// injected clock, not on the length of one blocking call.
constexpr int kWaitSliceMs = 20;

// 5000 ms left gives a wait of 20, and 7 left gives 7. The lower bound keeps out zero and negative
// values, since Qt takes -1 as a wait without limit.
int slice(qint64 remaining) {
    return static_cast<int>(std::clamp<qint64>(remaining, 1, kWaitSliceMs));
}

}  // namespace

Error::Error(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), kind_(kind) {}

// The clock is kept by reference and must outlive the client.
Client::Client(int timeoutMs, const Clock& clock) : timeoutMs_(timeoutMs), clock_(clock) {}

Client::~Client() {
    terminateAll();
}

// The reference holds until this channel is erased; opening or ending other channels does not move
// it.
Client::Channel& Client::channel(int number) {
    const auto found = channels_.find(number);
    if (found == channels_.end()) {
        throw Error(Error::Kind::UnknownChannel, QStringLiteral("DDE channel %1 is not open.").arg(number));
    }
    return *found->second;
}

int Client::initiate(const QString& service, const QString& topic) {
    auto opened = std::make_unique<Channel>();
    opened->service = service;
    opened->topic = topic;
    const QString name = opened->name();
    QString folderError;
    const QString path = socketPath(service, topic, &folderError);
    if (path.isEmpty()) {
        throw Error(Error::Kind::NoServer, QStringLiteral("No DDE conversation with %1: %2").arg(name, folderError));
    }
    // This deadline covers connecting only. exchange starts a new one for the handshake, so with a
    // time-out of 5000 ms the whole call can take nearly 10 seconds.
    const qint64 deadline = clock_.nowMs() + timeoutMs_;
    opened->socket.connectToServer(path);
    while (opened->socket.state() == QLocalSocket::ConnectingState) {
        const qint64 remaining = deadline - clock_.nowMs();
        if (remaining <= 0) {
            throw Error(Error::Kind::Timeout, QStringLiteral("The program serving DDE %1 does not answer.").arg(name));
        }
        opened->socket.waitForConnected(slice(remaining));
    }
    if (opened->socket.state() != QLocalSocket::ConnectedState) {
        throw Error(Error::Kind::NoServer, QStringLiteral("No program answers DDE for %1.").arg(name));
    }
    const int number = nextChannel_++;
    // The channel must be in the map before the handshake because exchange finds it by number. A
    // refused attempt still uses its number up: if 1 is refused, the next channel is 2.
    channels_[number] = std::move(opened);
    const Message answer = exchange(number, {MessageKind::Initiate, service, topic});
    if (answer.kind != MessageKind::Ack) {
        channels_.erase(number);
        throw Error(Error::Kind::Refused,
                    QStringLiteral("The program serving DDE %1 refused the conversation.").arg(name));
    }
    return number;
}

Message Client::exchange(int number, const Message& message) {
    Channel& open = channel(number);
    // A copy, because fail destroys the channel that open refers to. The error texts below are
    // built as arguments, before fail runs, so they can still read the reader.
    const QString name = open.name();
    auto fail = [&](Error::Kind kind, const QString& text) -> Error {
        channels_.erase(number);  // its stream can no longer be trusted
        return Error(kind, text);
    };
    const QByteArray frame = encodeFrame(message);
    if (frame.isEmpty()) {
        throw Error(Error::Kind::BadArgument, QStringLiteral("The text for DDE %1 cannot be sent.").arg(name));
    }
    const qint64 deadline = clock_.nowMs() + timeoutMs_;
    open.socket.write(frame);
    while (true) {
        // Buffered bytes are tried before the socket's state, so an answer sent just before the
        // server closed is still delivered.
        if (auto answer = open.reader.next()) {
            return *answer;
        }
        if (open.reader.failed()) {
            throw fail(Error::Kind::Protocol,
                       QStringLiteral("The answer over DDE %1 is malformed: %2.").arg(name, open.reader.error()));
        }
        // A closed socket counts as lost only once its unread bytes are used up.
        if (open.socket.state() != QLocalSocket::ConnectedState && open.socket.bytesAvailable() == 0) {
            throw fail(Error::Kind::Disconnected,
                       QStringLiteral("The program serving DDE %1 ended the conversation.").arg(name));
        }
        const qint64 remaining = deadline - clock_.nowMs();
        if (remaining <= 0) {
            throw fail(Error::Kind::Timeout, QStringLiteral("The program serving DDE %1 does not answer.").arg(name));
        }
        // With no event loop running, these waits are what moves data. The request goes out first,
        // and readAll below runs after either wait, so incoming bytes are picked up while a long
        // frame is still being sent.
        if (open.socket.bytesToWrite() > 0) {
            open.socket.waitForBytesWritten(slice(remaining));
        } else if (open.socket.bytesAvailable() == 0) {
            open.socket.waitForReadyRead(slice(remaining));
        }
        open.reader.append(open.socket.readAll());
    }
}

void Client::execute(int number, const QString& command) {
    const Message answer = exchange(number, {MessageKind::Execute, command});
    if (answer.kind != MessageKind::Ack) {
        // The refusal left the channel in place, so its name can still be looked up here. The
        // echoed command is cut to 200 characters.
        throw Error(Error::Kind::Refused, QStringLiteral("The program serving DDE %1 refused the command \"%2\".")
                                              .arg(channel(number).name(), command.left(200)));
    }
}

void Client::poke(int number, const QString& item, const QString& data) {
    const Message answer = exchange(number, {MessageKind::Poke, item, data});
    if (answer.kind != MessageKind::Ack) {
        throw Error(Error::Kind::Refused, QStringLiteral("The program serving DDE %1 refused the data for \"%2\".")
                                              .arg(channel(number).name(), item.left(200)));
    }
}

QString Client::request(int number, const QString& item) {
    const Message answer = exchange(number, {MessageKind::Request, item});
    if (answer.kind != MessageKind::Data) {
        throw Error(Error::Kind::Refused, QStringLiteral("The program serving DDE %1 has no data for \"%2\".")
                                              .arg(channel(number).name(), item.left(200)));
    }
    // An empty text is a valid answer; a refusal raises instead.
    return answer.first;
}

void Client::terminate(int number) {
    Channel& open = channel(number);
    // Not answered: the frame is written without waiting and the socket closed after it.
    open.socket.write(encodeFrame({MessageKind::Terminate}));
    // Has to come before the erase, which destroys the socket together with anything still in its
    // write buffer.
    open.socket.flush();
    open.socket.disconnectFromServer();
    channels_.erase(number);
}

void Client::terminateAll() {
    // terminate erases the entry, which would invalidate a running iterator, so each turn starts
    // again from the first channel.
    while (!channels_.empty()) {
        terminate(channels_.begin()->first);
    }
}

}  // namespace platform::dde
