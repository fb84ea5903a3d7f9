#pragma once
// The print twins of a page's objects. A printed page (`TAEHpageP`) has the page's
// working copy make its print objects through the engine's print-object factory, which
// this library registers: the text box (`TAEHboxP`) of the page with its sub-texts, and
// for each embedded object by kind a printed table (`TMyyTableP`), a printed picture
// (`TMyyImageP`) or a placeholder that keeps the object's room (`TMyyRectangleP`). The
// text is laid out by the screen's layout code on the printer (see TextPrintJob); the
// objects take part in it with their printed extents.

#include "reader/engine/docset/object_views.h"
#include "reader/print/text_printer.h"
#include "reader/render/markup/cell_grid.h"
#include "reader/render/table/table_spec.h"

#include <QColor>
#include <QImage>

#include <memory>
#include <vector>

namespace engine {
class TAEHoggetto;
class TAEHpicture;
class TAEHset;
class TAEHtesto;

// What the print objects of one printed page share.
class PrintPage {
public:
    virtual ~PrintPage() = default;
};
}  // namespace engine

namespace print {

// Registers the print objects' factory with the engine (once; later calls do nothing).
void RegisterPrintObjects();

class TAEHboxP;

class TAEHpageP : public engine::PrintPage {
public:
    // Pages print into `job` with the book's paragraph styles.
    TAEHpageP(TextPrintJob& job, render::MarkupContext& styles, engine::TAEHset* set);
    ~TAEHpageP() override;

    // Prints one page object: a protected page that does not open is skipped without a
    // message; a registered page prints from its working copy, an unregistered one as it
    // is. The page starts a new sheet of the job. False on a printer error only.
    bool Riempi(engine::TAEHtesto& page);

    TextPrintJob& Job() { return job_; }
    engine::TAEHset* Set() const { return set_; }
    // The context the page's texts are read in: object marks name `Objects()`.
    PrinterContext& Context() { return context_; }
    std::vector<PrintedObject*>& Objects() { return objects_; }
    render::LayoutObjectHost& LayoutHost();

private:
    class Host;
    TextPrintJob& job_;
    engine::TAEHset* set_;
    std::vector<PrintedObject*> objects_;
    PrinterContext context_;
    std::unique_ptr<Host> host_;
};

// A background as a box paints it: a colour (invalid: none) and a picture tiled over it.
struct BoxBackground {
    QColor colour;
    std::shared_ptr<engine::TAEHpicture> picture;
    bool empty() const { return !colour.isValid() && !picture; }
};
// Paints a background over `rect`, the picture's tiles on a grid through `grid` in steps
// of its size at the page's image scale.
void PaintBackground(TAEHpageP& page, const BoxBackground& background, const QRect& rect, QPoint grid);
// A picture as it goes on paper: a GIF's first frame and a JPEG composed onto white
// (transparent pixels print white); other pictures as they are.
QImage PaperImage(const engine::TAEHpicture& picture);

// Base of printed embedded objects.
class TPrintual : public engine::PrintObject, public PrintedObject {
public:
    TPrintual(engine::TAEHoggetto& object, TAEHpageP& page, int index) : object_(object), page_(page), index_(index) {}
    int controlIndex() const override { return index_; }
    int width() const override { return width_; }
    int height() const override { return height_; }

protected:
    engine::TAEHoggetto& object_;
    TAEHpageP& page_;
    int index_;
    int width_ = 110;
    int height_ = 110;
};

// An object that prints nothing and keeps its room.
class TMyyRectangleP : public TPrintual {
public:
    TMyyRectangleP(engine::TAEHoggetto& object, TAEHpageP& page, int index) : TPrintual(object, page, index) {
        width_ = height_ = 105;
    }
};

// A picture placed in the text: its placed size at the page's image scale, reduced in
// proportion to the printable width when wider.
class TMyyImageP : public TPrintual {
public:
    TMyyImageP(engine::TAEHoggetto& object, TAEHpageP& page, int index);
    void Prepare(int availableWidth) override;
    int VerticalAlignment() const override;
    void Print(QPainter& painter, QPoint at, const QRect& sheet) override;

private:
    std::shared_ptr<engine::TAEHpicture> picture_;
};

// A table: one nested text per cell, placed by the screen's column layout in printer
// pixels, with the table's and the cells' fills when nested backgrounds print.
class TMyyTableP : public TPrintual {
public:
    TMyyTableP(engine::TAEHoggetto& object, TAEHpageP& page, int index);
    ~TMyyTableP() override;
    render::MarkupTable* table() const override { return grid_.get(); }
    void Prepare(int availableWidth) override;
    void Print(QPainter& painter, QPoint at, const QRect& sheet) override;
    // Above the cell lines that would cross y.
    int BreakBefore(int y) const override;

private:
    struct Cell;
    BoxBackground backgroundOf(const render::TableBackground& stored) const;

    render::TableSpec spec_;
    std::unique_ptr<render::MarkupCellGrid> grid_;
    std::vector<std::unique_ptr<Cell>> cells_;  // row by row
    render::TableLayoutResult layout_;
};

// The text box of a printed page: its paragraphs (the leading sub-text, the page's own,
// the trailing sub-text) and its background.
class TAEHboxP : public engine::PrintObject {
public:
    TAEHboxP(engine::TAEHtesto& text, TAEHpageP& page);
    ~TAEHboxP() override;
    // Reads the paragraphs; a text of the first version gives its message and false.
    bool LoadText();
    // Prints the paragraphs from the top of the current sheet. False on a printer error.
    bool Print();

private:
    engine::TAEHtesto& text_;
    TAEHpageP& page_;
    render::ParagraphList paragraphs_;
    BoxBackground background_;
};

}  // namespace print
