/*
 * Finds the limits of tags, marks, dropped sections and text in the stored markup, as byte
 * offsets, and works out which table cell a cell mark closes. The scanning functions keep no state
 * and work up to the end the caller gives. OpenTables keeps a stack: push adds a table and
 * closeCell counts down the innermost one.
 */
#include "reader/convert/markup_scan.h"

#include <cstring>

namespace convert {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

qsizetype TextEnd(const QByteArray& text) {
    const void* zero = text.isEmpty() ? nullptr : std::memchr(text.constData(), 0, static_cast<size_t>(text.size()));
    return zero ? static_cast<const char*>(zero) - text.constData() : text.size();
}

qsizetype TagEnd(const QByteArray& text, qsizetype from, qsizetype end) {
    for (qsizetype i = from; i < end; ++i) {
        if (text[i] == '>') {
            return i + 1;
        }
    }
    return end;
}

std::optional<quint32> MarkValue(const QByteArray& text, qsizetype at, qsizetype end) {
    // A mark takes 11 bytes: two opening characters, eight digits, and the closing bracket at
    // offset 10.
    if (at + 11 > end || text[at + 10] != '>') {
        return std::nullopt;
    }
    quint32 value = 0;
    for (int i = 0; i < 8; ++i) {
        const int d = hexDigit(text[at + 2 + i]);
        if (d < 0) {
            return std::nullopt;
        }
        value = (value << 4) | static_cast<quint32>(d);
    }
    return value;
}

qsizetype DroppedSectionEnd(const QByteArray& text, qsizetype at, qsizetype end) {
    const char closing[4] = {'<', static_cast<char>(text[at + 1] + ('a' - 'A')), '>', 0};
    const qsizetype hit = QByteArrayView(text.constData(), end).indexOf(QByteArrayView(closing, 3), at + 2);
    return hit < 0 ? end : hit + 3;
}

void OpenTables::push(int cells, int columns) {
    if (cells <= 0 || columns <= 0) {
        return;  // a table without cells has no "<T>" to count
    }
    if (count_ == MaxDepth) {
        return;
    }
    tables_[count_++] = Table{cells, cells, columns};
}

OpenTables::CellEnd OpenTables::closeCell() {
    CellEnd result;
    if (count_ == 0) {
        return result;
    }
    Table& t = tables_[count_ - 1];
    const int index = t.total - t.cells;
    // With 6 cells in 3 columns and 4 still open, index is 2: this cell ends its row, and 4 > 3 -
    // 2 means that rows remain.
    result.lastOfRow = index % t.columns == t.columns - 1;
    result.rowsRemain = t.cells > t.columns - index % t.columns;
    result.wasOutermost = count_ == 1;
    if (t.cells <= 1) {
        --count_;
    } else {
        --t.cells;
    }
    return result;
}

}  // namespace convert
