#pragma once
// Small pieces of scanning the stored text markup that both converters share.

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace convert {

// The position just past the '>' that ends the tag starting at `from`, or the text's end.
qsizetype TagEnd(const QByteArray& text, qsizetype from, qsizetype end);

// The value of an object or link mark "<$" + eight hexadecimal digits + ">" at `at`.
std::optional<quint32> MarkValue(const QByteArray& text, qsizetype at, qsizetype end);

// The end of the text: its first zero byte, or its size.
qsizetype TextEnd(const QByteArray& text);

// Past the end of a dropped section: "<D" runs to "<d>", "<F" to "<f>", "<R" to "<r>".
qsizetype DroppedSectionEnd(const QByteArray& text, qsizetype at, qsizetype end);

// Cells of the open tables, innermost last, and the cell a "<T>" closes.
class OpenTables {
public:
    void push(int cells, int columns);
    bool empty() const { return count_ == 0; }
    bool outermost() const { return count_ == 1; }
    // Closes the innermost table's current cell: answers whether it was the last of its
    // row, and whether rows remain after it.
    struct CellEnd {
        bool lastOfRow = false;
        bool rowsRemain = false;
        bool wasOutermost = false;
    };
    CellEnd closeCell();
    int depth() const { return count_; }

private:
    struct Table {
        int cells;
        int total;
        int columns;
    };
    // Tables nested deeper are not followed: their cell ends count for the table around
    // them, so damaged text cannot grow the stack.
    static constexpr int MaxDepth = 64;
    Table tables_[MaxDepth]{};
    int count_ = 0;
};

}  // namespace convert
