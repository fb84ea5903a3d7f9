#pragma once
// What a table object's record says about its grid (rows, columns and their width modes,
// spacing, width, margins) and how a stored background value reads.

#include "reader/engine/format/record.h"
#include "reader/render/table/table_layout.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QtGlobal>

namespace render {

struct TableSpec {
    int rows = 0;
    QList<TableColumn> columns;
    int spacing = 0;
    bool widthInPercent = false;
    int widthPercentage = 0;
    int fixedWidth = 0;
    int cellMarginX = 0;
    int cellMarginY = 0;
    qint32 background = -1;  // as stored; see TableBackground
};

// Reads the grid of a table object's record. A column count above the record's room for
// columns is cut to that room; a width mode other than 0..2 counts as a fixed width.
TableSpec TableSpecFromRecord(const engine::TAEHobjectRecord& record);

// A stored background of the table or of a cell.
struct TableBackground {
    enum class Kind { Transparent, Colour, Picture };
    Kind kind = Kind::Transparent;
    quint32 colour = 0;       // 0x00BBGGRR (red in the low byte), as every colour of a book
    qint32 pictureIndex = 0;  // index of the image object (kind 5)

    QColor qColor() const;  // invalid unless kind is Colour
    bool operator==(const TableBackground&) const = default;
};

// 0 .. 0x1FFFFFF a colour (its low 24 bits), 0x3000000 .. 0x3FFFFFF a picture (its low
// 24 bits the image index), anything else (negative values included) transparent.
TableBackground ClassifyTableBackground(qint32 value);

// The cells' backgrounds from the table's content: one little-endian int32 per cell, row
// by row. Cells the content does not reach are transparent.
QList<TableBackground> CellBackgrounds(const QByteArray& content, int rows, int columns);

}  // namespace render
