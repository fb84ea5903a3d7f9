#pragma once
// The wire form of DDE conversations: length-prefixed frames of UTF-8 text.
//
// A frame is a 4-byte big-endian payload length N (1 <= N <= kMaxFrameBytes) followed by
// N payload bytes: one kind byte, then the message's texts in UTF-8. A message with two
// texts (initiate: service and topic; poke: item and data) separates them by one NUL
// byte; the first text never holds a NUL.

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::dde {

inline constexpr qsizetype kMaxFrameBytes = 1 << 20;

enum class MessageKind : char {
    Initiate = 'I',   // client: service, topic
    Execute = 'E',    // client: command
    Poke = 'P',       // client: item, data
    Request = 'R',    // client: item
    Terminate = 'T',  // client: no text
    Ack = 'A',        // server: positive acknowledgement, no text
    Nack = 'N',       // server: negative acknowledgement, reason
    Data = 'D',       // server: the answer to a request
};

struct Message {
    Message(MessageKind k = MessageKind::Ack, QString one = {}, QString two = {})
        : kind(k), first(std::move(one)), second(std::move(two)) {}

    MessageKind kind;
    QString first;   // service, command, item, reason or data
    QString second;  // topic or poked data

    bool operator==(const Message&) const = default;
};

// The frame of a message, or an empty array when it cannot be sent: its first text of a
// two-text message holds a NUL, or the payload would exceed kMaxFrameBytes.
QByteArray encodeFrame(const Message& message);

// Collects received bytes and hands out whole messages. After a malformed or oversized
// frame it stays failed: the conversation it belongs to cannot be trusted any more.
class FrameReader {
public:
    void append(const QByteArray& bytes);
    // The next complete message; nothing when more bytes are needed or the reader failed.
    std::optional<Message> next();
    bool failed() const { return !error_.isEmpty(); }
    QString error() const { return error_; }
    // Bytes received but not yet handed out as a message.
    qsizetype pending() const { return buffer_.size() - offset_; }

private:
    std::optional<Message> fail(const QString& why);

    QByteArray buffer_;
    qsizetype offset_ = 0;
    QString error_;
};

}  // namespace platform::dde
