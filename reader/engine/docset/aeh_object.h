#pragma once
// Document objects: `TAEHoggetto`, one stored object of an e-book, and `TAEHtesto`, a text
// object (a page, or a working copy of a page made for showing it).
//
// An object keeps its 668-byte record, its content block (in memory, or left in the
// book's file for embedded files and images) and its field block. An object of an opened
// book holds its content and field block as parts of the set's copy of the book's file,
// and its content left in the file is read from that copy: changing them copies them. It describes itself
// (title, link hint), finds its neighbour pages, searches its text, copies and serialises
// itself, and makes the control and print twin that show it through the factories of
// object_views.h.

#include "reader/engine/docset/object_views.h"
#include "reader/engine/format/field_block.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/format/object_id.h"
#include "reader/engine/format/record.h"
#include "reader/engine/format/serialized_object.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace engine {

class TAEHset;
class TAEHtesto;
class TAEHpicture;

class TAEHoggetto {
public:
    TAEHoggetto();  // kind 26, no set, index 0, local id -1, no blocks
    virtual ~TAEHoggetto();
    TAEHoggetto(const TAEHoggetto&) = delete;
    TAEHoggetto& operator=(const TAEHoggetto&) = delete;

    // --- identity and registration
    int Kind() const { return kind_; }
    qint32 Index() const { return index_; }
    LocalObjectId LocalId() const { return localId_; }
    bool IsRegistered() const { return registered_; }
    TAEHset* Set() const { return set_; }
    ObjectId GetId() const { return makeObjectId(kind_, index_); }
    // Links the object to a set at an index without registering it.
    void LinkToSet(TAEHset* set, qint32 index);
    // A registered object leaves its old kind's list first (its slot becomes empty);
    // kind-26 objects are never taken out.
    void SetKind(int kind);
    // Registers the object in its set (-1: first free slot); the set takes it over.
    // Answers the index used, -1 when nothing was placed.
    static qint32 Register(std::unique_ptr<TAEHoggetto> object, qint32 index = -1);
    // True for a free slot of the object's kind.
    bool IsDeleted() const;
    // The subtype and default content of a new object, and the set's book version.
    void InitDefaults();
    // Releases what the object refers to and makes it an empty slot of its kind.
    virtual void Unlink();
    // Copies `source` into this object (see the display copy).
    virtual void Assign(TAEHoggetto& source);
    // The id by which `text` refers to this object: links (kinds 1, 10, 11 subtype 13)
    // get a LocalObjectId in the text's local list, other kinds their ObjectId.
    qint32 IsContainedIn(TAEHtesto* text);

    TAEHobjectRecord& Record() { return record_; }
    const TAEHobjectRecord& Record() const { return record_; }
    quint8 Subtype() const { return record_.byteAt(layout::common::Subtype); }

    // --- blocks
    bool HasContent() const { return contentSource_ != ContentSource::None; }
    bool ContentInMemory() const { return contentSource_ == ContentSource::Memory; }
    bool ContentInFile() const { return contentSource_ == ContentSource::File; }
    // The content bytes (from the set's copy of the book's file when left there); empty
    // when none or unreadable.
    QByteArray ContentBytes() const;
    // The memory content, to work on in place (empty unless ContentInMemory()).
    QByteArray& MemoryContent() { return memory_; }
    void SetContent(const QByteArray& bytes);  // becomes a memory content
    void ClearContent();
    qint64 ContentLength() const;
    // Keeps the content in the set's file: absolute position and length.
    void SetFileContent(qint64 position, qint64 length);
    bool HasFieldBlock() const { return hasFieldBlock_; }
    const QByteArray& FieldBlock() const { return fieldBlock_; }
    void SetFieldBlock(const QByteArray& block);
    void ClearFieldBlock();
    // The outside file kinds 3, 5 and 16 may name (stored form, "\" separators).
    QByteArray FileName() const { return fileName_; }
    void SetFileName(const QByteArray& name) { fileName_ = name; }
    // Writes the content (memory, book file or outside file); with the length flag each
    // copy is preceded by int32 length and int32 0. False after an error message.
    bool WriteContent(QIODevice& stream, bool withLength) const;
    // The serialised object (clipboard, undo records).
    bool SaveToStream(QIODevice& stream) const;
    bool LoadFromStream(QIODevice& stream);
    // The serialised form in memory (the content from the book's file if left there).
    SerializedObject ToSerialized() const;

    // --- fields
    // Stores name="value"; a value holding both kinds of quote cannot be stored and gives
    // a message and false. Not for kind 12.
    bool SetField(const QByteArray& name, const QByteArray& value);
    std::optional<QByteArray> GetField(const QByteArray& name) const;
    QList<FieldPair> GetFields() const;
    // Kind 13: the name/value list kept as its content.
    QList<FieldPair> DbList() const;
    QByteArray DbValue(const QByteArray& name) const;
    // Replaces a value, removes the pair for an empty value, or appends a new pair.
    void SetDbValue(const QByteArray& name, const QByteArray& value);
    void WriteFieldList(QIODevice& stream) const;
    QByteArray GetElementName() const;
    // The number that controls of kinds 13, 20..23 use in generated element names.
    int ControlNumber = -1;

    // --- descriptions
    QByteArray GetTitle() const;
    // "short text|long text"; `container` resolves the targets of links inside a text.
    QByteArray GetLinkDescription(TAEHtesto* container = nullptr) const;
    qint32 PreviousPageIndex() const;
    qint32 NextPageIndex() const;
    qint64 ObjectSize() const;
    // Option bit 2: case-sensitive. Answers the term found, or empty.
    QByteArray SearchText(QByteArray term1, QByteArray term2, QByteArray term3, QByteArray term4, int options);
    // The text a search looks in: the stored text between its tags, references decoded
    // (protected content decoded first). Empty when the object has no readable text.
    QByteArray SearchableText();

    // --- pictures and files
    // Kind 5: the cached picture (decoded on first use); kind 16: its own picture or that
    // of its image. Shared: the cache may drop it while a control still draws it.
    std::shared_ptr<TAEHpicture> GetPicture();
    std::shared_ptr<TAEHpicture> GetLinkedPicture();
    void SetOwnPicture(std::shared_ptr<TAEHpicture> picture) { picture_ = std::move(picture); }
    // Writes the content to a unique work-folder file and answers its local path (the
    // stored file name when the object has no content); empty after an error message.
    QString ExtractFile();
    bool SaveContentToFile(const QString& path) const;
    // The private objects stream by which an image (kind 5) or an image placement (kind
    // 16) is copied to the clipboard: int32 3; int32 count and each linked object (int32
    // kind, int32 local id, serialised); int32 count and each image (int32 5,
    // serialised); int32 1 and the placement (int32 16, int32 1, serialised); int32 1 and
    // a text showing the placement. Other kinds give "Allowed only for immagine".
    bool WriteImageCopy(QIODevice& stream);
    // The comparison behind TAEHset::FindEqualObject.
    bool IsEqualTo(const TAEHoggetto& other) const;

    // --- display
    // A working copy of this page for a page frame: protected content decoded, embedded
    // objects copied and their marks renumbered (see the .cpp).
    std::unique_ptr<TAEHtesto> MakeDisplayCopy(bool isSubText, QObject* frameSet, TAEHtesto* rootText);
    // Rewrites the older tag text of a page into the current markup.
    bool UpgradeTextFormat();

    // --- controls (made through the registered factories; none without one)
    virtual ObjectControl* CreateControl(PageWindow& page);
    virtual PrintObject* CreatePrintObject(PrintPage& page);
    ObjectControl* Control() const { return control_.get(); }
    void FreeControl() { control_.reset(); }
    PrintObject* PrintTwin() const { return printObject_.get(); }
    bool Locked = false;
    QObject* FrameSet = nullptr;  // the frame set that shows the working copy
    TAEHtesto* ContainingText = nullptr;

protected:
    enum class ContentSource { None, Memory, File };

    void ResetReferencedLinks();
    void SetEmptyValues();
    QByteArray TitleAt(int depth) const;
    QByteArray DescriptionAt(TAEHtesto* container, int depth) const;

    int kind_ = 26;
    qint32 index_ = 0;
    LocalObjectId localId_ = -1;
    bool registered_ = false;
    TAEHset* set_ = nullptr;
    TAEHobjectRecord record_;
    ContentSource contentSource_ = ContentSource::None;
    QByteArray memory_;
    qint64 filePosition_ = 0;
    qint64 fileLength_ = 0;
    bool hasFieldBlock_ = false;
    QByteArray fieldBlock_;
    QByteArray fileName_;
    QString extractedPath_;
    std::shared_ptr<TAEHpicture> picture_;
    std::unique_ptr<ObjectControl> control_;
    std::unique_ptr<PrintObject> printObject_;

    friend class TAEHset;
    friend class TAEHtesto;
};

class TAEHtesto : public TAEHoggetto {
public:
    TAEHtesto();
    ~TAEHtesto() override;

    void Unlink() override;
    ObjectControl* CreateControl(PageWindow& page) override;
    PrintObject* CreatePrintObject(PrintPage& page) override;

    // An object id as texts store it: kind byte below 8 → the set's object; 0x6F → the local list
    // entry; anything else names nothing.
    TAEHoggetto* ResolveObjectId(qint32 id) const;

    // The text's own link objects; entry i has the LocalObjectId 0x6F000000 + i.
    const std::vector<TAEHoggetto*>& LocalObjects() const { return local_; }
    // Appends a link object and answers its position; the text owns what it is given
    // as a unique_ptr. Both set the object's LocalObjectId.
    int AddLocalObject(TAEHoggetto* object);
    int AddLocalObject(std::unique_ptr<TAEHoggetto> object);
    // The embedded objects of a working copy (its control index list) and, in parallel,
    // the positions of their marks in the content.
    const std::vector<std::unique_ptr<TAEHoggetto>>& EmbeddedObjects() const { return embedded_; }
    const QList<qint64>& EmbeddedMarkPositions() const { return markPositions_; }
    int AddEmbeddedObject(std::unique_ptr<TAEHoggetto> object, qint64 markPosition);
    TAEHtesto* SubText(int which) const { return which == 0 ? subText1_.get() : subText2_.get(); }
    void SetSubText(int which, std::unique_ptr<TAEHtesto> text);
    std::vector<PrintObject*> PrintObjects() const;

private:
    std::vector<TAEHoggetto*> local_;
    std::vector<std::unique_ptr<TAEHoggetto>> ownedLocal_;
    std::vector<std::unique_ptr<TAEHoggetto>> embedded_;
    QList<qint64> markPositions_;
    std::unique_ptr<TAEHtesto> subText1_;
    std::unique_ptr<TAEHtesto> subText2_;
};

// A new object of the kind (kind 0 makes a TAEHtesto).
std::unique_ptr<TAEHoggetto> MakeObjectOfKind(int kind);

}  // namespace engine
