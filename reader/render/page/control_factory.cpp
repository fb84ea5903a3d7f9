/*
 * Builds the widget for a document object on a page window and wires it to the page, its book and
 * its frame set. CreateControl chooses by object kind: a text gets a box with its own PageBook, a
 * table gets a grid of cells, and other kinds get a visual placed inside the page's box. The text
 * has to come first, since tables and visuals take the book it leaves on the page. Controls are
 * entered in the page's registry, and ControlPath later searches that registry to turn a changed
 * widget into the numbers of an undo path.
 */
#include "reader/render/page/control_factory.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/picture/picture.h"
#include "reader/render/objects/object_controls.h"
#include "reader/render/page/page_book.h"
#include "reader/render/page/page_window.h"
#include "reader/render/table/table_spec.h"
#include "reader/render/tablebox/table_box.h"

namespace render {

namespace L = engine::layout;

namespace {

// A text's control: the box and the book it reads through. The box goes first: its
// paragraphs point into the book.
class TextControl : public engine::ObjectControl {
public:
    TextControl(engine::TAEHtesto& text, TAEHpage& page) : book_(std::make_unique<PageBook>(text, &page)) {}
    // The page is detached only while it still points at this book, so a book set since then stays
    // in place. The box is deleted in the body because members are destroyed after it, which keeps
    // the book alive until the box is gone. If Qt has already deleted the box with its parent, the
    // QPointer is null and the delete does nothing.
    ~TextControl() override {
        if (book_->Page() && book_->Page()->Book() == book_.get()) {
            book_->Page()->SetBook(nullptr);
        }
        delete box_.data();
    }
    PageBook& Book() { return *book_; }
    void SetBox(TAEHbox* box) {
        box_ = box;
        book_->SetBox(box);
    }

private:
    std::unique_ptr<PageBook> book_;
    QPointer<TAEHbox> box_;
};

int numberIn(engine::TAEHundoIndiciList& registry, const QObject* control) {
    for (int i = 0; i < registry.Count(); ++i) {
        if (registry.Get(i) == control) {
            return i;
        }
    }
    return -1;
}

void applyPageState(TDragCustomControl& control, const TAEHpage& page, const engine::TAEHoggetto& object) {
    control.SetReadOnly(page.ReadOnly());
    control.SetAnimated(page.Animated());
    control.SetLocked(object.Locked);
}

std::unique_ptr<engine::ObjectControl> makeText(engine::TAEHtesto& text, TAEHpage& page) {
    auto control = std::make_unique<TextControl>(text, page);
    PageBook& book = control->Book();
    // The page must know the book, and the book its box, before the content is loaded:
    // CreateControl reads both to choose the parent of a visual and to find the cells of a table.
    page.SetBook(&book);
    auto* box = new TAEHbox(page.viewport());
    control->SetBox(box);
    box->SetPage(&page);
    box->SetBoxFrameSet(page.GetFrameSet());
    box->SetObjectHost(&book);
    box->SetBook(&book, &book);
    box->SetTextObject(&book);
    applyPageState(*box, page, text);
    page.Controls().Add(box);
    box->SetBackColor(static_cast<quint32>(text.Record().int32At(L::page::Background)));
    engine::TAEHset* set = text.Set();
    const qint32 picture = text.Record().int32At(L::page::Picture);
    // A negative picture index means no background picture; passing null clears the background.
    SetBackgroundObject(*box, set && picture >= 0
                                  ? set->GetObject(engine::kindNumber(engine::TOggettiHel::immagine), picture)
                                  : nullptr);
    // Loading gets a usable size even when the window has none yet: a 0 by 0 client area gives 20
    // by 1. The true client size is set after the load.
    box->resize(std::max(page.ClientWidth(), 20), std::max(page.ClientHeight(), 1));
    box->LoadFromObject();
    box->SetBoxBounds(0, 0, page.ClientWidth(), page.ClientHeight());
    box->show();
    return control;
}

std::unique_ptr<engine::ObjectControl> makeTable(engine::TAEHoggetto& object, TAEHpage& page) {
    PageBook* book = page.Book();
    auto* table = new TMyyTable(page.viewport());
    auto control = std::make_unique<WidgetControl>(table);
    table->SetPage(&page);
    table->SetBoxFrameSet(page.GetFrameSet());
    table->SetObjectHost(book);
    table->SetBook(book, book);
    applyPageState(*table, page, object);
    page.Controls().Add(table);
    const TableSpec spec = TableSpecFromRecord(object.Record());
    engine::TAEHset* set = object.Set();
    // The lookup answers nothing for a missing image as well as for an empty picture, so the table
    // needs to handle only one case.
    const TMyyTable::PictureLookup pictures = [set](qint32 index) -> std::optional<TMyyTable::Picture> {
        engine::TAEHoggetto* image =
            set ? set->GetObject(engine::kindNumber(engine::TOggettiHel::immagine), index) : nullptr;
        const std::shared_ptr<engine::TAEHpicture> picture = image ? image->GetPicture() : nullptr;
        if (!picture || picture->IsEmpty()) {
            return std::nullopt;
        }
        return TMyyTable::Picture{picture->Image(), picture->IsOpaque()};
    };
    table->SetTable(spec, CellBackgrounds(object.ContentBytes(), spec.rows, static_cast<int>(spec.columns.size())),
                    pictures);
    // Cells are registered after SetTable, which is given the row and column counts, and each gets
    // its own entry so that ControlPath can number a change inside a cell.
    for (int r = 0; r < table->Rows(); ++r) {
        for (int c = 0; c < table->Columns(); ++c) {
            page.Controls().Add(table->Cell(r, c));
        }
    }
    // The object is matched by address to get its index among the embedded objects, because
    // controlAt works by index. The entry it returns owns the cell grid that fills the table.
    // Without a book the cells are not filled.
    if (book) {
        for (int index = 0; index < static_cast<int>(book->Text().EmbeddedObjects().size()); ++index) {
            if (book->Text().EmbeddedObjects()[static_cast<size_t>(index)].get() == &object) {
                if (auto* entry = static_cast<PageObject*>(book->controlAt(index)); entry && entry->Grid()) {
                    table->FillCells(*entry->Grid());
                }
                break;
            }
        }
    }
    table->hide();  // shown when the box that holds it places it
    return control;
}

}  // namespace

std::unique_ptr<engine::ObjectControl> RenderControlFactory::CreateControl(engine::TAEHoggetto& object,
                                                                           engine::PageWindow& window) {
    auto* page = dynamic_cast<TAEHpage*>(&window);
    if (!page) {
        return nullptr;
    }
    if (object.Kind() == engine::kindNumber(engine::TOggettiHel::testoHtml)) {
        auto* text = dynamic_cast<engine::TAEHtesto*>(&object);
        return text ? makeText(*text, *page) : nullptr;
    }
    if (object.Kind() == engine::kindNumber(engine::TOggettiHel::tabellaHtml)) {
        return makeTable(object, *page);
    }
    // Every other kind with a control: made inside the box that shows the page.
    PageBook* book = page->Book();
    // Making the box the parent is what lets a visual find it again through HoldingBox, for links
    // and copying. Without a box the visual goes straight onto the viewport.
    QWidget* holder = book && book->Box() ? static_cast<QWidget*>(book->Box()) : page->viewport();
    TMyyVisual* visual = CreateObjectVisual(object, holder, page->GetFrameSet());
    if (!visual) {
        return nullptr;
    }
    visual->ControlNumber = page->Controls().Add(visual);
    applyPageState(*visual, *page, object);
    return HoldControl(visual);
}

void RegisterRenderControls() {
    static RenderControlFactory factory;
    engine::SetControlFactory(&factory);
}

// Numbers are collected from the inside out. For a cell numbered 5 in a table numbered 3 that lies
// directly on window 2 of frame set 1, the path is 5, 3, 2, 1. A control absent from the page's
// registry adds -1.
engine::UndoPath ControlPath(QWidget* control) {
    engine::UndoPath path;
    TAEHpage* page = nullptr;
    for (QWidget* w = control; w; w = w->parentWidget()) {
        if (auto* frameSet = dynamic_cast<PageFrameSet*>(w)) {
            path.numbers << frameSet->FrameSetNumber();
            path.set = frameSet->DocumentSet();
            return path;
        }
        if (auto* window = qobject_cast<TAEHpage*>(w)) {
            path.numbers << window->Number();
            // Asking for a path has this side effect, so call it for real changes and not just to
            // look up numbers.
            window->SetModified(true);
            if (PageFrameSet* frameSet = window->GetFrameSet()) {
                path.numbers << frameSet->FrameSetNumber();
                path.set = frameSet->DocumentSet();
                return path;
            }
            page = window;
            continue;
        }
        if (qobject_cast<TDragCustomControl*>(w)) {
            // The page is searched for once and kept for the controls further up the same walk.
            if (!page) {
                for (QWidget* up = w->parentWidget(); up && !page; up = up->parentWidget()) {
                    page = qobject_cast<TAEHpage*>(up);
                }
            }
            path.numbers << (page ? numberIn(page->Controls(), w) : -1);
        }
    }
    return path;  // no frame set: the record has nowhere to go
}

}  // namespace render
