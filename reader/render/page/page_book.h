#pragma once
// The book behind a shown page. `PageBook` joins a page's working copy (a `TAEHtesto` of
// the document set) to the rich text box that shows it: it answers the markup's questions
// (styles, the embedded objects that object marks name, measuring), makes and hands out
// the controls of embedded objects, gives the box its text to load and takes it back, and
// serialises and registers the objects that copy and paste carry.

#include "reader/engine/docset/aeh_object.h"
#include "reader/render/markup/cell_grid.h"
#include "reader/render/markup/formatted_text.h"
#include "reader/render/markup/markup_context.h"
#include "reader/render/richtext/aeh_box.h"

#include <QPointer>

#include <map>
#include <memory>

namespace render {

class TAEHpage;

// A control made by the render layer for a document object: the widget that shows it,
// freed with the object's control.
class WidgetControl : public engine::ObjectControl {
public:
    explicit WidgetControl(QWidget* widget) : widget_(widget) {}
    ~WidgetControl() override { delete widget_.data(); }
    QWidget* Widget() const { return widget_; }

private:
    QPointer<QWidget> widget_;
};

// The widget of an object's control, or none.
QWidget* ControlWidget(const engine::TAEHoggetto& object);

// One entry of the page's control index list as the markup and the layout see it.
class PageObject : public MarkupObject {
public:
    PageObject(engine::TAEHoggetto& object, int index, MarkupContext& context);
    int controlIndex() const override { return index_; }
    int width() const override;
    int height() const override;
    MarkupTable* table() const override { return grid_.get(); }
    engine::TAEHoggetto& Object() const { return object_; }
    MarkupCellGrid* Grid() const { return grid_.get(); }

private:
    engine::TAEHoggetto& object_;
    int index_;
    std::unique_ptr<MarkupCellGrid> grid_;
};

class PageBook : public MarkupContext, public FormattedTextObjects, public BoxObjectHost, public BoxTextObject {
public:
    // `text` is the working copy whose embedded-object list the object marks name; its
    // controls go on `page` (none: no controls are made).
    PageBook(engine::TAEHtesto& text, TAEHpage* page);
    ~PageBook() override;

    engine::TAEHtesto& Text() const { return text_; }
    engine::TAEHset* Set() const { return text_.Set(); }
    TAEHpage* Page() const { return page_; }
    // The entry whose control is this widget, or none.
    PageObject* ObjectOf(const QWidget* control) const;
    // The box that shows the text (set by the control factory).
    void SetBox(TAEHbox* box) { box_ = box; }
    TAEHbox* Box() const { return box_; }

    // --- MarkupContext
    const StyleObject* styleObject(int index) const override;
    MarkupObject* controlAt(int index) override;
    const TextMeasurer& measurer() const override;
    bool readOnly() const override;

    // --- BoxObjectHost
    void Prepare(MarkupObject& object, int availableWidth) override;
    int VerticalAlignmentOf(const MarkupObject& object) const override;
    QWidget* ControlOf(MarkupObject& object) override;
    QImage PictureOf(MarkupObject& object) override;

    // --- BoxTextObject
    MarkupContext& Context() override { return *this; }
    int TextVersion() const override;
    QByteArray MainContent() override;
    QByteArray LeadingContent() override;
    QByteArray TrailingContent() override;
    void StoreContent(const QByteArray& bytes) override;
    engine::TAEHtesto* SourceText() override { return &text_; }

    // --- FormattedTextObjects
    bool serializeLink(qint32 localId, qint32& kind, engine::SerializedObject& object) override;
    bool serializeShared(qint32 objectId, engine::SerializedObject& object) override;
    bool serializeControl(int controlIndex, int mode, qint32& kind, engine::SerializedObject& object) override;
    std::vector<qint32> references(qint32 kind, const engine::SerializedObject& object, bool full) override;
    std::optional<qint32> addLink(qint32 kind, const engine::SerializedObject& object) override;
    std::optional<qint32> addShared(qint32 kind, const engine::SerializedObject& object) override;
    std::optional<int> addControl(qint32 kind, const engine::SerializedObject& object,
                                  const PasteTranslation& translation) override;
    void makeUndoRecord(const QString& caption) override;

private:
    std::unique_ptr<engine::TAEHoggetto> objectFrom(qint32 kind, const engine::SerializedObject& object) const;

    engine::TAEHtesto& text_;
    TAEHpage* page_;
    TAEHbox* box_ = nullptr;
    mutable std::map<int, std::unique_ptr<StyleObject>> styles_;
    std::map<const engine::TAEHoggetto*, std::unique_ptr<PageObject>> objects_;
};

// Every named element of a box's text (embedded objects, in tables' cells too, then the
// link objects its characters name), each once, with its name in lower case.
struct NamedObject {
    QByteArray name;
    engine::TAEHoggetto* object = nullptr;
};
std::vector<NamedObject> ListNamedObjects(const TAEHbox& box, const PageBook& book);

// Gives the box a page's background picture (an image object, kind 5; none clears it).
void SetBackgroundObject(TAEHbox& box, engine::TAEHoggetto* image);

}  // namespace render
