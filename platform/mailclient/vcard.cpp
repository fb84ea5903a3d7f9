/*
 * Parses vCard text into a list of properties and writes it back, keeping as read what nobody
 * changed. VCard::parse undoes the folding, gives each logical line to parseLine and stores the
 * physical lines with the property in rawLines. serialize writes those lines again for an
 * unchanged property and builds a new, folded line for a changed one, which is why the setters
 * clear rawLines. A property's value is held in escaped form; text() and components() unescape it
 * on reading.
 */
#include "platform/mailclient/vcard.h"

#include <algorithm>

namespace platform::mailclient {

namespace {

bool equalsNoCase(const QByteArray& a, const char* b) {
    return a.trimmed().compare(b, Qt::CaseInsensitive) == 0;
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isName(const QByteArray& name) {
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), isNameChar);
}

// Splits on sep outside double quotes.
QList<QByteArray> splitOutsideQuotes(const QByteArray& text, char sep) {
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (c == sep && !quoted) {
            parts.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    // Runs for empty text too, so the result has at least one part and head.front() in parseLine
    // is valid.
    parts.append(current);
    return parts;
}

QByteArray unquote(QByteArray value) {
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) return value.mid(1, value.size() - 2);
    return value;
}

// Parses one unfolded content line. A line that is not of the form
// [group.]name *(;param) : value stays a nameless property, written back as read.
VCardProperty parseLine(const QByteArray& line) {
    VCardProperty property;
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        // Stops at the first colon outside quotes: in ADR;TYPE="HOME:x":;;1 Main St that is the
        // one after the closing quote, and colons in the value are not looked at. A quote left
        // open before it hides the colon, and the line stays nameless.
        if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon < 0) return property;
    const QList<QByteArray> head = splitOutsideQuotes(line.left(colon), ';');
    QByteArray name = head.front().trimmed();
    QByteArray group;
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0) {
        group = name.left(dot);
        name = name.mid(dot + 1);
    }
    if (!isName(name)) return property;
    // A second object is filled so that a bad parameter further on can return the empty one and
    // not a half-read property.
    VCardProperty parsed;
    parsed.group = group;
    parsed.name = name.toUpper();
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray& param = head[i];
        const qsizetype eq = param.indexOf('=');
        VCardParam p;
        // A parameter without = is taken as a type: TEL;CELL;VOICE gives two TYPE parameters, CELL
        // and VOICE.
        if (eq < 0) {
            p.name = "TYPE";
            p.values.append(param.trimmed());
            if (!isName(p.values.front())) return property;
        } else {
            p.name = param.left(eq).trimmed().toUpper();
            if (!isName(p.name)) return property;
            for (const QByteArray& v : splitOutsideQuotes(param.mid(eq + 1), ',')) p.values.append(unquote(v));
        }
        parsed.params.push_back(std::move(p));
    }
    parsed.value = line.mid(colon + 1);
    return parsed;
}

// A double quote cannot stand in a parameter value; it is written as ^' (RFC 6868).
QByteArray paramValue(QByteArray value) {
    value.replace('"', "^'");
    // Quotes are needed around these because parseLine would otherwise end the value, the
    // parameter or the whole head at them.
    if (value.contains(':') || value.contains(';') || value.contains(',')) return '"' + value + '"';
    return value;
}

QByteArray contentLine(const VCardProperty& property) {
    QByteArray line;
    if (!property.group.isEmpty()) line += property.group + '.';
    line += property.name;
    for (const VCardParam& param : property.params) {
        line += ';' + param.name + '=';
        for (qsizetype i = 0; i < param.values.size(); ++i) {
            if (i > 0) line += ',';
            line += paramValue(param.values[i]);
        }
    }
    return line + ':' + property.value;
}

// Folds a content line into physical lines of at most 75 octets, never inside a UTF-8
// sequence.
void appendFolded(QByteArray& out, const QByteArray& line) {
    qsizetype pos = 0;
    qsizetype limit = 75;
    while (line.size() - pos > limit) {
        // If the cut falls on a continuation byte it moves back to the first byte of that
        // character. With N: and two-byte characters, the byte at offset 75 is the second half of
        // one that starts at 74, so the line ends after 74 octets.
        qsizetype cut = pos + limit;
        while (cut > pos + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out += line.mid(pos, cut - pos) + "\r\n ";
        pos = cut;
        limit = 74;  // the leading blank counts
    }
    out += line.mid(pos) + "\r\n";
}

}  // namespace

QByteArray escapeText(const QString& text) {
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    // Going byte by byte is possible because the bytes of a multi-byte UTF-8 character never equal
    // an ASCII character.
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case ',':
                out += "\\,";
                break;
            case ';':
                out += "\\;";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                // CR before LF is dropped and the LF writes the escape, so CRLF gives one \n and a
                // lone CR gives one too.
                if (i + 1 < utf8.size() && utf8[i + 1] == '\n') break;
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

QString unescapeText(const QByteArray& value) {
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // One pass that takes the backslash and the next character together keeps an escaped
        // backslash followed by n from turning into a line break. A backslash at the very end
        // stays.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += (next == 'n' || next == 'N') ? '\n' : next;
        } else {
            out += value[i];
        }
    }
    return QString::fromUtf8(out);
}

QList<QByteArray> VCardProperty::types() const {
    QList<QByteArray> result;
    for (const VCardParam& param : params) {
        if (param.name != "TYPE") continue;
        for (const QByteArray& v : param.values) {
            // Some writers put several types in one quoted value: TYPE="home,voice".
            for (const QByteArray& t : v.split(',')) result.append(t.trimmed().toLower());
        }
    }
    return result;
}

// types() gives lower case, so type has to be passed in lower case.
bool VCardProperty::hasType(const char* type) const {
    return types().contains(QByteArray(type));
}

// name has to be in upper case, as parseLine stores it; value may be in either case.
bool VCardProperty::hasParam(const char* name, const char* value) const {
    for (const VCardParam& param : params) {
        if (param.name != name) continue;
        for (const QByteArray& v : param.values)
            if (equalsNoCase(v, value)) return true;
    }
    return false;
}

QString VCardProperty::text() const {
    return unescapeText(value);
}

QStringList VCardProperty::components() const {
    QStringList result;
    QByteArray current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // An escape pair is copied whole and unescaped after the split, so Berg\; Sr.;Jan gives
        // "Berg; Sr." and "Jan".
        if (value[i] == '\\' && i + 1 < value.size()) {
            current += value[i];
            current += value[++i];
        } else if (value[i] == ';') {
            result.append(unescapeText(current));
            current.clear();
        } else {
            current += value[i];
        }
    }
    result.append(unescapeText(current));
    return result;
}

void VCardProperty::setText(const QString& text) {
    value = escapeText(text);
    rawLines.clear();
}

void VCardProperty::setComponents(const QStringList& components) {
    QByteArray joined;
    for (qsizetype i = 0; i < components.size(); ++i) {
        if (i > 0) joined += ';';
        joined += escapeText(components[i]);
    }
    value = joined;
    rawLines.clear();
}

VCard::VCard(const QByteArray& version) {
    VCardProperty& v = append("VERSION");
    v.value = version;
}

std::optional<VCard> VCard::parse(const QByteArray& data, QString* error) {
    QList<QByteArray> lines = data.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);

    VCard card;
    // The constructor has put in a VERSION; it goes, so that the card holds what the input holds
    // and not a second version line.
    card.properties_.clear();
    qsizetype i = 0;
    while (i < lines.size() && !equalsNoCase(lines[i], "BEGIN:VCARD")) card.before_.append(lines[i++]);
    if (i == lines.size()) {
        if (error) *error = QStringLiteral("no BEGIN:VCARD line");
        return std::nullopt;
    }
    ++i;
    // Logical lines with the physical lines they came from. Nested cards (a vCard 2.1
    // AGENT) are carried along as lines of the outer card.
    int depth = 0;
    bool ended = false;
    std::vector<std::pair<QByteArray, QList<QByteArray>>> logical;
    for (; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // Tested before the blank-line check, so a continuation of blanks alone still belongs to
        // its property. Just one leading blank or tab is the fold mark.
        if ((line.startsWith(' ') || line.startsWith('\t')) && !logical.empty()) {
            logical.back().first += line.mid(1);
            logical.back().second.append(line);
            continue;
        }
        if (line.trimmed().isEmpty()) continue;
        if (equalsNoCase(line, "END:VCARD")) {
            // An inner END lowers the depth and is kept as a line; the END met at depth 0 closes
            // the card.
            if (depth == 0) {
                ended = true;
                ++i;
                break;
            }
            --depth;
        } else if (equalsNoCase(line, "BEGIN:VCARD")) {
            ++depth;
        }
        logical.emplace_back(line, QList<QByteArray>{line});
    }
    if (!ended) {
        if (error) *error = QStringLiteral("the card has no END:VCARD line");
        return std::nullopt;
    }
    // Whatever follows the card, such as a second card, is kept as text and written after it.
    for (; i < lines.size(); ++i) card.after_.append(lines[i]);
    for (auto& [line, raw] : logical) {
        VCardProperty property = parseLine(line);
        property.rawLines = std::move(raw);
        card.properties_.push_back(std::move(property));
    }
    return card;
}

QByteArray VCard::serialize() const {
    QByteArray out;
    for (const QByteArray& line : before_) out += line + "\r\n";
    out += "BEGIN:VCARD\r\n";
    for (const VCardProperty& property : properties_) {
        if (!property.changed()) {
            for (const QByteArray& line : property.rawLines) out += line + "\r\n";
        } else {
            appendFolded(out, contentLine(property));
        }
    }
    out += "END:VCARD\r\n";
    for (const QByteArray& line : after_) out += line + "\r\n";
    return out;
}

QByteArray VCard::version() const {
    const VCardProperty* v = first("VERSION");
    return v ? v->value.trimmed() : QByteArray();
}

// Compares names exactly, and parseLine stores them in upper case, so ask in upper case. The
// pointer leads into the card's own list, so do not keep it across append or remove.
VCardProperty* VCard::first(const QByteArray& name) {
    for (VCardProperty& p : properties_)
        if (p.name == name) return &p;
    return nullptr;
}

const VCardProperty* VCard::first(const QByteArray& name) const {
    return const_cast<VCard*>(this)->first(name);
}

VCardProperty& VCard::append(const QByteArray& name) {
    VCardProperty property;
    property.name = name;
    properties_.push_back(std::move(property));
    return properties_.back();
}

void VCard::remove(const VCardProperty* property) {
    // Compares addresses, not content: property has to come from this card, and a copy of it
    // removes nothing.
    std::erase_if(properties_, [property](const VCardProperty& p) { return &p == property; });
}

}  // namespace platform::mailclient
