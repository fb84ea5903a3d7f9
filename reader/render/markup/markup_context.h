#pragma once
// What reading and writing stored text needs from the book and the page around it: the
// paragraph-style objects, the page's control index list (the embedded objects that
// object marks name), text measurement and the boxes that report damaged values. The
// document set implements it for a page; tests use FakeMarkupContext.

#include "reader/render/measure/text_measurer.h"
#include "reader/render/styles/style_object.h"

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

namespace render {

class MarkupStream;
class TAEHparag;

// Identifier translations used while pasting: old style ObjectIds (kind 17) and
// LocalObjectIds to the new ones, and old control indexes of object marks to new ones.
// A value without an entry stays as it is.
struct PasteTranslation {
    std::vector<std::pair<qint32, qint32>> ids;
    std::vector<std::pair<qint32, qint32>> marks;

    static qint32 translate(const std::vector<std::pair<qint32, qint32>>& list, qint32 value);
};

// The cells of a table: the texts that follow its object mark, row after row and cell
// after cell within a row, each ended by "<T>".
class MarkupTable {
public:
    virtual ~MarkupTable() = default;
    // Reads the cell texts at the stream's position and leaves the stream after the last
    // "<T>" it read.
    virtual void readCells(MarkupStream& stream, const PasteTranslation* translation, bool readOnly, bool locked) = 0;
    // The mark was followed by "<@>": the table has no cell texts.
    virtual void readNoCells() {}
    // Appends the cell texts, each followed by "<T>" (or "<@>" for a table that has none).
    virtual void writeCells(QByteArray& out) const = 0;
    // The cell texts, row after row, for copying a table with its cells.
    virtual std::vector<const std::vector<std::unique_ptr<TAEHparag>>*> cellTexts() const { return {}; }
};

// An object shown inside a text: one entry of the page's control index list.
class MarkupObject {
public:
    virtual ~MarkupObject() = default;
    // Its index in the page's control index list: what its mark names.
    virtual int controlIndex() const = 0;
    // The size of its control with the object's offsets, in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The table behind the object, when it is one (object kind 8).
    virtual MarkupTable* table() const { return nullptr; }
};

class MarkupContext {
public:
    virtual ~MarkupContext() = default;

    // The paragraph-style object (kind 17) with this index, or none.
    virtual const StyleObject* styleObject(int index) const = 0;
    // The object at this place of the page's control index list, or none.
    virtual MarkupObject* controlAt(int index) = 0;
    virtual const TextMeasurer& measurer() const = 0;
    // Whether the boxes that read the text are read-only (cell boxes take it over).
    virtual bool readOnly() const { return true; }
    // A value cut off by the end of the text: the error box "Truncated line!" (the
    // information box for a font name).
    virtual void reportTruncatedLine(bool asError);
};

}  // namespace render
