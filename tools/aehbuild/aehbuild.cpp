/*
 * Turns a book description into the bytes of a book, and a JSON object into such a description.
 * The build step completes a copy of the plan, makes a record for each object while content and
 * field blocks gather in one content area, and then joins header, kind table, record area and
 * content area. Positions in the records count from the start of the content area, and kind
 * offsets from the start of the record area. Patches go in after the regular values of a record or
 * header, so they win. The JSON part reports trouble by throwing, which fromJson turns into an
 * error text, while build lets its exceptions reach the caller.
 */
#include "tools/aehbuild/aehbuild.h"

#include "platform/text/cp1252.h"
#include "reader/engine/format/kind_info.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/format/record.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <stdexcept>
#include <type_traits>

namespace aehbuild {
namespace {

namespace L = engine::layout;
using engine::KindCount;
using engine::TOggettiHel;

// One template serves both the header and the object records, which need only offer the same four
// setters. The casts keep the low bits: 256 as a Byte is written as 0, and 65535 as an Int16 as
// -1.
template <typename Record>
void apply(Record& record, const Patch& patch) {
    switch (patch.type) {
        case Patch::Type::Byte:
            record.setByte(patch.at, static_cast<quint8>(patch.number));
            break;
        case Patch::Type::Int16:
            record.setInt16(patch.at, static_cast<qint16>(patch.number));
            break;
        case Patch::Type::Int32:
            record.setInt32(patch.at, static_cast<qint32>(patch.number));
            break;
        case Patch::Type::ShortString:
            record.setShortString(patch.at, patch.capacity, patch.bytes);
            break;
        case Patch::Type::Bytes:
            // The bytes go to at, at + 1 and so on; the capacity plays no part here.
            for (int i = 0; i < patch.bytes.size(); ++i) {
                record.setByte(patch.at + i, static_cast<quint8>(patch.bytes[i]));
            }
            break;
    }
}

// Sets the plan's values, then fixed values the plan has no members for, and the patches last, so
// that a test can overwrite what was set before.
engine::TAEHheader makeHeader(const BookPlan& plan) {
    namespace H = L::header;
    engine::TAEHheader h;
    // Takes at most four bytes. A shorter magic leaves the remaining places as the new header has
    // them.
    for (int i = 0; i < 4 && i < plan.magic.size(); ++i) {
        h.setByte(i, static_cast<quint8>(plan.magic[i]));
    }
    h.setShortString(H::Title, H::TitleCapacity, plan.title);
    // The cast loses nothing, because build has already refused counts outside 0..255.
    h.setByte(H::KindCount, static_cast<quint8>(plan.kindCount));
    h.setInt16(H::FormatVersion, static_cast<qint16>(plan.formatVersion));
    h.setInt32(H::SummaryPage, plan.summaryPage);
    h.setInt32(H::CoverPage, plan.coverPage);
    h.setInt32(H::BookVersion, plan.bookVersion);
    // The plan has no member for these options, so a description changes them through header
    // patches.
    const quint8 options[H::OptionCount] = {0, 0, 0, 1, 0, 1};
    for (int i = 0; i < H::OptionCount; ++i) {
        h.setByte(H::Options + i, options[i]);
    }
    h.setShortString(H::DefaultFont, H::DefaultFontCapacity, "Courier New");
    h.setInt32(H::FirstSubText, -1);
    h.setInt32(H::SecondSubText, -1);
    // The background, the language and the three colours are the values makeRecord gives a new
    // page; keep both places in step if they are to stay equal.
    h.setInt32(H::PageBackground, 0xC0C0C0);
    h.setInt32(H::PagePicture, -1);
    h.setInt16(H::Language, 1033);
    h.setInt32(H::PageTextColour, 0);
    h.setInt32(H::PageLinkColour, 0xFF0000);
    h.setInt32(H::PageThirdColour, 0x0000FF);
    h.setByte(H::Flag1762, 1);
    h.setByte(H::Flag1784, 1);
    // Patches apply in list order, so the later of two patches for the same place wins.
    // withChapterTree relies on this.
    for (const Patch& patch : plan.headerPatches) {
        apply(h, patch);
    }
    return h;
}

// The block is a four-byte little-endian length of the lead, the lead itself, and then the field
// lines. With no lead and one field a of value 1, it is four zero bytes followed by a="1".
QByteArray makeFieldBlock(const ObjectPlan& object) {
    // A raw block replaces the lead and the fields entirely. One that is given but empty counts as
    // no block when build stores its position.
    if (object.rawFieldBlock) {
        return *object.rawFieldBlock;
    }
    // With nothing to store, even the length of the lead is left out; build takes the empty result
    // as the sign to write -1.
    if (object.fields.isEmpty() && object.fieldLead.isEmpty()) {
        return {};
    }
    QByteArray block(4, '\0');
    qToLittleEndian(static_cast<qint32>(object.fieldLead.size()), block.data());
    block += object.fieldLead;
    QList<QByteArray> lines;
    for (const auto& [name, value] : object.fields) {
        // Line breaks separate the fields, so those inside a value are stored as the bytes 2 and 3
        // to keep the value on one line.
        QByteArray stored = value;
        stored.replace('\r', '\x02');
        stored.replace('\n', '\x03');
        lines.append(name + "=\"" + stored + '"');
    }
    // The separator stands only between lines; none follows the last one.
    return block + lines.join("\r\n");
}

// The record of a new object of its kind, with the description's fields.
engine::TAEHobjectRecord makeRecord(const ObjectPlan& object, const BookPlan& book) {
    // The kind must be a valid one here; build checks it before calling.
    const engine::KindInfo& info = engine::kindInfo(object.kind);
    engine::TAEHobjectRecord record;
    // The fill wipes the whole record, so it has to come before the first field is set.
    if (object.kind == engine::kindNumber(TOggettiHel::stileParagrafo)) {
        record.fill(0);
    }
    // The plan's subtype goes before the kind's own, and a negative one writes nothing. A keyword
    // gets no subtype byte here even when the plan gives one; a patch can still set that place.
    const int subtype = object.subtype.value_or(info.newSubtype);
    if (subtype >= 0 && object.kind != engine::kindNumber(TOggettiHel::keyword)) {
        record.setByte(L::common::Subtype, static_cast<quint8>(subtype));
    }
    // The page takes the same book version as the header. Its protection starts at 0, and build
    // replaces that when it stores enciphered content.
    if (object.kind == engine::kindNumber(TOggettiHel::testoHtml)) {
        record.setInt16(L::page::Language, 1033);
        record.setByte(L::page::Protection, 0);
        record.setByte(L::page::TextFormat, 2);
        record.setInt32(L::page::BookVersion, book.bookVersion);
        record.setInt32(L::page::TextColour, 0);
        record.setInt32(L::page::LinkColour, 0xFF0000);
        record.setInt32(L::page::ThirdColour, 0x0000FF);
        record.setInt32(L::page::Background, 0xC0C0C0);
        record.setInt16(L::page::Group, 0);
        record.setInt16(L::page::Sequence, 0);
    }
    // A title that is given but empty is still written. A kind without a place for it is refused,
    // so that a mistake in the description does not pass unnoticed.
    if (object.title) {
        if (info.titleOffset < 0) {
            throw std::invalid_argument("this kind keeps no title");
        }
        record.setShortString(info.titleOffset, info.titleCapacity, *object.title);
    }
    // Pictures and click maps share one place for the name, and programs have their own.
    if (object.fileName) {
        if (object.kind == engine::kindNumber(TOggettiHel::immagine) ||
            object.kind == engine::kindNumber(TOggettiHel::mappaClic)) {
            record.setShortString(L::image::FileName, L::image::FileNameCapacity, *object.fileName);
        } else if (object.kind == engine::kindNumber(TOggettiHel::programma)) {
            record.setShortString(L::program::FileName, L::program::FileNameCapacity, *object.fileName);
        } else {
            throw std::invalid_argument("this kind keeps no file name");
        }
    }
    return record;
}

// The width of the length field depends on the kind. Whatever is not Int16 is written as 32 bits,
// so the caller must rule out kinds without a length field first, as build does.
void setLength(engine::TAEHobjectRecord& record, const engine::KindInfo& info, int kind, qint64 length) {
    if (info.contentLengthField == engine::LengthField::Int16) {
        record.setInt16(info.contentLengthOffset, static_cast<qint16>(length));
    } else {
        record.setInt32(info.contentLengthOffset, static_cast<qint32>(length));
    }
    // A table also keeps a flag that must agree with its length: 1 for content of at least one
    // byte, otherwise 0.
    if (kind == engine::kindNumber(TOggettiHel::tabellaHtml)) {
        record.setInt32(L::table::HasContent, length > 0 ? 1 : 0);
    }
}

// The low byte comes first whatever the machine's own byte order is.
void appendInt32(QByteArray& out, qint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// The counter is shared by the whole tree through the pointer, and a parent takes its number
// before its children. Only unnamed frames advance it: an unnamed root, its named child and an
// unnamed grandchild use 0, nothing and 1.
render::frames::MapFrame mapFrameAt(const FramePlan& plan, quint32* made) {
    namespace F = render::frames;
    namespace R = render::frames::frameRecord;
    F::MapFrame frame;
    frame.record = F::NewFrameRecord(plan.name.isEmpty() ? F::NewFrameName((*made)++) : plan.name);
    frame.record.setByte(R::Layout, static_cast<quint8>(plan.layout));
    frame.record.setInt32(R::Page, plan.page);
    frame.record.setByte(R::SizeUnit, static_cast<quint8>(plan.unit));
    frame.record.setInt32(R::Percent, plan.percent);
    frame.record.setInt32(R::Pixels, plan.pixels);
    frame.record.setByte(R::BarSize, static_cast<quint8>(plan.barSize));
    frame.record.setByte(R::Sizeable, plan.sizeable ? 1 : 0);
    frame.record.setByte(R::ScrollBars, plan.scrollBars ? 1 : 0);
    frame.record.setByte(R::Border, static_cast<quint8>(plan.border));
    frame.record.setInt32(R::SplitterColour, plan.colour);
    for (const FramePlan& child : plan.children) {
        frame.children.push_back(mapFrameAt(child, made));
    }
    return frame;
}

}  // namespace

// The counter starts at 0 for each call, so the same plan gives the same frame names again.
render::frames::MapFrame mapFrame(const FramePlan& plan) {
    quint32 made = 0;
    return mapFrameAt(plan, &made);
}

// A line becomes "a", its level, a comma and the node, ended by a line break. "= My book" gives
// "a0,-2,My book", "  #12" gives "a1,12,x" and "Intro" gives "a0,-3,Intro".
QByteArray chapterStream(const QList<QByteArray>& outline) {
    QByteArray stream;
    for (const QByteArray& line : outline) {
        qsizetype blanks = 0;
        while (blanks < line.size() && line[blanks] == ' ') {
            ++blanks;
        }
        const QByteArray node = line.mid(blanks);
        // The division rounds down, so three blanks still mean level 1.
        stream += 'a' + QByteArray::number(blanks / 2) + ',';
        if (node.startsWith('=')) {
            stream += "-2," + node.mid(1).trimmed();
        } else if (node.startsWith('#')) {
            // Text that is not a number converts to 0, so "#abc" names page 0.
            stream += QByteArray::number(node.mid(1).trimmed().toInt()) + ",x";
        } else {
            // Unlike a title after "=", chapter text is not trimmed, and blanks at its end are
            // kept.
            stream += "-3," + node;
        }
        stream += "\r\n";
    }
    return stream;
}

namespace {

// The plan with its chapter outline turned into a tree object named by the header.
BookPlan withChapterTree(const BookPlan& given) {
    BookPlan plan = given;
    if (!plan.chapters.isEmpty()) {
        const auto treeKind = engine::kindNumber(engine::TOggettiHel::shortObj);
        // The tree is appended behind the listed objects, so its index is the number of tree
        // objects already there: 0 when there are none, 2 when there are two.
        qint32 index = 0;
        for (const ObjectPlan& object : plan.objects) {
            index += object.kind == treeKind ? 1 : 0;
        }
        ObjectPlan tree;
        tree.kind = treeKind;
        tree.content = chapterStream(plan.chapters);
        plan.objects.append(tree);
        // Put in front of the description's own header patches, so that a test can still point the
        // header at another tree object.
        plan.headerPatches.prepend(Patch::int32(L::header::PageTreeObject, engine::makeObjectId(treeKind, index)));
    }
    return plan;
}

}  // namespace

// A book holds no styles (the reader makes its two) or at least two: the first for text,
// the second for table cells. A plan with a single style gets the second one made from
// it, without space above and below, so that the book opens.
BookPlan completeDefaultStyles(BookPlan plan) {
    const int kind = engine::kindNumber(TOggettiHel::stileParagrafo);
    const auto isStyle = [&](const ObjectPlan& object) { return object.kind == kind; };
    // Plans with no style, or with two or more, pass through unchanged.
    if (!plan.completeStyles || std::count_if(plan.objects.cbegin(), plan.objects.cend(), isStyle) != 1) {
        return plan;
    }
    // This is a copy, not a reference: the append below may move the list's storage.
    ObjectPlan second = *std::find_if(plan.objects.cbegin(), plan.objects.cend(), isStyle);
    second.title = QByteArray("[no style intab]");
    // These come after the patches copied from the first style, so the zero spacing holds even
    // where the first style patches its own.
    second.patches.append(Patch::int16(L::style::SpaceAbove, 0));
    second.patches.append(Patch::int16(L::style::SpaceBelow, 0));
    plan.objects.append(second);
    return plan;
}

// Lays the plan out in two passes: the objects in plan order fill the content area and the record
// lists, then the records are joined kind by kind. Throws std::invalid_argument when the plan asks
// for something its kind cannot keep.
Built build(const BookPlan& given) {
    const BookPlan plan = completeDefaultStyles(withChapterTree(given));
    if (plan.kindCount < 0 || plan.kindCount > 255) {
        throw std::invalid_argument("kind count outside 0..255");
    }
    // A count of n means the kinds 0..n, hence the + 1. The table stops at the kinds known here,
    // while the header still gets the count as given, so a plan with 255 writes 255 there but no
    // more than KindCount entries.
    const int entries = qMin(plan.kindCount, KindCount - 1) + 1;
    Built built;
    // The plan may mix kinds, but the record area needs them grouped. Appending keeps the plan's
    // order within a kind, which the object indexes depend on.
    std::array<QList<engine::TAEHobjectRecord>, KindCount> records;
    QByteArray contentArea;

    for (const ObjectPlan& object : plan.objects) {
        // A kind above the book's count has no table entry to be found by: with a kindCount of 5,
        // an object of kind 6 is refused.
        if (object.kind < 0 || object.kind >= entries) {
            throw std::invalid_argument("object kind outside the book's kinds");
        }
        const engine::KindInfo& info = engine::kindInfo(object.kind);
        engine::TAEHobjectRecord record = makeRecord(object, plan);
        std::optional<QByteArray> content = object.content;
        // The written map takes the place of content the object may also give, and the record
        // notes the size of one frame record.
        if (object.frames) {
            if (object.kind != engine::kindNumber(TOggettiHel::mappaFrame)) {
                throw std::invalid_argument("only a frame map (kind 9) keeps frames");
            }
            content = render::frames::WriteFrameMap(mapFrame(*object.frames));
            record.setInt32(L::frameMap::RecordLength, render::frames::frameRecord::Size);
        }
        // Content that is given but empty differs from none: it still gets a position, with length
        // 0.
        if (content) {
            if (info.contentLengthField == engine::LengthField::None) {
                throw std::invalid_argument("this kind keeps no content");
            }
            // Enciphering comes before the position and length are set, because the length must be
            // that of the stored form, not of the plain content.
            if (object.protection) {
                *content = protectContent(*content, object.protection->password, object.protection->fastFormat);
                record.setByte(L::page::Protection, static_cast<quint8>(object.protection->level));
            }
            // The position is the size of the area before this content is added, so the first
            // content stands at 0.
            record.setInt32(L::common::ContentPosition, static_cast<qint32>(contentArea.size()));
            setLength(record, info, object.kind, content->size());
            contentArea += *content;
        } else if (info.contentLengthField != engine::LengthField::None) {
            // Without content the length has to be set to 0 explicitly, or the record's starting
            // bytes would stand as a length.
            setLength(record, info, object.kind, 0);
        }
        // The field block goes right behind the object's own content in the same area. An object
        // without one gets -1 as both position and length.
        const QByteArray fields = makeFieldBlock(object);
        if (info.fieldPositionOffset >= 0) {
            record.setInt32(info.fieldPositionOffset, fields.isEmpty() ? -1 : static_cast<qint32>(contentArea.size()));
            record.setInt32(info.fieldLengthOffset, fields.isEmpty() ? -1 : static_cast<qint32>(fields.size()));
            contentArea += fields;
        } else if (!fields.isEmpty()) {
            throw std::invalid_argument("this kind keeps no field block");
        }
        // The computed positions and lengths are in place by now, so a patch can falsify one of
        // them without moving the content itself.
        for (const Patch& patch : object.patches) {
            apply(record, patch);
        }
        records[static_cast<size_t>(object.kind)].append(record);
    }

    QByteArray recordArea;
    for (int k = 0; k < entries; ++k) {
        // A size of 0 or more from the plan replaces the layout's, which lets a book carry shorter
        // or longer records than the current ones.
        const int size = plan.recordSizes[static_cast<size_t>(k)] >= 0 ? plan.recordSizes[static_cast<size_t>(k)]
                                                                       : engine::kindInfo(k).recordSize;
        built.kindOffsets[static_cast<size_t>(k)] = static_cast<qint32>(recordArea.size());
        built.recordSizes[static_cast<size_t>(k)] = size;
        for (const engine::TAEHobjectRecord& record : records[static_cast<size_t>(k)]) {
            // A record longer than the kind's size is cut, and a shorter one is filled up with
            // zero bytes, so that recordAt can find a record by multiplying.
            QByteArray bytes = record.toByteArray().left(size);
            bytes.append(QByteArray(size - bytes.size(), '\0'));
            recordArea += bytes;
        }
    }

    // The parts must be appended in this order, since each noted position is simply the length of
    // the bytes written so far.
    built.bytes = makeHeader(plan).toByteArray();
    built.kindTable = built.bytes.size();
    // An entry takes twelve bytes: the offset in the record area, the record size and the number
    // of records. Kinds without objects get an entry too, with a count of 0.
    for (int k = 0; k < entries; ++k) {
        appendInt32(built.bytes, built.kindOffsets[static_cast<size_t>(k)]);
        appendInt32(built.bytes, built.recordSizes[static_cast<size_t>(k)]);
        appendInt32(built.bytes, static_cast<qint32>(records[static_cast<size_t>(k)].size()));
    }
    // The area's length stands directly before the area, so recordBase is four bytes further on.
    built.recordAreaLengthAt = built.bytes.size();
    appendInt32(built.bytes, static_cast<qint32>(recordArea.size()));
    built.recordBase = built.bytes.size();
    built.bytes += recordArea;
    built.contentBase = built.bytes.size();
    built.bytes += contentArea;
    return built;
}

// --- JSON ---------------------------------------------------------------------------

namespace {

// Carries the message that fromJson hands to its caller.
struct JsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A missing key arrives as an undefined value and is refused as well, so callers test for optional
// keys first.
QByteArray text(const QJsonValue& value, const char* what) {
    if (!value.isString()) {
        throw JsonError(std::string(what) + " must be a string");
    }
    return platform::text::encodeCp1252(value.toString());
}

// A fraction is dropped towards zero, so 2.9 gives 2. A number written in quotes is refused.
qint64 number(const QJsonValue& value, const char* what) {
    if (!value.isDouble()) {
        throw JsonError(std::string(what) + " must be a number");
    }
    return static_cast<qint64>(value.toDouble());
}

// A misspelt key would otherwise leave a default in place without notice, and the test would check
// something other than it says.
void onlyKeys(const QJsonObject& object, const QSet<QString>& allowed, const char* where) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!allowed.contains(it.key())) {
            throw JsonError(std::string("unknown key \"") + it.key().toStdString() + "\" in " + where);
        }
    }
}

// A missing or non-array value gives an empty list. In an entry "at" is required, and when it
// holds several value keys the first in the order tested below counts.
QList<Patch> patches(const QJsonValue& value) {
    QList<Patch> out;
    for (const QJsonValue& entry : value.toArray()) {
        const QJsonObject p = entry.toObject();
        onlyKeys(p, {"at", "byte", "int16", "int32", "string", "capacity", "hex"}, "a patch");
        const int at = static_cast<int>(number(p.value("at"), "\"at\""));
        if (p.contains("byte")) {
            out.append(Patch::byte(at, static_cast<int>(number(p.value("byte"), "\"byte\""))));
        } else if (p.contains("int16")) {
            out.append(Patch::int16(at, static_cast<int>(number(p.value("int16"), "\"int16\""))));
        } else if (p.contains("int32")) {
            out.append(Patch::int32(at, number(p.value("int32"), "\"int32\"")));
        } else if (p.contains("string")) {
            const int capacity =
                p.contains("capacity") ? static_cast<int>(number(p.value("capacity"), "capacity")) : 255;
            out.append(Patch::shortString(at, text(p.value("string"), "\"string\""), capacity));
        } else if (p.contains("hex")) {
            // Characters that are not hexadecimal digits are skipped, so pairs may be set apart by
            // blanks.
            out.append(Patch::raw(at, QByteArray::fromHex(text(p.value("hex"), "\"hex\""))));
        } else {
            throw JsonError("a patch needs byte, int16, int32, string or hex");
        }
    }
    return out;
}

// Names must match exactly, including upper and lower case. A number is passed on without a range
// check here; build refuses one outside the book's kinds.
int kindOf(const QJsonValue& value) {
    if (value.isString()) {
        for (int k = 0; k < KindCount; ++k) {
            if (value.toString() == QLatin1String(engine::kindName(k))) {
                return k;
            }
        }
        throw JsonError("unknown kind name " + value.toString().toStdString());
    }
    return static_cast<int>(number(value, "\"kind\""));
}

FramePlan frameFrom(const QJsonObject& f, int depth) {
    onlyKeys(f,
             {"name", "layout", "page", "unit", "percent", "pixels", "barSize", "sizeable", "scrollBars", "border",
              "colour", "children"},
             "a frame");
    // The root is depth 1, and a frame at exactly MaxFrameDepth is still accepted. Testing before
    // the children are read also bounds the recursion.
    if (depth > render::frames::MaxFrameDepth) {
        throw JsonError("frames nest deeper than the reader reads");
    }
    FramePlan plan;
    if (f.contains("name")) {
        plan.name = text(f.value("name"), "a frame name");
    }
    // Writes only when the key is present, so that the defaults of FramePlan stand, and casts to
    // whatever type the member has.
    const auto integer = [&](const char* key, auto& into) {
        if (f.contains(key)) {
            into = static_cast<std::remove_reference_t<decltype(into)>>(number(f.value(key), key));
        }
    };
    integer("layout", plan.layout);
    integer("page", plan.page);
    integer("unit", plan.unit);
    integer("percent", plan.percent);
    integer("pixels", plan.pixels);
    integer("barSize", plan.barSize);
    integer("border", plan.border);
    integer("colour", plan.colour);
    // A missing value, or one that is not true or false, keeps the default.
    plan.sizeable = f.value("sizeable").toBool(plan.sizeable);
    plan.scrollBars = f.value("scrollBars").toBool(plan.scrollBars);
    for (const QJsonValue& child : f.value("children").toArray()) {
        plan.children.append(frameFrom(child.toObject(), depth + 1));
    }
    return plan;
}

// Only reads the description; whether the kind can keep a title, file name, content or frames is
// decided later, in makeRecord and build.
ObjectPlan objectFrom(const QJsonObject& o, const QString& baseDir) {
    onlyKeys(o,
             {"kind", "subtype", "title", "fileName", "content", "contentBase64", "contentFile", "fields",
              "fieldLeadBase64", "fieldBlockBase64", "set", "protection", "password", "packFast", "frames"},
             "an object");
    ObjectPlan plan;
    plan.kind = kindOf(o.value("kind"));
    if (o.contains("subtype")) {
        plan.subtype = static_cast<int>(number(o.value("subtype"), "\"subtype\""));
    }
    if (o.contains("title")) {
        plan.title = text(o.value("title"), "\"title\"");
    }
    if (o.contains("fileName")) {
        plan.fileName = text(o.value("fileName"), "\"fileName\"");
    }
    // The three sources exclude one another: direct text goes before Base64, and Base64 before a
    // file.
    if (o.contains("content")) {
        plan.content = text(o.value("content"), "\"content\"");
    } else if (o.contains("contentBase64")) {
        plan.content = QByteArray::fromBase64(text(o.value("contentBase64"), "\"contentBase64\""));
    } else if (o.contains("contentFile")) {
        QFile file(QDir(baseDir).filePath(o.value("contentFile").toString()));
        if (!file.open(QIODevice::ReadOnly)) {
            throw JsonError("cannot read " + file.fileName().toStdString());
        }
        // The file is read whole at this point, so building the plan later does not touch the
        // disk.
        plan.content = file.readAll();
    }
    // A password must come with the protection, even if empty, because a missing one is refused as
    // not a string. Without "protection", the keys "password" and "packFast" have no effect.
    if (o.contains("protection")) {
        Protection protection;
        protection.level = static_cast<int>(number(o.value("protection"), "\"protection\""));
        protection.password = text(o.value("password"), "\"password\"");
        protection.fastFormat = o.value("packFast").toBool();
        plan.protection = protection;
    }
    const QJsonValue fields = o.value("fields");
    // The object form is shorter but does not keep the written order and holds a name only once.
    // The array of pairs keeps the order and allows a name to repeat.
    if (fields.isObject()) {
        const QJsonObject map = fields.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            plan.fields.append({platform::text::encodeCp1252(it.key()), text(it.value(), "a field value")});
        }
    } else if (fields.isArray()) {
        for (const QJsonValue& pair : fields.toArray()) {
            const QJsonArray p = pair.toArray();
            if (p.size() != 2) {
                throw JsonError("a field is a [name, value] pair");
            }
            plan.fields.append({text(p[0], "a field name"), text(p[1], "a field value")});
        }
    }
    if (o.contains("fieldLeadBase64")) {
        plan.fieldLead = QByteArray::fromBase64(text(o.value("fieldLeadBase64"), "\"fieldLeadBase64\""));
    }
    if (o.contains("fieldBlockBase64")) {
        plan.rawFieldBlock = QByteArray::fromBase64(text(o.value("fieldBlockBase64"), "\"fieldBlockBase64\""));
    }
    if (o.contains("frames")) {
        plan.frames = frameFrom(o.value("frames").toObject(), 1);
    }
    plan.patches = patches(o.value("set"));
    return plan;
}

}  // namespace

// Keys that are absent leave the defaults of BookPlan in place. The kind count is not checked here
// but in build.
std::optional<BookPlan> fromJson(const QJsonObject& json, const QString& baseDir, QString* error) {
    try {
        onlyKeys(json, {"header", "recordSizes", "objects", "chapters"}, "the book");
        BookPlan plan;
        const QJsonObject header = json.value("header").toObject();
        onlyKeys(header, {"magic", "title", "version", "kindCount", "bookVersion", "summaryPage", "coverPage", "set"},
                 "the header");
        if (header.contains("magic")) {
            plan.magic = text(header.value("magic"), "\"magic\"");
        }
        if (header.contains("title")) {
            plan.title = text(header.value("title"), "\"title\"");
        }
        if (header.contains("version")) {
            plan.formatVersion = static_cast<int>(number(header.value("version"), "\"version\""));
        }
        if (header.contains("kindCount")) {
            plan.kindCount = static_cast<int>(number(header.value("kindCount"), "\"kindCount\""));
        }
        if (header.contains("bookVersion")) {
            plan.bookVersion = static_cast<qint32>(number(header.value("bookVersion"), "\"bookVersion\""));
        }
        if (header.contains("summaryPage")) {
            plan.summaryPage = static_cast<qint32>(number(header.value("summaryPage"), "\"summaryPage\""));
        }
        if (header.contains("coverPage")) {
            plan.coverPage = static_cast<qint32>(number(header.value("coverPage"), "\"coverPage\""));
        }
        plan.headerPatches = patches(header.value("set"));
        const QJsonObject sizes = json.value("recordSizes").toObject();
        // JSON keys are strings, so the kind is parsed from its text: "9": 58 sets the size for
        // kind 9. A negative size keeps the layout's own.
        for (auto it = sizes.begin(); it != sizes.end(); ++it) {
            bool ok = false;
            const int kind = it.key().toInt(&ok);
            if (!ok || kind < 0 || kind >= KindCount) {
                throw JsonError("recordSizes keys are kinds 0..26");
            }
            plan.recordSizes[static_cast<size_t>(kind)] = static_cast<int>(number(it.value(), "a record size"));
        }
        for (const QJsonValue& object : json.value("objects").toArray()) {
            plan.objects.append(objectFrom(object.toObject(), baseDir));
        }
        for (const QJsonValue& line : json.value("chapters").toArray()) {
            plan.chapters.append(text(line, "a chapter outline line"));
        }
        return plan;
    } catch (const std::exception& e) {
        // Catching the base class also covers exceptions other than JsonError. The caller may pass
        // no error pointer, and on success the text it points to is left untouched.
        if (error) {
            *error = QString::fromStdString(e.what());
        }
        return std::nullopt;
    }
}

}  // namespace aehbuild
