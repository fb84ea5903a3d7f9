/*
 * Keeps one open e-book in memory: its header, a list of object slots for each kind, and the
 * buffer with the book's bytes. Opening a book checks the records but leaves many of them unbuilt;
 * the left_ marks note these, and SlotObject builds such an object the first time its slot is
 * asked for. New objects come from NewObject and enter a list through RegisterObject, which owns
 * them until TakeObject hands them back or ClearObjects frees them. Both LoadEbookFile and
 * NewEbook empty the set with ClearObjects before filling it. The set also owns a picture cache
 * and a work folder for temporary files.
 */
#include "reader/engine/docset/aeh_set.h"

#include "platform/sysinfo/sysinfo.h"
#include "platform/text/paths.h"
#include "reader/engine/format/aeh_book.h"
#include "reader/engine/format/byte_slice.h"
#include "reader/engine/format/kind_info.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/picture/picture.h"
#include "reader/engine/util/folders.h"
#include "reader/engine/util/hex_colour.h"
#include "reader/engine/util/messages.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <atomic>

namespace engine {
namespace {

namespace H = layout::header;

constexpr qint16 ProgramDefault1722 = 1;
// The default font attributes of a new book: opaque to the reader, copied as they are.
constexpr quint8 DefaultFontTemplate[16] = {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Counts the sets made in this process. The number becomes part of the work folder's name, so two
// sets open at once never share a folder; it is atomic so that sets made on different threads
// still get different numbers.
std::atomic<quint32> setSerial{0};

}  // namespace

TAEHset::TAEHset() : undo_(std::make_unique<TAEHundoList>(this)), serial_(++setSerial) {
    NewEbook();
}

// ClearObjects deletes the files in the work folder but keeps the folder for the next book, so the
// folder itself has to be removed here, after the objects have gone.
TAEHset::~TAEHset() {
    ClearObjects();
    RemoveWorkFolder();
}

// OnBeforeNew runs before the path is looked at. If no such file exists, LoadEbookFile warns and
// the current book stays open.
void TAEHset::SetAEHFileName(const QString& path) {
    if (OnBeforeNew) {
        OnBeforeNew(*this);
    }
    LoadEbookFile(path);
}

qint16 TAEHset::Version() const {
    return header_.int16At(H::FormatVersion);
}

QByteArray TAEHset::ExpPrefix() const {
    return header_.shortString(H::ExportPrefix, H::ExportPrefixCapacity);
}

void TAEHset::SetExpPrefix(const QByteArray& prefix) {
    header_.setShortString(H::ExportPrefix, H::ExportPrefixCapacity, prefix);
}

qint32 TAEHset::BookVersion() const {
    return header_.int32At(H::BookVersion);
}

QString DamagedBookText(const QString& path, qint64 unreadObjects) {
    const QString what =
        unreadObjects == 1 ? QStringLiteral("1 object") : QStringLiteral("%1 objects").arg(unreadObjects);
    // Both values go into one arg() call, which fills the two places in a single pass. With
    // chained calls, a path that itself holds "%2" would be altered by the second one.
    return QStringLiteral(
               "%1 is damaged or cut short: %2 could not be read. The book opens without them; "
               "pages, pictures or files of it may be blank or missing.")
        .arg(path, what);
}

// Answers false in two different states: when no file is found the current book is untouched, but
// after any later failure the set holds a new blank book, because the old one has already been
// cleared.
bool TAEHset::LoadEbookFile(const QString& requested) {
    QString path = requested;
    if (!QFileInfo(path).isFile()) {
        // The exact path is tried first; only then is the name searched for without regard to case
        // and with the separators of this system.
        path = platform::text::findCaseInsensitive(platform::text::toLocalSeparators(requested));
    }
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ShowWarning(requested + QStringLiteral(" doesn't exist"));
        return false;
    }
    // From here on the previous book is gone, so every way out below must leave either the loaded
    // book or a new one.
    ClearObjects();

    bool ok = false;
    qint64 unread = 0;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        fileName_ = path;
        // The file is read once into one buffer, and nothing reads it again: page texts,
        // field blocks and the contents of files and images are parts of that buffer (see
        // byte_slice.h), and objects are built from it when first looked up (files and
        // images at once when an upgrade may rename them). Every record is still checked
        // here, piece by piece as the file is read, so that a damaged book fails to open
        // as it always did.
        QByteArray bytes;
        // Objects are gathered outside the set and moved into lists_ only when the whole read has
        // succeeded, so a failed read leaves no half-filled lists behind.
        std::array<std::vector<std::unique_ptr<TAEHoggetto>>, KindCount> loaded;
        LeftMarks left;
        auto book = std::make_unique<AehBook>();
        const auto slotsOf = [&book](int kind) {
            // A negative count from the file is raised to 0 before it is used as a size; cast
            // directly, -1 would become an enormous reservation.
            return static_cast<size_t>(qMax(book->kinds[static_cast<size_t>(kind)].count, 0));
        };
        const ReadStatus status = readEbookFile(
            file, path, bytes, *book,
            [&](StoredObject& stored) {
                auto& list = loaded[static_cast<size_t>(stored.kind)];
                if (list.empty()) {
                    list.reserve(slotsOf(stored.kind));
                }
                placeLoadedObject(list, stored);
                return true;
            },
            randomNameGenerator(), &left);
        file.close();
        if (status == ReadStatus::Ok) {
            unread = book->unreadObjects;
            const int styleKind = kindNumber(TOggettiHel::stileParagrafo);
            // Styles may have been built at once or left as marks, so the larger of the two sizes
            // is the number of style slots. With 0 the default pair is made, with 2 or more slots
            // 0 and 1 become the defaults, and with exactly 1 the book is refused and ok stays
            // false.
            const size_t styleCount = qMax(loaded[static_cast<size_t>(styleKind)].size(), left[styleKind].size());
            if (styleCount != 1) {
                header_ = book->header;
                recordBase_ = book->recordBase;
                contentBase_ = book->contentBase;
                renumberedFrom_ = book->renumberedFrom;
                renumberedTo_ = book->renumberedTo;
                // The callback has already received the objects. The rest of the book description
                // is kept in book_, since readStoredObject needs it to build the objects left for
                // later.
                for (auto& list : book->objects) {
                    list.clear();
                }
                // Moving the byte array does not move its data, so parts of the buffer already
                // held by objects stay valid. bytes_ and book_ must both be in place before the
                // first GetObject below, which may build an object from them.
                bytes_ = std::move(bytes);
                book_ = std::move(book);
                // The default pair is registered before the loaded lists are moved in. It survives
                // the loop below because the loaded style list is empty then, and empty lists are
                // not moved.
                if (styleCount == 0) {
                    MakeDefaultStyles();
                }
                for (int k = 0; k < KindCount; ++k) {
                    auto& list = loaded[static_cast<size_t>(k)];
                    auto& marks = left[static_cast<size_t>(k)];
                    if (!marks.empty()) {
                        // The list gets one slot for each mark, with null where nothing is built
                        // yet. Counts are therefore right from the start, before the objects
                        // exist.
                        list.resize(marks.size());
                        left_[static_cast<size_t>(k)] = std::move(marks);
                    }
                    if (!list.empty()) {
                        lists_[static_cast<size_t>(k)] = std::move(list);
                    }
                }
                if (styleCount > 1) {
                    defaultStyle1_ = GetObject(styleKind, 0);
                    defaultStyle2_ = GetObject(styleKind, 1);
                }
                ok = true;
            }
        } else if (status == ReadStatus::EmptyFile) {
            // An empty file opens as a new book, with an export prefix taken from the file's name.
            NewEbook();
            SetExpPrefix(exportPrefixFromFileName(path));
            ok = true;
        }
    }
    if (ok) {
        // Set again because NewEbook, used for an empty file, clears the name through
        // ClearObjects.
        fileName_ = path;
        // The side file lies next to the book under the same base name: "/books/guide.one.aeh"
        // gives "/books/guide.one.ewp". This replaces the temporary path that NewEbook chose.
        sideFile_ =
            QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".ewp");
        if (OnAfterNew) {
            OnAfterNew(*this);
        }
        // A book cut short (or otherwise damaged in its blocks) still opens with what it
        // holds; the reader is told once how much is missing.
        if (unread > 0) {
            ShowWarning(DamagedBookText(path, unread));
        }
    } else {
        NewEbook();
        ShowInformation(QStringLiteral("Error reading file: ") + path);
    }
    // Comes last because registering default styles or the settings object marks the set as
    // modified, and a book just opened has no changes to save.
    modified_ = false;
    return ok;
}

// Fills a slot directly instead of going through RegisterObject: the index is fixed by the book,
// and building an object must not mark the set as modified. It is const, with a cast for the back
// pointer, because lookups through const methods build objects too.
void TAEHset::placeLoadedObject(std::vector<std::unique_ptr<TAEHoggetto>>& list, StoredObject& stored) const {
    const int k = stored.kind;
    auto object = MakeObjectOfKind(k);
    object->set_ = const_cast<TAEHset*>(this);
    object->index_ = stored.index;
    object->record_ = stored.record;
    object->registered_ = true;
    if (stored.hasContent) {
        // A position of 0 or more means the content stays in the book's bytes and only its place
        // is noted; otherwise the content is taken over as memory content.
        if (stored.filePosition >= 0) {
            object->SetFileContent(stored.filePosition, stored.fileLength);
        } else {
            object->memory_ = std::move(stored.content);
            object->contentSource_ = TAEHoggetto::ContentSource::Memory;
        }
    }
    if (stored.hasFieldBlock) {
        object->fieldBlock_ = std::move(stored.fieldBlock);
        object->hasFieldBlock_ = true;
    }
    object->fileName_ = storedFileName(k, object->record_);
    // Objects may arrive with gaps between their indexes. Index 5 in a list of 2 grows it to 6
    // slots, and slots 2 to 4 stay null.
    if (static_cast<qint64>(list.size()) <= stored.index) {
        list.resize(static_cast<size_t>(stored.index) + 1);
    }
    list[static_cast<size_t>(stored.index)] = std::move(object);
}

// Gives the object in a slot, building it first if the book left it unbuilt. Null means an index
// past the end, an empty slot or a record that could not be read.
TAEHoggetto* TAEHset::SlotObject(int kind, size_t index) const {
    auto& list = lists_[static_cast<size_t>(kind)];
    auto& marks = left_[static_cast<size_t>(kind)];
    if (index < marks.size() && marks[index] != NotLeft) {
        // The mark is removed before the attempt, so each slot is read at most once; if reading
        // fails, the slot simply stays null.
        marks[index] = NotLeft;
        StoredObject stored;
        // The open checked this record and its blocks in these very bytes.
        if (book_ && readStoredObject(bytes_, *book_, kind, static_cast<qint32>(index), stored)) {
            placeLoadedObject(list, stored);
        }
    }
    return index < list.size() ? list[index].get() : nullptr;
}

// Tells whether a slot is still unbuilt without building it, which lets RegisterObject search for
// a free slot cheaply.
TAEHset::LeftSlot TAEHset::LeftAt(int kind, size_t index) const {
    // The marks are stored with the values of the format code's own names, so the cast below is
    // right only while both sets of values agree.
    static_assert(int(NotLeft) == int(engine::NotLeft) && int(Left) == int(engine::Left) &&
                  int(LeftFree) == int(engine::LeftFree));
    const auto& marks = left_[static_cast<size_t>(kind)];
    return index < marks.size() ? static_cast<LeftSlot>(marks[index]) : NotLeft;
}

QByteArray TAEHset::storedFileName(int kind, const TAEHobjectRecord& record) {
    if (kind == kindNumber(TOggettiHel::genLink) || kind == kindNumber(TOggettiHel::zipLink)) {
        return record.shortString(layout::file::Title, layout::file::TitleCapacity);
    }
    if (kind == kindNumber(TOggettiHel::immagine) || kind == kindNumber(TOggettiHel::mappaClic)) {
        return record.shortString(layout::image::FileName, layout::image::FileNameCapacity);
    }
    return {};
}

// Also the fallback after a failed load. The header must be filled before the styles are made,
// because InitDefaults takes the book version from it.
void TAEHset::NewEbook() {
    if (OnBeforeNew) {
        OnBeforeNew(*this);
    }
    ClearObjects();
    header_ = TAEHheader{};
    header_.setByte(0, 'O');
    header_.setByte(1, 'R');
    header_.setByte(2, 'V');
    header_.setByte(3, 'O');
    header_.setShortString(H::Title, H::TitleCapacity, "Untitled");
    header_.setByte(H::KindCount, layout::MaxKindCount);
    header_.setInt16(H::FormatVersion, 2);
    header_.setByte(H::Reserved1623, 0);
    header_.setInt32(H::BookVersion, 2);
    const quint8 options[H::OptionCount] = {0, 0, 0, 1, 0, 1};
    for (int i = 0; i < H::OptionCount; ++i) {
        header_.setByte(H::Options + i, options[i]);
    }
    header_.setShortString(H::DefaultFont, H::DefaultFontCapacity, "Courier New");
    for (int i = 0; i < 16; ++i) {
        header_.setByte(H::DefaultFontAttributes + i, DefaultFontTemplate[i]);
    }
    header_.setInt16(H::ProgramDefault, ProgramDefault1722);
    header_.setShortString(H::Author, H::PersonCapacity, platform::sysinfo::userName().toLatin1());
    header_.setInt32(H::FirstSubText, -1);
    header_.setInt32(H::SecondSubText, -1);
    // Zero stands for no object yet: HeaderObject makes the tree object when it is first asked for
    // and stores its id here.
    header_.setInt32(H::PageTreeObject, 0);
    header_.setInt32(H::CustomTreeObject, 0);
    header_.setInt32(H::PageBackground, 0xC0C0C0);
    header_.setInt32(H::PageTextColour, 0);
    header_.setInt32(H::PageLinkColour, 0xFF0000);
    header_.setInt32(H::PageThirdColour, 0x0000FF);
    header_.setInt32(H::PagePicture, -1);
    header_.setInt16(H::Language, 1033);
    header_.setByte(H::Flag1762, 1);
    header_.setByte(H::Flag1784, 1);
    MakeDefaultStyles();
    if (OnAfterNew) {
        OnAfterNew(*this);
    }
    // Asking for the settings object creates it in a new book. That marks the set as modified,
    // which is why the flag is reset at the end.
    if (TAEHoggetto* settings = GetSettingsObject()) {
        settings->SetDbValue("index", "index.htm");
    }
    sideFile_ = MakeTempFileName(QStringLiteral("tmppass.ewp"));
    modified_ = false;
}

// Registers the two defaults in the first free slots. In an empty list these are 0 and 1, the same
// places from which LoadEbookFile takes them in a stored book.
void TAEHset::MakeDefaultStyles() {
    const int kind = kindNumber(TOggettiHel::stileParagrafo);
    auto first = NewObject(kind);
    first->record_.setShortString(layout::style::Title, layout::style::TitleCapacity, "[no style]");
    defaultStyle1_ = GetObject(kind, RegisterObject(std::move(first), kind, -1));
    auto second = NewObject(kind);
    second->record_.setShortString(layout::style::Title, layout::style::TitleCapacity, "[no style intab]");
    second->record_.setInt16(layout::style::SpaceAbove, 0);
    second->record_.setInt16(layout::style::SpaceBelow, 0);
    defaultStyle2_ = GetObject(kind, RegisterObject(std::move(second), kind, -1));
    modified_ = false;
}

// Empties the set in a fixed order: views first, then the cache, the objects, and last the buffer
// and the book description they were built from.
void TAEHset::ClearObjects() {
    LeaveTempMode();
    modified_ = false;
    ++generation_;
    // The views drop their working copies before the objects they were made from go.
    for (int i = 0; i < views_.Count(); ++i) {
        if (auto* view = dynamic_cast<SetView*>(views_.Get(i))) {
            view->ClearForSet();
        }
    }
    // Cache entries are found by object address. If they outlived their objects, a later object at
    // the same address could be given the wrong picture.
    ClearImageCache();
    for (auto& list : lists_) {
        // Freed one by one so that an object's destructor still finds the set consistent.
        while (!list.empty()) {
            std::unique_ptr<TAEHoggetto> last = std::move(list.back());
            list.pop_back();
            last.reset();
        }
    }
    // The marks must go together with the lists; kept, they would describe slots of a book that is
    // no longer open.
    for (auto& marks : left_) {
        marks.clear();
    }
    undo_ = std::make_unique<TAEHundoList>(this);
    bytes_.clear();
    book_.reset();
    fileName_.clear();
    defaultStyle1_ = nullptr;
    defaultStyle2_ = nullptr;
    renumberedFrom_.clear();
    renumberedTo_.clear();
    if (!workFolder_.isEmpty()) {
        DeleteFolderFiles(workFolder_);
    }
}

// Looks an object up by the place stored in the book. The renumbering tables are applied first,
// and a place that does not resolve gives null. Code that walks the slots themselves, such as
// FindEqualObject, uses SlotObject and skips this step.
TAEHoggetto* TAEHset::GetObject(int kind, qint64 index) const {
    if (!ResolveStoredPlace(renumberedFrom_, renumberedTo_, kind, index)) {
        return nullptr;
    }
    return SlotObject(kind, static_cast<size_t>(index));
}

TAEHoggetto* TAEHset::GetObjectById(ObjectId id) const {
    return GetObject(idKindByte(id), idIndex(id));
}

TAEHtesto* TAEHset::GetPage(qint64 index) const {
    // The cast relies on MakeObjectOfKind making a TAEHtesto for kind 0.
    return static_cast<TAEHtesto*>(GetObject(0, index));
}

// Counts slots, not live objects: empty, free and still unbuilt slots are included, so a loop up
// to this count must expect null from GetObject.
int TAEHset::GetObjectCount(int kind) const {
    if (kind < 0 || kind > FirstUnreachableKind) {
        return 0;
    }
    return static_cast<int>(lists_[static_cast<size_t>(kind)].size());
}

TAEHoggetto* TAEHset::GetPageFrameMap(qint64 pageIndex) const {
    const TAEHoggetto* page = GetObject(0, pageIndex);
    if (!page) {
        return nullptr;
    }
    const qint32 map = page->Record().int32At(layout::page::FrameMap);
    if (map < 0 || map > MaxObjectIndex) {
        return nullptr;
    }
    return GetObject(kindNumber(TOggettiHel::mappaFrame), map);
}

qint32 TAEHset::GetSummaryPage() const {
    return header_.int32At(H::SummaryPage);
}

qint32 TAEHset::GetCoverPage() const {
    return header_.int32At(H::CoverPage);
}

// Finds the object whose id the header holds at this offset, or makes one. An id of 0 or less, or
// one that leads to no object, causes a new object to be registered and its id written to the
// header, so this lookup can modify the book.
TAEHoggetto* TAEHset::HeaderObject(int headerOffset, int kind) {
    const qint32 id = header_.int32At(headerOffset);
    if (id > 0) {
        if (TAEHoggetto* object = GetObjectById(id)) {
            return object;
        }
    }
    auto object = NewObject(kind);
    if (kind == kindNumber(TOggettiHel::dbloc)) {
        object->record_.setByte(layout::dataObject::ListFlag, 1);
    }
    const qint32 index = RegisterObject(std::move(object), kind, -1);
    TAEHoggetto* made = GetObject(kind, index);
    if (made) {
        header_.setInt32(headerOffset, made->GetId());
    }
    return made;
}

TAEHoggetto* TAEHset::GetPageTreeObject() {
    return HeaderObject(H::PageTreeObject, kindNumber(TOggettiHel::shortObj));
}

TAEHoggetto* TAEHset::GetCustomTreeObject() {
    return HeaderObject(H::CustomTreeObject, kindNumber(TOggettiHel::shortObj));
}

TAEHoggetto* TAEHset::GetSettingsObject() {
    return HeaderObject(H::SettingsObject, kindNumber(TOggettiHel::dbloc));
}

// The object is linked first because InitDefaults reads the book version from its set, and emptied
// by Unlink before the defaults are written. Index 0 is only provisional; the object belongs to
// the caller until RegisterObject gives it a real slot.
std::unique_ptr<TAEHoggetto> TAEHset::NewObject(int kind) {
    auto object = MakeObjectOfKind(kind);
    object->LinkToSet(this, 0);
    object->Unlink();
    object->InitDefaults();
    return object;
}

// Takes the object over and answers the slot really used, which can differ from the one asked for:
// index 7 in a list of 3 is appended as slot 3. A negative index, or one above MaxObjectIndex,
// means the first free slot, or a new one at the end.
qint32 TAEHset::RegisterObject(std::unique_ptr<TAEHoggetto> object, int kind, qint32 index) {
    if (!object || kind < 0 || kind >= KindCount) {
        return -1;
    }
    auto& list = lists_[static_cast<size_t>(kind)];
    qint64 slot = index;
    if (index < 0 || index > MaxObjectIndex) {
        slot = static_cast<qint64>(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            // An empty slot (its object changed kind) is reused like a free one.
            const LeftSlot left = LeftAt(kind, i);
            if (left == LeftFree || (left == NotLeft && (!list[i] || list[i]->IsDeleted()))) {
                slot = static_cast<qint64>(i);
                break;
            }
        }
    }
    if (slot >= static_cast<qint64>(list.size())) {
        slot = static_cast<qint64>(list.size());
        list.push_back(nullptr);
    }
    // An object the book left unbuilt is built to be let go as a loaded one would be.
    SlotObject(kind, static_cast<size_t>(slot));
    // Taken only after the list has grown, since push_back may move the slots and leave an earlier
    // reference dangling.
    std::unique_ptr<TAEHoggetto>& place = list[static_cast<size_t>(slot)];
    if (place && place.get() != object.get()) {
        // The object being replaced lets go of what it refers to while it is still in the set, and
        // only then is it destroyed.
        place->Unlink();
        place.reset();
    }
    object->set_ = this;
    object->kind_ = kind;
    object->index_ = static_cast<qint32>(slot);
    object->registered_ = true;
    place = std::move(object);
    modified_ = true;
    return static_cast<qint32>(slot);
}

// Gives ownership back to the caller. The slot stays in the list as null, so the indexes of other
// objects do not shift, and RegisterObject can use it again.
std::unique_ptr<TAEHoggetto> TAEHset::TakeObject(TAEHoggetto* object) {
    if (!object || object->set_ != this || object->kind_ < 0 || object->kind_ >= KindCount) {
        return nullptr;
    }
    auto& list = lists_[static_cast<size_t>(object->kind_)];
    // The object must really sit in the slot it names; an unregistered one, such as a working copy
    // with the same index, gives null and changes nothing.
    if (object->index_ < 0 || object->index_ >= static_cast<qint64>(list.size()) ||
        list[static_cast<size_t>(object->index_)].get() != object) {
        return nullptr;
    }
    // The cache and the default style pointers do not own the object, so they must forget it
    // before the caller is free to destroy it.
    RemoveCachedPicture(object);
    if (object == defaultStyle1_) {
        defaultStyle1_ = nullptr;
    }
    if (object == defaultStyle2_) {
        defaultStyle2_ = nullptr;
    }
    std::unique_ptr<TAEHoggetto> taken = std::move(list[static_cast<size_t>(object->index_)]);
    taken->registered_ = false;
    return taken;
}

// Answers the first equal object in slot order. Every slot up to the match is built if the book
// left it unbuilt, so on a large book the first search can be costly.
TAEHoggetto* TAEHset::FindEqualObject(const TAEHoggetto& object) const {
    if (object.Kind() < 0 || object.Kind() >= KindCount) {
        return nullptr;
    }
    const int kind = object.Kind();
    for (size_t i = 0; i < lists_[static_cast<size_t>(kind)].size(); ++i) {
        TAEHoggetto* candidate = SlotObject(kind, i);
        if (candidate && object.IsEqualTo(*candidate)) {
            return candidate;
        }
    }
    return nullptr;
}

// The folder is made on first use. Its name joins the process id and the set's serial, each as 8
// hex digits: process 4660 and serial 1 give "00001234_00000001".
QString TAEHset::GetWorkFolder() {
    if (workFolder_.isEmpty()) {
        const QString folder =
            QDir::tempPath() + QLatin1Char('/') +
            QString::fromLatin1(HexDigits(static_cast<quint32>(QCoreApplication::applicationPid()), 8)) +
            QLatin1Char('_') + QString::fromLatin1(HexDigits(serial_, 8));
        // Process ids are reused, so a folder of this name may remain from an earlier run; it is
        // emptied before use.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        workFolder_ = folder;
    }
    return workFolder_;
}

void TAEHset::RemoveWorkFolder() {
    if (!workFolder_.isEmpty()) {
        QDir(workFolder_).removeRecursively();
        workFolder_.clear();
    }
}

// Answers a free path in the work folder but creates no file, so the caller must write the file
// before asking for the same name again. Only the last part of the name is kept: "a\b\pic.png"
// becomes "pic.png" in the folder.
QString TAEHset::MakeTempFileName(const QString& name) {
    const QString folder = GetWorkFolder();
    const QString local = platform::text::toLocalSeparators(name);
    QString filePart = QFileInfo(local).fileName();
    // Stored names may hold any byte; control characters never reach the file system.
    for (QChar& c : filePart) {
        if (c.unicode() < 32) {
            c = QLatin1Char('_');
        }
    }
    QString candidate = folder + QLatin1Char('/') + filePart;
    const QString suffix = QFileInfo(filePart).suffix();
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    // A random name is used when the name is taken or has no file part; the last extension is
    // kept. After 10000 attempts the latest candidate is returned even if it exists.
    for (int attempt = 0; (filePart.isEmpty() || QFileInfo::exists(candidate)) && attempt < 10000; ++attempt) {
        candidate = folder + QStringLiteral("/re") +
                    QString::fromLatin1(HexDigits(QRandomGenerator::global()->generate(), 3)) +
                    QString::fromLatin1(HexDigits(QRandomGenerator::global()->generate(), 3)) + extension;
        // With an empty file part the loop condition stays true, so this break is what ends the
        // search.
        if (!QFileInfo::exists(candidate)) {
            break;
        }
    }
    return candidate;
}

QByteArray TAEHset::ReadFileBytes(qint64 position, qint64 length) const {
    // The length is compared with the bytes that remain, so that adding two large numbers cannot
    // overflow. With 100 bytes, position 90 and length 20, 20 exceeds the remaining 10 and the
    // result is empty.
    if (!book_ || position < 0 || length < 0 || position > bytes_.size() || length > bytes_.size() - position) {
        return {};
    }
    return sharedSlice(bytes_, position, length);
}

std::shared_ptr<TAEHpicture> TAEHset::CachedPicture(const TAEHoggetto* object) const {
    if (!object || (object->Kind() != kindNumber(TOggettiHel::immagine) &&
                    object->Kind() != kindNumber(TOggettiHel::immagineNew))) {
        return nullptr;
    }
    for (const CacheEntry& entry : cache_) {
        if (entry.object == object) {
            return entry.picture;
        }
    }
    return nullptr;
}

// Only kind immagine is accepted. A picture already cached for the object is kept and the new one
// ignored.
void TAEHset::AddCachedPicture(TAEHoggetto* object, std::shared_ptr<TAEHpicture> picture) {
    if (!object || object->Kind() != kindNumber(TOggettiHel::immagine)) {
        ShowError(QStringLiteral("What happens? Image cache bug?"));
        return;
    }
    if (CachedPicture(object)) {
        return;
    }
    cache_.push_back({object, std::move(picture)});
    // The cache only drops its own reference: a control that still draws the picture
    // keeps it alive.
    while (static_cast<int>(cache_.size()) > MaxCacheImg && !cache_.empty()) {
        // New entries go to the end, so the one added longest ago is dropped first. Looking a
        // picture up does not move its entry, so frequent use does not keep it in the cache.
        cache_.erase(cache_.begin());
    }
}

void TAEHset::RemoveCachedPicture(const TAEHoggetto* object) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->object == object) {
            cache_.erase(it);
            return;
        }
    }
}

void TAEHset::ClearImageCache() {
    cache_.clear();
}

QFontMetrics TAEHset::GetFontMetrics(const QString& fontName) const {
    // No size is given, so the metrics are those of the font at Qt's default size.
    return QFontMetrics(QFont(fontName));
}

}  // namespace engine
