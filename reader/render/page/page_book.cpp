/*
 * Presents a page's text to the rich text box as content bytes, styles, embedded objects and a
 * target for pasting. Objects and styles are wrapped on first request and cached, while widgets
 * are made separately by Prepare, so an entry can exist before its control does. Copying
 * serializes links, shared objects and embedded controls along with the ids of pictures they refer
 * to. Pasting goes the other way: shared objects enter the document set, links and controls enter
 * the text, and picture indexes are rewritten to match the new set. The functions at the end walk
 * a laid out box to list its named objects and set its background.
 */
#include "reader/render/page/page_book.h"

#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/format/object_id.h"
#include "reader/engine/picture/picture.h"
#include "reader/render/measure/text_measurer.h"
#include "reader/render/objects/object_controls.h"
#include "reader/render/page/page_window.h"
#include "reader/render/table/table_spec.h"
#include "reader/render/tablebox/table_box.h"

#include <QBuffer>

#include <algorithm>

namespace render {

namespace L = engine::layout;

// Controls come in two wrappers: tables are held by a WidgetControl, visuals by what HoldControl
// returned. Trying both lets callers treat them alike.
QWidget* ControlWidget(const engine::TAEHoggetto& object) {
    if (const auto* control = dynamic_cast<const WidgetControl*>(object.Control())) {
        return control->Widget();
    }
    return HeldControl(object.Control());
}

// --- PageObject

PageObject::PageObject(engine::TAEHoggetto& object, int index, MarkupContext& context)
    : object_(object), index_(index) {
    // Only tables have a grid. It takes its size from the record at this moment, and makeTable
    // later fills the widget's cells from it.
    if (object.Kind() == engine::kindNumber(engine::TOggettiHel::tabellaHtml)) {
        const TableSpec spec = TableSpecFromRecord(object.Record());
        grid_ = std::make_unique<MarkupCellGrid>(context, spec.rows, static_cast<int>(spec.columns.size()));
    }
}

// Width and height are those of the live widget and are 0 until it exists, so Prepare has to run
// before a layout relies on them.
int PageObject::width() const {
    const QWidget* control = ControlWidget(object_);
    return control ? control->width() : 0;
}

int PageObject::height() const {
    const QWidget* control = ControlWidget(object_);
    return control ? control->height() : 0;
}

// --- PageBook

PageBook::PageBook(engine::TAEHtesto& text, TAEHpage* page) : text_(text), page_(page) {}

PageBook::~PageBook() = default;

// Searches the cached entries, so an object that controlAt has not wrapped yet is not found even
// if its widget exists.
PageObject* PageBook::ObjectOf(const QWidget* control) const {
    if (!control) {
        return nullptr;
    }
    for (const auto& [object, entry] : objects_) {
        if (ControlWidget(*object) == control) {
            return entry.get();
        }
    }
    return nullptr;
}

// A converted style is cached by index, but a failed lookup is not, so a style added later is
// still found. The pointer lasts only as long as the cache entry, which addShared may erase.
const StyleObject* PageBook::styleObject(int index) const {
    if (auto it = styles_.find(index); it != styles_.end()) {
        return it->second.get();
    }
    engine::TAEHset* set = Set();
    engine::TAEHoggetto* object =
        set ? set->GetObject(engine::kindNumber(engine::TOggettiHel::stileParagrafo), index) : nullptr;
    if (!object || object->IsDeleted()) {
        return nullptr;
    }
    auto& slot = styles_[index];
    slot = std::make_unique<StyleObject>(StyleObject::fromRecord(index, object->Record()));
    return slot.get();
}

MarkupObject* PageBook::controlAt(int index) {
    const auto& embedded = text_.EmbeddedObjects();
    if (index < 0 || index >= static_cast<int>(embedded.size()) || !embedded[static_cast<size_t>(index)]) {
        return nullptr;
    }
    engine::TAEHoggetto* object = embedded[static_cast<size_t>(index)].get();
    // Entries are keyed by object, not by index, so repeated requests return the same PageObject
    // and the cell grid it owns.
    auto& entry = objects_[object];
    if (!entry) {
        entry = std::make_unique<PageObject>(*object, index, *this);
    }
    return entry.get();
}

const TextMeasurer& PageBook::measurer() const {
    static const QtTextMeasurer screen;
    return screen;
}

// A book without a page counts as read-only.
bool PageBook::readOnly() const {
    return page_ ? page_->ReadOnly() : true;
}

// Makes the control on first use, then hands it the width it may fill; the order matters because
// there is no widget to tell before. The object must come from controlAt, as the cast is
// unchecked. Without a page nothing is created, and an object that has no control yet is left as
// it is.
void PageBook::Prepare(MarkupObject& markupObject, int availableWidth) {
    auto& object = static_cast<PageObject&>(markupObject);
    if (!object.Object().Control() && page_) {
        object.Object().CreateControl(*page_);
    }
    QWidget* control = ControlWidget(object.Object());
    if (auto* table = qobject_cast<TMyyTable*>(control)) {
        table->SetAvailableWidth(availableWidth);
    } else if (auto* visual = qobject_cast<TMyyVisual*>(control)) {
        visual->SetAvailableWidth(availableWidth);
    }
}

int PageBook::VerticalAlignmentOf(const MarkupObject& markupObject) const {
    const auto& object = static_cast<const PageObject&>(markupObject).Object();
    // Only this kind brings its own alignment; a byte other than 0 or 1 falls to the bottom, like
    // the other kinds.
    if (object.Kind() == engine::kindNumber(engine::TOggettiHel::immagineNew)) {
        switch (object.Record().byteAt(13)) {
            case 0:
                return AlignTop;
            case 1:
                return AlignMiddle;
            default:
                return AlignBottom;
        }
    }
    return AlignBottom;
}

QWidget* PageBook::ControlOf(MarkupObject& object) {
    return ControlWidget(static_cast<PageObject&>(object).Object());
}

QImage PageBook::PictureOf(MarkupObject& object) {
    constexpr int ImagePlacementKind = 16;
    if (static_cast<PageObject&>(object).Object().Kind() != ImagePlacementKind) {
        return {};
    }
    QWidget* control = ControlOf(object);
    // The picture is what the widget paints at its present size, not the stored image data.
    // Without a widget the result is a null image.
    return control ? control->grab().toImage() : QImage();
}

int PageBook::TextVersion() const {
    return text_.Record().byteAt(L::page::TextFormat);
}

namespace {
// A text without the requested sub text yields empty bytes, so callers need no null check.
QByteArray contentOf(engine::TAEHtesto* text) {
    return text ? text->ContentBytes() : QByteArray();
}
}  // namespace

QByteArray PageBook::MainContent() {
    return text_.ContentBytes();
}

QByteArray PageBook::LeadingContent() {
    return contentOf(text_.SubText(0));
}

QByteArray PageBook::TrailingContent() {
    return contentOf(text_.SubText(1));
}

void PageBook::StoreContent(const QByteArray& bytes) {
    text_.SetContent(bytes);
    // The format byte is written together with the content, so TextVersion describes the bytes
    // just stored and not the ones they replaced.
    text_.Record().setByte(L::page::TextFormat, 2);
}

// --- copy and paste

bool PageBook::serializeLink(qint32 localId, qint32& kind, engine::SerializedObject& object) {
    // Resolved through the text, since a link's id may be local to this page. The outputs stay
    // untouched when the id leads nowhere.
    const engine::TAEHoggetto* link = text_.ResolveObjectId(localId);
    if (!link) {
        return false;
    }
    kind = link->Kind();
    object = link->ToSerialized();
    return true;
}

bool PageBook::serializeShared(qint32 objectId, engine::SerializedObject& object) {
    engine::TAEHset* set = Set();
    const engine::TAEHoggetto* shared = set ? set->GetObjectById(objectId) : nullptr;
    // A deleted object still occupying its place in the set is treated as missing, so it is not
    // copied.
    if (!shared || shared->IsDeleted()) {
        return false;
    }
    object = shared->ToSerialized();
    return true;
}

bool PageBook::serializeControl(int controlIndex, int, qint32& kind, engine::SerializedObject& object) {
    const auto& embedded = text_.EmbeddedObjects();
    if (controlIndex < 0 || controlIndex >= static_cast<int>(embedded.size()) ||
        !embedded[static_cast<size_t>(controlIndex)]) {
        return false;
    }
    const engine::TAEHoggetto& control = *embedded[static_cast<size_t>(controlIndex)];
    kind = control.Kind();
    object = control.ToSerialized();
    return true;
}

// Lists the ObjectIds of the pictures an object uses, each once and in the order first met.
// Negative indexes mean no picture: an immagineNew record whose three fields hold 4, -1 and 4
// gives a single id, for picture 4. A table reports its own background and then those of its
// cells, but only when a full answer is wanted.
std::vector<qint32> PageBook::references(qint32 kind, const engine::SerializedObject& object, bool full) {
    std::vector<qint32> ids;
    const int image = engine::kindNumber(engine::TOggettiHel::immagine);
    const auto addPicture = [&](qint32 index) {
        if (index >= 0) {
            const qint32 id = engine::makeObjectId(image, index);
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
                ids.push_back(id);
            }
        }
    };
    if (kind == engine::kindNumber(engine::TOggettiHel::tabellaHtml) && full) {
        const TableSpec spec = TableSpecFromRecord(object.record);
        const TableBackground table = ClassifyTableBackground(spec.background);
        if (table.kind == TableBackground::Kind::Picture) {
            addPicture(table.pictureIndex);
        }
        for (const TableBackground& cell :
             CellBackgrounds(object.content, spec.rows, static_cast<int>(spec.columns.size()))) {
            if (cell.kind == TableBackground::Kind::Picture) {
                addPicture(cell.pictureIndex);
            }
        }
    } else if (kind == engine::kindNumber(engine::TOggettiHel::immagineNew)) {
        for (const int at : {0, 5, 9}) {
            addPicture(object.record.int32At(at));
        }
    }
    return ids;
}

// Rebuilds an object by writing the serialized form to memory and letting the object's own loader
// read it back. The kind is range checked before an object is made for it, and the loaded object
// must still report that kind. Null means that the data did not fit. The caller owns the result,
// which is linked to the set but not yet registered there.
std::unique_ptr<engine::TAEHoggetto> PageBook::objectFrom(qint32 kind, const engine::SerializedObject& object) const {
    if (kind < 0 || kind >= engine::KindCount) {
        return nullptr;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    if (!engine::writeSerializedObject(buffer, object)) {
        return nullptr;
    }
    // Writing left the position at the end, where the loader would find nothing to read.
    buffer.seek(0);
    std::unique_ptr<engine::TAEHoggetto> made = engine::MakeObjectOfKind(kind);
    if (!made->LoadFromStream(buffer) || made->Kind() != kind) {
        return nullptr;
    }
    if (engine::TAEHset* set = Set()) {
        made->LinkToSet(set, made->Index());
    }
    return made;
}

std::optional<qint32> PageBook::addLink(qint32 kind, const engine::SerializedObject& object) {
    std::unique_ptr<engine::TAEHoggetto> link = objectFrom(kind, object);
    if (!link) {
        return std::nullopt;
    }
    // The id is built from the position in this text's local objects, so it has meaning only
    // within this text.
    const int position = text_.AddLocalObject(std::move(link));
    return engine::makeLocalObjectId(position);
}

std::optional<qint32> PageBook::addShared(qint32 kind, const engine::SerializedObject& object) {
    engine::TAEHset* set = Set();
    std::unique_ptr<engine::TAEHoggetto> shared = objectFrom(kind, object);
    if (!set || !shared) {
        return std::nullopt;
    }
    // An equal object already in the set is reused, so pasting the same style twice does not add a
    // second copy.
    if (const engine::TAEHoggetto* equal = set->FindEqualObject(*shared)) {
        return equal->GetId();
    }
    const qint32 index = set->RegisterObject(std::move(shared), kind, -1);
    if (index < 0) {
        return std::nullopt;
    }
    if (kind == engine::kindNumber(engine::TOggettiHel::stileParagrafo)) {
        // Drops any conversion cached under this index, so that styleObject reads the record just
        // registered. Pointers it returned earlier for this index are no longer valid.
        styles_.erase(index);
    }
    return engine::makeObjectId(kind, index);
}

// Embeds a pasted control in this text and returns its position. The pictures it uses must have
// been pasted before it, because their new ids are read from the translation.
std::optional<int> PageBook::addControl(qint32 kind, const engine::SerializedObject& object,
                                        const PasteTranslation& translation) {
    engine::SerializedObject translated = object;
    if (kind == engine::kindNumber(engine::TOggettiHel::immagineNew)) {
        // Its pictures are named by index; the translations hold ObjectIds.
        const int image = engine::kindNumber(engine::TOggettiHel::immagine);
        for (const int at : {0, 5, 9}) {
            const qint32 index = translated.record.int32At(at);
            if (index >= 0) {
                // The stored index is widened to an ObjectId for the lookup and cut back
                // afterwards. If picture 2 became picture 7 in this set, the id for 2 translates
                // to the id for 7, and 7 is written to the record.
                const qint32 id = PasteTranslation::translate(translation.ids, engine::makeObjectId(image, index));
                translated.record.setInt32(at, engine::idIndex(id));
            }
        }
    }
    std::unique_ptr<engine::TAEHoggetto> control = objectFrom(kind, translated);
    if (!control) {
        return std::nullopt;
    }
    // The containing text is set before embedding because visuals resolve their stored ids through
    // it; without it, local ids would be looked up in the set.
    control->ContainingText = &text_;
    control->FrameSet = text_.FrameSet;
    return text_.AddEmbeddedObject(std::move(control), -1);
}

void PageBook::makeUndoRecord(const QString& caption) {
    if (box_) {
        box_->MakeUndoRecord(caption);
    }
}

// --- named objects

namespace {

// Goes through the box paragraph by paragraph, adding a table before the contents of its cells and
// calling itself for each cell, so nested tables are covered too.
void collectNamed(const TAEHbox& box, const PageBook& book, std::vector<NamedObject>& out) {
    const auto add = [&out](engine::TAEHoggetto* object) {
        if (!object) {
            return;
        }
        // Duplicates are judged by object, not by name: two objects sharing a name are both
        // listed. Names are lowercased, so a search has to use lower case.
        for (const NamedObject& named : out) {
            if (named.object == object) {
                return;
            }
        }
        const QByteArray name = object->GetElementName().toLower();
        if (!name.isEmpty()) {
            out.push_back({name, object});
        }
    };
    const TextLayout& layout = box.Layout();
    for (int p = 0; p < layout.Count(); ++p) {
        for (MarkupObject* object : layout.Paragraph(p).objects) {
            if (!object) {
                continue;
            }
            auto* entry = static_cast<PageObject*>(object);
            add(&entry->Object());
            // A table whose widget has not been made is listed itself, but its cells cannot be
            // visited.
            if (auto* table = qobject_cast<const TMyyTable*>(ControlWidget(entry->Object()))) {
                for (int r = 0; r < table->Rows(); ++r) {
                    for (int c = 0; c < table->Columns(); ++c) {
                        if (const TAEHbox* cell = table->Cell(r, c)) {
                            collectNamed(*cell, book, out);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace

std::vector<NamedObject> ListNamedObjects(const TAEHbox& box, const PageBook& book) {
    std::vector<NamedObject> out;
    collectNamed(box, book, out);
    // Then the link objects the characters name.
    const TextLayout& layout = box.Layout();
    for (int p = 0; p < layout.Count(); ++p) {
        for (const TextRun& rec : layout.Paragraph(p).runs) {
            // A negative value means that the run has no link. Ids of another kind byte name
            // objects outside this text and are passed over.
            if (rec.link < 0 || engine::idKindByte(rec.link) != engine::LocalIdKindByte) {
                continue;
            }
            engine::TAEHoggetto* link = book.Text().ResolveObjectId(rec.link);
            // A link usually spans several runs, for example when its formatting changes midway;
            // this check lists it once.
            if (!link || std::any_of(out.begin(), out.end(), [&](const NamedObject& n) { return n.object == link; })) {
                continue;
            }
            const QByteArray name = link->GetElementName().toLower();
            if (!name.isEmpty()) {
                out.push_back({name, link});
            }
        }
    }
    return out;
}

// A null image or an empty picture removes the background already shown, so the same call serves
// for setting and clearing.
void SetBackgroundObject(TAEHbox& box, engine::TAEHoggetto* image) {
    const std::shared_ptr<engine::TAEHpicture> picture = image ? image->GetPicture() : nullptr;
    if (!picture || picture->IsEmpty()) {
        box.SetBackgroundPicture(QImage(), false);
        return;
    }
    box.SetBackgroundPicture(picture->Image(), picture->IsOpaque());
}

}  // namespace render
