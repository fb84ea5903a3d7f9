#pragma once
// The formatted-text stream with which a selection is copied and pasted together with
// the objects it depends on: link objects, style and picture objects, embedded objects,
// then the paragraphs in markup and a zero byte. All integers are little-endian int32.

#include "reader/engine/format/serialized_object.h"
#include "reader/render/markup/paragraph.h"

#include <QIODevice>
#include <QString>

#include <optional>
#include <vector>

namespace render {

struct FormattedText {
    struct Link {
        qint32 kind = 0;
        qint32 localId = 0;
        engine::SerializedObject object;
    };
    struct Shared {  // a style (kind 17) or picture (kinds 5, 6) object
        qint32 kind = 0;
        engine::SerializedObject object;
    };
    struct Embedded {
        qint32 kind = 0;
        qint32 controlIndex = 0;
        engine::SerializedObject object;
    };

    qint32 version = 1;
    std::vector<Link> links;
    std::vector<Shared> shared;
    std::vector<Embedded> embedded;
    qint32 paragraphCount = 0;
    QByteArray markup;  // the paragraphs, without the closing zero byte
};

bool WriteFormattedText(QIODevice& stream, const FormattedText& text);

enum class FormattedTextStatus {
    Ok,
    OtherVersion,  // neither 1 nor 3: ignored
    UnknownKind,   // an object of another kind among the style and picture objects
    Damaged,       // a short read or a count that the stream cannot hold
};
// Reads the whole stream before anything is pasted, so that a damaged one changes
// nothing.
FormattedTextStatus ReadFormattedText(QIODevice& stream, FormattedText& text);

// The book side of copy and paste; the document set implements it.
class FormattedTextObjects {
public:
    virtual ~FormattedTextObjects() = default;

    // Copying.
    virtual bool serializeLink(qint32 localId, qint32& kind, engine::SerializedObject& object) = 0;
    // A style or picture object by its ObjectId.
    virtual bool serializeShared(qint32 objectId, engine::SerializedObject& object) = 0;
    // In a copy mode other than 0 (the page copy of print preview), an image whose
    // picture is loaded from a file names that file in its field "externalfile".
    virtual bool serializeControl(int controlIndex, int mode, qint32& kind, engine::SerializedObject& object) = 0;
    // What an object refers to and is copied along: LocalObjectIds of link objects and
    // ObjectIds of pictures. `full` is copy mode 0 (everything the object needs).
    virtual std::vector<qint32> references(qint32 kind, const engine::SerializedObject& object, bool full) = 0;

    // Pasting. Each answers the new identifier, or nothing when the object could not be
    // made.
    virtual std::optional<qint32> addLink(qint32 kind, const engine::SerializedObject& object) = 0;
    virtual std::optional<qint32> addShared(qint32 kind, const engine::SerializedObject& object) = 0;
    // The object's own references are translated first; answers its new control index.
    virtual std::optional<int> addControl(qint32 kind, const engine::SerializedObject& object,
                                          const PasteTranslation& translation) = 0;
    // Called once the links are in, to translate the links they name in turn.
    virtual void linksAdded(const PasteTranslation& translation) {}
    virtual void makeUndoRecord(const QString& caption) {}
    virtual void stylesChanged() {}
};

struct TextPosition {
    int paragraph = 0;
    int character = 0;
};

// The selection from start to end (paragraph indexes into `paragraphs`, the first and
// last partial) with the objects it needs.
FormattedText CopyToFormattedText(const ParagraphList& paragraphs, TextPosition start, TextPosition end, int mode,
                                  FormattedTextObjects& objects);

struct PasteResult {
    FormattedTextStatus status = FormattedTextStatus::Ok;
    int firstParagraph = -1;  // the first pasted paragraph
    int paragraphCount = 0;
};

// Inserts a formatted-text stream at the caret: the caret's paragraph is split there and
// the pasted paragraphs go between its two halves. With `replaceStyle`, or when the
// caret's paragraph was empty, the caret's paragraph takes the first pasted paragraph's
// style (without `replaceStyle` only a style above 1). A stream of another version, or
// a damaged one, leaves the paragraphs and the book as they were.
PasteResult PasteFormattedText(QIODevice& stream, ParagraphList& paragraphs, TextPosition caret,
                               const QString& undoCaption, bool replaceStyle, FormattedTextObjects& objects,
                               MarkupContext& context);

// Splits a paragraph at a character: answers the new paragraph with the same style and
// the characters from `at` on (their records, runs and objects), opened with the font in
// force before `at` so that it keeps its look.
std::unique_ptr<TAEHparag> SplitParagraph(TAEHparag& paragraph, int at);

}  // namespace render
