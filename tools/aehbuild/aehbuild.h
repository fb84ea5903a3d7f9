#pragma once
// Writes ".aeh" books for tests, fuzz seeds and samples, from a description in code or
// in JSON. Records start as a new object of their kind would (0xFF, or zero for styles),
// get their subtype, title, content and field-block fields, and then any raw patches,
// so a test can describe a sound book or break exactly one thing in it.

#include "reader/engine/format/object_id.h"
#include "reader/render/frames/frame_map.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <optional>

namespace aehbuild {

// One raw change of a record or of the header.
struct Patch {
    enum class Type { Byte, Int16, Int32, ShortString, Bytes };
    int at = 0;
    Type type = Type::Int32;
    qint64 number = 0;
    QByteArray bytes;  // ShortString and Bytes
    int capacity = 255;

    static Patch byte(int at, int value) { return {at, Type::Byte, value, {}, 0}; }
    static Patch int16(int at, int value) { return {at, Type::Int16, value, {}, 0}; }
    static Patch int32(int at, qint64 value) { return {at, Type::Int32, value, {}, 0}; }
    static Patch shortString(int at, const QByteArray& text, int capacity = 255) {
        return {at, Type::ShortString, 0, text, capacity};
    }
    static Patch raw(int at, const QByteArray& bytes) { return {at, Type::Bytes, 0, bytes, 0}; }
};

// Enciphered page content: the content is packed (fast or good format), enciphered with
// the password and followed by the packed length; the page's protection byte names the
// password.
struct Protection {
    int level = 1;  // the protection byte, 1..128
    QByteArray password;
    bool fastFormat = false;
};

// The stored form of protected content (what `Protection` writes).
QByteArray protectContent(const QByteArray& plain, const QByteArray& password, bool fastFormat = false);

// A frame of a frame map, written as the reader's writer writes it. The values are a new
// frame's unless given.
struct FramePlan {
    QByteArray name;  // empty: "Frame" and the frame's place in hexadecimal
    int layout = render::frames::LastOfColumn;
    qint32 page = -1;
    int unit = render::frames::UnitPercent;
    qint32 percent = 100;
    qint32 pixels = 20;
    int barSize = 3;
    bool sizeable = false;
    bool scrollBars = true;
    int border = 0;
    qint32 colour = render::frames::ButtonFaceColour;
    QList<FramePlan> children;
};

// The frame tree of a plan, as the map reader would give it.
render::frames::MapFrame mapFrame(const FramePlan& plan);

struct ObjectPlan {
    int kind = 0;
    std::optional<int> subtype;                   // default: the kind's subtype of a new object
    std::optional<QByteArray> title;              // at the kind's title place (kind 4: the name)
    std::optional<QByteArray> fileName;           // kinds 5 and 6 at 94, kind 7 at 81
    std::optional<QByteArray> content;            // placed in the content area
    QList<QPair<QByteArray, QByteArray>> fields;  // written as name="value" lines
    QByteArray fieldLead;                         // the leading sub-block of the field block
    std::optional<QByteArray> rawFieldBlock;      // the whole field block, as given
    std::optional<Protection> protection;         // kind 0: store the content enciphered
    std::optional<FramePlan> frames;              // kind 9: the content is this map, 58-byte records
    QList<Patch> patches;                         // applied last
};

struct BookPlan {
    QByteArray magic = "ORVO";
    QByteArray title = "Untitled";
    int formatVersion = 2;
    int kindCount = 26;  // n: kinds 0..n get a table entry
    qint32 bookVersion = 2;
    qint32 summaryPage = 0;
    qint32 coverPage = 0;
    std::array<int, engine::KindCount> recordSizes = filled(-1);  // -1: the current layout's size
    QList<Patch> headerPatches;
    QList<ObjectPlan> objects;  // an object's index is its place among the objects of its kind
    // The page chapter tree as an outline, one node per line, two blanks per level:
    // "= title" the book root, "#N" page N, any other text a chapter. When given, the book
    // gets a kind-11 tree object (after the listed ones) that the header names.
    QList<QByteArray> chapters;
    // A plan with a single style gets its table-cell partner so that the book opens; a
    // test of how the reader treats such a book turns this off.
    bool completeStyles = true;

    static std::array<int, engine::KindCount> filled(int value) {
        std::array<int, engine::KindCount> sizes{};
        sizes.fill(value);
        return sizes;
    }
};

// Where the parts of a built book lie.
struct Built {
    QByteArray bytes;
    qint64 kindTable = 0;  // first kind-table entry
    qint64 recordAreaLengthAt = 0;
    qint64 recordBase = 0;
    qint64 contentBase = 0;
    std::array<qint32, engine::KindCount> kindOffsets{};
    std::array<qint32, engine::KindCount> recordSizes{};
    // The absolute position of record `index` of `kind`.
    qint64 recordAt(int kind, int index) const {
        return recordBase + kindOffsets[static_cast<size_t>(kind)] +
               qint64(index) * recordSizes[static_cast<size_t>(kind)];
    }
};

Built build(const BookPlan& plan);
// The stored chapter tree stream of an outline (see BookPlan::chapters).
QByteArray chapterStream(const QList<QByteArray>& outline);

// A description in JSON (see docs/aeh-format.md); relative "contentFile" paths are taken
// from baseDir. Answers nothing and sets `error` when the description is not understood.
std::optional<BookPlan> fromJson(const QJsonObject& json, const QString& baseDir, QString* error);

}  // namespace aehbuild
