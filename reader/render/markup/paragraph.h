#pragma once
// One paragraph of a rich text as the markup fills it: its characters (one byte each,
// an embedded object standing as a blank), the runs of characters read in one font and
// link (an embedded object is a run of its own), the run styles, the embedded objects and
// the paragraph style. Reading and writing the stored form (ReadMarkup, WriteMarkupRange)
// are inverse: writing what was read gives the stored bytes back.

#include "reader/render/markup/markup_context.h"
#include "reader/render/markup/markup_stream.h"
#include "reader/render/markup/small_vector.h"
#include "reader/render/styles/text_styles.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace render {

// What holds for one character (or for the paragraph's end, one past its last).
struct TAEHcharRec {
    qint32 width = 0;  // pixels
    qint32 height = 0;
    qint32 ascent = 0;
    qint32 runStyle = -1;  // index into the run styles; -1: no change of font here
    qint32 object = -1;    // index into the paragraph's objects; -1: none
    qint32 link = -1;      // the link value; -1: none

    bool operator==(const TAEHcharRec&) const = default;
};

// The characters from `start` up to the next run's start: one font, one link, measured
// afresh from the first (its width taken without a character before it). A run tag before
// the first character names its style; an embedded object is a run of one character.
// The last run may start at the paragraph's end: it holds what is in force there.
struct TextRun {
    qint32 start = 0;
    qint32 runStyle = -1;  // index into the run styles; -1: no run tag here
    qint32 object = -1;    // index into the paragraph's objects; -1: characters
    qint32 link = -1;      // the link value; -1: none
    qint32 height = 0;
    qint32 ascent = 0;
    qint32 objectWidth = 0;  // an object's width
    qint32 font = -1;        // index into the paragraph's fonts; -1: characters without width
};

// Where a paragraph comes from.
enum ParagraphOrigin : quint8 { MainText = 0, LeadingText = 1, TrailingText = 2 };

class TAEHparag {
public:
    TAEHparag() { runs.emplace_back(); }
    TAEHparag(const TAEHparag&) = default;
    TAEHparag(TAEHparag&&) = default;
    TAEHparag& operator=(const TAEHparag&) = default;
    TAEHparag& operator=(TAEHparag&&) = default;
    ~TAEHparag() = default;

    // Paragraphs come from a free list kept per thread (see paragraph.cpp).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    quint8 origin = MainText;
    QByteArray text;
    // Room inside the paragraph for what most paragraphs hold (a few run tags and links,
    // up to four fonts, run styles and objects), so that reading one costs no heap block
    // beyond itself and its text.
    SmallVector<TextRun, 16> runs;  // at least one; the first starts at 0, starts rise
    // The character widths of the runs' fonts, shared with the measurer that read them.
    SmallVector<std::shared_ptr<const FontWidths>, 4> fonts;
    SmallVector<TAEHFontStyle, 4> runStyles;
    SmallVector<MarkupObject*, 4> objects;  // not owned: the page's controls
    TAEHParaStyle style;
    int defaultLineHeight = 0;  // the paragraph font's height
    bool hasStyle = false;      // false when the opener named no style

    // Reads one paragraph at the stream's position. Answers true when the text ended
    // (a zero byte or "<T>", the stream then after "<T>" or at the end), false when
    // another paragraph follows (the stream at its "<Z").
    bool ReadMarkup(MarkupStream& stream, MarkupContext& context, const PasteTranslation* translation = nullptr);

    // Appends the opener and the characters first .. end-1 (end -1: to the paragraph's
    // end); answers the number of bytes appended. Without cells, tables are written as
    // their mark followed by "<@>".
    qsizetype WriteMarkupRange(QByteArray& out, bool withoutCells, int first, int end) const;
    qsizetype WriteMarkup(QByteArray& out, bool withoutCells) const {
        return WriteMarkupRange(out, withoutCells, 0, -1);
    }

    int length() const { return static_cast<int>(text.size()); }

    // The run that holds character i (0 <= i <= length()).
    int runIndex(int i) const;
    const TextRun& runAt(int i) const { return runs[static_cast<size_t>(runIndex(i))]; }
    // The first character after run r.
    int runEnd(size_t r) const { return r + 1 < runs.size() ? runs[r + 1].start : length(); }

    // What holds for character i (length(): the paragraph's end).
    TAEHcharRec record(int i) const;
    qint32 linkAt(int i) const { return runAt(i).link; }
    qint32 objectAt(int i) const;
    // The run style whose tag stands before character i, or -1.
    qint32 runStyleAt(int i) const;
    int charWidth(int i) const;
    // The widths of characters first .. last-1 into widths[0 .. last-first).
    void charWidths(int first, int last, qint32* widths) const;

    // Keeps a width measured again for character i (painting found the run's widths off).
    void setCharWidth(int i, int width);
    // The size of the object at character i as laid out.
    void setObjectMetrics(int i, int width, int height, int ascent);

    // Whether painting kept widths measured again.
    bool widthsMeasuredAgain() const { return !widthOverrides_.empty(); }
    // Counts the widths changed since the paragraph was made, so that what was placed
    // by them can tell it is out of date.
    quint32 widthChanges() const { return widthChanges_; }
    // Drops the characters from at on; the end holds what was in force at at, without a
    // run tag or object.
    void truncate(int at);

    // The run starting at the paragraph's end, made (in force from the run before, without
    // its run tag or object) when the last run starts earlier; what is appended next
    // belongs to it.
    TextRun& openRun() { return openRunAt(length()); }
    // Appends an embedded object as a run of its own and opens the run after it.
    void appendObjectRun(qint32 object, int width, int height, int ascent);

    // The same for a reader that keeps the characters elsewhere until the paragraph ends:
    // `at` stands for the paragraph's length, and the object's blank is already written
    // at `at`.
    TextRun& openRunAt(int at) {
        const TextRun& last = runs.back();
        if (last.start == at) {
            return runs.back();
        }
        // Written field by field where it stays: a run made elsewhere and copied in would
        // be read back wider than its fields were written, which stalls the processor.
        // (What is taken from the last run is read first: appending may move the runs.)
        const qint32 link = last.link;
        const qint32 height = last.height;
        const qint32 ascent = last.ascent;
        const qint32 objectWidth = last.object >= 0 ? 0 : last.objectWidth;
        const qint32 font = last.font;
        TextRun& run = runs.emplace_back();
        run.start = at;
        run.link = link;
        run.height = height;
        run.ascent = ascent;
        run.objectWidth = objectWidth;
        run.font = font;
        return run;
    }
    // Places an embedded object at `at` as a run of its own (its blank already written)
    // and opens the run after it, which it answers: in force from the run before the
    // object until the caller sets what holds after the object.
    TextRun& placeObjectRun(int at, qint32 object, int width, int height, int ascent) {
        TextRun& run = openRunAt(at);
        run.object = object;
        setObjectSize(run, width, height, ascent);
        if (!widthOverrides_.empty()) {
            widthOverrides_.push_back(width);
        }
        return openRunAt(at + 1);
    }

private:
    // An object's run takes its size; a changed width counts as a width change.
    void setObjectSize(TextRun& run, int width, int height, int ascent) {
        if (run.objectWidth != width) {
            ++widthChanges_;
        }
        run.objectWidth = width;
        run.height = height;
        run.ascent = ascent;
    }

    // Widths measured again, one per character; empty while the runs' fonts give them.
    std::vector<qint32> widthOverrides_;
    quint32 widthChanges_ = 0;
};

using ParagraphList = std::vector<std::unique_ptr<TAEHparag>>;

// The texts of the paragraphs read from one text, one after another in shared blocks:
// each text is a slice of a block, followed by a zero byte as every byte array keeps, so
// that reading a page asks for a few blocks instead of one per paragraph. A block lives
// while any text cut from it does; a text changed later is copied out first, as any
// shared byte array is.
class ParagraphTextArena {
public:
    ParagraphTextArena() = default;
    ParagraphTextArena(const ParagraphTextArena&) = delete;
    ParagraphTextArena& operator=(const ParagraphTextArena&) = delete;
    ~ParagraphTextArena();

    // A text of the n characters at chars; rest bounds the characters of the texts still
    // to come from the same stored text (they are never more than its bytes left).
    QByteArray take(const char* chars, qsizetype n, qsizetype rest);

    // Where the next text may be written in place, with room bytes free (its zero byte
    // included); nothing else is taken until it is committed.
    char* reserve(qsizetype room) {
        if (room_ < room) {
            newBlock(std::max(room, firstBlock));
        }
        return next_;
    }
    // The text of the n characters written at the place reserve gave.
    QByteArray commit(qsizetype n) {
        Q_ASSERT(n < room_);
        char* const at = next_;
        at[n] = '\0';
        next_ += n + 1;
        room_ -= n + 1;
        if (spare_ > 0) {
            --spare_;
        } else {
            block_.d_ptr()->ref();
        }
        return QByteArray(QByteArray::DataPointer(block_.d_ptr(), at, n));
    }

    // Texts read in place need room for the rest of their stored text; a stored text
    // longer than this is read aside and copied in.
    static constexpr qsizetype largestBlock = 64 * 1024;

private:
    static constexpr qsizetype firstBlock = 256;
    static constexpr qsizetype maxSpareReferences = 1 << 20;
    void newBlock(qsizetype size);
    void giveBackSpareReferences();

    QByteArray::DataPointer block_;
    int spare_ = 0;  // references taken for texts not yet cut
    char* next_ = nullptr;
    qsizetype room_ = 0;
    qsizetype lastBlock_ = 0;
};

// Reads paragraphs with the given origin and appends them, until a paragraph answers
// that the text ended or the stream stops moving. Openers without a style give no
// paragraph. Answers how many were appended.
int ReadParagraphs(MarkupStream& stream, ParagraphList& paragraphs, quint8 origin, MarkupContext& context,
                   const PasteTranslation* translation = nullptr);

// Appends every main-text paragraph (origin 0), with table cells.
void WriteText(QByteArray& out, const ParagraphList& paragraphs);

// Reads a whole stored text (zero byte included or not) into paragraphs of origin 0.
ParagraphList ReadText(QByteArrayView stored, MarkupContext& context, const PasteTranslation* translation = nullptr);
// The stored form of paragraphs: WriteText and no zero byte.
QByteArray WriteTextToBytes(const ParagraphList& paragraphs);

}  // namespace render
