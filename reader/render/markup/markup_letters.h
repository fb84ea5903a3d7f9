#pragma once
// The letters of paragraph openers ("<Z S.. >") and run tags ("<Y .. >"), read and
// written in the fixed order of the markup. Shared by the text reader and the converters, so
// a text exports with the formatting the screen shows.

#include "reader/render/markup/markup_context.h"
#include "reader/render/markup/markup_stream.h"
#include "reader/render/styles/text_styles.h"

#include <QByteArray>

#include <optional>

namespace render {

// At an opener's first letter (after "<Z "): the style index of its S letter, or none
// (the stream then still at the letter).
std::optional<qint32> ReadOpenerStyleIndex(MarkupStream& s, MarkupContext& context);
// The override letters after the style index (c, F, s, y, p, P, A, N, M, L, I, l, r, t,
// b, C, S, Y) applied to the style; the stream is left at the tag's '>' or what follows
// the last letter read.
void ReadOpenerLetters(MarkupStream& s, MarkupContext& context, TAEHParaStyle& style);

// The letters of a run tag, each present only when it stood at its place.
struct RunLetters {
    std::optional<qint64> colour;
    std::optional<QByteArray> fontName;
    std::optional<qint64> size;
    std::optional<qint64> italic;
    std::optional<qint64> bold;
    std::optional<qint64> bits;
    std::optional<qint64> vertPosition;

    // The style bits of the run: y when present, else `inherited`; then i and g set
    // (value 1) or clear the italic and bold bits.
    quint8 styleBits(quint8 inherited) const;
};
// At the first letter of a run tag (after "<Y ").
RunLetters ReadRunLetters(MarkupStream& s, MarkupContext& context);

// Writes "<Z S" and the style's index, each override letter, and ">".
void AppendParagraphOpener(QByteArray& out, const TAEHParaStyle& style);
// Writes "<Y ", the letters in which the run differs from its style object or from the
// paragraph font (a reader fills a missing letter from the paragraph), and ">".
void AppendRunTag(QByteArray& out, const TAEHFontStyle& run, const TAEHParaStyle& para);

}  // namespace render
