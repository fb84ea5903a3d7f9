/*
 * Reads a word-processing package into an XML tree, keeps an index of the main text beside that
 * tree, and writes edits back as a package. Parsing builds paragraphs made of segments; a position
 * counts UTF-16 units of their text, with one '\r' after each paragraph. Searches run over the
 * joined text and give such positions, and edits use the index to reach the XML nodes. After an
 * edit the touched part of the index must be renewed before the next position is used. Editing
 * methods end in touch(), and package() serialises the tree for save() and saveAs().
 */
#include "platform/wordproc/document.h"

#include <QFileInfo>
#include <pugixml.hpp>

#include <cstdint>
#include <langinfo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace platform::wordproc {

namespace {

// The main part is addressed by this fixed path; the relationships in "_rels/.rels" are not
// followed to find it.
constexpr const char* kMainPart = "word/document.xml";
constexpr const char* kCustomPart = "docProps/custom.xml";
constexpr const char* kCustomType = "application/vnd.openxmlformats-officedocument.custom-properties+xml";
constexpr const char* kCustomRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties";
// Goes out as the fmtid of every custom property that package() writes.
constexpr const char* kPropertySet = "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

// Compares the qualified name as plain text, prefix included, since pugixml does not resolve
// namespaces: a part that binds another prefix to the same namespace does not match. A null node
// has an empty name and so matches none of the names asked for here, which lets callers skip a
// null check.
bool named(const pugi::xml_node& node, const char* name) {
    return std::strcmp(node.name(), name) == 0;
}

// Writes straight into the bytes that become the part: a joined mailing's main part runs
// to megabytes, and each copy of it costs as much again.
class ByteArrayWriter : public pugi::xml_writer {
public:
    explicit ByteArrayWriter(QByteArray& bytes) : bytes_(bytes) {}
    // pugixml hands over the output in pieces, so each call appends; the array must outlive the
    // writer, which holds a reference to it.
    void write(const void* data, size_t size) override {
        bytes_.append(static_cast<const char*>(data), qsizetype(size));
    }

private:
    QByteArray& bytes_;
};

QByteArray serialise(const pugi::xml_document& xml) {
    QByteArray bytes;
    ByteArrayWriter writer(bytes);
    // format_raw adds no indentation or line breaks. Whitespace put between elements would make
    // the part larger and differ from what was read.
    xml.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return bytes;
}

void parse(pugi::xml_document& xml, const QByteArray& bytes, const QString& origin, const char* part) {
    // parse_ws_pcdata_single keeps a text that is nothing but whitespace when it is its element's
    // sole child. A w:t holding one space between two words therefore survives, while indentation
    // between elements is dropped. With plain parse_default that space would vanish and the words
    // would run together.
    const pugi::xml_parse_result result =
        xml.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result) {
        throw DocumentError(QStringLiteral("%1: part %2 is damaged (%3 at byte %4)")
                                .arg(origin, QString::fromLatin1(part), QString::fromUtf8(result.description()))
                                .arg(result.offset));
    }
}

// Characters XML 1.0 cannot hold are left out of text we write.
QString xmlSafe(const QString& text) {
    // Works on single UTF-16 units: control characters below 0x20 other than tab, line feed and
    // carriage return go, as do 0xFFFE and 0xFFFF. The halves of a surrogate pair lie above 0x20
    // and pass. The result can be shorter than the input, for example "a\x01b" becomes "ab".
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u >= 0x20 || u == '\t' || u == '\n' || u == '\r') {
            if (u != 0xFFFE && u != 0xFFFF) {
                result.append(c);
            }
        }
    }
    return result;
}

// One piece of a paragraph's text: the text of a w:t element (editable) or a single
// character standing for a tab or a break (not editable).
struct Segment {
    // A handle into the document's tree, not a copy: it is good as long as the element stays in
    // the tree, so removing or splitting elements calls for a new index.
    pugi::xml_node node;
    // Offset in the paragraph's text, not in the document; adding Paragraph::start gives the
    // document position.
    int start = 0;
    int length = 0;
    bool editable = false;
};

// One end of a bookmark. A start mark carries the name, and an end mark is tied to it by the id
// alone. The offset is relative to the paragraph that holds the mark; marks standing between
// paragraphs belong to the next one at offset 0.
struct BookmarkMark {
    QString name;
    int id = -1;
    bool isStart = true;
    int offset = 0;
};

struct Paragraph {
    pugi::xml_node node;
    QString text;
    std::vector<Segment> segments;
    std::vector<BookmarkMark> marks;
    int fieldDepthAtStart = 0;
    // One entry per complex field still open where the paragraph begins, innermost last: true
    // while in its code, false once in its result. A field can span paragraphs, so reindex() needs
    // this to read a single paragraph without walking the ones before it.
    std::vector<bool> fieldStateAtStart;
    int start = 0;  // position in the document, kept by Impl::placeParagraphs
};

QString elementText(const pugi::xml_node& t) {
    return QString::fromUtf8(t.text().get());
}

// Evaluates an on/off run property. A missing element is off, an element without w:val is on (its
// value reads as empty), and "0", "false" or "none" switch it off; "none" is how w:u says no
// underline. So <w:b/> gives true and <w:b w:val="0"/> gives false.
bool runFlag(const pugi::xml_node& rPr, const char* name) {
    const pugi::xml_node flag = rPr.child(name);
    if (!flag) {
        return false;
    }
    const char* value = flag.attribute("w:val").value();
    return !(std::strcmp(value, "0") == 0 || std::strcmp(value, "false") == 0 || std::strcmp(value, "none") == 0);
}

}  // namespace

// The tree in main is the truth for the text; paragraphs, trailingMarks, totalLength and the two
// caches are derived from it. Code that changes the tree has three ways to bring them up to date:
// buildIndex() for everything, reindex() followed by placing the paragraphs for one paragraph, or
// indexInserted() for new blocks. The package's own copy of the main part stays as it was read
// until package() replaces it in its result.
struct Document::Impl {
    Package package;
    pugi::xml_document main;
    std::vector<Paragraph> paragraphs;
    std::vector<BookmarkMark> trailingMarks;  // after the last paragraph
    int totalLength = 0;
    bool customLoaded = false;
    std::vector<CustomProperty> custom;
    // Decides whether package() writes the property part anew. While it is false the part's
    // original bytes go out untouched.
    bool customChanged = false;
    int nextBookmarkId = -1;  // unknown until a file is inserted

    // ---- the text index ----

    void buildIndex() {
        // The walk carries two things from block to block: the stack of open fields and the
        // bookmark marks met between paragraphs. Marks left over at the end have no following
        // paragraph and become the trailing marks. Placing comes last, as it needs every
        // paragraph's text.
        bookmarkNamesValid = false;
        paragraphs.clear();
        trailingMarks.clear();
        std::vector<bool> fields;
        std::vector<BookmarkMark> pending;
        walkBlocks(main.child("w:document").child("w:body"), fields, pending);
        trailingMarks = std::move(pending);
        placeParagraphs();
    }

    // The main text in one piece, made again after edits.
    QString& joined() const {
        // Answers a modifiable reference from a const method because the text is a cache;
        // replaceAll() patches it in place. Two paragraphs "ab" and "" give "ab\r\r", which has
        // the same length as totalLength. The reference shows the current text just until the next
        // edit.
        if (!joinedValid) {
            joinedText.clear();
            joinedText.reserve(totalLength);
            for (const Paragraph& paragraph : paragraphs) {
                joinedText += paragraph.text;
                joinedText += QChar('\r');
            }
            joinedValid = true;
        }
        return joinedText;
    }
    mutable QString joinedText;
    mutable bool joinedValid = false;

    // Positions from paragraph `from` on; the ones before it have not moved.
    void placeParagraphs(size_t from = 0) {
        joinedValid = false;
        from = std::min(from, paragraphs.size());
        // Each paragraph takes its text plus one position for its '\r'. With texts "ab", "" and
        // "xyz" the starts are 0, 3 and 4 and the total length is 8. Starting at 2 takes the start
        // of paragraph 1, adds its length 0 and 1, and arrives at 4 again.
        int position = from == 0 ? 0 : paragraphs[from - 1].start + int(paragraphs[from - 1].text.size()) + 1;
        for (size_t i = from; i < paragraphs.size(); ++i) {
            paragraphs[i].start = position;
            position += int(paragraphs[i].text.size()) + 1;
        }
        totalLength = position;
    }

    // The names of the bookmarks, kept while files are inserted so that each insert need
    // not walk the whole document; made again after other edits.
    const std::set<QString>& bookmarkNameSet() {
        // Names come from the index, so blocks put into the tree but not yet indexed do not count.
        // insertMainText() depends on that: otherwise every inserted bookmark would find its own
        // name taken.
        if (!bookmarkNamesValid) {
            bookmarkNameCache.clear();
            for (const Paragraph& paragraph : paragraphs) addBookmarkNames(paragraph.marks);
            addBookmarkNames(trailingMarks);
            bookmarkNamesValid = true;
        }
        return bookmarkNameCache;
    }
    void addBookmarkNames(const std::vector<BookmarkMark>& marks) {
        for (const BookmarkMark& m : marks) {
            if (m.isStart && !m.name.isEmpty()) bookmarkNameCache.insert(m.name);
        }
    }
    std::set<QString> bookmarkNameCache;
    bool bookmarkNamesValid = false;

    void walkBlocks(const pugi::xml_node& parent, std::vector<bool>& fields, std::vector<BookmarkMark>& pending) {
        for (pugi::xml_node node : parent.children()) {
            walkBlock(node, fields, pending);
        }
    }

    // A paragraph becomes an index entry, containers such as tables and content controls are
    // walked through, and anything else is passed over without text. The order of the entries is
    // the order of the document.
    void walkBlock(const pugi::xml_node& node, std::vector<bool>& fields, std::vector<BookmarkMark>& pending) {
        if (named(node, "w:p")) {
            Paragraph paragraph;
            paragraph.node = node;
            // Must be taken before walkInline() runs, which changes the stack as it meets the
            // fields of this paragraph.
            paragraph.fieldStateAtStart = fields;
            paragraph.marks = std::move(pending);
            pending.clear();
            walkInline(node, paragraph, fields);
            paragraphs.push_back(std::move(paragraph));
        } else if (named(node, "w:bookmarkStart") || named(node, "w:bookmarkEnd")) {
            pending.push_back(mark(node, 0));
        } else if (named(node, "mc:AlternateContent")) {
            // The choice and the fallback are two forms of the same content; walking both would
            // count its text twice.
            walkBlocks(node.child("mc:Choice"), fields, pending);
        } else if (named(node, "w:tbl") || named(node, "w:tr") || named(node, "w:tc") || named(node, "w:sdt") ||
                   named(node, "w:sdtContent") || named(node, "w:customXml") || named(node, "w:ins") ||
                   named(node, "w:moveTo")) {
            walkBlocks(node, fields, pending);
        }
    }

    static BookmarkMark mark(const pugi::xml_node& node, int offset) {
        BookmarkMark m;
        m.isStart = named(node, "w:bookmarkStart");
        // A missing id reads as -1. An end mark has no name attribute, so its name stays empty,
        // and the code that gathers names skips it for that reason.
        m.id = node.attribute("w:id").as_int(-1);
        m.name = QString::fromUtf8(node.attribute("w:name").value());
        m.offset = offset;
        return m;
    }

    static bool inFieldCode(const std::vector<bool>& fields) { return !fields.empty() && fields.back(); }

    // Walks what stands directly in the paragraph and goes down into wrappers such as hyperlinks
    // and inserted text, so their runs count as if they stood in the paragraph itself. A bookmark
    // mark takes the length of the text read so far as its offset.
    void walkInline(const pugi::xml_node& parent, Paragraph& paragraph, std::vector<bool>& fields) {
        for (pugi::xml_node node : parent.children()) {
            if (named(node, "w:r")) {
                walkRun(node, paragraph, fields);
            } else if (named(node, "w:bookmarkStart") || named(node, "w:bookmarkEnd")) {
                paragraph.marks.push_back(mark(node, int(paragraph.text.size())));
            } else if (named(node, "mc:AlternateContent")) {
                walkInline(node.child("mc:Choice"), paragraph, fields);
            } else if (named(node, "w:hyperlink") || named(node, "w:smartTag") || named(node, "w:sdt") ||
                       named(node, "w:sdtContent") || named(node, "w:customXml") || named(node, "w:fldSimple") ||
                       named(node, "w:ins") || named(node, "w:moveTo") || named(node, "w:dir") ||
                       named(node, "w:bdo")) {
                walkInline(node, paragraph, fields);
            }
            // Deleted and moved-away text, proofing marks, paragraph properties and
            // anything unknown hold no text of the main story.
        }
    }

    void walkRun(const pugi::xml_node& run, Paragraph& paragraph, std::vector<bool>& fields) {
        for (pugi::xml_node node : run.children()) {
            // Field characters are handled before the test for field code below. Behind that test
            // the "separate" and "end" marks would be skipped along with the code, and the rest of
            // the document would count as code. A "separate" or "end" without an open field is
            // ignored.
            if (named(node, "w:fldChar")) {
                const std::string type = node.attribute("w:fldCharType").value();
                if (type == "begin") {
                    fields.push_back(true);
                } else if (type == "separate" && !fields.empty()) {
                    fields.back() = false;
                } else if (type == "end" && !fields.empty()) {
                    fields.pop_back();
                }
                continue;
            }
            if (inFieldCode(fields)) {
                continue;
            }
            if (named(node, "w:t")) {
                const QString text = elementText(node);
                // The segment's start is the paragraph's length before the text is added, so the
                // two statements must keep this order. An empty w:t still gives a segment of
                // length 0, which can take typed text later.
                paragraph.segments.push_back({node, int(paragraph.text.size()), int(text.size()), true});
                paragraph.text += text;
            } else if (named(node, "w:tab") || named(node, "w:br") || named(node, "w:cr") ||
                       named(node, "w:noBreakHyphen")) {
                const bool pageBreak =
                    named(node, "w:br") && std::strcmp(node.attribute("w:type").value(), "page") == 0;
                // Tab, line break and page break get '\t', '\v' and '\f', none of which is '\r',
                // so the paragraph end stays the one '\r' in what this branch adds. A non-breaking
                // hyphen reads as '-', which lets a search for a plain hyphen find it.
                const QChar c = named(node, "w:tab")             ? QChar('\t')
                                : named(node, "w:noBreakHyphen") ? QChar('-')
                                : pageBreak                      ? QChar('\f')
                                                                 : QChar('\v');
                paragraph.segments.push_back({node, int(paragraph.text.size()), 1, false});
                paragraph.text += c;
            } else if (named(node, "mc:AlternateContent")) {
                walkRun(node.child("mc:Choice"), paragraph, fields);
            }
            // Pictures and drawings (with their text boxes) are not part of the text.
        }
    }

    // Re-reads one paragraph after an edit; the field state at its start is kept.
    void reindex(Paragraph& paragraph) {
        bookmarkNamesValid = false;
        // A copy, because the state after the paragraph is not passed on: text edits change w:t
        // elements and leave the field characters alone, so the paragraphs behind keep the state
        // they were given.
        std::vector<bool> fields = paragraph.fieldStateAtStart;
        std::vector<BookmarkMark> leading;
        for (const BookmarkMark& m : paragraph.marks) {
            if (m.offset == 0) {
                leading.push_back(m);
            }
        }
        paragraph.text.clear();
        paragraph.segments.clear();
        // Marks before the paragraph (at body level) are kept; the ones inside are read again.
        std::vector<BookmarkMark> outside;
        for (const BookmarkMark& m : leading) {
            // A mark at offset 0 may stand before the paragraph or at its very beginning. A child
            // with the same id and the same kind shows the second case; the kind counts because
            // the start and the end of a bookmark share one id. Such a mark is left out here since
            // walkInline() reads it again, and keeping it would list it twice.
            bool inside = false;
            for (pugi::xml_node child : paragraph.node.children()) {
                if ((named(child, "w:bookmarkStart") || named(child, "w:bookmarkEnd")) &&
                    child.attribute("w:id").as_int(-1) == m.id && named(child, "w:bookmarkStart") == m.isStart) {
                    inside = true;
                }
            }
            if (!inside) {
                outside.push_back(m);
            }
        }
        // The kept marks go in first and walkInline() appends the inner ones, so the list stays in
        // document order.
        paragraph.marks = std::move(outside);
        walkInline(paragraph.node, paragraph, fields);
    }

    int lastParagraphStart() const { return paragraphs.empty() ? 0 : paragraphs.back().start; }

    // The paragraph holding a position (the last one for positions past the end).
    size_t paragraphAt(int position) const {
        // Finds the first paragraph that starts behind the position and steps back one. With
        // starts 0, 4 and 9, position 3 gives paragraph 0 (its '\r'), 4 gives paragraph 1 and 20
        // gives paragraph 2. A negative position or an empty document gives 0, so callers must
        // check for an empty list before they use the index.
        const auto holder = std::upper_bound(paragraphs.begin(), paragraphs.end(), position,
                                             [](int at, const Paragraph& p) { return at < p.start; });
        return holder == paragraphs.begin() ? 0 : size_t(holder - paragraphs.begin()) - 1;
    }

    // Puts copies of `blocks` before paragraph `before` and indexes only what was put
    // there: the paragraphs already indexed are not walked again.
    std::vector<pugi::xml_node> insertBlocks(const std::vector<pugi::xml_node>& blocks, size_t before) {
        // Changes the tree alone; the caller hands the copies to indexInserted() afterwards. With
        // paragraphs present, the argument before must be a valid index, as paragraphAt() gives
        // it.
        std::vector<pugi::xml_node> copies;
        if (paragraphs.empty()) {
            pugi::xml_node body = main.child("w:document").child("w:body");
            pugi::xml_node sectPr = body.child("w:sectPr");
            for (const pugi::xml_node& block : blocks) {
                // The section properties have to stay the last child of the body, so the copies go
                // in front of them.
                copies.push_back(sectPr ? body.insert_copy_before(block, sectPr) : body.append_copy(block));
            }
        } else {
            pugi::xml_node reference = paragraphs[before].node;
            // Inside a table the copies go before the table, at body level.
            while (reference.parent() && !named(reference.parent(), "w:body")) {
                reference = reference.parent();
            }
            for (const pugi::xml_node& block : blocks) {
                // The reference stays the same for every block, so each copy lands behind the one
                // before and the blocks keep their order: A, then B, both before the reference.
                copies.push_back(reference.parent().insert_copy_before(block, reference));
            }
        }
        return copies;
    }

    void indexInserted(const std::vector<pugi::xml_node>& copies, size_t before) {
        std::vector<Paragraph> added;
        std::vector<bool> fields;
        std::vector<BookmarkMark> pending;
        // walkBlock() appends to the member list, so the real list is parked in the local one
        // while the copies are walked. The second swap puts it back and leaves just the new
        // paragraphs in added.
        std::swap(paragraphs, added);
        for (const pugi::xml_node& copy : copies) {
            walkBlock(copy, fields, pending);
        }
        std::swap(paragraphs, added);
        const size_t at = std::min(before, paragraphs.size());
        // Marks behind the last inserted paragraph belong to the paragraph that now follows, ahead
        // of its own marks, which stand later in the document.
        if (!pending.empty()) {
            if (at < paragraphs.size()) {
                paragraphs[at].marks.insert(paragraphs[at].marks.begin(), pending.begin(), pending.end());
            } else {
                trailingMarks.insert(trailingMarks.begin(), pending.begin(), pending.end());
            }
        }
        // A valid cache is extended instead of thrown away; an invalid one is left alone, as it is
        // built from the whole index when next asked for. This must happen before the new
        // paragraphs are moved from.
        if (bookmarkNamesValid) {
            addBookmarkNames(pending);
            for (const Paragraph& paragraph : added) addBookmarkNames(paragraph.marks);
        }
        paragraphs.insert(paragraphs.begin() + std::ptrdiff_t(at), std::make_move_iterator(added.begin()),
                          std::make_move_iterator(added.end()));
        // The paragraphs before the insertion keep their positions, so placing starts with the
        // first new one.
        placeParagraphs(at);
    }

    // ---- editing ----

    // Sets a w:t element's text; line breaks and tabs in it become break and tab
    // elements of the same run, so the text stays text.
    static void setElementText(pugi::xml_node t, const QString& value) {
        // Cuts the text at its tabs and line ends into pieces, always one more than there are
        // separators. The given element takes the first piece, and each separator is followed by a
        // new w:t. "a\tb\r\nc" gives the elements "a", w:tab, "b", w:br, "c": the pair "\r\n"
        // counts as one break.
        const QString text = xmlSafe(value);
        QStringList pieces;
        std::vector<const char*> separators;
        QString current;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == '\r' || c == '\n' || c == '\t') {
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                    ++i;
                }
                pieces.append(current);
                current.clear();
                separators.push_back(c == '\t' ? "w:tab" : "w:br");
            } else {
                current += c;
            }
        }
        pieces.append(current);
        setPlain(t, pieces[0]);
        pugi::xml_node after = t;
        for (size_t i = 0; i < separators.size(); ++i) {
            pugi::xml_node separator = t.parent().insert_child_after(separators[i], after);
            pugi::xml_node next = t.parent().insert_child_after("w:t", separator);
            setPlain(next, pieces[qsizetype(i) + 1]);
            // The next separator goes behind the element just added. Inserting each behind the
            // first element would turn the order round.
            after = next;
        }
    }

    // Without xml:space="preserve" a reader may drop spaces at the ends of the text, and such
    // spaces arise whenever an element is cut at a word boundary.
    static void setPlain(pugi::xml_node t, const QString& text) {
        if (!t.attribute("xml:space")) {
            t.append_attribute("xml:space") = "preserve";
        } else {
            t.attribute("xml:space") = "preserve";
        }
        const QByteArray utf8 = text.toUtf8();
        t.text().set(utf8.constData());
    }

    // Replaces [from, to) of the paragraph's text: the first text element the match
    // touches takes the replacement (keeping its run's format), the others lose what the
    // match covered.
    void replaceIn(Paragraph& paragraph, int from, int to, const QString& replacement) {
        // Example: the text "Hello" lies in elements "He" and "llo", and [1, 4) becomes "XY". The
        // first element keeps "H" and takes the replacement, giving "HXY"; the second loses its
        // first two characters and keeps "o". The paragraph reads "HXYo". The segments are out of
        // date afterwards, so callers run reindex().
        bool placed = false;
        for (const Segment& segment : paragraph.segments) {
            const int segEnd = segment.start + segment.length;
            // An empty range strictly inside an element passes this test and is handled like a
            // replacement of nothing. At an element's edge it passes for neither neighbour.
            if (!segment.editable || segEnd <= from || segment.start >= to) {
                continue;
            }
            // The element's own text: a later match of the same element may already be replaced.
            const QString old = elementText(segment.node);
            const int cutFrom = std::max(from, segment.start) - segment.start;
            const int cutTo = std::min(to, segEnd) - segment.start;
            QString updated = old.left(cutFrom);
            if (!placed) {
                updated += replacement;
                placed = true;
            }
            updated += old.mid(cutTo);
            setElementText(segment.node, updated);
        }
        // No text element took the replacement, as happens with an empty range at an element's
        // edge or in a paragraph without text. An empty replacement needs nothing more.
        if (!placed && !replacement.isEmpty()) {
            insertAt(paragraph, from, replacement);
        }
    }

    // Typed text at an offset: into the text element that holds the offset (the one
    // before it at a boundary, so typing goes on in the format of what precedes), or a
    // new run when the paragraph has no text yet.
    void insertAt(Paragraph& paragraph, int offset, const QString& text) {
        const Segment* target = nullptr;
        for (const Segment& segment : paragraph.segments) {
            if (segment.editable && segment.start <= offset && offset <= segment.start + segment.length) {
                target = &segment;
                if (offset < segment.start + segment.length) {
                    break;
                }
            }
        }
        if (target) {
            const QString old = elementText(target->node);
            const int at = offset - target->start;
            setElementText(target->node, old.left(at) + text + old.mid(at));
            return;
        }
        // No text element touches the offset, so a run without properties of its own is added as
        // the paragraph's last child.
        pugi::xml_node run = paragraph.node.append_child("w:r");
        setElementText(run.append_child("w:t"), text);
    }

    // ---- bookmarks ----

    void collect(pugi::xml_node parent, const char* name, std::vector<pugi::xml_node>& found) const {
        // Goes depth first, so the nodes come in document order. Unlike the index it enters every
        // element, text boxes, deleted text and fallback content included; bookmark marks that the
        // index does not list are found too.
        for (pugi::xml_node node : parent.children()) {
            if (named(node, name)) {
                found.push_back(node);
            }
            collect(node, name, found);
        }
    }

    std::vector<pugi::xml_node> allNamed(const char* name) const {
        std::vector<pugi::xml_node> found;
        collect(main.child("w:document").child("w:body"), name, found);
        return found;
    }

    // Splits `run` so that `node`, one of its children, begins a run of its own (the
    // copy keeps the run's properties); answers that run.
    static pugi::xml_node splitRunBefore(pugi::xml_node run, pugi::xml_node node) {
        // Counts the children before the node. If nothing but the run's properties precedes it,
        // the run already begins with the node and is returned unsplit, which avoids leaving an
        // empty run behind.
        int index = 0;
        bool first = true;
        for (pugi::xml_node child = run.first_child(); child && child != node; child = child.next_sibling()) {
            ++index;
            if (!named(child, "w:rPr")) {
                first = false;
            }
        }
        if (first) {
            return run;
        }
        pugi::xml_node copy = run.parent().insert_copy_after(run, run);
        // The original keeps what precedes the node; the copy the properties, the node and
        // what follows it.
        for (pugi::xml_node child = node; child;) {
            // The next sibling is fetched before the removal, since a removed node can no longer
            // be asked for it.
            pugi::xml_node next = child.next_sibling();
            run.remove_child(child);
            child = next;
        }
        // The first children of the copy, as many as were counted, are those that stay in the
        // original; the properties are spared because both runs need them. For a run of rPr, "a",
        // tab and "b" split at the tab, the count is 2: the original keeps rPr and "a", the copy
        // rPr, tab and "b".
        int at = 0;
        for (pugi::xml_node child = copy.first_child(); child && at < index; ++at) {
            pugi::xml_node next = child.next_sibling();
            if (!named(child, "w:rPr")) {
                copy.remove_child(child);
            }
            child = next;
        }
        return copy;
    }

    // The node before which an offset of the paragraph stands, once the text element and
    // run holding it are split there; nothing at the paragraph's end.
    pugi::xml_node splitAt(Paragraph& paragraph, int offset) {
        for (const Segment& segment : paragraph.segments) {
            if (segment.start <= offset && offset < segment.start + segment.length) {
                pugi::xml_node node = segment.node;
                // Just a text element can get here: a tab or break has length 1, so an offset
                // inside its segment equals its start. "Hello" starting at 10 and split at offset
                // 12 gives "He" and "llo", and the node for "llo" is the one that begins at the
                // offset.
                if (offset > segment.start) {
                    // Inside a text element: its second part becomes an element of its own.
                    const QString text = elementText(node);
                    const int cut = offset - segment.start;
                    pugi::xml_node rest = node.parent().insert_child_after("w:t", node);
                    setPlain(rest, text.mid(cut));
                    setPlain(node, text.left(cut));
                    node = rest;
                }
                pugi::xml_node run = node.parent();
                // The index no longer fits the tree after a split, even though the text is the
                // same. Both callers end with buildIndex() for this reason.
                return named(run, "w:r") ? splitRunBefore(run, node) : node;
            }
        }
        // The offset is at the end of the text, or the paragraph has none; callers append to the
        // paragraph instead.
        return {};
    }

    // Ends paragraph `index` at `offset`: what follows moves into a new paragraph right
    // after it, with the same paragraph properties (a section's properties stay with the
    // paragraph that now ends it).
    void splitParagraph(size_t index, int offset) {
        Paragraph& target = paragraphs[index];
        offset = std::clamp(offset, 0, int(target.text.size()));
        pugi::xml_node before = splitAt(target, offset);
        // A copy of the node handle, because target refers to an index entry that buildIndex()
        // destroys.
        const pugi::xml_node first = target.node;
        pugi::xml_node second = first.parent().insert_child_after("w:p", first);
        if (pugi::xml_node properties = first.child("w:pPr")) {
            // The properties are copied with any section properties in them before those are taken
            // from the first half. Turned round, the section break would be lost from both.
            second.append_copy(properties);
            properties.remove_child("w:sectPr");
        }
        // With nothing behind the offset the new paragraph just gets the properties and stays
        // empty.
        if (before) {
            // What the offset lies in at the paragraph's own level moves whole.
            while (before.parent() != first) before = before.parent();
            for (pugi::xml_node child = before; child;) {
                pugi::xml_node next = child.next_sibling();
                second.append_move(child);
                child = next;
            }
        }
        buildIndex();
    }

    // Puts a bookmark mark at a position of the main text, splitting the text element
    // and run that hold it so that the mark stands exactly there.
    void insertMarks(int position, const std::vector<std::pair<const char*, std::pair<int, QString>>>& marks) {
        // Each mark is an element name with an id and a name; an empty name, as end marks have,
        // writes no w:name attribute. Marks are put in the order given.
        if (paragraphs.empty()) {
            throw DocumentError(QStringLiteral("the document has no paragraph to hold a bookmark"));
        }
        Paragraph* target = &paragraphs.back();
        for (Paragraph& paragraph : paragraphs) {
            // The end of a paragraph still belongs to it. With "ab" at 0 and the next paragraph at
            // 3, position 2 is the end of the first and position 3 the beginning of the second. A
            // position behind everything falls to the last paragraph and is cut to its end.
            if (position <= paragraph.start + int(paragraph.text.size())) {
                target = &paragraph;
                break;
            }
        }
        const int offset = std::clamp(position - target->start, 0, int(target->text.size()));
        const pugi::xml_node before = splitAt(*target, offset);
        pugi::xml_node parent = before ? before.parent() : target->node;
        for (const auto& [element, idAndName] : marks) {
            // Each mark goes in directly before the same node, or at the paragraph's end, so
            // several marks keep their order. Marks hold no text, and no position in the document
            // moves.
            pugi::xml_node mark = before ? parent.insert_child_before(element, before) : parent.append_child(element);
            mark.append_attribute("w:id") = idAndName.first;
            if (!idAndName.second.isEmpty()) {
                mark.append_attribute("w:name") = idAndName.second.toUtf8().constData();
            }
        }
        buildIndex();
    }
};

// ---- Find and Selection ----

bool Find::execute(Replace replace) {
    // Works on the range it points to: it reads where to search from there and, after a hit,
    // writes the hit back. The next call then goes on from the hit. Replacing all leaves the range
    // to the clamping in replaceAll() and answers whether something was replaced.
    if (!document_) {
        throw DocumentError(QStringLiteral("the search belongs to no document"));
    }
    Document& document = *document_;
    const TextRange range = *range_;
    if (replace == ReplaceAll) {
        // Replace-all runs from the start of the range to the end of the document.
        const TextRange within = forward ? TextRange{range.start, document.length()} : TextRange{0, range.end};
        const int replaced = document.replaceAll(text, replacementText, *this, within);
        return replaced > 0;
    }
    // Outside a bounded search the current range itself is skipped: forward starts at its end,
    // backward stops at its start. With [5, 8) selected, a forward search covers 8 to the end and
    // a backward one 0 to 5, so repeating the call does not find the same hit again.
    const TextRange within = withinRange_ ? range
                             : forward    ? TextRange{range.end, document.length()}
                                          : TextRange{0, range.start};
    std::optional<TextRange> found = document.find(text, *this, within);
    // Wrapping searches the whole content, not just the part left out, so a lone occurrence that
    // is already selected is found again.
    if (!found && wrap == WrapContinue) {
        found = document.find(text, *this, document.contentRange());
    }
    if (!found) {
        return false;
    }
    // Limiting the replacement to the hit makes it change that one occurrence. The replacement
    // also re-clamps the selection, so the range is set after it; in the other order the clamped
    // value could be what remains.
    if (replace == ReplaceOne) {
        document.replaceAll(text, replacementText, *this, *found);
        *range_ = {found->start, found->start + int(replacementText.size())};
    } else {
        *range_ = *found;
    }
    return true;
}

void Selection::goToLine(GoToWhich which) {
    const int at = which == GoToFirst ? 0 : document_.impl_->lastParagraphStart();
    setRange(at, at);
}

// Keeps 0 <= start <= end <= length, which other code relies on when it takes the range apart. An
// end before the start collapses onto it: (8, 3) in a text of length 20 becomes (8, 8).
void Selection::setRange(int start, int end) {
    const int length = document_.length();
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    range_ = {start, end};
}

QString Selection::text() const {
    return document_.text(range_);
}

void Selection::setText(const QString& text) {
    // Copied first, since replaceRange() moves the selection behind the new text. The selection is
    // then set to cover what was typed.
    const TextRange typed = range_;
    if (!document_.replaceRange(typed, text)) {
        throw DocumentError(QStringLiteral("%1: text can only be typed within one paragraph").arg(document_.name()));
    }
    range_ = {typed.start, typed.start + int(text.size())};
}

// ---- Document ----

Document::Document(std::unique_ptr<Impl> impl, const QString& fullName)
    : impl_(std::move(impl)),
      selection_(new Selection(*this)),
      contentFind_(new Find(*this, &contentRange_, true)),
      fullName_(fullName) {}

// Defined here because destroying the implementation needs its complete type, which this source
// provides.
Document::~Document() = default;

std::unique_ptr<Document> Document::open(const QString& path) {
    return fromPackage(Package::fromFile(path), QFileInfo(path).absoluteFilePath());
}

// Takes the package over, parses the main part and builds the index, then decodes the custom
// properties into a list. Damage in one of the parts read here raises DocumentError before a
// document exists, so no half-read one is handed out.
std::unique_ptr<Document> Document::fromPackage(Package package, const QString& fullName) {
    auto impl = std::make_unique<Impl>();
    impl->package = std::move(package);
    parse(impl->main, impl->package.part(kMainPart), fullName, kMainPart);
    if (!impl->main.child("w:document").child("w:body")) {
        throw DocumentError(QStringLiteral("%1: the main document part has no body").arg(fullName));
    }
    impl->buildIndex();
    // The package's own lists of parts are read again when a property part is added.
    for (const char* part : {"[Content_Types].xml", "_rels/.rels"}) {
        if (impl->package.has(part)) {
            pugi::xml_document check;
            // The parsed result is thrown away. A damaged list is reported on opening, instead of
            // later when package() parses it to add the property part and the user's edits are at
            // stake.
            parse(check, impl->package.part(part), fullName, part);
        }
    }
    if (impl->package.has(kCustomPart)) {
        pugi::xml_document custom;
        parse(custom, impl->package.part(kCustomPart), fullName, kCustomPart);
        // The XML declaration and comments are not kept by the parser's default options, so the
        // first child is the root element.
        for (pugi::xml_node node : custom.first_child().children("property")) {
            CustomProperty property;
            property.name = QString::fromUtf8(node.attribute("name").value());
            const pugi::xml_node value = node.first_child();
            const std::string type = value.name();
            const QString text = QString::fromUtf8(value.text().get());
            if (type == "vt:i1" || type == "vt:i2" || type == "vt:i4" || type == "vt:i8" || type == "vt:int" ||
                type == "vt:ui1" || type == "vt:ui2" || type == "vt:ui4" || type == "vt:ui8" || type == "vt:uint") {
                property.type = PropertyType::Number;
                // All integer types share one 64-bit value; a text that is no number becomes 0.
                // Which width is written back is decided by the value in package(), not by the
                // type read here.
                property.value = text.toLongLong();
            } else if (type == "vt:r4" || type == "vt:r8" || type == "vt:decimal") {
                property.type = PropertyType::Float;
                property.value = text.toDouble();
            } else if (type == "vt:bool") {
                property.type = PropertyType::Boolean;
                property.value = text == "true" || text == "1";
            } else if (type == "vt:filetime" || type == "vt:date") {
                property.type = PropertyType::Date;
                // Kept as the text of the file and written back as it is, with no conversion to a
                // date value that could change its form or precision.
                property.value = text;
            } else {
                property.type = PropertyType::String;
                property.value = text;
            }
            property.linkToContent = node.attribute("linkTarget");
            impl->custom.push_back(property);
        }
    }
    impl->customLoaded = true;
    return std::unique_ptr<Document>(new Document(std::move(impl), fullName));
}

// Gives an independent document with the same name. Edits not yet saved come along, since the tree
// is copied and not the package's stored main part.
std::unique_ptr<Document> Document::copy() const {
    auto impl = std::make_unique<Impl>();
    impl->package = impl_->package;
    impl->main.reset(impl_->main);
    // The index must be built from the new tree: the paragraphs and segments of the original hold
    // handles into its own tree, and edits through them would change the original.
    impl->buildIndex();
    impl->custom = impl_->custom;
    impl->customLoaded = impl_->customLoaded;
    // Without this flag the copy would write the old property part and lose properties changed
    // before copying.
    impl->customChanged = impl_->customChanged;
    return std::unique_ptr<Document>(new Document(std::move(impl), fullName_));
}

// Builds the smallest package that can be opened: the content types, the root relationship to the
// main part, and the main part around the given body. Nothing is parsed here, so an error in the
// body shows when the package is opened.
Package Document::packageWithBody(const QString& bodyXml) {
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    // The body goes in as markup without escaping, so it must be well-formed and any plain text in
    // it already escaped. The root declares the prefixes the body can use without declaring them
    // itself.
    const QByteArray document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\">"
        "<w:body>" +
        bodyXml.toUtf8() + "</w:body></w:document>";
    Package package;
    package.setPart("[Content_Types].xml", types);
    package.setPart("_rels/.rels", rels);
    package.setPart(kMainPart, document);
    return package;
}

QString Document::name() const {
    return QFileInfo(fullName_).fileName();
}

// Called once an edit is complete and the index fits again, because handlers of changed() may read
// the document.
void Document::touch() {
    saved_ = false;
    emit changed();
}

// Works on a copy of the package and leaves the document as it is, so it can be called at any time
// without marking it saved. The main part is written from the tree every time; the property part,
// its content type and its relationship just after a property change.
Package Document::package() const {
    Package package = impl_->package;
    package.setPart(kMainPart, serialise(impl_->main));
    if (impl_->customChanged) {
        pugi::xml_document custom;
        pugi::xml_node declaration = custom.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        declaration.append_attribute("standalone") = "yes";
        pugi::xml_node root = custom.append_child("Properties");
        root.append_attribute("xmlns") = "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
        root.append_attribute("xmlns:vt") = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
        // Property ids count up from 2, as 0 and 1 are reserved in property sets. They are given
        // afresh on each write, in list order.
        int pid = 2;
        for (const CustomProperty& property : impl_->custom) {
            pugi::xml_node node = root.append_child("property");
            node.append_attribute("fmtid") = kPropertySet;
            node.append_attribute("pid") = pid++;
            node.append_attribute("name") = xmlSafe(property.name).toUtf8().constData();
            QString text;
            const char* type = "vt:lpwstr";
            switch (property.type) {
                case PropertyType::Number: {
                    const qint64 number = property.value.toLongLong();
                    // Values outside 32 bits need the wider type: 2147483647 is written as vt:i4
                    // and 2147483648 as vt:i8.
                    type = (number >= INT32_MIN && number <= INT32_MAX) ? "vt:i4" : "vt:i8";
                    text = QString::number(number);
                    break;
                }
                case PropertyType::Float:
                    type = "vt:r8";
                    // 17 significant digits are enough for a double to be read back as exactly the
                    // same value.
                    text = QString::number(property.value.toDouble(), 'g', 17);
                    break;
                case PropertyType::Boolean:
                    type = "vt:bool";
                    text = property.value.toBool() ? "true" : "false";
                    break;
                case PropertyType::Date:
                    type = "vt:filetime";
                    text = property.value.toString();
                    break;
                case PropertyType::String:
                    text = property.value.toString();
                    break;
            }
            // The text passes through xmlSafe(), as a control character in a value would make the
            // part unreadable.
            node.append_child(type).text().set(xmlSafe(text).toUtf8().constData());
        }
        package.setPart(kCustomPart, serialise(custom));

        // The package must name the part: a content type and a relationship from its root.
        pugi::xml_document types;
        if (package.has("[Content_Types].xml")) {
            parse(types, package.part("[Content_Types].xml"), fullName_, "[Content_Types].xml");
        }
        pugi::xml_node typesRoot = types.child("Types");
        if (!typesRoot) {
            typesRoot = types.append_child("Types");
            typesRoot.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/content-types";
        }
        // Added once: a package that names the part already keeps its list untouched, so saving
        // repeatedly does not pile up entries.
        if (!typesRoot.find_child_by_attribute("Override", "PartName", "/docProps/custom.xml")) {
            pugi::xml_node override = typesRoot.append_child("Override");
            override.append_attribute("PartName") = "/docProps/custom.xml";
            override.append_attribute("ContentType") = kCustomType;
            package.setPart("[Content_Types].xml", serialise(types));
        }
        pugi::xml_document rels;
        if (package.has("_rels/.rels")) {
            parse(rels, package.part("_rels/.rels"), fullName_, "_rels/.rels");
        }
        pugi::xml_node relsRoot = rels.child("Relationships");
        if (!relsRoot) {
            relsRoot = rels.append_child("Relationships");
            relsRoot.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
        }
        if (!relsRoot.find_child_by_attribute("Relationship", "Type", kCustomRel)) {
            std::set<std::string> ids;
            for (pugi::xml_node rel : relsRoot.children("Relationship")) {
                ids.insert(rel.attribute("Id").value());
            }
            // Takes the lowest free number: with rId1, rId2 and rId4 present the new one is rId3.
            // Ids must be unique within the part, and the other relationships keep theirs.
            int n = 1;
            while (ids.count("rId" + std::to_string(n))) {
                ++n;
            }
            pugi::xml_node rel = relsRoot.append_child("Relationship");
            rel.append_attribute("Id") = ("rId" + std::to_string(n)).c_str();
            rel.append_attribute("Type") = kCustomRel;
            rel.append_attribute("Target") = "docProps/custom.xml";
            package.setPart("_rels/.rels", serialise(rels));
        }
    }
    return package;
}

void Document::save() {
    if (readOnly_) {
        throw DocumentError(QStringLiteral("%1 is open read-only; save it under another name").arg(fullName_));
    }
    package().saveTo(fullName_);
    // Set after the write, so a save that raises leaves the document marked as unsaved.
    saved_ = true;
}

// The name, the saved state and the read-only state change after the file is written; a failure
// leaves the document under its old name. The new file is not bound by the old one's read-only
// state. The signal tells listeners of the new name.
void Document::saveAs(const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    package().saveTo(full);
    fullName_ = full;
    saved_ = true;
    readOnly_ = false;
    emit changed();
}

// Sizes are in twips, 1440 to the inch: 8.5 x 1440 = 12240 and 11 x 1440 = 15840. For A4, 210 /
// 25.4 x 1440 rounds to 11906 and 297 / 25.4 x 1440 to 16838. Each size other than 216 x 279 mm
// gives A4, so an unexpected locale value still yields a usable page.
QSize pageSizeForPaper(int widthMm, int heightMm) {
    if (widthMm == 216 && heightMm == 279) return {12240, 15840};  // US Letter, 8.5 x 11 in
    return {11906, 16838};                                         // A4, 210 x 297 mm
}

// Reads the paper size of the process's current locale, so it follows the setlocale() calls made
// before it. Where the C library has no such entries the answer is A4.
QSize localePageSize() {
#ifdef _NL_PAPER_WIDTH
    // glibc gives the numbers themselves in place of the text pointer.
    const auto width = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_WIDTH)));
    const auto height = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)));
    return pageSizeForPaper(width, height);
#else
    return pageSizeForPaper(210, 297);
#endif
}

// Looks at the section properties directly under the body, which describe the last section; those
// of earlier sections sit in paragraphs and are not read. Missing elements read as 0, so an absent
// or non-positive size gives nothing.
std::optional<QSize> Document::pageSize() const {
    const pugi::xml_node size = impl_->main.child("w:document").child("w:body").child("w:sectPr").child("w:pgSz");
    const int width = size.attribute("w:w").as_int(0);
    const int height = size.attribute("w:h").as_int(0);
    if (width <= 0 || height <= 0) return std::nullopt;
    return QSize(width, height);
}

void Document::setPageSize(QSize twips) {
    pugi::xml_node body = impl_->main.child("w:document").child("w:body");
    if (!body) return;
    pugi::xml_node section = body.child("w:sectPr");
    if (!section) section = body.append_child("w:sectPr");  // the body's last child, as the format asks
    pugi::xml_node size = section.child("w:pgSz");
    if (!size) {
        // In the schema's order: after the header and footer references, notes settings
        // and section type, before everything else.
        pugi::xml_node before;
        for (pugi::xml_node child : section.children()) {
            for (const char* name :
                 {"w:headerReference", "w:footerReference", "w:footnotePr", "w:endnotePr", "w:type"}) {
                // The last match wins, so the size goes behind all of these elements. With
                // w:headerReference, w:type and w:pgMar it lands between w:type and w:pgMar; with
                // none of them it becomes the first child.
                if (named(child, name)) before = child;
            }
        }
        size = before ? section.insert_child_after("w:pgSz", before) : section.prepend_child("w:pgSz");
    }
    // Reuses an attribute that is there, so setting a size twice does not write the attribute
    // twice, which would not be well-formed XML.
    auto set = [&size](const char* name, const QByteArray& value) {
        pugi::xml_attribute attribute = size.attribute(name);
        if (!attribute) attribute = size.append_attribute(name);
        attribute.set_value(value.constData());
    };
    set("w:w", QByteArray::number(twips.width()));
    set("w:h", QByteArray::number(twips.height()));
    if (twips.width() > twips.height()) {
        set("w:orient", "landscape");
    } else {
        // Portrait is the default when the attribute is absent. A leftover "landscape" would
        // contradict the new width and height.
        size.remove_attribute("w:orient");
    }
    touch();
}

// Changes the name and the read-only state without writing a file, and leaves the saved state as
// it is.
void Document::restoreName(const QString& fullName, bool readOnly) {
    fullName_ = fullName;
    readOnly_ = readOnly;
    emit changed();
}

QString Document::content() const {
    return impl_->joined();
}

int Document::length() const {
    return impl_->totalLength;
}

// A range whose end lies before its start gives an empty text: a negative count would make mid()
// return everything from the start on.
QString Document::text(TextRange range) const {
    return content().mid(range.start, std::max(0, range.end - range.start));
}

// One list for each paragraph, an empty list for one without text, so the indexes match the
// paragraphs. Tabs and breaks appear as their characters in the run they stand in.
std::vector<std::vector<Document::Run>> Document::formattedParagraphs() const {
    std::vector<std::vector<Run>> result;
    for (const Paragraph& paragraph : impl_->paragraphs) {
        std::vector<Run> runs;
        for (const Segment& segment : paragraph.segments) {
            Run run;
            run.text = paragraph.text.mid(segment.start, segment.length);
            // Just the run's own properties count; bold or italic coming from a style is not
            // looked up. A run without properties gives a null node, for which all flags are off.
            const pugi::xml_node rPr = segment.node.parent().child("w:rPr");
            run.bold = runFlag(rPr, "w:b");
            run.italic = runFlag(rPr, "w:i");
            run.underline = runFlag(rPr, "w:u");
            // Neighbours with equal flags are joined, so text that the file splits into several
            // runs comes out as one: bold "He" and bold "llo" give a single bold "Hello".
            if (!runs.empty() && runs.back().bold == run.bold && runs.back().italic == run.italic &&
                runs.back().underline == run.underline) {
                runs.back().text += run.text;
            } else {
                runs.push_back(run);
            }
        }
        result.push_back(std::move(runs));
    }
    return result;
}

Find& Document::contentFind() {
    // Set to the whole content on each call, because a hit narrows this range to itself. A caller
    // that wants to go on from a hit must keep the reference and not ask again.
    contentRange_ = contentRange();
    return *contentFind_;
}

namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == '_';
}

struct Match {
    size_t paragraph;
    int offset;  // in the paragraph's text
};

// The matches of `needle` that lie in `within`, each inside one paragraph, searched in
// the joined main text at once.
std::vector<Match> matchesIn(const std::vector<Paragraph>& paragraphs, const QString& joined, const QString& needle,
                             const Find& options, TextRange within) {
    // Answers the matches in ascending order without overlap, which find() uses to take the first
    // or last and replaceAll() to work backwards. The range is cut to the text; an empty needle
    // finds nothing, as it would otherwise match everywhere.
    std::vector<Match> found;
    const int from = std::max(0, within.start);
    const int to = std::min(int(joined.size()), within.end);
    if (needle.isEmpty() || from > to) {
        return found;
    }
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // With letter case matched, the needle's first character is looked for alone (a fast
    // scan) and the rest compared where it stands.
    const auto next = [&](qsizetype start) -> qsizetype {
        if (cs == Qt::CaseInsensitive) {
            return joined.indexOf(needle, start, cs);
        }
        const QStringView rest = QStringView(needle).mid(1);
        for (qsizetype at = joined.indexOf(needle[0], start); at >= 0; at = joined.indexOf(needle[0], at + 1)) {
            // The length test comes first, so a first character near the end of the text is not
            // compared with a rest that cannot fit there.
            if (at + needle.size() <= joined.size() && QStringView(joined).mid(at + 1, rest.size()) == rest) {
                return at;
            }
        }
        return -1;
    };
    qsizetype at = from;
    while (true) {
        at = next(at);
        // Hits come in ascending order and have the same length, so once one reaches past the
        // limit all later ones do too.
        if (at < 0 || at + needle.size() > to) {
            return found;
        }
        const qsizetype after = at + needle.size();
        // The neighbours are taken from the whole text, not from the range, so a range that ends
        // in the middle of a word does not make its part count as a whole word. The '\r' between
        // paragraphs is no word character.
        const bool whole = !options.matchWholeWord || ((at == 0 || !isWordChar(joined[at - 1])) &&
                                                       (after >= joined.size() || !isWordChar(joined[after])));
        const auto holder = std::upper_bound(paragraphs.begin(), paragraphs.end(), int(at),
                                             [](int position, const Paragraph& p) { return position < p.start; });
        // A hit proves that there is text, so at least one paragraph starts at or before it and
        // the subtraction cannot go below 0.
        const size_t index = size_t(holder - paragraphs.begin()) - 1;
        const Paragraph& paragraph = paragraphs[index];
        // A match may end at the paragraph's end but not cover its '\r'. For a paragraph at 10
        // with 5 characters, a hit [13, 15) is accepted and [13, 16) is not.
        const bool inside = after <= paragraph.start + paragraph.text.size();
        if (whole && inside) {
            found.push_back({index, int(at) - paragraph.start});
            // Going on behind the match keeps matches apart: "aa" in "aaa" is found once, at 0.
            // After a rejected hit the search moves on by a single character, as an overlapping
            // one may still qualify.
            at = after;
        } else {
            ++at;
        }
    }
}

// Raised before any search, so a pattern is not silently taken as plain text.
void refuseWildcards(const Find& options) {
    if (options.matchWildcards) {
        throw DocumentError(QStringLiteral("searching with wildcards is not supported"));
    }
}

}  // namespace

std::optional<TextRange> Document::find(const QString& text, const Find& options, TextRange within) const {
    refuseWildcards(options);
    const std::vector<Match> found = matchesIn(impl_->paragraphs, impl_->joined(), text, options, within);
    if (found.empty()) {
        return std::nullopt;
    }
    const Match& match = options.forward ? found.front() : found.back();
    // A match holds an offset in its paragraph; adding the paragraph's start gives the document
    // position.
    const int at = impl_->paragraphs[match.paragraph].start + match.offset;
    return TextRange{at, at + int(text.size())};
}

// Finds all matches first and then changes the XML. One call therefore cannot match its own
// output: replacing "a" by "aa" in "aba" makes two replacements and gives "aabaa".
int Document::replaceAll(const QString& text, const QString& replacement, const Find& options, TextRange within) {
    refuseWildcards(options);
    QString& joined = impl_->joined();
    const std::vector<Match> found = matchesIn(impl_->paragraphs, joined, text, options, within);
    // From the last match back, so earlier offsets stay valid and nothing inserted is
    // looked at again; each changed paragraph is read again once, and its new text put in
    // the joined text in place of the old (the paragraphs before it have not moved), so
    // that a series of replacements does not join the whole text again each time.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        Paragraph& paragraph = impl_->paragraphs[it->paragraph];
        impl_->replaceIn(paragraph, it->offset, it->offset + int(text.size()), replacement);
        // True at the last match handled in this paragraph. Until then its segments and text
        // describe the state before the call, which is what the offsets of the remaining matches
        // refer to.
        if (std::next(it) == found.rend() || std::next(it)->paragraph != it->paragraph) {
            // The joined text still holds the paragraph's old text, so this length must be taken
            // before reindex() overwrites it.
            const qsizetype oldLength = paragraph.text.size();
            impl_->reindex(paragraph);
            joined.replace(paragraph.start, oldLength, paragraph.text);
        }
    }
    const int count = int(found.size());
    if (count > 0) {
        impl_->placeParagraphs(found.front().paragraph);
        // Placing the paragraphs marks the joined text as outdated, but it was patched along with
        // each paragraph above, so it is declared good again. Leaving out a patch above would make
        // every later search work on wrong text.
        impl_->joinedValid = true;
        // The text may have become shorter; setting the same range again cuts it to the new
        // length.
        selection_->setRange(selection_->start(), selection_->end());
        touch();
    }
    return count;
}

void Document::splitParagraph(int position) {
    if (impl_->paragraphs.empty()) {
        throw DocumentError(QStringLiteral("%1: the document has no paragraph to split").arg(name()));
    }
    // The last position allowed is the final paragraph's '\r', which means its end. For "ab" the
    // length is 3 and the highest position 2, so splitting there adds an empty paragraph.
    position = std::clamp(position, 0, std::max(0, length() - 1));
    const size_t index = impl_->paragraphAt(position);
    impl_->splitParagraph(index, position - impl_->paragraphs[index].start);
    // The new paragraph end takes the place at the position, so the second half begins one further
    // on. The selection becomes an insertion point there.
    selection_->setRange(position + 1, position + 1);
    touch();
}

// Replaces text within one paragraph and answers false, with nothing changed, when the range
// leaves it, runs backwards or lies outside the text. An empty range inserts. Afterwards the
// selection is an insertion point behind the new text.
bool Document::replaceRange(TextRange range, const QString& text) {
    for (Paragraph& paragraph : impl_->paragraphs) {
        const int end = paragraph.start + int(paragraph.text.size());
        if (range.start >= paragraph.start && range.start <= end) {
            if (range.end > end || range.end < range.start) {
                return false;  // paragraphs are not joined or split here
            }
            impl_->replaceIn(paragraph, range.start - paragraph.start, range.end - paragraph.start, text);
            // The order counts: reindex() reads the new text from the tree, and placing the
            // paragraphs needs its length to move those behind it.
            impl_->reindex(paragraph);
            impl_->placeParagraphs();
            selection_->setRange(range.start + int(text.size()), range.start + int(text.size()));
            touch();
            return true;
        }
    }
    return false;
}

namespace {

constexpr const char* kMainRels = "word/_rels/document.xml.rels";
constexpr const char* kTypesPart = "[Content_Types].xml";

struct Relationship {
    std::string type;
    std::string target;
    bool external = false;
};

// Maps relationship ids to what they point at. A package without the relationships part gives an
// empty map, and insertMainText() then leaves the references as they are.
std::map<std::string, Relationship> readRelationships(const Package& package, const QString& origin) {
    std::map<std::string, Relationship> result;
    if (!package.has(kMainRels)) return result;
    pugi::xml_document rels;
    parse(rels, package.part(kMainRels), origin, kMainRels);
    for (pugi::xml_node rel : rels.child("Relationships").children("Relationship")) {
        result[rel.attribute("Id").value()] = {rel.attribute("Type").value(), rel.attribute("Target").value(),
                                               std::strcmp(rel.attribute("TargetMode").value(), "External") == 0};
    }
    return result;
}

// A part named by a relationship of the main part: its target is relative to "word/".
std::string partOfTarget(const std::string& target) {
    // A leading slash means the target counts from the package root. Others start in "word":
    // "media/image1.png" gives "word/media/image1.png" and "../customXml/item1.xml" gives
    // "customXml/item1.xml".
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::vector<std::string> segments{"word"};
    size_t from = 0;
    while (from <= target.size()) {
        const size_t slash = std::min(target.find('/', from), target.size());
        const std::string segment = target.substr(from, slash - from);
        if (segment == "..") {
            // More steps up than there are folders stop at the package root.
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        from = slash + 1;
    }
    std::string path;
    for (const std::string& segment : segments) path += (path.empty() ? "" : "/") + segment;
    return path;
}

// The text behind the last dot, without the dot. A dot in a folder name does not count:
// "word/v1.2/item" has no extension.
std::string extensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return name.substr(dot + 1);
}

}  // namespace

void Document::insertFile(const QString& path, int position) {
    const Package source = Package::fromFile(path);
    pugi::xml_document sourceMain;
    parse(sourceMain, source.part(kMainPart), path, kMainPart);
    insertMainText(source, sourceMain, path, position);
}

void Document::insertDocument(const Document& source, int position) {
    if (&source == this) {
        throw DocumentError(QStringLiteral("%1: a document cannot be inserted into itself").arg(fullName_));
    }
    // Uses the source's tree, so its unsaved edits are inserted too, while pictures and other
    // parts come from its package. The source is not changed.
    insertMainText(source.impl_->package, source.impl_->main, source.fullName_, position);
}

// Copies the source's blocks into the tree, then corrects the copies: bookmarks get free ids, and
// relationship ids are replaced by new ones after the parts they name are copied. The copies are
// indexed last, when their bookmark marks are final.
void Document::insertMainText(const Package& source, const pugi::xml_document& sourceMain, const QString& path,
                              int position) {
    const pugi::xml_node sourceBody = sourceMain.child("w:document").child("w:body");
    if (!sourceBody) {
        throw DocumentError(QStringLiteral("%1: the main document part has no body").arg(path));
    }
    const std::map<std::string, Relationship> sourceRels = readRelationships(source, path);

    // Everything that can fail is read before this document changes.
    pugi::xml_document rels;
    if (impl_->package.has(kMainRels)) parse(rels, impl_->package.part(kMainRels), fullName_, kMainRels);
    pugi::xml_document types;
    if (impl_->package.has(kTypesPart)) parse(types, impl_->package.part(kTypesPart), fullName_, kTypesPart);
    pugi::xml_document sourceTypes;
    if (source.has(kTypesPart)) parse(sourceTypes, source.part(kTypesPart), path, kTypesPart);

    std::vector<pugi::xml_node> blocks;
    for (pugi::xml_node block : sourceBody.children()) {
        // The source's last section properties stay behind, so this document keeps its own page
        // layout and its body still has a single set of them.
        if (!named(block, "w:sectPr")) blocks.push_back(block);
    }
    // Whole blocks go before the paragraph that holds the position; the paragraph itself is not
    // split.
    const size_t before = impl_->paragraphAt(position);
    const std::vector<pugi::xml_node> copies = impl_->insertBlocks(blocks, before);

    // Bookmarks: names this document has already are dropped, the others get free ids.
    const std::set<QString>& existing = impl_->bookmarkNameSet();
    // The first free bookmark id is found once; later inserts go on from it without
    // walking the grown document again.
    if (impl_->nextBookmarkId < 0) {
        impl_->nextBookmarkId = 0;
        // The tree already contains the copies with the ids of their source, so the first free id
        // lies above those as well. With 7 as the highest id found, numbering starts at 8.
        for (pugi::xpath_node found : impl_->main.select_nodes("//w:bookmarkStart")) {
            impl_->nextBookmarkId = std::max(impl_->nextBookmarkId, found.node().attribute("w:id").as_int() + 1);
        }
    }
    int& nextBookmarkId = impl_->nextBookmarkId;
    // Shared by all copies, as a bookmark may start in one block and end in another.
    std::map<std::string, int> bookmarkIds;  // old id -> new id, or -1 when dropped
    std::vector<pugi::xml_node> dropped;
    for (const pugi::xml_node& copy : copies) {
        // The copy's bookmark marks in document order, the copy itself first.
        std::vector<pugi::xml_node> marks;
        // Visits the copy and what it contains in document order without recursion: down to the
        // first child, else to the next sibling, else up until a sibling exists. The walk ends on
        // returning to the copy and does not run on into the blocks behind it.
        for (pugi::xml_node node = copy; node;) {
            if (named(node, "w:bookmarkStart") || named(node, "w:bookmarkEnd")) marks.push_back(node);
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            while (node != copy && !node.next_sibling()) node = node.parent();
            node = node == copy ? pugi::xml_node() : node.next_sibling();
        }
        for (pugi::xml_node m : marks) {
            const std::string oldId = m.attribute("w:id").value();
            if (named(m, "w:bookmarkStart")) {
                const bool taken = existing.count(QString::fromUtf8(m.attribute("w:name").value())) > 0;
                // Suppose the next free id is 8 and the source has bookmarks 0, whose name is
                // taken, and 1, whose name is new. Then 0 maps to -1 and both of its marks are
                // dropped, while both marks of 1 get id 8.
                bookmarkIds[oldId] = taken ? -1 : nextBookmarkId++;
            }
            const auto it = bookmarkIds.find(oldId);
            // An end mark with no start seen before it has no entry and is dropped as well.
            if (it == bookmarkIds.end() || it->second < 0) {
                dropped.push_back(m);
            } else {
                m.attribute("w:id") = it->second;
            }
        }
    }
    for (pugi::xml_node m : dropped) {
        // A mark that is itself one of the copied blocks stays for now, because the relationship
        // pass still walks all copies. It is removed just before indexing.
        if (std::find(copies.begin(), copies.end(), m) == copies.end()) m.parent().remove_child(m);
    }

    // Relationships the copies refer to (pictures, hyperlinks, embedded objects).
    pugi::xml_node relsRoot = rels.child("Relationships");
    if (!relsRoot) {
        relsRoot = rels.append_child("Relationships");
        relsRoot.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
    }
    // Holds the ids in use and grows with each relationship added, so two new ones cannot get the
    // same id.
    std::set<std::string> ids;
    for (pugi::xml_node rel : relsRoot.children("Relationship")) ids.insert(rel.attribute("Id").value());
    pugi::xml_node typesRoot = types.child("Types");
    std::map<std::string, std::string> remapped;
    bool relsChanged = false;
    bool typesChanged = false;
    const auto remap = [&](pugi::xml_attribute attribute) {
        const std::string oldId = attribute.value();
        // A reference seen before gets the same new id. A picture used twice in the source is
        // therefore copied once.
        if (const auto done = remapped.find(oldId); done != remapped.end()) {
            attribute = done->second.c_str();
            return;
        }
        const auto rel = sourceRels.find(oldId);
        // An id the source does not define is left as it is.
        if (rel == sourceRels.end()) return;
        // Counting starts behind the number of relationships, which is free when ids run without
        // gaps: with rId1 to rId3 the first try is rId4.
        int n = int(ids.size()) + 1;
        while (ids.count("rId" + std::to_string(n))) ++n;
        const std::string newId = "rId" + std::to_string(n);
        ids.insert(newId);
        std::string target = rel->second.target;
        if (!rel->second.external) {
            const std::string part = partOfTarget(target);
            std::string name = part;
            const std::string extension = extensionOf(part);
            const std::string stem = extension.empty() ? part : part.substr(0, part.size() - extension.size() - 1);
            // A name in use gets a number before its extension: if "word/media/image1.png" exists,
            // "word/media/image1_1.png" is tried, then "_2". Otherwise a picture of this document
            // would be overwritten by one of the same name.
            for (int k = 1; impl_->package.has(name); ++k) {
                name = stem + "_" + std::to_string(k) + (extension.empty() ? "" : "." + extension);
            }
            impl_->package.setPart(name, source.part(part));
            // Targets are written relative to "word/" where possible, so "word/media/a.png"
            // becomes "media/a.png"; parts elsewhere get a path from the package root.
            // partOfTarget() reads both forms back to the same part.
            target = name.rfind("word/", 0) == 0 ? name.substr(5) : "/" + name;
            if (typesRoot && !extension.empty() &&
                !typesRoot.find_child_by_attribute("Default", "Extension", extension.c_str()) &&
                !typesRoot.find_child_by_attribute("Override", "PartName", ("/" + name).c_str())) {
                pugi::xml_node sourceDefault =
                    sourceTypes.child("Types").find_child_by_attribute("Default", "Extension", extension.c_str());
                pugi::xml_node sourceOverride =
                    sourceTypes.child("Types").find_child_by_attribute("Override", "PartName", ("/" + part).c_str());
                // In the source an entry for the part itself outranks one for its extension. When
                // the source states neither, the general binary type stands in, so the part still
                // has a content type.
                const char* contentType = sourceOverride  ? sourceOverride.attribute("ContentType").value()
                                          : sourceDefault ? sourceDefault.attribute("ContentType").value()
                                                          : "application/octet-stream";
                pugi::xml_node override = typesRoot.append_child("Override");
                override.append_attribute("PartName") = ("/" + name).c_str();
                override.append_attribute("ContentType") = contentType;
                typesChanged = true;
            }
        }
        pugi::xml_node added = relsRoot.append_child("Relationship");
        added.append_attribute("Id") = newId.c_str();
        added.append_attribute("Type") = rel->second.type.c_str();
        added.append_attribute("Target") = target.c_str();
        if (rel->second.external) added.append_attribute("TargetMode") = "External";
        relsChanged = true;
        remapped[oldId] = newId;
        attribute = newId.c_str();
    };
    for (const pugi::xml_node& copy : copies) {
        // The order in which elements are visited does not matter, as each id is mapped on its
        // own; the list replaces recursion.
        std::vector<pugi::xml_node> stack{copy};
        while (!stack.empty()) {
            pugi::xml_node node = stack.back();
            stack.pop_back();
            for (pugi::xml_attribute attribute : node.attributes()) {
                // Attributes are recognised by the prefix "r:" as written, whatever they are
                // called: pictures, links and embedded objects refer to their parts in this way.
                if (std::strncmp(attribute.name(), "r:", 2) == 0) remap(attribute);
            }
            for (pugi::xml_node child : node.children()) {
                if (child.type() == pugi::node_element) stack.push_back(child);
            }
        }
    }
    if (relsChanged) {
        impl_->package.setPart(kMainRels, serialise(rels));
        // The relationships part may have been created by this insertion, and the package then
        // needs a content type for it.
        if (typesRoot && !typesRoot.find_child_by_attribute("Override", "PartName", "/word/_rels/document.xml.rels") &&
            !typesRoot.find_child_by_attribute("Default", "Extension", "rels")) {
            pugi::xml_node def = typesRoot.append_child("Default");
            def.append_attribute("Extension") = "rels";
            def.append_attribute("ContentType") = "application/vnd.openxmlformats-package.relationships+xml";
            typesChanged = true;
        }
    }
    if (typesChanged) impl_->package.setPart(kTypesPart, serialise(types));

    std::vector<pugi::xml_node> kept;
    for (const pugi::xml_node& copy : copies) {
        // Dropped marks among the blocks leave the tree here and are kept out of the list, since
        // indexInserted() must not walk a removed node.
        if (std::find(dropped.begin(), dropped.end(), copy) != dropped.end()) {
            copy.parent().remove_child(copy);
        } else {
            kept.push_back(copy);
        }
    }
    impl_->indexInserted(kept, before);
    selection_->setRange(selection_->start(), selection_->end());
    touch();
}

// Puts a paragraph of its own, holding nothing but the break, before the paragraph at the
// position. The main text grows by two characters, "\f\r". The paragraph is built in a separate
// tree and copied, so that tree can go when the call ends.
void Document::insertPageBreak(int position) {
    pugi::xml_document block;
    pugi::xml_node paragraph = block.append_child("w:p");
    paragraph.append_child("w:r").append_child("w:br").append_attribute("w:type") = "page";
    const size_t before = impl_->paragraphAt(position);
    impl_->indexInserted(impl_->insertBlocks({paragraph}, before), before);
    selection_->setRange(selection_->start(), selection_->end());
    touch();
}

// Names in document order, each listed once. They come from the index, so a bookmark in a text box
// or in deleted text is not listed.
QStringList Document::bookmarkNames() const {
    QStringList names;
    auto add = [&](const std::vector<BookmarkMark>& marks) {
        for (const BookmarkMark& m : marks) {
            if (m.isStart && !m.name.isEmpty() && !names.contains(m.name)) {
                names.append(m.name);
            }
        }
    };
    for (const Paragraph& paragraph : impl_->paragraphs) {
        add(paragraph.marks);
    }
    add(impl_->trailingMarks);
    return names;
}

// Takes the first start mark of that name, compared exactly as stored, and the first later end
// mark with its id. Without an end mark the range is empty and stands at the start.
std::optional<TextRange> Document::bookmarkRange(const QString& name) const {
    int id = -1;
    int start = -1;
    int end = -1;
    auto scan = [&](const std::vector<BookmarkMark>& marks, int base) {
        for (const BookmarkMark& m : marks) {
            if (m.isStart && start < 0 && m.name == name) {
                id = m.id;
                start = base + m.offset;
            } else if (!m.isStart && start >= 0 && end < 0 && m.id == id) {
                end = base + m.offset;
            }
        }
    };
    for (const Paragraph& paragraph : impl_->paragraphs) {
        scan(paragraph.marks, paragraph.start);
    }
    // Marks behind the last paragraph count from the end of the text, as no paragraph holds them.
    scan(impl_->trailingMarks, impl_->totalLength);
    if (start < 0) {
        return std::nullopt;
    }
    start = std::min(start, impl_->totalLength);
    return TextRange{start, std::clamp(end < 0 ? start : end, start, impl_->totalLength)};
}

// A bookmark that has the name already is removed first, so adding moves it. The range is cut to
// the text, and an end before the start gives an empty bookmark.
void Document::addBookmark(const QString& name, TextRange range) {
    if (name.isEmpty()) {
        throw DocumentError(QStringLiteral("%1: a bookmark needs a name").arg(this->name()));
    }
    deleteBookmark(name);
    int id = 0;
    for (const pugi::xml_node& mark : impl_->allNamed("w:bookmarkStart")) {
        // One above the highest id in use; a mark without an id counts as -1, so the first
        // bookmark of a document gets 0.
        id = std::max(id, mark.attribute("w:id").as_int(-1) + 1);
    }
    const int length = impl_->totalLength;
    const int start = std::clamp(range.start, 0, length);
    const int end = std::clamp(range.end, start, length);
    // Both marks go in with one call. Placed one after the other, end first, the start would land
    // between the end mark and the text behind it, and the bookmark would end before it starts.
    if (start == end) {
        impl_->insertMarks(start, {{"w:bookmarkStart", {id, name}}, {"w:bookmarkEnd", {id, QString()}}});
    } else {
        // The later mark first: the earlier position does not move when it is placed.
        impl_->insertMarks(end, {{"w:bookmarkEnd", {id, QString()}}});
        impl_->insertMarks(start, {{"w:bookmarkStart", {id, name}}});
    }
    touch();
}

// Removes every bookmark of that name, whatever its letter case, with all end marks of its id. The
// text stays. Without a match the document is not touched or marked unsaved.
bool Document::deleteBookmark(const QString& name) {
    bool removed = false;
    for (pugi::xml_node start : impl_->allNamed("w:bookmarkStart")) {
        if (QString::fromUtf8(start.attribute("w:name").value()).compare(name, Qt::CaseInsensitive) != 0) {
            continue;
        }
        const int id = start.attribute("w:id").as_int(-1);
        for (pugi::xml_node end : impl_->allNamed("w:bookmarkEnd")) {
            // Different defaults for a missing id keep a start and an end that both lack one from
            // being taken as a pair.
            if (end.attribute("w:id").as_int(-2) == id) {
                end.parent().remove_child(end);
            }
        }
        start.parent().remove_child(start);
        removed = true;
    }
    if (removed) {
        // The index still lists the removed marks, so it is built again before anyone can ask for
        // a range.
        impl_->buildIndex();
        touch();
    }
    return removed;
}

std::vector<CustomProperty> Document::customProperties() const {
    return impl_->custom;
}

// Names are compared without regard to case, as in setting and deleting, so two properties set
// here cannot differ in case alone. The result is a copy; changing it does not change the
// document.
std::optional<CustomProperty> Document::customProperty(const QString& name) const {
    for (const CustomProperty& property : impl_->custom) {
        if (property.name.compare(name, Qt::CaseInsensitive) == 0) {
            return property;
        }
    }
    return std::nullopt;
}

// For callers that need the property to exist: a missing one raises DocumentError, so an invalid
// value is not mistaken for a stored one.
QVariant Document::customPropertyValue(const QString& name) const {
    const std::optional<CustomProperty> property = customProperty(name);
    if (!property) {
        throw DocumentError(QStringLiteral("%1: the document has no property \"%2\"").arg(this->name(), name));
    }
    return property->value;
}

// An existing property keeps its place and the spelling of its name: setting "author" when
// "Author" exists changes the value of "Author". A new one goes to the end of the list.
void Document::setCustomProperty(const CustomProperty& property) {
    impl_->customChanged = true;
    for (CustomProperty& existing : impl_->custom) {
        if (existing.name.compare(property.name, Qt::CaseInsensitive) == 0) {
            existing.type = property.type;
            existing.value = property.value;
            existing.linkToContent = property.linkToContent;
            touch();
            return;
        }
    }
    impl_->custom.push_back(property);
    touch();
}

bool Document::deleteCustomProperty(const QString& name) {
    auto& list = impl_->custom;
    const auto it = std::find_if(list.begin(), list.end(), [&](const CustomProperty& property) {
        return property.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it == list.end()) {
        return false;
    }
    list.erase(it);
    // Makes package() write the part again. After the last property is deleted it is written
    // without properties, whereas leaving the flag unset would bring the deleted one back on the
    // next opening.
    impl_->customChanged = true;
    touch();
    return true;
}

}  // namespace platform::wordproc
