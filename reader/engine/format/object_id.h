#pragma once
// Object kinds and object references of an e-book.
//
// An `ObjectId` names one object of the open book: its kind in the top 8 bits and its
// index within that kind in the low 24 bits. Inside a text, a `LocalObjectId`
// (0x6F000000 + index) names an entry of that text's own list of link objects.

#include <QtGlobal>

namespace engine {

// The object kinds, one byte each. The names are the ones the book format uses.
enum class TOggettiHel : quint8 {
    testoHtml = 0,        // page (text object)
    internetLink = 1,     // link target text
    zipLink = 2,          // packed file of a version-1 book (becomes genLink)
    genLink = 3,          // embedded file
    keyword = 4,          // keyword
    immagine = 5,         // image
    mappaClic = 6,        // click-map image of a version-1 book (becomes immagine)
    programma = 7,        // program reference
    tabellaHtml = 8,      // table
    mappaFrame = 9,       // frame map
    speclink = 10,        // special link
    shortObj = 11,        // short object shown as an icon or panel
    custom = 12,          // custom object
    dbloc = 13,           // data object holding a name/value list
    spazio4 = 14,         // unused
    spazio5 = 15,         // unused
    immagineNew = 16,     // image placement inside a text
    stileParagrafo = 17,  // paragraph style
    fontFace = 18,        // font face
    formato = 19,         // format
    inputStat = 20,       // input field
    inputDin = 21,        // input field
    bottoneCGI = 22,      // button
    inizioForm = 23,      // form start
    multiMedia = 24,      // multimedia object playing a file
    none = 25,            // list exists; never reached by an ObjectId
    testoHtmlRtf = 26,    // kind of an object that has not been given one yet
};

// Number of kinds (0..26); every book keeps one object list per kind.
inline constexpr int KindCount = 27;
// Kinds at or above this value are never reached through an ObjectId.
inline constexpr int FirstUnreachableKind = 25;

constexpr int kindNumber(TOggettiHel kind) {
    return static_cast<int>(kind);
}

// The value name of a kind ("testoHtml", "immagine", ...); "" outside 0..26.
const char* kindName(int kind);

using ObjectId = qint32;
using LocalObjectId = qint32;

inline constexpr qint32 MaxObjectIndex = 0xFFFFFF;
inline constexpr quint8 LocalIdKindByte = 0x6F;
inline constexpr ObjectId NoObject = -1;

constexpr ObjectId makeObjectId(int kind, qint32 index) {
    return static_cast<ObjectId>((static_cast<quint32>(kind) << 24) | (static_cast<quint32>(index) & MaxObjectIndex));
}
constexpr ObjectId makeObjectId(TOggettiHel kind, qint32 index) {
    return makeObjectId(kindNumber(kind), index);
}

// Top 8 bits of a reference (also of a LocalObjectId or an object mark).
constexpr int idKindByte(qint32 id) {
    return static_cast<int>(static_cast<quint32>(id) >> 24);
}
// Low 24 bits of a reference.
constexpr qint32 idIndex(qint32 id) {
    return static_cast<qint32>(static_cast<quint32>(id) & MaxObjectIndex);
}

// True when kind and index can name an object of a book: kind 0..24, index 0..0xFFFFFF.
constexpr bool namesBookObject(int kind, qint64 index) {
    return kind >= 0 && kind < FirstUnreachableKind && index >= 0 && index <= MaxObjectIndex;
}

constexpr LocalObjectId makeLocalObjectId(qint32 index) {
    return static_cast<LocalObjectId>((static_cast<quint32>(LocalIdKindByte) << 24) |
                                      (static_cast<quint32>(index) & MaxObjectIndex));
}

// What a reference stored inside a text names.
enum class TextReference {
    Nothing,     // negative, or a kind byte that is neither below 8 nor 0x6F
    BookObject,  // kind byte below 8: an ObjectId of the book
    LocalObject  // kind byte 0x6F: an entry of the text's own link list
};

constexpr TextReference classifyTextReference(qint32 id) {
    if (id < 0) {
        return TextReference::Nothing;
    }
    const int kind = idKindByte(id);
    if (kind < 8) {
        return TextReference::BookObject;
    }
    return kind == LocalIdKindByte ? TextReference::LocalObject : TextReference::Nothing;
}

}  // namespace engine
