#pragma once
// Character references in stored (Windows-1252) texts: "&amp;", "&#233;", "&eacute;", ...

#include <QByteArray>

namespace engine {

// Decodes the reference that starts at text[pos] (an "&") into one byte and advances pos
// past it:
// - "&#" and up to three decimal digits (up to a ";"): that code; a code above 255 gives
//   its Windows-1252 byte when the code page has the character, else "?"; "A" when the
//   characters are not a number;
// - "&&": "&" (only the two ampersands are consumed);
// - a name of the entity table (compared case-sensitively, first match in table order):
//   its character;
// - anything else: a blank, and only the "&" is consumed.
// A ";" right after what was consumed is skipped as well (not after an unknown name).
char DecodeCharReference(const QByteArray& text, qsizetype& pos);

// Copies the text, replacing every reference: "&&" by "&", "&amp;", "&gt;" and "&lt;"
// (any letter case) by their characters, every other one as DecodeCharReference does.
QByteArray DecodeEntities(const QByteArray& text);
// Replaces a stream's content (here: a byte buffer) by its decoded text.
void DecodeEntitiesInStream(QByteArray& stream);

// Tab → 8 blanks, "&" → "&amp;", "<" → "&lt;", ">" → "&gt;".
QByteArray EscapeHtml(const QByteArray& text);

}  // namespace engine
