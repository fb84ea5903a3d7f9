#pragma once
// Undo records and the numbered registries of controls.
//
// Before a change, a page control stores a record of what it changed in the undo list of
// the document set its frame set shows. The render layer computes the control path (the
// numbers from the changed control up to its frame set) and hands it in; restoring a
// record is the controls' own business.

#include "reader/engine/format/record.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace engine {

class TAEHset;
class TAEHoggetto;
class TAEHbackup;

// Numbered controls: pages, frame sets and the document set find controls by number.
class TAEHundoIndiciList {
public:
    // Appends the control and answers its number (0, 1, 2, ...).
    int Add(QObject* control);
    // The control, or none when n is outside the list or the control is gone.
    QObject* Get(int n) const;
    // Sets entry n, growing the list with empty entries first when needed.
    void Put(int n, QObject* control);
    int Count() const { return static_cast<int>(entries_.size()); }
    int LastNumber() const { return last_; }
    void Clear();

private:
    std::vector<QPointer<QObject>> entries_;
    int last_ = -1;
};

class TAEHundoList {
public:
    explicit TAEHundoList(TAEHset* set) : set_(set) {}
    ~TAEHundoList();
    TAEHundoList(const TAEHundoList&) = delete;
    TAEHundoList& operator=(const TAEHundoList&) = delete;

    void Clear();
    // Beyond the depth (when not 0) the oldest undo record is dropped first, so the list
    // holds at most depth + 1 records.
    void AddUndo(const QString& caption, std::unique_ptr<TAEHbackup> record);
    void AddRedo(const QString& caption, std::unique_ptr<TAEHbackup> record);
    int Depth = 10;

    using Entry = std::pair<QString, std::unique_ptr<TAEHbackup>>;
    const std::vector<Entry>& Undo() const { return undo_; }
    const std::vector<Entry>& Redo() const { return redo_; }
    TAEHset* Set() const { return set_; }

private:
    TAEHset* set_;
    std::vector<Entry> undo_;
    std::vector<Entry> redo_;
};

// Where a record goes.
enum class UndoTarget { Undo = 0, Redo = 1, None = 2 };

// The numbers from the changed control up to its frame set, and the set it shows.
struct UndoPath {
    QList<int> numbers;
    TAEHset* set = nullptr;
};

class TAEHbackup {
public:
    virtual ~TAEHbackup() = default;
    QString Caption;
    UndoTarget Target = UndoTarget::None;
    QList<int> ControlPath;
    TAEHset* Set = nullptr;
    std::unique_ptr<QByteArray> ContentCopy;
    std::unique_ptr<QByteArray> FieldBlockCopy;

protected:
    TAEHbackup(const UndoPath& path, UndoTarget target, const QString& caption);
    // Adds the record to the set's undo or redo list (after the subclass filled it) and
    // answers it; without a set or a list to keep it, the record is dropped (none).
    static TAEHbackup* Store(std::unique_ptr<TAEHbackup> record);
};

// A document object as it was: an unregistered copy made through the serialised form.
class TogBackup : public TAEHbackup {
public:
    static TogBackup* Make(TAEHoggetto& object, const UndoPath& path, UndoTarget target, const QString& caption);
    // None for an unregistered object.
    const TAEHoggetto* Copy() const { return copy_.get(); }
    ~TogBackup() override;

private:
    using TAEHbackup::TAEHbackup;
    std::unique_ptr<TAEHoggetto> copy_;
};

// A (paragraph, offset) place in a rich text box.
struct TextPlace {
    int paragraph = 0;
    int offset = 0;
};

// A stretch of a rich text box: the selection and the markup of its paragraphs.
class TboBackup : public TAEHbackup {
public:
    // Positions of -1 count as 0; `markup` is the text of the paragraphs from the start
    // to the end paragraph (a zero byte is appended).
    static TboBackup* Make(TextPlace start, TextPlace end, const QByteArray& markup, const UndoPath& path,
                           UndoTarget target, const QString& caption);
    void SetPositions(TextPlace start, TextPlace end);
    TextPlace Start, End;            // before the change
    TextPlace AfterStart, AfterEnd;  // after it
    QByteArray Markup;

private:
    using TAEHbackup::TAEHbackup;
};

// An image control: the base record only.
class TimBackup : public TAEHbackup {
public:
    static TimBackup* Make(const UndoPath& path, UndoTarget target, const QString& caption);

private:
    using TAEHbackup::TAEHbackup;
};

// A table: its record and copies of its content and field block.
class TtaBackup : public TAEHbackup {
public:
    static TtaBackup* Make(const TAEHoggetto& table, const UndoPath& path, UndoTarget target, const QString& caption);
    TAEHobjectRecord Record;

private:
    using TAEHbackup::TAEHbackup;
};

}  // namespace engine
