// The private objects stream of an image or image placement copied to the clipboard.

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/picture/picture.h"
#include "reader/engine/util/messages.h"

#include <QSet>
#include <QtEndian>

namespace engine {
namespace {

namespace L = layout;

// The byte order is fixed as little-endian on all machines: 3 is written as 03 00 00 00.
void writeInt32(QIODevice& stream, qint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    stream.write(bytes, 4);
}

// Collects the link objects a placement's zones name, with the links those name in turn,
// each once.
class LinkCollector {
public:
    explicit LinkCollector(const TAEHoggetto& from) : from_(from) {}

    // An object is marked as seen before its own links are followed, so a circular chain ends: if
    // A targets B and B names A as next, the list is A, B.
    void Add(qint32 id) {
        TAEHoggetto* object = Resolve(id);
        if (!object || seen_.contains(object) || object->IsDeleted()) {
            return;
        }
        seen_.insert(object);
        links_.append(object);
        if (object->Kind() == kindNumber(TOggettiHel::speclink)) {
            Add(object->Record().int32At(L::specialLink::Target));
            Add(object->Record().int32At(L::specialLink::Next));
        }
    }
    const QList<TAEHoggetto*>& Links() const { return links_; }

private:
    TAEHoggetto* Resolve(qint32 id) const {
        if (id < 0) {
            return nullptr;
        }
        const int kind = idKindByte(id);
        // Inside a text, that text resolves the id whatever its kind; outside one, link kinds
        // alone are looked up in the set.
        if (from_.ContainingText) {
            return from_.ContainingText->ResolveObjectId(id);
        }
        const bool link = kind == kindNumber(TOggettiHel::internetLink) || kind == kindNumber(TOggettiHel::speclink) ||
                          kind == kindNumber(TOggettiHel::shortObj);
        return link && from_.Set() ? from_.Set()->GetObjectById(id) : nullptr;
    }

    const TAEHoggetto& from_;
    QSet<const TAEHoggetto*> seen_;
    QList<TAEHoggetto*> links_;
};

}  // namespace

// Writes its groups in a fixed order: link objects, images, one placement, one short text. The
// links and the images are gathered in full before they are written, because their count stands in
// front of them.
bool TAEHoggetto::WriteImageCopy(QIODevice& stream) {
    const bool image = kind_ == kindNumber(TOggettiHel::immagine);
    if (!image && kind_ != kindNumber(TOggettiHel::immagineNew)) {
        ShowError(QStringLiteral("Allowed only for immagine"));
        return false;
    }
    writeInt32(stream, 3);

    LinkCollector collector(*this);
    if (!image) {
        for (int i = 0; i < L::zone::Count; ++i) {
            // Zones without a link hold a negative id, which Resolve answers with null.
            collector.Add(record_.int32At(L::placement::Zones + i * L::zone::Size + L::zone::Link));
        }
    }
    writeInt32(stream, static_cast<qint32>(collector.Links().size()));
    for (TAEHoggetto* link : collector.Links()) {
        writeInt32(stream, link->Kind());
        writeInt32(stream, link->LocalId());
        link->SaveToStream(stream);
    }

    auto imageAt = [this](int offset) -> TAEHoggetto* {
        return set_ ? set_->GetObject(kindNumber(TOggettiHel::immagine), record_.int32At(offset)) : nullptr;
    };
    QList<TAEHoggetto*> images;
    // Owns the temporary image; the list holds plain pointers, so this must live until they are
    // written.
    std::unique_ptr<TAEHoggetto> external;
    if (image) {
        images.append(this);
    } else {
        if (TAEHoggetto* own = imageAt(L::placement::Picture)) {
            images.append(own);
        } else {
            // No image object: a field names the picture's own file.
            external = MakeObjectOfKind(kindNumber(TOggettiHel::immagine));
            external->LinkToSet(set_, 0);
            external->Unlink();
            // A loaded picture gives the name; fileName_ serves when there is none.
            external->SetField("externalfile", picture_ ? picture_->ImageNameL().toLatin1() : fileName_);
            images.append(external.get());
        }
        // Further pictures follow the placement's own, and absent ones are left out, so the count
        // is 1 to 3.
        for (int offset : {L::placement::SecondPicture, L::placement::LinkedPicture}) {
            if (TAEHoggetto* further = imageAt(offset)) {
                images.append(further);
            }
        }
    }
    writeInt32(stream, static_cast<qint32>(images.size()));
    for (TAEHoggetto* picture : images) {
        writeInt32(stream, kindNumber(TOggettiHel::immagine));
        picture->SaveToStream(stream);
    }

    writeInt32(stream, 1);
    writeInt32(stream, kindNumber(TOggettiHel::immagineNew));
    writeInt32(stream, 1);
    if (image) {
        // Assign turns an image into a placement of it, so this group holds a placement in both
        // cases.
        TAEHoggetto placement;
        placement.Assign(*this);
        placement.SaveToStream(stream);
    } else {
        SaveToStream(stream);
    }
    writeInt32(stream, 1);
    // The array's full size is written, so the closing NUL goes out with the text.
    stream.write(QByteArray("<Z S0 ><$FF000001>") + '\0');
    return true;
}

}  // namespace engine
