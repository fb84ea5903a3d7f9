/*
 * Creates undo records and files them in the undo or redo list of a document set. Each Make
 * function fills a record first and passes it to TAEHbackup::Store last, which moves it into the
 * list named by its target. From then on the list owns the record, and callers hold only a plain
 * pointer to it. A separate list numbers controls through weak pointers and does not own them.
 */
#include "reader/engine/docset/undo.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"

#include <QBuffer>

namespace engine {

int TAEHundoIndiciList::Add(QObject* control) {
    entries_.emplace_back(control);
    last_ = static_cast<int>(entries_.size()) - 1;
    return last_;
}

// An entry also reads as none when Put created it as a gap or when its control has been destroyed,
// since QPointer then resets itself.
QObject* TAEHundoIndiciList::Get(int n) const {
    if (n < 0 || n >= static_cast<int>(entries_.size())) {
        return nullptr;
    }
    return entries_[static_cast<size_t>(n)].data();
}

void TAEHundoIndiciList::Put(int n, QObject* control) {
    if (n < 0) {
        return;
    }
    if (n >= static_cast<int>(entries_.size())) {
        entries_.resize(static_cast<size_t>(n) + 1);
    }
    entries_[static_cast<size_t>(n)] = control;
}

void TAEHundoIndiciList::Clear() {
    entries_.clear();
    last_ = -1;
}

TAEHundoList::~TAEHundoList() {
    Clear();
}

void TAEHundoList::Clear() {
    undo_.clear();
    redo_.clear();
}

// The trim comes before the append, so with a depth of 10 the list settles at 11 records. Dropping
// a record destroys it, and pointers that Make gave out for it end there.
void TAEHundoList::AddUndo(const QString& caption, std::unique_ptr<TAEHbackup> record) {
    if (Depth != 0 && static_cast<int>(undo_.size()) > Depth) {
        undo_.erase(undo_.begin());
    }
    undo_.emplace_back(caption, std::move(record));
}

// Depth does not limit this list.
void TAEHundoList::AddRedo(const QString& caption, std::unique_ptr<TAEHbackup> record) {
    redo_.emplace_back(caption, std::move(record));
}

TAEHbackup::TAEHbackup(const UndoPath& path, UndoTarget target, const QString& caption)
    : Caption(caption), Target(target), ControlPath(path.numbers), Set(path.set) {}

// The answered pointer is valid only while the list keeps the record. On the paths that answer
// none, the record is destroyed on return.
TAEHbackup* TAEHbackup::Store(std::unique_ptr<TAEHbackup> record) {
    TAEHbackup* kept = record.get();
    if (!record->Set) {
        return nullptr;
    }
    // Copied out first: arguments are evaluated in no fixed order, so record->Caption could be
    // read after the move had emptied record.
    const QString caption = record->Caption;
    switch (record->Target) {
        case UndoTarget::Undo:
            record->Set->UndoList().AddUndo(caption, std::move(record));
            return kept;
        case UndoTarget::Redo:
            record->Set->UndoList().AddRedo(caption, std::move(record));
            return kept;
        case UndoTarget::None:
            break;
    }
    return nullptr;
}

// Defined here, where TAEHoggetto is a complete type, as deleting copy_ requires.
TogBackup::~TogBackup() = default;

TogBackup* TogBackup::Make(TAEHoggetto& object, const UndoPath& path, UndoTarget target, const QString& caption) {
    std::unique_ptr<TogBackup> record(new TogBackup(path, target, caption));
    if (object.IsRegistered()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadWrite);
        if (object.SaveToStream(buffer)) {
            // Saving leaves the position at the end of the buffer, so loading would find nothing
            // without this.
            buffer.seek(0);
            auto copy = MakeObjectOfKind(object.Kind());
            copy->LinkToSet(object.Set(), object.Index());
            // If saving or loading fails, the record is still stored, with Copy() answering none.
            if (copy->LoadFromStream(buffer)) {
                record->copy_ = std::move(copy);
            }
        }
        // Reached for registered objects even when the copy failed.
        if (object.Set()) {
            object.Set()->SetModified(true);
        }
    }
    return static_cast<TogBackup*>(Store(std::move(record)));
}

TboBackup* TboBackup::Make(TextPlace start, TextPlace end, const QByteArray& markup, const UndoPath& path,
                           UndoTarget target, const QString& caption) {
    std::unique_ptr<TboBackup> record(new TboBackup(path, target, caption));
    auto clamp = [](TextPlace place) { return TextPlace{qMax(place.paragraph, 0), qMax(place.offset, 0)}; };
    record->Start = clamp(start);
    record->End = clamp(end);
    // Until SetPositions is called, the places after the change equal those before it.
    record->AfterStart = record->Start;
    record->AfterEnd = record->End;
    // The zero byte counts in the size: 8 characters of markup are kept as 9 bytes.
    record->Markup = markup + '\0';
    return static_cast<TboBackup*>(Store(std::move(record)));
}

void TboBackup::SetPositions(TextPlace start, TextPlace end) {
    AfterStart = start;
    AfterEnd = end;
}

TimBackup* TimBackup::Make(const UndoPath& path, UndoTarget target, const QString& caption) {
    std::unique_ptr<TimBackup> record(new TimBackup(path, target, caption));
    return static_cast<TimBackup*>(Store(std::move(record)));
}

TtaBackup* TtaBackup::Make(const TAEHoggetto& table, const UndoPath& path, UndoTarget target, const QString& caption) {
    std::unique_ptr<TtaBackup> record(new TtaBackup(path, target, caption));
    record->Record = table.Record();
    // A null copy means the table had no content, which differs from an empty one; the field block
    // below follows the same rule.
    if (table.HasContent()) {
        record->ContentCopy = std::make_unique<QByteArray>(table.ContentBytes());
    }
    if (table.HasFieldBlock()) {
        record->FieldBlockCopy = std::make_unique<QByteArray>(table.FieldBlock());
    }
    return static_cast<TtaBackup*>(Store(std::move(record)));
}

}  // namespace engine
