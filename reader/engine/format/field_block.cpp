/*
 * Parses and edits blocks made of an int32 length, a sub-block of that many bytes, and a text of
 * name="value" pairs. Reading goes from subBlockEnd, which locates the text, through fieldText to
 * parseFields, which scans character by character; getField picks one pair out of the result.
 * setField does not use that scanner: it splits the text into lines, swaps or appends one, and
 * carries the leading sub-block over byte for byte.
 */
#include "reader/engine/format/field_block.h"

#include <QtEndian>

namespace engine {
namespace {

constexpr char StoredCr = 2;
constexpr char StoredLf = 3;

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A name or value character as it is kept when parsing.
void keep(QByteArray& out, char c) {
    if (c == StoredCr) {
        out.append('\r');
    } else if (c == StoredLf) {
        out.append('\n');
    } else if (static_cast<unsigned char>(c) >= 32) {
        out.append(c);
    }
}

// Offset of the text after the sub-block, or -1 when the prefix is incomplete, negative or larger
// than what follows it. A prefix of 6 gives 10, and needs a block of at least 10 bytes.
qsizetype subBlockEnd(QByteArrayView block) {
    if (block.size() < 4) {
        return -1;
    }
    const qint32 length = qFromLittleEndian<qint32>(block.constData());
    if (length < 0 || length > block.size() - 4) {
        return -1;
    }
    return 4 + length;
}

QByteArray lineName(const QByteArray& line) {
    const qsizetype equals = line.indexOf('=');
    return (equals < 0 ? line : line.left(equals)).trimmed().toLower();
}

}  // namespace

bool isWellFormedFieldBlock(QByteArrayView block) {
    return subBlockEnd(block) >= 0;
}

QByteArray fieldText(const QByteArray& block) {
    const qsizetype start = subBlockEnd(block);
    return start < 0 ? QByteArray() : block.mid(start);
}

QList<FieldPair> parseFields(const QByteArray& text) {
    QList<FieldPair> pairs;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        while (pos < size && isSeparator(text[pos])) {
            ++pos;
        }
        QByteArray name;
        while (pos < size && text[pos] != '=' && !isSeparator(text[pos])) {
            keep(name, text[pos++]);
        }
        if (pos >= size || text[pos] != '=') {
            // The scan stopped at a separator or at the end, so the next pass moves on: a b="1"
            // yields only b.
            continue;  // a word without a value
        }
        ++pos;  // "="
        QByteArray value;
        if (pos < size && (text[pos] == '"' || text[pos] == '\'')) {
            const char quote = text[pos++];
            while (pos < size && text[pos] != quote) {
                keep(value, text[pos++]);
            }
            // With an unclosed quote the value runs to the end and pos becomes size + 1, which is
            // why the loops test pos < size rather than equality.
            ++pos;  // closing quote (or past the end)
        } else {
            while (pos < size && !isSeparator(text[pos])) {
                keep(value, text[pos++]);
            }
        }
        // A value with no name before its "=" is still consumed, so the scan goes on after it, but
        // gives no pair.
        if (!name.isEmpty()) {
            pairs.append({name.toLower(), value});
        }
    }
    return pairs;
}

std::optional<QByteArray> getField(const QByteArray& block, const QByteArray& name) {
    const QByteArray wanted = name.toLower();
    const QByteArray text = fieldText(block);
    if (wanted == "allfields") {
        return text;
    }
    // Stays empty when the name is absent, which callers can tell from a field stored with an
    // empty value.
    std::optional<QByteArray> found;
    for (const FieldPair& pair : parseFields(text)) {
        if (pair.first == wanted) {
            found = pair.second;
        }
    }
    return found;
}

QByteArray setField(const QByteArray& block, const QByteArray& name, const QByteArray& value) {
    const QByteArray lowerName = name.toLower();
    QByteArray stored = value;
    // A raw line break inside the value would be taken for the end of the line by the split below
    // the next time the block is edited.
    stored.replace('\r', StoredCr);
    stored.replace('\n', StoredLf);
    const QByteArray line = lowerName + "=\"" + stored + '"';

    qsizetype start = subBlockEnd(block);
    QByteArray out = start < 0 ? QByteArray(4, '\0') : block.left(start);
    if (start < 0) {
        start = 4;
    }
    // The second subBlockEnd call recognises a malformed block after start has been forced to 4;
    // none of its bytes are kept.
    const QList<QByteArray> lines =
        start <= block.size() && subBlockEnd(block) >= 0 ? block.mid(start).split('\n') : QList<QByteArray>();
    QList<QByteArray> kept;
    bool replaced = false;
    for (QByteArray existing : lines) {
        // Lines are split at the line feed but joined with both characters, so a carriage return
        // left here would be doubled.
        if (existing.endsWith('\r')) {
            existing.chop(1);
        }
        if (existing.trimmed().isEmpty()) {
            continue;
        }
        if (lineName(existing) == lowerName) {
            // The first line of that name takes the new value and later ones are dropped, since
            // getField answers the last pair. Setting a to 9 in the lines a="1", b="2", a="3"
            // leaves a="9", b="2".
            if (!replaced) {
                kept.append(line);
                replaced = true;
            }
            continue;
        }
        kept.append(existing);
    }
    if (!replaced) {
        kept.append(line);
    }
    out += kept.join("\r\n");
    return out;
}

}  // namespace engine
