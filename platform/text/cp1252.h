#pragma once
// Windows-1252, the single-byte code page of stored book texts. Stored bytes are kept
// as they are; they are decoded only for drawing, searching and exporting.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <optional>

namespace platform::text {

QChar cp1252ToUnicode(unsigned char byte);
QString decodeCp1252(const QByteArray& bytes);
QString decodeCp1252(const char* data, qsizetype size);
// The byte for a character, or nothing when the code page lacks it.
std::optional<unsigned char> unicodeToCp1252(QChar ch);
// Characters the code page lacks become `replacement`.
QByteArray encodeCp1252(const QString& text, char replacement = '?');

}  // namespace platform::text
