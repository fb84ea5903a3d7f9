/*
 * Turns a table object's stored bytes into a TableSpec, whose columns are in the form
 * TableColumnLayout takes, and decodes background values. The table's own background stays a raw
 * number in the spec; ClassifyTableBackground reads it by the same rules that CellBackgrounds
 * applies to each cell's value.
 */
#include "reader/render/table/table_spec.h"

#include "reader/engine/format/layout.h"
#include "reader/engine/util/hex_colour.h"

#include <QtEndian>

namespace render {

namespace L = engine::layout::table;

TableSpec TableSpecFromRecord(const engine::TAEHobjectRecord& record) {
    TableSpec table;
    table.rows = record.byteAt(L::Rows);
    const int columns = qMin<int>(record.byteAt(L::Columns), L::MaxColumns);
    for (int c = 0; c < columns; ++c) {
        TableColumn column;
        const quint8 mode = record.byteAt(L::ColumnModes + c);
        column.mode = mode <= 2 ? static_cast<ColumnMode>(mode) : ColumnMode::Fixed;
        // Modes take one byte per column but widths two, hence the doubled offset. Whether the
        // number means percent or pixels depends on the mode.
        column.value = record.int16At(L::ColumnWidths + 2 * c);
        table.columns.append(column);
    }
    table.spacing = record.byteAt(L::CellSpacing);
    table.widthInPercent = record.byteAt(L::WidthInPercent) != 0;
    table.widthPercentage = record.byteAt(L::WidthPercentage);
    table.fixedWidth = record.int16At(L::FixedWidth);
    table.cellMarginX = record.int16At(L::CellMarginX);
    table.cellMarginY = record.int16At(L::CellMarginY);
    table.background = record.int32At(L::Background);
    return table;
}

// A picture also gives an invalid colour, so kind must be checked to tell it from transparent.
QColor TableBackground::qColor() const {
    return kind == Kind::Colour ? engine::ColorToQColor(colour) : QColor();
}

TableBackground ClassifyTableBackground(qint32 value) {
    TableBackground background;
    // As unsigned, negative values land above both ranges: -1 becomes 0xFFFFFFFF and stays
    // transparent, as do 0x2000000 to 0x2FFFFFF.
    const quint32 bits = static_cast<quint32>(value);
    if (bits < 0x2000000u) {
        background.kind = TableBackground::Kind::Colour;
        background.colour = bits & 0xFFFFFFu;
    } else if (bits >= 0x3000000u && bits <= 0x3FFFFFFu) {
        background.kind = TableBackground::Kind::Picture;
        background.pictureIndex = static_cast<qint32>(bits & 0xFFFFFFu);
    }
    return background;
}

QList<TableBackground> CellBackgrounds(const QByteArray& content, int rows, int columns) {
    QList<TableBackground> backgrounds;
    const qsizetype count = static_cast<qsizetype>(qMax(rows, 0)) * qMax(columns, 0);
    backgrounds.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // A cell needs all four of its bytes: with 10 bytes for 4 cells, the first two are read
        // and the others are transparent.
        if ((i + 1) * 4 <= content.size()) {
            backgrounds.append(ClassifyTableBackground(qFromLittleEndian<qint32>(content.constData() + i * 4)));
        } else {
            backgrounds.append(TableBackground{});
        }
    }
    return backgrounds;
}

}  // namespace render
