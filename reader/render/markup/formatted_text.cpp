/*
 * Carries a stretch of paragraphs, with the objects it needs, through a self-contained binary
 * stream. Copying walks the selected runs, gathers the ids of links, controls and shared objects,
 * has each serialized, and then appends the markup. Pasting reverses this: it reads the whole
 * stream, adds the objects to the target, notes old and new ids in a translation, and reads the
 * markup through that translation. The caller's FormattedTextObjects does the work on the objects
 * themselves. The writer and the reader must agree on field order, since the stream has no field
 * marks.
 */
#include "reader/render/markup/formatted_text.h"

#include "reader/engine/util/messages.h"

#include <QtEndian>

#include <algorithm>

namespace render {

namespace {

// Ids carry their kind in the top byte. Style 3 becomes 0x11000003, as 17 is 0x11, while an id
// such as 0x6F000005 counts as a local link.
constexpr quint32 LocalKind = 0x6F;
constexpr quint32 StyleKind = 17;

bool writeInt32(QIODevice& stream, qint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    return stream.write(bytes, 4) == 4;
}

bool readInt32(QIODevice& stream, qint32& value) {
    char bytes[4];
    if (stream.read(bytes, 4) != 4) {
        return false;
    }
    value = qFromLittleEndian<qint32>(bytes);
    return true;
}

// A count of entries of at least `minimumSize` bytes each that the rest of the stream
// can hold.
bool readCount(QIODevice& stream, qint32& count, qint64 minimumSize) {
    if (!readInt32(stream, count) || count < 0) {
        return false;
    }
    // Refuses a damaged count before its loop starts: with 100 bytes left and entries of at least
    // 30, 3 passes and 4 does not. A sequential device cannot tell what is left, so there the loop
    // has to run into the end.
    return stream.isSequential() || count <= (stream.size() - stream.pos()) / minimumSize;
}

// int32 index, kind byte, the record, three int32 lengths and the int32 0.
constexpr qint64 MinimumObjectSize = 4 + 1 + engine::TAEHobjectRecord::Size + 4 * 4;

// The kinds allowed in the shared list, 17 being StyleKind. The reader asks before it reads the
// object, so a foreign kind is told apart from damage.
bool isSharedKind(qint32 kind) {
    return kind == 5 || kind == 6 || kind == 17;
}

}  // namespace

// Writes the version, three lists each led by its count, the paragraph count and the markup closed
// by a zero byte. After the first failed write, ok short-circuits the rest. The markup must not
// contain a zero byte itself, because the reader stops at the first one.
bool WriteFormattedText(QIODevice& stream, const FormattedText& text) {
    bool ok = writeInt32(stream, text.version) && writeInt32(stream, static_cast<qint32>(text.links.size()));
    for (const auto& link : text.links) {
        ok = ok && writeInt32(stream, link.kind) && writeInt32(stream, link.localId) &&
             engine::writeSerializedObject(stream, link.object);
    }
    ok = ok && writeInt32(stream, static_cast<qint32>(text.shared.size()));
    for (const auto& shared : text.shared) {
        ok = ok && writeInt32(stream, shared.kind) && engine::writeSerializedObject(stream, shared.object);
    }
    ok = ok && writeInt32(stream, static_cast<qint32>(text.embedded.size()));
    for (const auto& embedded : text.embedded) {
        ok = ok && writeInt32(stream, embedded.kind) && writeInt32(stream, embedded.controlIndex) &&
             engine::writeSerializedObject(stream, embedded.object);
    }
    return ok && writeInt32(stream, text.paragraphCount) && stream.write(text.markup) == text.markup.size() &&
           stream.putChar('\0');
}

// Builds the result in a local and moves it out at the very end, so on failure the caller's text
// is unchanged, though the stream has advanced.
FormattedTextStatus ReadFormattedText(QIODevice& stream, FormattedText& text) {
    FormattedText t;
    if (!readInt32(stream, t.version)) {
        return FormattedTextStatus::Damaged;
    }
    if (t.version != 1 && t.version != 3) {
        return FormattedTextStatus::OtherVersion;
    }
    qint32 count = 0;
    if (!readCount(stream, count, 8 + MinimumObjectSize)) {
        return FormattedTextStatus::Damaged;
    }
    for (qint32 i = 0; i < count; ++i) {
        FormattedText::Link link;
        if (!readInt32(stream, link.kind) || !readInt32(stream, link.localId) ||
            !engine::readSerializedObject(stream, link.object)) {
            return FormattedTextStatus::Damaged;
        }
        t.links.push_back(std::move(link));
    }
    if (!readCount(stream, count, 4 + MinimumObjectSize)) {
        return FormattedTextStatus::Damaged;
    }
    for (qint32 i = 0; i < count; ++i) {
        FormattedText::Shared shared;
        if (!readInt32(stream, shared.kind)) {
            return FormattedTextStatus::Damaged;
        }
        if (!isSharedKind(shared.kind)) {
            return FormattedTextStatus::UnknownKind;
        }
        if (!engine::readSerializedObject(stream, shared.object)) {
            return FormattedTextStatus::Damaged;
        }
        t.shared.push_back(std::move(shared));
    }
    if (!readCount(stream, count, 8 + MinimumObjectSize)) {
        return FormattedTextStatus::Damaged;
    }
    for (qint32 i = 0; i < count; ++i) {
        FormattedText::Embedded embedded;
        if (!readInt32(stream, embedded.kind) || !readInt32(stream, embedded.controlIndex) ||
            !engine::readSerializedObject(stream, embedded.object)) {
            return FormattedTextStatus::Damaged;
        }
        t.embedded.push_back(std::move(embedded));
    }
    if (!readInt32(stream, t.paragraphCount) || t.paragraphCount < 0) {
        return FormattedTextStatus::Damaged;
    }
    const QByteArray rest = stream.readAll();
    const qsizetype zero = rest.indexOf('\0');
    if (zero < 0) {
        return FormattedTextStatus::Damaged;
    }
    t.markup = rest.left(zero);
    // Steps back over what follows the terminator, so the stream stands just behind this text.
    // With 10 bytes read and the zero at 6, that is 3 bytes.
    stream.seek(stream.pos() - (rest.size() - zero - 1));
    text = std::move(t);
    return FormattedTextStatus::Ok;
}

namespace {

// Keeps the order of first appearance, which becomes the order of the entries in the stream.
template <typename T>
bool addOnce(std::vector<T>& list, T value) {
    if (std::find(list.begin(), list.end(), value) != list.end()) {
        return false;
    }
    list.push_back(value);
    return true;
}

// The ids found so far, without duplicates. When full is set, the styles of the paragraphs are
// gathered too.
struct Collected {
    bool full = true;
    std::vector<qint32> links;   // LocalObjectIds
    std::vector<qint32> shared;  // ObjectIds of styles and pictures
    std::vector<int> controls;

    // Collects from the characters first up to, but not including, end; a negative end means the
    // whole rest of the paragraph. Tables are followed into their cells, which are taken entirely,
    // however deep they nest.
    void walk(const TAEHparag& p, int first, int end) {
        if (full) {
            addOnce(shared, static_cast<qint32>((StyleKind << 24) | (p.style.Base().index & 0xFFFFFF)));
        }
        end = end < 0 ? p.length() : qMin(end, p.length());
        first = qMax(first, 0);
        for (size_t r = static_cast<size_t>(p.runIndex(first)); r < p.runs.size(); ++r) {
            const TextRun& run = p.runs[r];
            if (run.start >= end) {
                break;
            }
            if (p.runEnd(r) <= first) {
                continue;
            }
            if (run.link != -1 && (static_cast<quint32>(run.link) >> 24) == LocalKind) {
                addOnce(links, run.link);
            }
            // An object belongs to the character its run starts at. If the run began before the
            // range, its link still counts but its object does not.
            if (run.start < first || run.object < 0 || run.object >= static_cast<qint32>(p.objects.size())) {
                continue;
            }
            const MarkupObject* object = p.objects[static_cast<size_t>(run.object)];
            addOnce(controls, object->controlIndex());
            if (const MarkupTable* table = object->table()) {
                for (const ParagraphList* cell : table->cellTexts()) {
                    for (const auto& cp : *cell) {
                        walk(*cp, 0, -1);
                    }
                }
            }
        }
    }

    void addReference(qint32 id) {
        if ((static_cast<quint32>(id) >> 24) == LocalKind) {
            addOnce(links, id);
        } else {
            addOnce(shared, id);
        }
    }
};

}  // namespace

// Mode 0 makes a full copy, with styles and whatever the links refer to. The order of the steps
// matters: controls can bring in links and shared objects, links can bring in more of both, so the
// shared list is complete only after the first two loops.
FormattedText CopyToFormattedText(const ParagraphList& paragraphs, TextPosition start, TextPosition end, int mode,
                                  FormattedTextObjects& objects) {
    FormattedText out;
    Collected c;
    c.full = mode == 0;
    const int last = qMin(end.paragraph, static_cast<int>(paragraphs.size()) - 1);
    const int first = qMax(start.paragraph, 0);
    for (int i = first; i <= last; ++i) {
        // The character limits apply only to the paragraphs they name. If the end paragraph lies
        // past the list, the last paragraph is copied to its end, because its index no longer
        // equals end.paragraph.
        c.walk(*paragraphs[static_cast<size_t>(i)], i == start.paragraph ? start.character : 0,
               i == end.paragraph ? end.character : -1);
    }
    // The embedded objects, then the links, each with what it refers to; lists grow
    // while they are walked, and each object is taken once.
    for (size_t i = 0; i < c.controls.size(); ++i) {
        FormattedText::Embedded e;
        e.controlIndex = c.controls[i];
        // A control that cannot be serialized is left out, and its references are not followed.
        if (objects.serializeControl(e.controlIndex, mode, e.kind, e.object)) {
            for (qint32 id : objects.references(e.kind, e.object, c.full)) {
                c.addReference(id);
            }
            out.embedded.push_back(std::move(e));
        }
    }
    // Goes by index because addReference may append to this very list, which would invalidate
    // iterators.
    for (size_t i = 0; i < c.links.size(); ++i) {
        FormattedText::Link l;
        l.localId = c.links[i];
        if (objects.serializeLink(l.localId, l.kind, l.object)) {
            if (c.full) {
                for (qint32 id : objects.references(l.kind, l.object, true)) {
                    c.addReference(id);
                }
            }
            out.links.push_back(std::move(l));
        }
    }
    for (qint32 id : c.shared) {
        FormattedText::Shared s;
        // The kind comes back out of the top byte: 0x11000003 gives 17.
        s.kind = static_cast<qint32>(static_cast<quint32>(id) >> 24);
        if (objects.serializeShared(id, s.object)) {
            out.shared.push_back(std::move(s));
        }
    }
    for (int i = first; i <= last; ++i) {
        paragraphs[static_cast<size_t>(i)]->WriteMarkupRange(
            out.markup, false, i == start.paragraph ? start.character : 0, i == end.paragraph ? end.character : -1);
        ++out.paragraphCount;
    }
    return out;
}

// Cuts the paragraph at a character: the given one keeps the front, and the returned one takes the
// rest with the same style, origin and fonts. A position outside the text is clamped, so either
// half may be empty.
std::unique_ptr<TAEHparag> SplitParagraph(TAEHparag& paragraph, int at) {
    at = qBound(0, at, paragraph.length());
    auto tail = std::make_unique<TAEHparag>();
    tail->origin = paragraph.origin;
    tail->hasStyle = paragraph.hasStyle;
    tail->style.Assign(paragraph.style);
    tail->defaultLineHeight = paragraph.defaultLineHeight;
    tail->text = paragraph.text.mid(at);
    tail->fonts = paragraph.fonts;
    // The widths the tail's characters have now: a run cut in two would measure its
    // second half afresh.
    std::vector<qint32> widths(static_cast<size_t>(tail->length()));
    paragraph.charWidths(at, paragraph.length(), widths.data());

    const size_t cut = static_cast<size_t>(paragraph.runIndex(at));
    tail->runs.assign(paragraph.runs.begin() + static_cast<std::ptrdiff_t>(cut), paragraph.runs.end());
    // True when the cut falls within a run. The tail's first run is then only a continuation, so
    // its style change and object stay with the front half.
    const bool inside = tail->runs.front().start != at;
    // Old index to new index, with -1 for not copied yet. The tail thus gets just the run styles
    // and objects its own runs use, each once.
    std::vector<qint32> runMap(paragraph.runStyles.size(), -1);
    std::vector<qint32> objectMap(paragraph.objects.size(), -1);
    for (TextRun& run : tail->runs) {
        // For a cut at 5, runs starting at 3 and 8 start at 0 and 3 in the tail.
        run.start = qMax(run.start - at, 0);
        if (inside && &run == &tail->runs.front()) {
            run.runStyle = -1;
            run.object = -1;
        }
        if (run.runStyle >= 0 && run.runStyle < static_cast<qint32>(runMap.size())) {
            qint32& mapped = runMap[static_cast<size_t>(run.runStyle)];
            if (mapped < 0) {
                mapped = static_cast<qint32>(tail->runStyles.size());
                tail->runStyles.push_back(paragraph.runStyles[static_cast<size_t>(run.runStyle)]);
            }
            run.runStyle = mapped;
        }
        if (run.object >= 0 && run.object < static_cast<qint32>(objectMap.size())) {
            qint32& mapped = objectMap[static_cast<size_t>(run.object)];
            if (mapped < 0) {
                mapped = static_cast<qint32>(tail->objects.size());
                tail->objects.push_back(paragraph.objects[static_cast<size_t>(run.object)]);
            }
            run.object = mapped;
        }
    }
    // The tail opens with the run in force before the split, if any.
    if (tail->runs.front().runStyle < 0) {
        // Searches backwards from the cut for the nearest character with a valid run style. With a
        // cut at 0 there is nothing before it and the loop does not run.
        for (int i = at - 1; i >= 0; --i) {
            const qint32 run = paragraph.runStyleAt(i);
            if (run >= 0 && run < static_cast<qint32>(paragraph.runStyles.size())) {
                tail->runs.front().runStyle = static_cast<qint32>(tail->runStyles.size());
                tail->runStyles.push_back(paragraph.runStyles[static_cast<size_t>(run)]);
                break;
            }
        }
    }
    // The old widths are pinned when they had been measured again, or when the cut run's first
    // character now measures differently. The length test has to precede front(), since an empty
    // tail has no widths.
    if (paragraph.widthsMeasuredAgain() || (inside && tail->length() > 0 && tail->charWidth(0) != widths.front())) {
        for (int i = 0; i < tail->length(); ++i) {
            tail->setCharWidth(i, widths[static_cast<size_t>(i)]);
        }
    }
    // Comes last because the widths, runs and styles above are read from the undivided paragraph.
    paragraph.truncate(at);
    return tail;
}

// Reads everything before touching the target, so a stream that fails changes neither paragraphs
// nor objects. Objects go in before the markup is parsed, because the markup names them by their
// old ids and needs the finished translation.
PasteResult PasteFormattedText(QIODevice& stream, ParagraphList& paragraphs, TextPosition caret,
                               const QString& undoCaption, bool replaceStyle, FormattedTextObjects& objects,
                               MarkupContext& context) {
    PasteResult result;
    FormattedText text;
    result.status = ReadFormattedText(stream, text);
    switch (result.status) {
        case FormattedTextStatus::Ok:
            break;
        // The one failure without a message; the caller learns of it from the status.
        case FormattedTextStatus::OtherVersion:
            return result;
        case FormattedTextStatus::UnknownKind:
            engine::ShowError(QStringLiteral("Errore leggendo dati da stream!"));
            return result;
        case FormattedTextStatus::Damaged:
            engine::ShowInformation(
                QStringLiteral("#12: Internal error!\nPlease save your work with \"Save as...\" "
                               "and leave the program."));
            return result;
    }
    if (!undoCaption.isEmpty()) {
        // Made before the first object is added, so the record precedes all changes of this paste.
        objects.makeUndoRecord(undoCaption);
    }
    PasteTranslation translation;
    for (const auto& link : text.links) {
        if (const auto id = objects.addLink(link.kind, link.object)) {
            translation.ids.emplace_back(link.localId, *id);
        }
    }
    // Called once the new ids of all added links are known, and before shared objects and controls
    // join the translation.
    objects.linksAdded(translation);
    bool stylesChanged = false;
    for (const auto& shared : text.shared) {
        if (const auto id = objects.addShared(shared.kind, shared.object)) {
            // Rebuilds the id the source used, in the same form the copy gathered it: kind 17 with
            // index 3 gives 0x11000003.
            const qint32 old = static_cast<qint32>((static_cast<quint32>(shared.kind) << 24) |
                                                   (static_cast<quint32>(shared.object.index) & 0xFFFFFF));
            translation.ids.emplace_back(old, *id);
            stylesChanged = stylesChanged || shared.kind == static_cast<qint32>(StyleKind);
        }
    }
    for (const auto& embedded : text.embedded) {
        // Controls come last because they are handed the translation, which by now covers links
        // and shared objects.
        if (const auto index = objects.addControl(embedded.kind, embedded.object, translation)) {
            translation.marks.emplace_back(embedded.controlIndex, *index);
        }
    }

    // Split the caret's paragraph; the pasted paragraphs go between its halves.
    int at = static_cast<int>(paragraphs.size());
    bool caretWasEmpty = true;
    TAEHparag* caretParagraph = nullptr;
    if (caret.paragraph >= 0 && caret.paragraph < static_cast<int>(paragraphs.size())) {
        caretParagraph = paragraphs[static_cast<size_t>(caret.paragraph)].get();
        // Asked before the split, since a split at 0 moves all the text into the tail and would
        // make any paragraph look empty.
        caretWasEmpty = caretParagraph->text.isEmpty();
        auto tail = SplitParagraph(*caretParagraph, caret.character);
        at = caret.paragraph + 1;
        // Growing the vector moves only the owning pointers, so caretParagraph stays valid.
        paragraphs.insert(paragraphs.begin() + at, std::move(tail));
    }
    MarkupStream markup(text.markup);
    ParagraphList pasted;
    // Ends at the stated count, at the end of the markup or when ReadMarkup returns true,
    // whichever comes first. A paragraph that came out without a style is dropped, so fewer may be
    // pasted than stated.
    for (qint32 i = 0; i < text.paragraphCount && !markup.atEnd(); ++i) {
        auto p = std::make_unique<TAEHparag>();
        p->origin = caretParagraph ? caretParagraph->origin : quint8(MainText);
        const bool ended = p->ReadMarkup(markup, context, &translation);
        if (p->hasStyle) {
            pasted.push_back(std::move(p));
        }
        if (ended) {
            break;
        }
    }
    result.firstParagraph = at;
    result.paragraphCount = static_cast<int>(pasted.size());
    if (caretParagraph && !pasted.empty() && (replaceStyle || caretWasEmpty)) {
        const StyleObject* style = pasted.front()->style.BasePointer();
        // Without replaceStyle, an empty caret paragraph takes the first pasted style only if its
        // index is above 1; styles 0 and 1 leave it as it is. This has to happen before the
        // insertion below empties the pasted list's pointers.
        if (replaceStyle || (style && style->index > 1)) {
            caretParagraph->style.SetBaseStyle(style);
        }
    }
    // Pushes the tail down. With the caret in paragraph 2 and three pasted, the new ones are 3 to
    // 5, the tail moves from 3 to 6, and firstParagraph is 3.
    paragraphs.insert(paragraphs.begin() + at, std::make_move_iterator(pasted.begin()),
                      std::make_move_iterator(pasted.end()));
    // Told once for the whole paste, after the new paragraphs are in place.
    if (stylesChanged) {
        objects.stylesChanged();
    }
    return result;
}

}  // namespace render
