// Copies of objects: Assign, and the working copy of a page made before it is shown, in
// which protected content is decoded and every embedded object is copied for the page
// and its mark renumbered.

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/content_password.h"
#include "reader/engine/format/kind_info.h"
#include "reader/engine/util/hex_colour.h"

#include <QHash>

namespace engine {
namespace {

namespace L = layout;

const QByteArray DefaultContent = QByteArray("<Z S0 >", 7) + '\0';
const QByteArray WrongPassContent = QByteArray("<Z S0 >Wrong pass...", 20) + '\0';

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A mark "<$" + 8 hexadecimal digits at `at`.
bool markAt(const QByteArray& text, qsizetype at, TaggedValue& mark) {
    // A mark takes ten characters from its start, two opening signs and eight digits, so one cut
    // off by the end of the text is refused before any digit is read.
    if (at + 10 > text.size()) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (!isHexDigit(text[at + 2 + i])) {
            return false;
        }
    }
    mark = ParseHexColor(text.mid(at + 2, 8));
    return true;
}

// Eight digits replace eight, so the text keeps its length and the offsets already given to
// AddEmbeddedObject, like the scan position in MakeDisplayCopy, stay valid.
void writeMark(QByteArray& text, qsizetype at, quint8 tag, quint32 value) {
    QByteArray digits(8, '0');
    FormatHexColor(digits, tag, value);
    text.replace(at + 2, 8, digits.toUpper());
}

bool copiedForPage(int kind) {
    return kind == 1 || kind == 8 || kind == 10 || kind == 11 || kind == 13 || kind == 16 || (kind >= 20 && kind <= 24);
}

bool isLinkKind(int kind) {
    return kind == 1 || kind == 10 || kind == 11;
}

// The record offsets of the link ids a copied object carries.
QList<int> linkOffsets(const TAEHoggetto& object) {
    QList<int> offsets;
    switch (static_cast<TOggettiHel>(object.Kind())) {
        case TOggettiHel::speclink:
            offsets = {L::specialLink::Target, L::specialLink::Next};
            break;
        case TOggettiHel::shortObj:
            if (object.Subtype() == 13) {
                offsets = {L::shortObject::Target};
            }
            break;
        case TOggettiHel::dbloc:
            for (int i = 0; i < L::dataObject::LinkCount; ++i) {
                offsets.append(L::dataObject::Links + 4 * i);
            }
            break;
        case TOggettiHel::immagineNew:
            for (int i = 0; i < L::zone::Count; ++i) {
                offsets.append(L::placement::Zones + i * L::zone::Size + L::zone::Link);
            }
            break;
        case TOggettiHel::bottoneCGI:
            offsets = {L::button::Link};
            break;
        default:
            break;
    }
    return offsets;
}

// Copies objects for one page: every link object once, however many objects name it.
class PageCopier {
public:
    // The set and the root text are held by reference and must outlive the copier. A copier serves
    // one MakeDisplayCopy call, so a link used in a page and in its sub text is copied once for
    // each.
    PageCopier(TAEHset& set, TAEHtesto& root, bool locked, QObject* frameSet)
        : set_(set), root_(root), locked_(locked), frameSet_(frameSet) {}

    // Copy, RenumberLinks and LocalLink call one another until a chain of links ends. Renumbering
    // comes last because Assign overwrites the whole record; Locked and FrameSet are set here
    // because Assign does not carry them. The caller owns the result.
    std::unique_ptr<TAEHoggetto> Copy(TAEHoggetto& source) {
        auto copy = MakeObjectOfKind(source.Kind());
        copy->LinkToSet(&set_, source.Index());
        copy->Assign(source);
        copy->Locked = locked_;
        copy->FrameSet = frameSet_;
        RenumberLinks(*copy);
        return copy;
    }

    // The LocalObjectId of the root text's copy of the link object `id` names.
    qint32 LocalLink(qint32 id) {
        if (auto it = links_.find(id); it != links_.end()) {
            return it.value();
        }
        TAEHoggetto* target = set_.GetObjectById(id);
        // The unchanged id is the answer for a target that is missing, deleted or nested 64 deep,
        // so the field or mark goes on naming the original.
        if (!target || target->IsDeleted() || depth_ >= MaxDepth) {
            return id;
        }
        ++depth_;
        links_.insert(id, id);  // a circular chain ends at the object being copied
        std::unique_ptr<TAEHoggetto> copy = Copy(*target);
        // The plain pointer is taken before the move, since the root text owns the copy afterwards
        // and its local id is still needed.
        TAEHoggetto* placed = copy.get();
        root_.AddLocalObject(std::move(copy));
        links_.insert(id, placed->LocalId());
        --depth_;
        return placed->LocalId();
    }

private:
    static constexpr int MaxDepth = 64;

    void RenumberLinks(TAEHoggetto& copy) {
        for (int offset : linkOffsets(copy)) {
            const qint32 id = copy.Record().int32At(offset);
            // Unset links hold a negative value such as -1 and are skipped.
            if (id >= 0 && isLinkKind(idKindByte(id))) {
                copy.Record().setInt32(offset, LocalLink(id));
            }
        }
    }

    TAEHset& set_;
    TAEHtesto& root_;
    bool locked_;
    QObject* frameSet_;
    QHash<qint32, qint32> links_;
    int depth_ = 0;
};

// An image placement made from an image: its picture, its size and its zones.
void initPlacementFromImage(TAEHoggetto& placement, const TAEHoggetto& image) {
    TAEHobjectRecord& r = placement.Record();
    const TAEHobjectRecord& from = image.Record();
    // Filling comes first: each 32-bit field not set below then reads as -1, no object, and the
    // values written next are not wiped.
    r.fill(0xFF);
    r.setByte(L::common::Subtype, 1);
    r.setInt32(L::placement::Picture, image.Index());
    r.setInt32(L::placement::SecondPicture, -1);
    r.setInt32(L::placement::LinkedPicture, -1);
    r.setByte(L::placement::VerticalAlignment, 0);
    const qint16 width = from.int16At(L::image::Width);
    const qint16 height = from.int16At(L::image::Height);
    r.setInt16(L::placement::Width, width);
    r.setInt16(L::placement::Height, height);
    r.setInt16(L::placement::NaturalWidth, width);
    r.setInt16(L::placement::NaturalHeight, height);
    r.setInt32(L::placement::Colour, 0xFF0000);
    r.setShortString(L::placement::Title, L::placement::TitleCapacity,
                     from.shortString(L::image::Title, L::image::TitleCapacity).left(L::placement::TitleCapacity));
    const bool zones = from.byteAt(L::image::HasZones) != 0;
    for (int i = 0; i < L::zone::Count * L::zone::Size; ++i) {
        // Without zones the bytes stay 0xFF, so each zone's link reads as -1 and is skipped by
        // RenumberLinks and LinkCollector.
        r.setByte(L::placement::Zones + i, zones ? from.byteAt(L::image::Zones + i) : 0xFF);
    }
}

}  // namespace

// Makes this object a copy of the source, but may first change the source: an old text is upgraded
// and a protected page deciphered in place, before the record and content are taken, so that both
// arrive already converted. An image arrives as a placement of that image instead.
void TAEHoggetto::Assign(TAEHoggetto& source) {
    bool usable = true;
    if (source.kind_ == 0) {
        if (source.registered_ && source.record_.byteAt(L::page::TextFormat) < 2) {
            source.UpgradeTextFormat();
        }
        usable = DecodifIfNeeded(source);
    }
    set_ = source.set_;
    index_ = source.index_;
    record_ = source.record_;
    fileName_ = source.fileName_;
    picture_.reset();
    ClearContent();
    ClearFieldBlock();
    // An image returns early: its content, extracted path and field block stay with the source,
    // and the placement refers to it by index.
    if (source.kind_ == kindNumber(TOggettiHel::immagine)) {
        kind_ = kindNumber(TOggettiHel::immagineNew);
        initPlacementFromImage(*this, source);
        fileName_.clear();
        return;
    }
    kind_ = source.kind_;
    if (source.contentSource_ == ContentSource::Memory) {
        SetContent(source.memory_);
    } else if (source.contentSource_ == ContentSource::File) {
        SetFileContent(source.filePosition_, source.fileLength_);
    }
    extractedPath_ = source.extractedPath_;
    if (source.hasFieldBlock_) {
        SetFieldBlock(source.fieldBlock_);
    }
    // A page that cannot be opened shows a notice in this copy only: the stored page keeps
    // its enciphered content, so a later view may still open it.
    if (!usable) {
        SetContent(WrongPassContent);
    }
}

// Builds the copy in three stages: Assign takes the deciphered page, the marks in its text are
// pointed at copies of the objects they name, and up to two sub texts are attached. Copied objects
// go to rootText when one is given, otherwise to the new copy.
std::unique_ptr<TAEHtesto> TAEHoggetto::MakeDisplayCopy(bool isSubText, QObject* frameSet, TAEHtesto* rootText) {
    auto copy = std::make_unique<TAEHtesto>();
    copy->LinkToSet(set_, index_);
    copy->Assign(*this);
    copy->kind_ = 0;
    copy->FrameSet = frameSet;
    copy->Locked = Locked;
    // Marks are rewritten in memory_, so content lying in the file has to be loaded first.
    if (!copy->ContentInMemory()) {
        copy->SetContent(copy->ContentBytes());
    }
    QByteArray& text = copy->memory_;
    if (text.isEmpty()) {
        text = DefaultContent;
    } else if (!text.endsWith('\0')) {
        text += '\0';
    }
    TAEHtesto& root = rootText ? *rootText : *copy;
    if (set_) {
        PageCopier copier(*set_, root, copy->Locked, frameSet);
        for (qsizetype at = text.indexOf("<$"); at >= 0; at = text.indexOf("<$", at + 2)) {
            TaggedValue mark;
            if (!markAt(text, at, mark) || !copiedForPage(mark.tag)) {
                continue;
            }
            TAEHoggetto* source = set_->GetObject(mark.tag, mark.value);
            if (!source || source->IsDeleted()) {
                continue;
            }
            // Marks of kinds 1 and 10 share one copy for each link, through LocalLink; the other
            // kinds get a new copy at each mark and are then named by tag 0xFF and the position
            // AddEmbeddedObject returned.
            if (mark.tag == 1 || mark.tag == 10) {
                const qint32 local = copier.LocalLink(makeObjectId(mark.tag, static_cast<qint32>(mark.value)));
                if (idKindByte(local) == LocalIdKindByte) {
                    writeMark(text, at, LocalIdKindByte, static_cast<quint32>(idIndex(local)));
                }
            } else {
                const int position = root.AddEmbeddedObject(copier.Copy(*source), at);
                writeMark(text, at, 0xFF, static_cast<quint32>(position));
            }
        }
        // Sub texts get none of their own, which ends the recursion after one level.
        if (!isSubText) {
            const int offsets[2] = {L::page::FirstSubText, L::page::SecondSubText};
            const int defaults[2] = {L::header::FirstSubText, L::header::SecondSubText};
            for (int which = 0; which < 2; ++which) {
                qint32 page = record_.int32At(offsets[which]);
                // Only -1 falls back to the book's header: with a header value of 12 it gives page
                // 12, while -2 gives no sub text.
                if (page == -1) {
                    page = set_->Header().int32At(defaults[which]);
                }
                TAEHoggetto* sub = page >= 0 ? set_->GetObject(0, page) : nullptr;
                if (sub && !sub->IsDeleted()) {
                    copy->SetSubText(which, sub->MakeDisplayCopy(true, nullptr, copy.get()));
                }
            }
        }
    }
    return copy;
}

}  // namespace engine
