/*
 * Implements the objects of a book: each TAEHoggetto pairs a fixed record, read and written by
 * offset, with optional content bytes and a block of named fields. Its kind decides how the record
 * is laid out and which branch a method takes. Content comes from memory, from a range of the book
 * file or from an extracted file, and ContentBytes hides the difference. An object is first linked
 * to a TAEHset and then registered, which passes its ownership to the set. TAEHtesto adds the
 * lists of local and embedded objects that a text refers to.
 */
#include "reader/engine/docset/aeh_object.h"

#include "platform/text/paths.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/kind_info.h"
#include "reader/engine/format/serialized_object.h"
#include "reader/engine/picture/picture.h"
#include "reader/engine/util/hex_colour.h"
#include "reader/engine/util/messages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace engine {
namespace {

namespace L = layout;

// These two bytes replace CR and LF inside stored values, because DbList splits its text at line
// ends. A value that holds byte 2 or 3 itself reads back with a line break in its place.
constexpr char StoredCr = '\x02';
constexpr char StoredLf = '\x03';

QByteArray storeLineBreaks(QByteArray value) {
    value.replace('\r', StoredCr);
    value.replace('\n', StoredLf);
    return value;
}

QByteArray readLineBreaks(QByteArray value) {
    value.replace(StoredCr, '\r');
    value.replace(StoredLf, '\n');
    return value;
}

// The local path of a stored file name; empty for a name no file can have.
QString localPath(const QByteArray& stored) {
    if (stored.isEmpty() || stored.contains('\0')) {
        return {};
    }
    return platform::text::toLocalSeparators(QString::fromLatin1(stored));
}

// Puts the lowest byte first whatever the byte order of the platform: 5 becomes 05 00 00 00.
void writeInt32(QIODevice& stream, qint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    stream.write(bytes, 4);
}

// The ids of link objects that an object of this kind refers to, by record offset.
QList<int> linkReferenceOffsets(int kind, quint8 subtype) {
    QList<int> offsets;
    switch (static_cast<TOggettiHel>(kind)) {
        case TOggettiHel::dbloc:
            for (int i = 0; i < L::dataObject::LinkCount; ++i) {
                offsets.append(L::dataObject::Links + 4 * i);
            }
            break;
        case TOggettiHel::shortObj:
            // Only subtype 13 of this kind carries a link, the same test that IsContainedIn makes.
            // The other subtypes give an empty list.
            if (subtype == 13) {
                offsets.append(L::shortObject::Target);
            }
            break;
        case TOggettiHel::immagineNew:
            for (int i = 0; i < L::zone::Count; ++i) {
                // The offset points at the id inside one zone: start of the table, plus the number
                // of the zone times its size, plus the place of the id within it.
                offsets.append(L::placement::Zones + i * L::zone::Size + L::zone::Link);
            }
            break;
        case TOggettiHel::bottoneCGI:
            offsets.append(L::button::Link);
            break;
        // Kinds without references end here, speclink among them. That stops the chain of Unlink
        // calls which ResetReferencedLinks starts, since a link refers to no further link.
        default:
            break;
    }
    return offsets;
}

}  // namespace

// Kind 0 needs the text class with its extra lists, while the other kinds share the base class.
// The result belongs to the caller and must be given a set with LinkToSet before Register accepts
// it.
std::unique_ptr<TAEHoggetto> MakeObjectOfKind(int kind) {
    std::unique_ptr<TAEHoggetto> object;
    if (kind == 0) {
        object = std::make_unique<TAEHtesto>();
    } else {
        object = std::make_unique<TAEHoggetto>();
    }
    object->SetKind(kind);
    return object;
}

TAEHoggetto::TAEHoggetto() = default;

TAEHoggetto::~TAEHoggetto() {
    // Only registered images sit in the set's picture cache; the set outlives them.
    if (registered_ && set_) {
        set_->RemoveCachedPicture(this);
    }
}

// Only notes the set and the position. Ownership passes to the set later, in Register.
void TAEHoggetto::LinkToSet(TAEHset* set, qint32 index) {
    set_ = set;
    index_ = index;
}

// A registered object cannot just change its number, because the set files its objects by kind; it
// is taken out and registered again under the new kind. LoadFromStream goes on filling the object
// after this call, so the move must not destroy it.
void TAEHoggetto::SetKind(int kind) {
    if (kind == kind_) {
        return;
    }
    if (registered_ && set_ && kind_ != kindNumber(TOggettiHel::testoHtmlRtf)) {
        // The object leaves its old list (the slot stays empty) and joins the new one.
        std::unique_ptr<TAEHoggetto> self = set_->TakeObject(this);
        // TakeObject has handed over the owner of this very object. Releasing it before this is
        // wrapped again leaves a single owner; with two, the object would be deleted twice. If the
        // set hands over nothing, only the number changes below.
        if (self) {
            self.release();
            TAEHset* set = set_;
            set->RegisterObject(std::unique_ptr<TAEHoggetto>(this), kind, -1);
            return;
        }
    }
    kind_ = kind;
}

// Passes the object to the set it was linked to. An object without a set is refused with -1 and
// deleted on return, since the pointer came in by value.
qint32 TAEHoggetto::Register(std::unique_ptr<TAEHoggetto> object, qint32 index) {
    if (!object || !object->set_) {
        return -1;
    }
    // Set and kind are read before the move, because the pointer may already be empty by the time
    // the other arguments of the call are evaluated.
    TAEHset* set = object->set_;
    const int kind = object->kind_;
    return set->RegisterObject(std::move(object), kind, index);
}

bool TAEHoggetto::IsDeleted() const {
    return isFreeSlot(kind_, record_);
}

// Empties the link objects that this object refers to. It has to run while the record still holds
// their ids, and it leaves targets of other kinds alone.
void TAEHoggetto::ResetReferencedLinks() {
    if (!set_) {
        return;
    }
    for (int offset : linkReferenceOffsets(kind_, Subtype())) {
        TAEHoggetto* target = set_->GetObjectById(record_.int32At(offset));
        if (target && target != this && target->Kind() == kindNumber(TOggettiHel::speclink)) {
            target->Unlink();
        }
    }
}

// Writes the starting values of the kind, usually into a record that Unlink has just filled with
// 0xFF; fields not named here keep that filling. Without a set the book version is 2 and a page is
// called "Untitled 1".
void TAEHoggetto::SetEmptyValues() {
    const qint32 bookVersion = set_ ? set_->BookVersion() : 2;
    auto subtype = [this](int value) { record_.setByte(L::common::Subtype, static_cast<quint8>(value)); };
    switch (static_cast<TOggettiHel>(kind_)) {
        case TOggettiHel::testoHtml: {
            subtype(3);
            const int number = set_ ? set_->NextUntitledNumber() : 1;
            record_.setShortString(L::page::Title, L::page::TitleCapacity, "Untitled " + QByteArray::number(number));
            if (set_) {
                // A page takes its colours and picture from the defaults in the book header.
                // Without a set these fields keep what they held before.
                const TAEHheader& h = set_->Header();
                record_.setInt32(L::page::Background, h.int32At(L::header::PageBackground));
                record_.setInt32(L::page::Picture, h.int32At(L::header::PagePicture));
                record_.setInt32(L::page::TextColour, h.int32At(L::header::PageTextColour));
                record_.setInt32(L::page::LinkColour, h.int32At(L::header::PageLinkColour));
                record_.setInt32(L::page::ThirdColour, h.int32At(L::header::PageThirdColour));
            }
            record_.setByte(L::page::TextFormat, 2);
            record_.setInt16(L::page::Language, 1033);
            record_.setByte(L::page::Protection, 0);
            record_.setInt32(L::page::BookVersion, bookVersion);
            break;
        }
        case TOggettiHel::internetLink:
            subtype(5);
            record_.setInt32(L::linkTarget::BookVersion, bookVersion);
            break;
        case TOggettiHel::genLink:
            subtype(5);
            record_.setInt32(L::file::BookVersion, bookVersion);
            break;
        case TOggettiHel::keyword:
            record_.setShortString(L::keyword::Name, L::keyword::NameCapacity, "-");
            break;
        case TOggettiHel::immagine:
            subtype(3);
            record_.setByte(L::image::HasZones, 0);
            record_.setInt32(L::image::BookVersion, bookVersion);
            break;
        case TOggettiHel::programma:
            subtype(1);
            break;
        case TOggettiHel::tabellaHtml:
            subtype(0);
            record_.fillRange(L::table::ColumnModes, L::table::MaxColumns, 0);
            // The table starts as a single cell. The loop below still writes the two-byte width of
            // all MaxColumns columns, so that columns added later start from 0 and not from the
            // 0xFF filling.
            record_.setByte(L::table::WidthInPercent, 1);
            record_.setInt16(L::table::FixedWidth, 300);
            record_.setByte(L::table::Rows, 1);
            record_.setByte(L::table::Columns, 1);
            record_.setInt16(L::table::CellMarginX, 2);
            record_.setInt16(L::table::CellMarginY, 2);
            record_.setInt32(L::table::HasContent, 0);
            record_.setInt16(L::table::ContentLength, 0);
            record_.setByte(L::table::Alignment, 0);
            for (int i = 0; i < L::table::MaxColumns; ++i) {
                record_.setInt16(L::table::ColumnWidths + 2 * i, 0);
            }
            record_.setInt32(L::table::Background, -1);
            record_.setByte(L::table::CellSpacing, 1);
            record_.setByte(L::table::WidthPercentage, 100);
            break;
        case TOggettiHel::mappaFrame:
            subtype(1);
            record_.setShortString(L::frameMap::Title, L::frameMap::TitleCapacity, "Map");
            break;
        case TOggettiHel::custom:
            subtype(0);
            record_.setShortString(L::customObject::Title, L::customObject::TitleCapacity, "New prototype");
            break;
        case TOggettiHel::dbloc:
            subtype(0);
            record_.setShortString(L::dataObject::Title, L::dataObject::TitleCapacity, "db");
            break;
        case TOggettiHel::stileParagrafo:
            // Styles start from zeros instead of the 0xFF filling, so a number that is not set
            // below reads as 0 and not as -1.
            record_.fill(0);
            record_.setShortString(L::style::FontName, L::style::FontNameCapacity, "Times New Roman");
            record_.setInt16(L::style::FontSize, 12);
            record_.setInt32(L::style::TextColour, 0);
            record_.setInt32(L::style::LinkColour, 0xFF0000);
            record_.setInt16(L::style::LinkSize, -1);
            record_.setInt16(L::style::SpaceAbove, 4);
            record_.setInt16(L::style::SpaceBelow, 4);
            record_.setByte(L::style::LinkStyle, 4);
            record_.setByte(L::style::Unit, 5);
            break;
        case TOggettiHel::speclink:
        case TOggettiHel::shortObj:
        case TOggettiHel::immagineNew:
        case TOggettiHel::formato:
        case TOggettiHel::inputStat:
        case TOggettiHel::inputDin:
        case TOggettiHel::bottoneCGI:
        case TOggettiHel::inizioForm:
        case TOggettiHel::multiMedia:
            subtype(0);
            break;
        // Kinds without a case, zipLink and mappaClic for example, keep the record as it was,
        // which after Unlink means 0xFF throughout.
        default:
            break;
    }
}

// Empties the object but keeps its kind, index and set, so its slot remains in place. The order
// matters: the referenced links are reset while their ids are still in the record, and the 0xFF
// filling comes before SetEmptyValues, whose values it would otherwise wipe out.
void TAEHoggetto::Unlink() {
    if (kind_ == kindNumber(TOggettiHel::immagine) && set_) {
        set_->RemoveCachedPicture(this);
    }
    ResetReferencedLinks();
    record_.fill(0xFF);
    SetEmptyValues();
    ClearContent();
    ClearFieldBlock();
    picture_.reset();
    extractedPath_.clear();
}

void TAEHoggetto::InitDefaults() {
    const KindInfo& info = kindInfo(kind_);
    // A negative newSubtype leaves the subtype byte as it is.
    if (info.newSubtype >= 0 && kind_ != kindNumber(TOggettiHel::keyword)) {
        record_.setByte(L::common::Subtype, static_cast<quint8>(info.newSubtype));
    }
    const qint32 version = set_ ? set_->BookVersion() : 2;
    switch (static_cast<TOggettiHel>(kind_)) {
        case TOggettiHel::testoHtml:
            // Seven characters and a closing zero byte make eight bytes, and the zero counts in
            // the content length.
            SetContent(QByteArray("<Z S0 >", 7) + '\0');
            record_.setInt32(L::page::BookVersion, version);
            break;
        case TOggettiHel::zipLink:
        case TOggettiHel::genLink:
            record_.setInt32(L::file::BookVersion, version);
            break;
        case TOggettiHel::immagine:
        case TOggettiHel::mappaClic:
            record_.setInt32(L::image::BookVersion, version);
            break;
        default:
            break;
    }
}

// Gives the id by which a text refers to this object. Most of the work is for links, which are
// numbered within their text: the first call adds the link to the local list, and later calls
// return the same id without looking at the text again, so a link belongs to the first text that
// asked. Other objects answer with their own id.
qint32 TAEHoggetto::IsContainedIn(TAEHtesto* text) {
    if (!text) {
        ShowError(QStringLiteral("Bug calling IsContainedIn :( !"));
        return -1;
    }
    const bool link = kind_ == kindNumber(TOggettiHel::internetLink) || kind_ == kindNumber(TOggettiHel::speclink) ||
                      (kind_ == kindNumber(TOggettiHel::shortObj) && Subtype() == 13);
    if (!link) {
        return GetId();
    }
    if (localId_ < 0) {
        text->AddLocalObject(this);
    }
    return localId_;
}

// --- blocks

QByteArray TAEHoggetto::ContentBytes() const {
    // A range of the book file is read anew on each call and not kept here, so code that needs the
    // bytes twice should hold on to the result. Without a set such a range gives an empty array.
    switch (contentSource_) {
        case ContentSource::Memory:
            return memory_;
        case ContentSource::File:
            return set_ ? set_->ReadFileBytes(filePosition_, fileLength_) : QByteArray();
        case ContentSource::None:
            break;
    }
    // Without content of its own the object falls back on its extracted file. This is how the
    // bytes stay reachable after ExtractFile has dropped the copy in memory.
    if (!extractedPath_.isEmpty()) {
        QFile file(extractedPath_);
        if (file.open(QIODevice::ReadOnly)) {
            return file.readAll();
        }
    }
    return {};
}

void TAEHoggetto::SetContent(const QByteArray& bytes) {
    memory_ = bytes;
    contentSource_ = ContentSource::Memory;
    filePosition_ = 0;
    fileLength_ = 0;
}

// Notes only where the bytes lie in the book file. ContentBytes reads them through the set when
// asked, so the range must stay valid for as long as this source is in use.
void TAEHoggetto::SetFileContent(qint64 position, qint64 length) {
    memory_.clear();
    contentSource_ = ContentSource::File;
    filePosition_ = position;
    fileLength_ = length;
}

void TAEHoggetto::ClearContent() {
    memory_.clear();
    contentSource_ = ContentSource::None;
    filePosition_ = 0;
    fileLength_ = 0;
}

// Answers without reading anything. Bytes that live only in an extracted file count as 0 here,
// although ContentBytes can still return them.
qint64 TAEHoggetto::ContentLength() const {
    switch (contentSource_) {
        case ContentSource::Memory:
            return memory_.size();
        case ContentSource::File:
            return fileLength_;
        case ContentSource::None:
            break;
    }
    return 0;
}

// The flag is kept apart from the bytes, so an empty block differs from no block. The difference
// is lost in a stream: ToSerialized writes both as empty, and LoadFromStream then sets no block.
void TAEHoggetto::SetFieldBlock(const QByteArray& block) {
    fieldBlock_ = block;
    hasFieldBlock_ = true;
}

void TAEHoggetto::ClearFieldBlock() {
    fieldBlock_.clear();
    hasFieldBlock_ = false;
}

// Writes the content, with two 32-bit numbers in front when withLength is set, the size and a
// zero: five bytes of content give 05 00 00 00 00 00 00 00 and then the data. With neither content
// nor a usable file name it returns true and writes nothing at all, not even the length.
bool TAEHoggetto::WriteContent(QIODevice& stream, bool withLength) const {
    QByteArray bytes;
    if (contentSource_ == ContentSource::Memory) {
        bytes = memory_;
    } else if (contentSource_ == ContentSource::File) {
        bytes = ContentBytes();
        // Fewer bytes than noted mean that the range could not be read in full. Nothing is written
        // then, so the stream does not receive a cut copy.
        if (bytes.size() != fileLength_) {
            ShowInformation(QStringLiteral("Error in file opening: ") + (set_ ? set_->AEHFileName() : QString()));
            return false;
        }
    } else {
        // Only these three kinds may take their bytes from a file on disk. An extracted copy goes
        // before the stored file name.
        const bool mayNameFile = kind_ == kindNumber(TOggettiHel::genLink) ||
                                 kind_ == kindNumber(TOggettiHel::immagine) ||
                                 kind_ == kindNumber(TOggettiHel::immagineNew);
        const QString path = !extractedPath_.isEmpty() ? extractedPath_ : localPath(fileName_);
        if (!mayNameFile || path.isEmpty()) {
            return true;
        }
        // A stored name may differ from the real file in upper and lower case, which matters on
        // some file systems, so a search that ignores case follows when the exact path does not
        // exist.
        QFile file(QFileInfo::exists(path) ? path : platform::text::findCaseInsensitive(path));
        if (!file.open(QIODevice::ReadOnly)) {
            ShowInformation(QStringLiteral("Error in file opening: ") + path);
            return false;
        }
        bytes = file.readAll();
    }
    if (withLength) {
        writeInt32(stream, static_cast<qint32>(bytes.size()));
        writeInt32(stream, 0);
    }
    return stream.write(bytes) == bytes.size();
}

SerializedObject TAEHoggetto::ToSerialized() const {
    SerializedObject object;
    object.index = index_;
    object.kind = static_cast<quint8>(kind_);
    object.record = record_;
    object.fileName = fileName_;
    // The content is read in full here, so the result no longer depends on the book file.
    object.content = ContentBytes();
    object.fieldBlock = hasFieldBlock_ ? fieldBlock_ : QByteArray();
    return object;
}

bool TAEHoggetto::SaveToStream(QIODevice& stream) const {
    return writeSerializedObject(stream, ToSerialized());
}

bool TAEHoggetto::LoadFromStream(QIODevice& stream) {
    SerializedObject object;
    const bool ok = readSerializedObject(stream, object);
    // The old content and fields are dropped even when reading has failed, while the record, the
    // kind and the file name change only on success.
    ClearContent();
    ClearFieldBlock();
    if (!ok) {
        return false;
    }
    if (registered_) {
        // A registered object keeps its index instead of taking the one in the stream, since that
        // is its place in the set. Another kind is reported and then adopted through SetKind,
        // which also moves the object to the list of that kind.
        if (object.kind != kind_) {
            ShowError(
                QStringLiteral("In un TAEHoggetto registrato si può caricare solo un TAEHoggetto dello stesso tipo!"));
            SetKind(object.kind);
        }
    } else {
        index_ = object.index;
        kind_ = object.kind;
    }
    record_ = object.record;
    fileName_ = object.fileName;
    if (!object.content.isEmpty()) {
        SetContent(object.content);
    }
    if (!object.fieldBlock.isEmpty()) {
        SetFieldBlock(object.fieldBlock);
    }
    return true;
}

// --- fields

bool TAEHoggetto::SetField(const QByteArray& name, const QByteArray& value) {
    if (kind_ == kindNumber(TOggettiHel::custom)) {
        return false;
    }
    const QByteArray stored = storeLineBreaks(value);
    const bool hasDouble = stored.contains('"');
    // A value is stored between quotes, so one that holds both sorts leaves no delimiter and is
    // refused. A value with single quotes alone stays between double ones and needs no change.
    if (hasDouble && stored.contains('\'')) {
        ShowError(QStringLiteral("The value of the field \"%1\" holds both kinds of quotes and cannot be stored.")
                      .arg(QString::fromLatin1(name)));
        return false;
    }
    QByteArray block = setField(hasFieldBlock_ ? fieldBlock_ : QByteArray(), name, value);
    if (hasDouble) {
        // A value holding a double quote is stored between single quotes, which the
        // field parser reads as well.
        const QByteArray lower = name.toLower();
        // For the name Title and the value a "b" this turns title="a "b"" into title='a "b"'. The
        // search relies on setField writing the name in lower case and the line breaks as their
        // stored bytes; if the text is not found, the block stays as setField made it.
        const QByteArray written = lower + "=\"" + stored + '"';
        const qsizetype at = block.lastIndexOf(written);
        if (at >= 0) {
            block.replace(at, written.size(), lower + "='" + stored + '\'');
        }
    }
    SetFieldBlock(block);
    return true;
}

std::optional<QByteArray> TAEHoggetto::GetField(const QByteArray& name) const {
    // A missing block and the custom kind, for which SetField stores nothing, both answer with no
    // value, which a caller can tell from an empty one.
    if (kind_ == kindNumber(TOggettiHel::custom) || !hasFieldBlock_) {
        return std::nullopt;
    }
    return getField(fieldBlock_, name);
}

QList<FieldPair> TAEHoggetto::GetFields() const {
    return hasFieldBlock_ ? parseFields(fieldText(fieldBlock_)) : QList<FieldPair>();
}

QList<FieldPair> TAEHoggetto::DbList() const {
    QList<FieldPair> pairs;
    if (kind_ != kindNumber(TOggettiHel::dbloc)) {
        return pairs;
    }
    // Names and values stand on alternate lines: "City", "Rome" and a final line end split into
    // City, Rome and an empty rest, which gives the pair city and Rome. The loop needs two lines
    // for a pair, so a last name without a value is dropped, as is a pair with an empty name.
    QByteArray text = ContentBytes();
    // A closing zero byte would otherwise end up in the last line.
    if (text.endsWith('\0')) {
        text.chop(1);
    }
    text.replace("\r\n", "\n");
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        if (!lines[i].isEmpty()) {
            pairs.append({lines[i].toLower(), readLineBreaks(lines[i + 1])});
        }
    }
    return pairs;
}

// A missing name and an empty value both give an empty array. This fits SetDbValue, where an empty
// value removes the entry.
QByteArray TAEHoggetto::DbValue(const QByteArray& name) const {
    const QByteArray wanted = name.toLower();
    for (const FieldPair& pair : DbList()) {
        if (pair.first == wanted) {
            return pair.second;
        }
    }
    return {};
}

void TAEHoggetto::SetDbValue(const QByteArray& name, const QByteArray& value) {
    if (kind_ != kindNumber(TOggettiHel::dbloc)) {
        return;
    }
    const QByteArray wanted = name.toLower();
    QList<FieldPair> pairs = DbList();
    bool found = false;
    // Only the first entry of this name changes, the same one that DbValue finds. The break also
    // ends the loop before the list, shifted by removeAt, is used with an old position.
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        if (pairs[i].first == wanted) {
            found = true;
            if (value.isEmpty()) {
                pairs.removeAt(i);
            } else {
                pairs[i].second = value;
            }
            break;
        }
    }
    if (!found && !value.isEmpty()) {
        pairs.append({wanted, value});
    }
    // The whole content is built again and kept in memory, so an object that used the book file no
    // longer does. All names come out in lower case, and a closing zero byte is not written back.
    QByteArray text;
    for (const FieldPair& pair : pairs) {
        text += pair.first + "\r\n" + storeLineBreaks(pair.second) + "\r\n";
    }
    SetContent(text);
}

// Writes name="value" text. For dbloc the data pairs come first, one to a line, followed by the
// element name as _idname; then comes the field block of the object, whatever its kind, if there
// is one.
void TAEHoggetto::WriteFieldList(QIODevice& stream) const {
    if (kind_ == kindNumber(TOggettiHel::dbloc)) {
        for (const FieldPair& pair : DbList()) {
            stream.write("\r\n" + pair.first + "=\"" + storeLineBreaks(pair.second) + '"');
        }
        stream.write("\r\n_idname=\"" + GetElementName() + '"');
    }
    if (hasFieldBlock_) {
        stream.write(fieldText(fieldBlock_));
    }
}

QByteArray TAEHoggetto::GetElementName() const {
    switch (static_cast<TOggettiHel>(kind_)) {
        case TOggettiHel::dbloc:
        case TOggettiHel::inputStat:
        case TOggettiHel::inputDin:
        case TOggettiHel::bottoneCGI: {
            const QByteArray title = storedTitle(kind_, record_).toLower();
            // An element without a title gets a name from its ControlNumber, such as element3, so
            // its name is not empty.
            return title.isEmpty() ? "element" + QByteArray::number(ControlNumber) : title;
        }
        case TOggettiHel::immagineNew:
            return GetField("name").value_or(QByteArray());
        case TOggettiHel::inizioForm: {
            // Unlike the titles above, the name of a form start keeps its upper and lower case.
            const QByteArray name = GetField("name").value_or(QByteArray());
            return name.isEmpty() ? "formstart" + QByteArray::number(ControlNumber) : name;
        }
        default:
            return {};
    }
}

// --- pictures and files

std::shared_ptr<TAEHpicture> TAEHoggetto::GetPicture() {
    if (kind_ == kindNumber(TOggettiHel::immagine)) {
        // Registered images keep their picture in the cache of the set, others in the object
        // itself. An image that is missing from the cache is loaded again below. A caller's shared
        // pointer stays valid even when the cache lets go of the picture.
        if (set_ && registered_) {
            if (auto cached = set_->CachedPicture(this)) {
                return cached;
            }
        } else if (picture_) {
            return picture_;
        }
        auto picture = std::make_shared<TAEHpicture>();
        // Content or an extracted file goes before the stored name. The name is passed along with
        // the bytes, and it is looked up on disk only when there are none.
        if (HasContent() || !extractedPath_.isEmpty()) {
            picture->LoadFromData(ContentBytes(), QString::fromLatin1(fileName_));
        } else if (const QString stored = localPath(fileName_); !stored.isEmpty()) {
            picture->SetImageNameL(platform::text::findCaseInsensitive(stored));
        }
        // Loading also updates the size in the record. The fields are signed 16-bit numbers, so a
        // width of 40000 is stored as 32767 instead of turning negative.
        record_.setInt16(L::image::Width, static_cast<qint16>(qMin(picture->Width(), 32767)));
        record_.setInt16(L::image::Height, static_cast<qint16>(qMin(picture->Height(), 32767)));
        if (set_ && registered_) {
            set_->AddCachedPicture(this, picture);
        } else {
            picture_ = picture;
        }
        return picture;
    }
    if (kind_ == kindNumber(TOggettiHel::immagineNew)) {
        // A placement with a picture of its own uses that one. Otherwise the number in its record
        // selects the image to ask, and the answer is null without a set or without such an image.
        if (picture_) {
            return picture_;
        }
        TAEHoggetto* image =
            set_ ? set_->GetObject(kindNumber(TOggettiHel::immagine), record_.int32At(L::placement::Picture)) : nullptr;
        return image ? image->GetPicture() : nullptr;
    }
    return nullptr;
}

// Reads the record by the placement layout without looking at the kind, so call it only for
// objects that have this layout.
std::shared_ptr<TAEHpicture> TAEHoggetto::GetLinkedPicture() {
    TAEHoggetto* image =
        set_ ? set_->GetObject(kindNumber(TOggettiHel::immagine), record_.int32At(L::placement::LinkedPicture))
             : nullptr;
    return image ? image->GetPicture() : nullptr;
}

// Gives a path at which the content can be opened as a file. An earlier copy is used again while
// it still exists, and an object without content answers with its stored file name, which is not
// checked for existence. An empty path means that there is no usable name, no set to supply a
// temporary one, or that writing failed.
QString TAEHoggetto::ExtractFile() {
    if (!extractedPath_.isEmpty() && QFileInfo::exists(extractedPath_)) {
        return extractedPath_;
    }
    if (!HasContent()) {
        return localPath(fileName_);
    }
    if (!set_) {
        return {};
    }
    QByteArray name = fileName_;
    // Without a file name the title from the record serves as the basis for the temporary name.
    if (name.isEmpty()) {
        name = storedTitle(kind_, record_);
    }
    const QString path = set_->MakeTempFileName(QString::fromLatin1(name));
    if (!SaveContentToFile(path)) {
        ShowError(QStringLiteral("HD space may be low! Error depacking file: ") + path);
        return {};
    }
    extractedPath_ = path;
    // The path is stored before the copy in memory is dropped, because ContentBytes finds the
    // bytes through it from now on. A range in the book file stays the source, as it takes up no
    // memory here.
    if (contentSource_ == ContentSource::Memory) {
        ClearContent();
    }
    return path;
}

bool TAEHoggetto::SaveContentToFile(const QString& storedPath) const {
    const QString path = platform::text::toLocalSeparators(storedPath);
    // The folder is created as needed, since opening a file for writing does not create missing
    // folders.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    // The bytes go out without the two length numbers. After a failure the file is removed, so
    // that a partial copy is not taken for a complete one.
    const bool ok = WriteContent(file, false);
    file.close();
    if (!ok) {
        file.remove();
    }
    return ok;
}

// Compares what identifies an object of its kind, not the whole record. Deleted objects and kinds
// without a case are never equal, not even to themselves.
bool TAEHoggetto::IsEqualTo(const TAEHoggetto& other) const {
    if (other.kind_ != kind_ || IsDeleted() || other.IsDeleted()) {
        return false;
    }
    switch (static_cast<TOggettiHel>(kind_)) {
        case TOggettiHel::internetLink:
        case TOggettiHel::keyword:
            return storedTitle(kind_, record_) == storedTitle(kind_, other.record_);
        case TOggettiHel::immagine:
            // The recorded lengths are compared first, so images of different length are told
            // apart without reading their contents.
            return record_.int32At(L::image::ContentLength) == other.record_.int32At(L::image::ContentLength) &&
                   ContentBytes() == other.ContentBytes();
        case TOggettiHel::stileParagrafo: {
            // The font name is left out when either side is one of the two default styles of the
            // set; the range of values alone then decides.
            const bool defaultStyle = set_ && (this == set_->DefaultStyle(0) || this == set_->DefaultStyle(1) ||
                                               &other == set_->DefaultStyle(0) || &other == set_->DefaultStyle(1));
            if (!defaultStyle && record_.shortString(L::style::FontName, L::style::FontNameCapacity) !=
                                     other.record_.shortString(L::style::FontName, L::style::FontNameCapacity)) {
                return false;
            }
            return std::equal(record_.data() + L::style::ValuesStart,
                              record_.data() + L::style::ValuesStart + L::style::ValuesLength,
                              other.record_.data() + L::style::ValuesStart);
        }
        default:
            return false;
    }
}

// --- controls

ObjectControl* TAEHoggetto::CreateControl(PageWindow& page) {
    // The old control is destroyed before the factory makes a new one. The object owns the
    // control, so the returned pointer is good until the next call or the end of the object. It is
    // null when there is no factory.
    control_.reset();
    // Texts are refused here because TAEHtesto has its own version without this test.
    if (kind_ == kindNumber(TOggettiHel::testoHtml)) {
        ShowError(QStringLiteral("Non si deve usare questo!"));
        return nullptr;
    }
    if (ControlFactory* factory = CurrentControlFactory()) {
        control_ = factory->CreateControl(*this, page);
    }
    return control_.get();
}

// Follows the same rules as CreateControl but keeps its result in a separate member, so an object
// can have a control and a print object at the same time.
PrintObject* TAEHoggetto::CreatePrintObject(PrintPage& page) {
    printObject_.reset();
    if (kind_ == kindNumber(TOggettiHel::testoHtml)) {
        ShowError(QStringLiteral("Non si deve usare questo!"));
        return nullptr;
    }
    if (PrintObjectFactory* factory = CurrentPrintObjectFactory()) {
        printObject_ = factory->CreatePrintObject(*this, page);
    }
    return printObject_.get();
}

// --- texts

TAEHtesto::TAEHtesto() {
    // The kind is set directly, so the SetKind(0) call in MakeObjectOfKind finds nothing to
    // change.
    kind_ = 0;
}

TAEHtesto::~TAEHtesto() = default;

// Empties the objects that the text mentions before the base class clears the text in which their
// marks are found. Only a registered text whose content is in memory is scanned.
void TAEHtesto::Unlink() {
    if (registered_ && set_ && contentSource_ == ContentSource::Memory) {
        // The scan works on its own copy, so it does not depend on memory_ while other objects are
        // being emptied.
        const QByteArray text = memory_;
        // A mark takes ten bytes, the two characters <$ and eight digits. In a text of 99 bytes a
        // mark at 90 would need 100, so the scan ends there.
        for (qsizetype at = text.indexOf("<$"); at >= 0 && at + 10 <= text.size(); at = text.indexOf("<$", at + 2)) {
            const TaggedValue mark = ParseHexColor(text.mid(at + 2, 8));
            const int kind = mark.tag;
            // The tag serves as the kind of the object and the value as its index in the set.
            // Objects of kinds outside this list are left as they are.
            const bool resettable =
                kind == 8 || kind == 10 || kind == 11 || kind == 13 || kind == 16 || (kind >= 20 && kind <= 24);
            if (resettable) {
                if (TAEHoggetto* object = set_->GetObject(kind, mark.value)) {
                    object->Unlink();
                }
            }
        }
    }
    TAEHoggetto::Unlink();
}

ObjectControl* TAEHtesto::CreateControl(PageWindow& page) {
    control_.reset();
    if (ControlFactory* factory = CurrentControlFactory()) {
        control_ = factory->CreateControl(*this, page);
    }
    return control_.get();
}

PrintObject* TAEHtesto::CreatePrintObject(PrintPage& page) {
    printObject_.reset();
    if (PrintObjectFactory* factory = CurrentPrintObjectFactory()) {
        printObject_ = factory->CreatePrintObject(*this, page);
    }
    return printObject_.get();
}

// A text uses two sorts of id: those of the book are looked up in the set, while local ones give a
// position in local_. A position past the end, such as 3 in a list of three, gives null.
TAEHoggetto* TAEHtesto::ResolveObjectId(qint32 id) const {
    switch (classifyTextReference(id)) {
        case TextReference::BookObject:
            return set_ ? set_->GetObjectById(id) : nullptr;
        case TextReference::LocalObject: {
            const qint32 index = idIndex(id);
            return index < static_cast<qint64>(local_.size()) ? local_[static_cast<size_t>(index)] : nullptr;
        }
        case TextReference::Nothing:
            break;
    }
    return nullptr;
}

// The list holds a plain pointer, so the owner must keep the object alive for as long as the text
// uses it. The return value is the position in the list; the id made from it is stored in the
// object, where IsContainedIn reads it.
int TAEHtesto::AddLocalObject(TAEHoggetto* object) {
    const int position = static_cast<int>(local_.size());
    local_.push_back(object);
    object->localId_ = makeLocalObjectId(position);
    object->ContainingText = this;
    return position;
}

// The text takes ownership here. The plain pointer put into the list stays valid after the move,
// because only the owner changes and the object stays where it is.
int TAEHtesto::AddLocalObject(std::unique_ptr<TAEHoggetto> object) {
    const int position = AddLocalObject(object.get());
    ownedLocal_.push_back(std::move(object));
    return position;
}

// embedded_ and markPositions_ grow together, so the returned position fits both lists.
int TAEHtesto::AddEmbeddedObject(std::unique_ptr<TAEHoggetto> object, qint64 markPosition) {
    object->ContainingText = this;
    embedded_.push_back(std::move(object));
    markPositions_.append(markPosition);
    return static_cast<int>(embedded_.size()) - 1;
}

// 0 selects the first sub-text and any other number the second. The text held there before is
// destroyed.
void TAEHtesto::SetSubText(int which, std::unique_ptr<TAEHtesto> text) {
    (which == 0 ? subText1_ : subText2_) = std::move(text);
}

// The embedded objects keep ownership of the returned print objects. Those without one are left
// out, so positions in this list need not match markPositions_.
std::vector<PrintObject*> TAEHtesto::PrintObjects() const {
    std::vector<PrintObject*> objects;
    for (const auto& object : embedded_) {
        if (object->PrintTwin()) {
            objects.push_back(object->PrintTwin());
        }
    }
    return objects;
}

}  // namespace engine
