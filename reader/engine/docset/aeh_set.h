#pragma once
// The document set `TAEHset`: the open e-book. It reads an ".aeh" file, owns one list of
// document objects per kind, answers look-ups by ObjectId (version-1 ids through the
// renumbering), resolves book links, keeps a small cache of decoded pictures and a
// private work folder for unpacked files, and clears the views that show it when its
// content is replaced. A set always holds a valid book: it starts with a new one, and a
// failed open leaves a new one. A book whose blocks run past the end of its file (cut
// short) opens without them, and one warning says how many objects could not be read.
//
// Nothing here pumps events: loading and clearing run to their end before any queued
// request (a link, a reload) can reach the set; `Generation()` changes on every clear so
// that such a request can tell it was made for content that is gone.

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/undo.h"
#include "reader/engine/format/object_id.h"
#include "reader/engine/format/record.h"

#include <QByteArray>
#include <QFile>
#include <QFontMetrics>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class TAEHpicture;
struct AehBook;
struct StoredObject;

// What a book link names.
struct BookLink {
    QString file;  // local path of the book (empty: not a book link, or no file part)
    bool namesOpenBook = false;
    qint32 page = 0;  // untouched (the caller's value) when the link is not "vexo:"
};

class TAEHset {
public:
    TAEHset();
    ~TAEHset();
    TAEHset(const TAEHset&) = delete;
    TAEHset& operator=(const TAEHset&) = delete;

    // --- properties
    QString AEHFileName() const { return fileName_; }
    // Fires OnBeforeNew, then opens the file.
    void SetAEHFileName(const QString& path);
    std::function<void(TAEHset&)> OnBeforeNew;
    std::function<void(TAEHset&)> OnAfterNew;
    qint16 Version() const;
    int MaxCacheImg = 20;
    int UndoDeep = 0;
    bool Visible = false;
    QByteArray ExpPrefix() const;
    void SetExpPrefix(const QByteArray& prefix);
    TAEHset* WrapperSet = nullptr;

    // --- content
    bool LoadEbookFile(const QString& path);
    void NewEbook();
    void ClearObjects();
    // Changes on every clear.
    quint64 Generation() const { return generation_; }
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    TAEHheader& Header() { return header_; }
    const TAEHheader& Header() const { return header_; }
    qint32 BookVersion() const;

    TAEHoggetto* GetObjectById(ObjectId id) const;
    TAEHoggetto* GetObject(int kind, qint64 index) const;
    int GetObjectCount(int kind) const;
    TAEHtesto* GetPage(qint64 index) const;
    TAEHoggetto* GetPageFrameMap(qint64 pageIndex) const;
    qint32 GetSummaryPage() const;
    qint32 GetCoverPage() const;
    // The two default paragraph styles (kind-17 objects 0 and 1).
    TAEHoggetto* DefaultStyle(int which) const { return which == 0 ? defaultStyle1_ : defaultStyle2_; }

    // Header-referenced objects, made (and registered) on first use.
    TAEHoggetto* GetPageTreeObject();
    TAEHoggetto* GetCustomTreeObject();
    TAEHoggetto* GetSettingsObject();

    // A new object of the kind linked to this set: reset, with the defaults of a new
    // object, not registered.
    std::unique_ptr<TAEHoggetto> NewObject(int kind);
    // Places an object in its kind's list (see the .cpp); answers the index used, -1 when
    // nothing was placed. The set takes ownership of a placed object.
    qint32 RegisterObject(std::unique_ptr<TAEHoggetto> object, int kind, qint32 index);
    // Takes a registered object out of its list, leaving the slot empty; answers it.
    std::unique_ptr<TAEHoggetto> TakeObject(TAEHoggetto* object);
    TAEHoggetto* FindEqualObject(const TAEHoggetto& object) const;

    // --- links
    // "vexo:" links; `page` is the caller's value (-2 allows the CD-drive prompt).
    BookLink ParseBookLink(const QByteArray& link, qint32 page) const;
    // The same for a link from outside the book (command line, help request, history):
    // the path may hold any character.
    BookLink ParseBookLink(const QString& link, qint32 page) const;
    static QString ResolveCdDrive(const QString& path, bool allowPrompt);

    // --- files
    QString GetWorkFolder();
    QString MakeTempFileName(const QString& name);
    QString SidePasswordFile() const { return sideFile_; }
    // The bytes of a content left in the book's file, as the set read it at open (the file
    // itself is not read again); they share the set's copy of the file.
    QByteArray ReadFileBytes(qint64 position, qint64 length) const;

    // --- picture cache (most recent last)
    std::shared_ptr<TAEHpicture> CachedPicture(const TAEHoggetto* object) const;
    void AddCachedPicture(TAEHoggetto* object, std::shared_ptr<TAEHpicture> picture);
    void RemoveCachedPicture(const TAEHoggetto* object);
    void ClearImageCache();
    int CachedPictureCount() const { return static_cast<int>(cache_.size()); }

    // --- registries
    // The views (frame sets) that show this set; they register themselves.
    TAEHundoIndiciList& Views() { return views_; }
    TAEHundoList& UndoList() { return *undo_; }

    QFontMetrics GetFontMetrics(const QString& fontName) const;
    bool EnterTempMode() { return true; }
    bool LeaveTempMode() { return true; }

    // The running number of new page titles ("Untitled 1", ...).
    int NextUntitledNumber() { return ++untitled_; }

private:
    static QByteArray storedFileName(int kind, const TAEHobjectRecord& record);
    // Builds the object of a record just read (taking over its blocks) at its index.
    void placeLoadedObject(std::vector<std::unique_ptr<TAEHoggetto>>& list, StoredObject& stored) const;
    // An opened book's objects are built on first access: until then a slot holds no
    // object and its entry in `left_` says that the book's bytes hold one (Left, or
    // LeftFree for a free slot). Looking an object up builds it, so the lists change in
    // const look-ups.
    // The marks the book's reading leaves (LeftMark in aeh_book.h).
    enum LeftSlot : quint8 { NotLeft = 0, Left = 1, LeftFree = 2 };
    // The object in a slot of a kind's list, built first when the book left it unbuilt.
    TAEHoggetto* SlotObject(int kind, size_t index) const;
    LeftSlot LeftAt(int kind, size_t index) const;
    void MakeDefaultStyles();
    TAEHoggetto* HeaderObject(int headerOffset, int kind);
    void RemoveWorkFolder();

    QString fileName_;
    TAEHheader header_;
    mutable std::array<std::vector<std::unique_ptr<TAEHoggetto>>, KindCount> lists_;
    mutable std::array<std::vector<quint8>, KindCount> left_;
    // The open book's file, read once; what was left unbuilt is built from it.
    QByteArray bytes_;
    std::unique_ptr<AehBook> book_;
    qint64 recordBase_ = 0;
    qint64 contentBase_ = 0;
    QList<ObjectId> renumberedFrom_;
    QList<ObjectId> renumberedTo_;
    TAEHoggetto* defaultStyle1_ = nullptr;
    TAEHoggetto* defaultStyle2_ = nullptr;
    struct CacheEntry {
        const TAEHoggetto* object;
        std::shared_ptr<TAEHpicture> picture;
    };
    std::vector<CacheEntry> cache_;
    TAEHundoIndiciList views_;
    std::unique_ptr<TAEHundoList> undo_;
    QString sideFile_;
    QString workFolder_;
    bool modified_ = false;
    quint64 generation_ = 0;
    int untitled_ = 0;
    quint32 serial_ = 0;
};

// The title of a page of another book (empty when it cannot be read).
QByteArray ReadLinkedPageTitle(const QString& file, qint32 id);

// The warning shown when a book opens but some of its objects could not be read (their
// blocks lie past the end of the file).
QString DamagedBookText(const QString& path, qint64 unreadObjects);

}  // namespace engine
