#pragma once
// A stored text held in memory, read in place. The text ends at its first zero byte (or
// at the end of the buffer when it has none): nothing is ever read beyond that point.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace render {

class MarkupStream {
public:
    explicit MarkupStream(QByteArrayView bytes) : data_(bytes.data()), size_(bytes.size()) {
        const void* zero = size_ > 0 ? std::memchr(data_, 0, static_cast<size_t>(size_)) : nullptr;
        end_ = zero ? static_cast<const char*>(zero) - data_ : size_;
    }

    qsizetype pos() const { return pos_; }
    void seek(qsizetype pos) { pos_ = qBound<qsizetype>(0, pos, end_); }
    void skip(qsizetype n) { seek(pos_ + n); }
    // seek for a position the caller knows is within the text (0 .. end()).
    void moveTo(qsizetype pos) {
        Q_ASSERT(pos >= 0 && pos <= end_);
        pos_ = pos;
    }
    // The end of the text: the position of the zero byte, or the buffer's size.
    qsizetype end() const { return end_; }
    bool atEnd() const { return pos_ >= end_; }
    // The byte at pos + k, or 0 at and beyond the end of the text.
    char peek(qsizetype k = 0) const { return pos_ + k < end_ ? data_[pos_ + k] : '\0'; }
    bool lookingAt(const char* s) const {
        const qsizetype n = static_cast<qsizetype>(std::strlen(s));
        return pos_ + n <= end_ && std::memcmp(data_ + pos_, s, static_cast<size_t>(n)) == 0;
    }
    // The first position at or after pos of c, or the end of the text. What is looked
    // for (a tag's end, the next tag) mostly stands within a few bytes, so those are
    // looked at before the library's search is called.
    qsizetype find(char c) const { return find(c, pos_); }
    qsizetype find(char c, qsizetype from) const {
        const qsizetype near = std::min(end_, from + 8);
        for (; from < near; ++from) {
            if (data_[from] == c) {
                return from;
            }
        }
        if (from >= end_) {
            return end_;
        }
        const void* hit = std::memchr(data_ + from, c, static_cast<size_t>(end_ - from));
        return hit ? static_cast<const char*>(hit) - data_ : end_;
    }
    // The first position at or after pos of the text s, or the end of the text.
    qsizetype find(QByteArrayView s) const {
        const QByteArrayView rest(data_ + pos_, end_ - pos_);
        const qsizetype at = rest.indexOf(s);
        return at < 0 ? end_ : pos_ + at;
    }
    const char* data() const { return data_; }
    // The text up to its end, for routines that take a byte array (no copy).
    QByteArray textView() const { return QByteArray::fromRawData(data_, end_); }

    // Nesting of table cells being read, to bound recursion on damaged texts.
    int depth = 0;

private:
    const char* data_;
    qsizetype size_;
    qsizetype end_ = 0;
    qsizetype pos_ = 0;
};

}  // namespace render
