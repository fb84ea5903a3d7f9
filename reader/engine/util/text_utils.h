#pragma once
// Font-style bits, scanning of zero-terminated texts, text filters and stream helpers.

#include <array>

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QtGlobal>

namespace engine {

// Font-style byte: bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out; the
// higher bits belong to the caller.
inline constexpr quint8 StyleBold = 1;
inline constexpr quint8 StyleItalic = 2;
inline constexpr quint8 StyleUnderline = 4;
inline constexpr quint8 StyleStrikeOut = 8;

quint8 FontStyleBits(quint8 b);
// The second byte with its bits 0..3 replaced by those of the first.
quint8 MergeFontStyleBits(quint8 from, quint8 to);
quint8 FontStyleDifference(quint8 a, quint8 b);
// "Italico " when italic, then "Grassetto " when bold.
QString StyleDescription(quint8 b);

// Scanning of zero-terminated texts; positions count from 0, -1 = not found.
int FindChar(const char* text, char c);
int FindCharN(const char* text, char c, int n);
int FindTextN(const char* text, const char* pattern, int n);
int CompareBytes(const char* a, const char* b, int n);  // -1, 0 or 1
// The decimal number of the first n characters (fewer when the text ends), with an
// optional leading "-"; the digits are not checked.
int ParseSignedN(const char* text, int n);

// The whole content of a stream.
// Windows-1252 byte → its small letter (itself when it is not a capital): A–Z, À–Þ but
// ×, Š, Œ, Ž and Ÿ.
const std::array<unsigned char, 256>& Cp1252FoldTable();
// The text with every capital of Windows-1252 made small.
QByteArray FoldCaseCp1252(QByteArray text);

QByteArray StreamToString(QIODevice& stream);
// Skips the int32-length-prefixed block at the stream's start and answers at most 400
// bytes of what follows (the text of a field block). A length that is negative or runs
// past the end of the stream gives an empty answer.
QByteArray ReadStreamPreview(QIODevice& stream);

// Keeps ! $ ' ( ) * - . @, digits, letters and "_"; a blank becomes "+"; every other
// byte "%" and two lower-case hexadecimal digits.
QByteArray UrlEncode(const QByteArray& text);
// An at sign at position 2 or later (counting from 1), the first "." above position 4 or
// at least two dots, and more than 6 characters.
bool IsPlausibleEmail(const QString& text);
// Keeps blank, "!", "?".."Z", "a".."~" and bytes above 127; the rest becomes a blank.
QByteArray BlankUnsafeChars(const QByteArray& text);
// Keeps 33..59, 64..126 and bytes above 127; the rest becomes "_".
QByteArray UnderscoreUnsafeChars(const QByteArray& text);
QByteArray UnderscoresToSpaces(const QByteArray& text);
QByteArray SlashesToBackslashes(const QByteArray& text);
// Callers keep the font they asked for: no font counts as missing.
bool IsFontMissing(const QString& name);

}  // namespace engine
