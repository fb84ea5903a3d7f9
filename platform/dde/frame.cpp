/*
 * Turns messages into length-prefixed frames and received bytes back into messages. FrameReader
 * takes bytes in pieces of whatever size through append, and each call of next yields at most one
 * message, so several frames that arrive together need several calls. offset_ marks how far the
 * buffer has been consumed, and a non-empty error_ stops the reader for good.
 */
#include "platform/dde/frame.h"

#include <QStringDecoder>

namespace platform::dde {
namespace {

// Encoding and decoding both ask this whether a separator is present, so the two directions cannot
// disagree.
bool hasTwoTexts(MessageKind kind) {
    return kind == MessageKind::Initiate || kind == MessageKind::Poke;
}

bool isKnownKind(char byte) {
    switch (static_cast<MessageKind>(byte)) {
        case MessageKind::Initiate:
        case MessageKind::Execute:
        case MessageKind::Poke:
        case MessageKind::Request:
        case MessageKind::Terminate:
        case MessageKind::Ack:
        case MessageKind::Nack:
        case MessageKind::Data:
            return true;
    }
    return false;
}

// Strict UTF-8: a frame with invalid sequences is malformed, never silently repaired;
// a leading byte-order mark is part of the text and kept.
std::optional<QString> decodeText(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode() does its work only on conversion to QString, so hasError() means something only
    // after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

QByteArray encodeFrame(const Message& message) {
    QByteArray payload;
    payload.append(static_cast<char>(message.kind));
    const QByteArray first = message.first.toUtf8();
    // The reader splits at the first NUL: item "a\0b" with data "c" would arrive as item "a" and
    // data "b\0c". The second text may hold NULs.
    if (hasTwoTexts(message.kind) && first.contains('\0')) {
        return {};
    }
    payload.append(first);
    if (hasTwoTexts(message.kind)) {
        payload.append('\0');
        payload.append(message.second.toUtf8());
    }
    // The kind byte counts towards the limit, so a single text can have at most 1048575 bytes of
    // UTF-8.
    if (payload.size() > kMaxFrameBytes) {
        return {};
    }
    // A payload of 258 bytes gets the length bytes 0, 0, 1, 2.
    const auto size = static_cast<quint32>(payload.size());
    QByteArray frame;
    frame.reserve(4 + payload.size());
    frame.append(static_cast<char>((size >> 24) & 0xff));
    frame.append(static_cast<char>((size >> 16) & 0xff));
    frame.append(static_cast<char>((size >> 8) & 0xff));
    frame.append(static_cast<char>(size & 0xff));
    frame.append(payload);
    return frame;
}

void FrameReader::append(const QByteArray& bytes) {
    if (failed()) {
        return;
    }
    if (offset_ > 0 && offset_ == buffer_.size()) {
        buffer_.clear();
        offset_ = 0;
    }
    buffer_.append(bytes);
}

std::optional<Message> FrameReader::fail(const QString& why) {
    // failed() tests this text, so the reason must never be empty.
    error_ = why;
    buffer_.clear();
    offset_ = 0;
    return std::nullopt;
}

std::optional<Message> FrameReader::next() {
    if (failed() || pending() < 4) {
        return std::nullopt;
    }
    // Read as unsigned, since a length byte above 127 would otherwise be sign-extended and spoil
    // the sum.
    const auto* head = reinterpret_cast<const unsigned char*>(buffer_.constData() + offset_);
    const quint32 size = (quint32(head[0]) << 24) | (quint32(head[1]) << 16) | (quint32(head[2]) << 8) | head[3];
    if (size == 0) {
        return fail(QStringLiteral("empty frame"));
    }
    // Checked before waiting for the payload, so an oversized length fails at once instead of
    // filling the buffer.
    if (size > static_cast<quint32>(kMaxFrameBytes)) {
        return fail(QStringLiteral("frame of %1 bytes exceeds the limit of %2").arg(size).arg(kMaxFrameBytes));
    }
    // Nothing has been consumed yet, so the next call reads the same header again with more bytes
    // behind it.
    if (pending() - 4 < static_cast<qsizetype>(size)) {
        return std::nullopt;
    }
    const QByteArrayView payload(buffer_.constData() + offset_ + 4, size);
    if (!isKnownKind(payload[0])) {
        return fail(QStringLiteral("unknown message kind %1").arg(int(static_cast<unsigned char>(payload[0]))));
    }
    Message message;
    message.kind = static_cast<MessageKind>(payload[0]);
    QByteArrayView body = payload.sliced(1);
    QByteArrayView second;
    if (hasTwoTexts(message.kind)) {
        const qsizetype separator = body.indexOf('\0');
        if (separator < 0) {
            return fail(QStringLiteral("message without its second text"));
        }
        second = body.sliced(separator + 1);
        body = body.first(separator);
    }
    const auto first = decodeText(body);
    // For a message with one text this view is empty and decodes to an empty string, which is no
    // error.
    const auto secondText = decodeText(second);
    if (!first || !secondText) {
        return fail(QStringLiteral("text that is not UTF-8"));
    }
    if (message.kind == MessageKind::Terminate && !first->isEmpty()) {
        return fail(QStringLiteral("terminate with text"));
    }
    message.first = *first;
    message.second = *secondText;
    // Only now release the bytes the views above pointed into.
    offset_ += 4 + size;
    if (offset_ == buffer_.size()) {
        buffer_.clear();
        offset_ = 0;
    } else if (offset_ > 64 * 1024) {
        // Consumed bytes are cut off only after more than 65536 have built up, so a run of small
        // frames just moves offset_ instead of shifting the remaining bytes each time.
        buffer_.remove(0, offset_);
        offset_ = 0;
    }
    return message;
}

}  // namespace platform::dde
