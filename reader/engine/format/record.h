#pragma once
// Fixed-size byte records of the book format: the 1978-byte header (`TAEHheader`), the
// 668-byte object record (`TAEHobjectRecord`) and the kind-table entry (`TAEHkindEntry`).
// Integers are little-endian. A "short string" is one length byte followed by that many
// single-byte (Windows-1252) characters; its capacity counts characters, so it occupies
// capacity + 1 bytes. Field offsets live in layout.h.

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

#include <array>
#include <cstddef>

namespace engine {

// Little-endian access to a fixed block of bytes. Reads and writes that would leave the
// block read 0 and write nothing: offsets come from layout.h, never from a file.
template <std::size_t N>
class FixedRecord {
public:
    static constexpr int Size = static_cast<int>(N);

    quint8 byteAt(int at) const { return inside(at, 1) ? bytes_[static_cast<std::size_t>(at)] : 0; }
    void setByte(int at, quint8 value) {
        if (inside(at, 1)) {
            bytes_[static_cast<std::size_t>(at)] = value;
        }
    }
    qint16 int16At(int at) const { return static_cast<qint16>(readLe(at, 2)); }
    void setInt16(int at, qint16 value) { writeLe(at, 2, static_cast<quint16>(value)); }
    qint32 int32At(int at) const { return static_cast<qint32>(readLe(at, 4)); }
    void setInt32(int at, qint32 value) { writeLe(at, 4, static_cast<quint32>(value)); }

    // The characters of the short string at `at`, at most `capacity` of them (and never
    // past the end of the block), whatever its length byte says.
    QByteArray shortString(int at, int capacity) const {
        if (!inside(at, 1)) {
            return {};
        }
        int length = qMin<int>(byteAt(at), capacity);
        length = qMin(length, Size - at - 1);
        return QByteArray(reinterpret_cast<const char*>(bytes_.data()) + at + 1, qMax(length, 0));
    }
    // Stores at most `capacity` characters; the rest of the string's room is left as it was.
    void setShortString(int at, int capacity, const QByteArray& text) {
        if (!inside(at, 1)) {
            return;
        }
        const int length = qMin<int>(qMin<int>(static_cast<int>(text.size()), capacity), qMin(255, Size - at - 1));
        bytes_[static_cast<std::size_t>(at)] = static_cast<quint8>(length);
        for (int i = 0; i < length; ++i) {
            bytes_[static_cast<std::size_t>(at + 1 + i)] = static_cast<quint8>(text[i]);
        }
    }

    void fill(quint8 value) { bytes_.fill(value); }
    void fillRange(int at, int count, quint8 value) {
        for (int i = qMax(at, 0); i < qMin(at + count, Size); ++i) {
            bytes_[static_cast<std::size_t>(i)] = value;
        }
    }
    // Copies up to Size bytes from `source`; answers how many were copied.
    int assign(const char* source, qsizetype count) {
        const int n = static_cast<int>(qMin<qsizetype>(count, Size));
        for (int i = 0; i < n; ++i) {
            bytes_[static_cast<std::size_t>(i)] = static_cast<quint8>(source[i]);
        }
        return n;
    }

    const quint8* data() const { return bytes_.data(); }
    quint8* data() { return bytes_.data(); }
    QByteArray toByteArray() const { return QByteArray(reinterpret_cast<const char*>(bytes_.data()), Size); }

    bool operator==(const FixedRecord&) const = default;

protected:
    std::array<quint8, N> bytes_{};

private:
    static bool inside(int at, int width) { return at >= 0 && at + width <= Size; }
    quint32 readLe(int at, int width) const {
        if (!inside(at, width)) {
            return 0;
        }
        const quint8* in = bytes_.data() + at;
        quint32 value = 0;
        for (int i = width - 1; i >= 0; --i) {
            value = (value << 8) | in[i];
        }
        return value;
    }
    void writeLe(int at, int width, quint32 value) {
        if (!inside(at, width)) {
            return;
        }
        quint8* out = bytes_.data() + at;
        for (int i = 0; i < width; ++i) {
            out[i] = static_cast<quint8>(value >> (8 * i));
        }
    }
};

// The book header. A default-constructed header is all zero.
class TAEHheader : public FixedRecord<1978> {};

// One object record. A default-constructed record is filled with 0xFF, as a record is
// before its bytes are read, so that fields beyond a short stored record read as 0xFF.
class TAEHobjectRecord : public FixedRecord<668> {
public:
    TAEHobjectRecord() { fill(0xFF); }
};

// The stored bytes of one record read in place: reads what a TAEHobjectRecord filled with
// 0xFF and then given these bytes (at most 668 of them) would read, without copying them.
class StoredRecordView {
public:
    static constexpr int Size = TAEHobjectRecord::Size;

    StoredRecordView(const char* bytes, qsizetype count)
        : bytes_(reinterpret_cast<const quint8*>(bytes)), count_(static_cast<int>(qMin<qsizetype>(count, Size))) {}

    quint8 byteAt(int at) const {
        if (at < 0 || at >= Size) {
            return 0;
        }
        return at < count_ ? bytes_[at] : 0xFF;
    }
    qint16 int16At(int at) const { return static_cast<qint16>(readLe(at, 2)); }
    qint32 int32At(int at) const { return static_cast<qint32>(readLe(at, 4)); }

private:
    quint32 readLe(int at, int width) const {
        if (at >= 0 && at + width <= count_) {
            // Wholly inside the stored bytes: read at once (the common case when checking).
            const quint8* p = bytes_ + at;
            return width == 4 ? qFromLittleEndian<quint32>(p) : width == 2 ? qFromLittleEndian<quint16>(p) : *p;
        }
        if (at < 0 || at + width > Size) {
            return 0;
        }
        quint32 value = 0;
        for (int i = width - 1; i >= 0; --i) {
            value = (value << 8) | byteAt(at + i);
        }
        return value;
    }

    const quint8* bytes_;
    int count_;
};

// One kind-table entry: where the kind's records start (relative to the record base),
// the size of one record, and the number of records.
struct TAEHkindEntry {
    qint32 offset = 0;
    qint32 recordSize = 0;
    qint32 count = 0;
    bool operator==(const TAEHkindEntry&) const = default;
};

inline constexpr int KindEntrySize = 12;

}  // namespace engine
