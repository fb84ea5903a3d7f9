#include "platform/registry/registry_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <limits>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::registry::detail {
namespace {

constexpr uint64_t kNameHashSeed = 0xcbf29ce484222325ULL;
constexpr uint64_t kNameHashPrime = 0x100000001b3ULL;

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasControlCharacters(QStringView name) {
    for (const QChar ch : name) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) {
            return true;
        }
    }
    return false;
}

const char* rootName(Root root) {
    switch (root) {
        case Root::CurrentUser:
            return "HKEY_CURRENT_USER";
        case Root::LocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case Root::ClassesRoot:
            return "HKEY_CLASSES_ROOT";
    }
    return "HKEY_CURRENT_USER";
}

// ---- text form ------------------------------------------------------------------
// ; comment
// [Software\Carrow Tessel\Duruduz]
// "Name"="text with \" and \\ escaped"
// "Count"=int:42

// Appends text as UTF-8; plain ASCII, by far the most common, is copied byte by byte.
void appendUtf8(std::string& out, QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch >= 0x80) {
            const QByteArray rest = text.mid(i).toUtf8();
            out.append(rest.constData(), static_cast<size_t>(rest.size()));
            return;
        }
        out += static_cast<char>(ch);
    }
}

void appendQuoted(std::string& out, QStringView text) {
    out += '"';
    qsizetype plain = 0;  // start of the characters not yet written
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        const char* escape = nullptr;
        char hex[8];
        switch (ch) {
            case '\\':
                escape = "\\\\";
                break;
            case '"':
                escape = "\\\"";
                break;
            case '\n':
                escape = "\\n";
                break;
            case '\r':
                escape = "\\r";
                break;
            case '\t':
                escape = "\\t";
                break;
            default:
                if (ch < 0x20 || ch == 0x7F) {
                    std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(ch));
                    escape = hex;
                }
        }
        if (escape) {
            appendUtf8(out, text.mid(plain, i - plain));
            out += escape;
            plain = i + 1;
        }
    }
    appendUtf8(out, text.mid(plain));
    out += '"';
}

int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// Value names repeat from key to key ("Name", "Count"): the last few read are kept and
// shared, so a store of many similar keys does not decode and allocate each one again.
class RecentNames {
public:
    QString get(QByteArrayView stored) {
        for (const auto& [bytes, name] : names_) {
            if (bytes == stored) {
                return name;
            }
        }
        if (names_.size() == kKept) {
            names_.erase(names_.begin());
        }
        names_.emplace_back(stored, QString::fromUtf8(stored));
        return names_.back().second;
    }

private:
    static constexpr size_t kKept = 8;
    std::vector<std::pair<QByteArrayView, QString>> names_;  // views into the text being read
};

// Reads a quoted text starting at line[pos] == '"'; pos ends after the closing quote.
// A text without escapes is taken from `recent` when given.
bool unquote(QByteArrayView line, qsizetype& pos, QString& out, RecentNames* recent = nullptr) {
    if (pos >= line.size() || line[pos] != '"') {
        return false;
    }
    ++pos;
    // Most texts hold no escape: one decoding of the bytes between the quotes.
    qsizetype close = pos;
    while (close < line.size() && line[close] != '"' && line[close] != '\\') {
        ++close;
    }
    if (close < line.size() && line[close] == '"') {
        const QByteArrayView text = line.sliced(pos, close - pos);
        out = recent ? recent->get(text) : QString::fromUtf8(text);
        pos = close + 1;
        return true;
    }
    QByteArray bytes;  // the text as UTF-8 with its escapes resolved
    for (; pos < line.size(); ++pos) {
        const char ch = line[pos];
        if (ch == '"') {
            ++pos;
            out = QString::fromUtf8(bytes);
            return true;
        }
        if (ch != '\\') {
            bytes += ch;
            continue;
        }
        if (++pos >= line.size()) {
            return false;
        }
        switch (line[pos]) {
            case '\\':
                bytes += '\\';
                break;
            case '"':
                bytes += '"';
                break;
            case 'n':
                bytes += '\n';
                break;
            case 'r':
                bytes += '\r';
                break;
            case 't':
                bytes += '\t';
                break;
            case 'x': {
                const int high = pos + 2 < line.size() ? hexDigit(line[pos + 1]) : -1;
                const int low = high >= 0 ? hexDigit(line[pos + 2]) : -1;
                if (low < 0) {
                    return false;
                }
                bytes += QString(QChar(high * 16 + low)).toUtf8();
                pos += 2;
                break;
            }
            default:
                return false;
        }
    }
    return false;
}

// The bytes between the quotes of a quoted text at the start of `text` that holds no
// escape; null when it does not start with one.
QByteArrayView plainQuoted(QByteArrayView text) {
    if (text.isEmpty() || text[0] != '"') {
        return {};
    }
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == '"') {
            return text.sliced(1, i - 1);
        }
        if (text[i] == '\\') {
            return {};
        }
    }
    return {};
}

// One value line, as the store file holds it.
void appendValueLine(std::string& out, const NamedValue& v) {
    appendQuoted(out, v.name);
    out += '=';
    if (const auto* text = std::get_if<QString>(&v.value)) {
        appendQuoted(out, *text);
    } else if (const auto* stored = std::get_if<StoredText>(&v.value)) {
        out += '"';
        out.append(stored->utf8.data(), static_cast<size_t>(stored->utf8.size()));
        out += '"';
    } else {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, std::get<qint64>(v.value)).ptr;
        out += "int:";
        out.append(digits, end);
    }
    out += '\n';
}

bool hasControlBytes(QByteArrayView name) {
    for (const char ch : name) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) {
            return true;
        }
    }
    return false;
}

// Calls fn on each non-empty name of a "\"-separated path; stops when fn answers false.
template <typename Fn>
bool forEachName(QByteArrayView path, Fn fn) {
    qsizetype start = 0;
    while (start <= path.size()) {
        qsizetype end = path.indexOf('\\', start);
        if (end < 0) {
            end = path.size();
        }
        if (end > start && !fn(path.sliced(start, end - start))) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// The key a header names, made where missing. Null when the header names a key that
// cannot be stored (control characters, too deep).
Node* openHeader(Node& root, QByteArrayView path, std::vector<std::pair<QByteArrayView, Node*>>& previous) {
    // Checked whole first, so a refused header leaves no keys behind.
    qsizetype depth = 0;
    if (!forEachName(path, [&](QByteArrayView name) { return ++depth <= kMaxKeyDepth && !hasControlBytes(name); })) {
        previous.clear();
        return nullptr;
    }
    size_t shared = 0;  // leading names equal to the previous header's
    bool same = true;
    Node* node = &root;
    forEachName(path, [&](QByteArrayView name) {
        if (same && shared < previous.size() && previous[shared].first == name) {
            node = previous[shared++].second;
            return true;
        }
        if (same) {
            same = false;
            previous.resize(shared);
        }
        node = node->addChild(QString::fromUtf8(name));
        previous.emplace_back(name, node);
        return true;
    });
    if (same) {
        previous.resize(shared);
    }
    return node;
}

bool isBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f';
}

QByteArrayView trimmedLine(QByteArrayView line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isBlank(line[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(line[end - 1])) {
        --end;
    }
    return line.sliced(begin, end - begin);
}

bool isAscii(QByteArrayView text) {
    for (const char ch : text) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            return false;
        }
    }
    return true;
}

char asciiLower(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + ('a' - 'A')) : ch;
}

quint32 finishHash(uint64_t hash) {
    return static_cast<quint32>(hash ^ (hash >> 32));
}

// Eight ASCII bytes with their capitals made small.
uint64_t lowerAscii8(uint64_t bytes) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    const uint64_t fromA = bytes + (0x80 - 'A') * kOnes;        // top bit set from "A" on
    const uint64_t pastZ = bytes + (0x80 - 'Z' - 1) * kOnes;    // from past "Z" on
    return bytes | ((fromA & ~pastZ & 0x80 * kOnes) >> 2);      // 0x20 on the capitals
}

// The hash of a name whose characters folded are all ASCII, given as those bytes (folded
// or not), eight at a time.
quint32 asciiFoldedHash(QByteArrayView name) {
    uint64_t hash = kNameHashSeed ^ (static_cast<uint64_t>(name.size()) * kNameHashPrime);
    const char* p = name.data();
    for (qsizetype left = name.size(); left > 0; left -= 8, p += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, static_cast<size_t>(std::min<qsizetype>(left, 8)));
        hash = (hash ^ lowerAscii8(word)) * 0x9E3779B97F4A7C15ULL;
        hash ^= hash >> 29;
    }
    return finishHash(hash * kNameHashPrime);
}

// foldedNameHash of a name as the file spells it, without decoding it when it is ASCII.
size_t foldedUtf8NameHash(QByteArrayView name) {
    return isAscii(name) ? asciiFoldedHash(name) : foldedNameHash(QString::fromUtf8(name));
}

// sameName for two names as the file spells them.
bool sameUtf8Name(QByteArrayView a, QByteArrayView b) {
    if (isAscii(a) && isAscii(b)) {
        if (a.size() != b.size()) {
            return false;
        }
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (asciiLower(a[i]) != asciiLower(b[i])) {
                return false;
            }
        }
        return true;
    }
    return sameName(QString::fromUtf8(a), QString::fromUtf8(b));
}

// Reads a value line ("name"=value, trimmed). Text values without escapes are kept as
// slices of the line when the file is UTF-8.
bool parseValueLine(QByteArrayView line, bool validUtf8, QString& name, Value& value, RecentNames* names) {
    qsizetype pos = 0;
    if (!unquote(line, pos, name, names) || pos >= line.size() || line[pos] != '=') {
        return false;
    }
    ++pos;
    if (line.sliced(pos).startsWith("int:")) {
        bool ok = false;
        const qint64 number = line.sliced(pos + 4).toLongLong(&ok);
        value = number;
        return ok;
    }
    if (const QByteArrayView plain = plainQuoted(line.sliced(pos));
        validUtf8 && !plain.isNull() && pos + plain.size() + 2 == line.size()) {
        value = StoredText{plain};
        return true;
    }
    QString text;
    if (unquote(line, pos, text) && pos == line.size()) {
        value = std::move(text);
        return true;
    }
    return false;
}

// Reads every line into the tree; answers the number of the first line that could not be
// read, 0 when all could.
int parseLines(QByteArrayView all, bool validUtf8, Node& root) {
    int firstBad = 0;
    Node* current = nullptr;
    // The keys of the previous header: stores list sub-keys after their parent, so most
    // headers share a leading part with the one before and need no look-up for it.
    std::vector<std::pair<QByteArrayView, Node*>> previous;
    RecentNames valueNames;
    qsizetype start = 0;
    for (int number = 1; start <= all.size(); ++number) {
        const void* newline = start < all.size()
                                  ? std::memchr(all.data() + start, '\n', static_cast<size_t>(all.size() - start))
                                  : nullptr;
        const qsizetype end = newline ? static_cast<const char*>(newline) - all.data() : all.size();
        const QByteArrayView trimmed = trimmedLine(all.sliced(start, end - start));
        start = end + 1;
        bool ok = true;
        if (trimmed.isEmpty() || trimmed.startsWith(';')) {
            continue;
        }
        if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
            current = openHeader(root, trimmed.sliced(1, trimmed.size() - 2), previous);
            ok = current != nullptr;
        } else if (current && trimmed.startsWith('"')) {
            QString name;
            Value value;
            ok = parseValueLine(trimmed, validUtf8, name, value, &valueNames);
            if (ok) {
                current->setValue(name, std::move(value));
            }
        } else {
            ok = false;
        }
        if (!ok && firstBad == 0) {
            firstBad = number;
        }
    }
    return firstBad;
}

bool isPrintableAscii(QByteArrayView text) {
    for (const char ch : text) {
        if (ch < 0x20 || ch == 0x7F) {  // char may be signed: bytes past 0x7F are negative
            return false;
        }
    }
    return true;
}

// Whether a value line (untrimmed, without its newline) is exactly as appendValueLine
// writes what it holds.
// Its name is given as `plainName` when it is printable ASCII without escapes, else
// decoded as `name`.
bool valueLineAsWritten(QByteArrayView line, RecentNames& names, std::string& scratch, QByteArrayView& plainName,
                        QString& name) {
    plainName = {};
    if (line.isEmpty() || line[0] != '"' || isBlank(line.back())) {
        return false;
    }
    // The common case: a plain ASCII name and a number or a text without escapes.
    const qsizetype close = line.indexOf('"', 1);
    if (close > 0 && close + 1 < line.size() && line[close + 1] == '=') {
        const QByteArrayView name = line.sliced(1, close - 1);
        const QByteArrayView rest = line.sliced(close + 2);
        if (name.indexOf('\\') < 0 && isPrintableAscii(name)) {
            if (rest.startsWith("int:")) {
                bool ok = false;
                const qint64 number = rest.sliced(4).toLongLong(&ok);
                char digits[24];
                const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
                plainName = name;
                return ok && rest.sliced(4) == QByteArrayView(digits, end - digits);
            }
            plainName = name;
            const QByteArrayView plain = plainQuoted(rest);
            if (!plain.isNull() && plain.size() + 2 == rest.size()) {
                return true;
            }
            plainName = {};
        }
    }
    Value value;
    if (!parseValueLine(line, true, name, value, &names)) {
        return false;
    }
    scratch.clear();
    appendValueLine(scratch, {name, std::move(value)});
    return QByteArrayView(scratch.data(), static_cast<qsizetype>(scratch.size()) - 1) == line;
}

// The path of the header line at `header` ("[" path "]\n").
QByteArrayView headerPath(QByteArrayView text, qsizetype header) {
    const auto* line = text.data() + header;
    const auto* newline =
        static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(text.size() - header)));
    return QByteArrayView(line + 1, newline - line - 2);
}

QByteArrayView lastName(QByteArrayView path) {
    return path.sliced(path.lastIndexOf('\\') + 1);
}

// Whether no two sub-keys of one key have names that differ only in case (such keys are
// one, written once). One table of every key by parent and name, sized once; its memory
// is kept for the next store read unless it is large.
bool namedOnce(const StoreLayout& layout) {
    struct Slot {
        quint32 nameHash;
        quint32 section;  // + 1; 0: free
    };
    int bits = 6;
    while ((size_t(1) << bits) < layout.sections.size() * 2) {
        ++bits;
    }
    thread_local std::vector<Slot> kept;
    std::vector<Slot> table = std::move(kept);
    table.assign(size_t(1) << bits, Slot{0, 0});
    const size_t mask = table.size() - 1;
    struct Keep {
        std::vector<Slot>& table;
        ~Keep() {
            if (table.size() <= (size_t(1) << 20)) {
                kept = std::move(table);
            }
        }
    } keep{table};
    const auto name = [&](const StoreLayout::Section& section) {
        return lastName(headerPath(layout.text, section.header));
    };
    for (size_t i = 1; i < layout.sections.size(); ++i) {  // the root has no parent
        const auto& added = layout.sections[i];
        // The top bits of the product depend on every bit of the parent and the name's hash.
        const uint64_t hash = (uint64_t(added.nameHash) << 32 | added.parent) * 0x9E3779B97F4A7C15ULL;
        size_t slot = static_cast<size_t>(hash >> (64 - bits));
        for (; table[slot].section; slot = (slot + 1) & mask) {
            if (table[slot].nameHash != added.nameHash) {
                continue;
            }
            const auto& s = layout.sections[table[slot].section - 1];
            if (s.parent == added.parent && sameUtf8Name(name(s), name(added))) {
                return false;
            }
        }
        table[slot] = {added.nameHash, static_cast<quint32>(i + 1)};
    }
    return true;
}

// The length of the UTF-8 sequence that starts with the byte past ASCII at p (shortest
// form, no surrogates, at most U+10FFFF); 0 when there is none.
qsizetype utf8Sequence(const char* p, const char* end) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const qsizetype left = end - p;
    const unsigned lead = u[0];
    const auto continues = [&](qsizetype i) { return (u[i] & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && continues(1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return left >= 3 && u[1] >= low && u[1] <= high && continues(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return left >= 4 && u[1] >= low && u[1] <= high && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;
}

bool validUtf8(QByteArrayView text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
        } else if (const qsizetype length = utf8Sequence(p, end)) {
            p += length;
        } else {
            return false;
        }
    }
    return true;
}

// The first byte from p on that is a quote, a backslash, a newline or past ASCII; end when
// there is none. Sixteen bytes at a time where the processor allows.
const char* findTextStop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i newline = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Bytes past ASCII have their top bit set already.
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                           _mm_or_si128(_mm_cmpeq_epi8(bytes, newline), bytes));
        if (const int mask = _mm_movemask_epi8(stops)) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const char ch = *p;
        if (ch == '"' || ch == '\\' || ch == '\n' || static_cast<unsigned char>(ch) >= 0x80) {
            break;
        }
    }
    return p;
}

enum class NameBytes { Ascii, PastAscii, Control };

// What bytes a key name holds: printable ASCII only, some past ASCII, or a control byte.
// `end` is the end of the text the name lies in.
NameBytes nameBytes(QByteArrayView name, const char* end) {
#if defined(__SSE2__)
    if (name.size() <= 16 && end - name.data() >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name.data()));
        // Compared as signed, bytes past ASCII are below the space too.
        const __m128i odd = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
        if ((_mm_movemask_epi8(odd) & ((1u << name.size()) - 1)) == 0) {
            return NameBytes::Ascii;
        }
    }
#endif
    NameBytes kind = NameBytes::Ascii;
    for (const char ch : name) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F) {
            return NameBytes::Control;
        }
        if (byte >= 0x80) {
            kind = NameBytes::PastAscii;
        }
    }
    return kind;
}

// The first byte from p on that a value name read on the quick path may not hold: one
// that is not printable ASCII, a quote or a backslash; end when there is none.
const char* findNameStop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Compared as signed, bytes past ASCII are below the space too.
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                           _mm_or_si128(_mm_cmplt_epi8(bytes, space), _mm_cmpeq_epi8(bytes, del)));
        if (const int mask = _mm_movemask_epi8(stops)) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const auto ch = static_cast<unsigned char>(*p);
        if (ch < 0x20 || ch >= 0x7F || ch == '"' || ch == '\\') {
            break;
        }
    }
    return p;
}

// The end of the decimal digits of a number exactly as std::to_chars writes a qint64 (no
// sign but "-", no leading zero, in range), starting at p; null when there are none such.
const char* canonicalNumberEnd(const char* p, const char* end) {
    const bool negative = p < end && *p == '-';
    const char* digits = p + (negative ? 1 : 0);
    const char* q = digits;
    while (q < end && *q >= '0' && *q <= '9') {
        ++q;
    }
    const qsizetype count = q - digits;
    if (count == 0 || (count > 1 && *digits == '0') || (negative && count == 1 && *digits == '0') || count > 19) {
        return nullptr;
    }
    if (count == 19) {
        const QByteArrayView limit = negative ? "9223372036854775808" : "9223372036854775807";
        if (QByteArrayView(digits, count) > limit) {
            return nullptr;
        }
    }
    return q;
}

// The value names of one key read so far, to find two that differ only in case. Keys hold
// few values: their names are compared in turn; once there are many they are found by hash.
class KeyValueNames {
public:
    void clear() {
        names_.clear();
        decoded_.clear();
        byHash_.clear();
        hashed_ = false;
    }
    // Adds a name given as its bytes when they are plain ASCII, else decoded; false when
    // the key has one already that differs only in case.
    bool add(QByteArrayView plain, const QString& decoded) {
        Name added{plain, -1};
        if (plain.isNull()) {
            added.decoded = static_cast<qsizetype>(decoded_.size());
            decoded_.push_back(decoded);
        }
        if (hashed_) {
            const quint32 hash = hashOf(added);
            for (auto [it, last] = byHash_.equal_range(hash); it != last; ++it) {
                if (same(names_[it->second], added)) {
                    return false;
                }
            }
            byHash_.emplace(hash, names_.size());
        } else {
            for (const Name& n : names_) {
                if (same(n, added)) {
                    return false;
                }
            }
        }
        names_.push_back(added);
        if (!hashed_ && names_.size() > kComparedInTurn) {
            for (size_t i = 0; i < names_.size(); ++i) {
                byHash_.emplace(hashOf(names_[i]), i);
            }
            hashed_ = true;
        }
        return true;
    }

private:
    static constexpr size_t kComparedInTurn = 8;
    struct Name {
        QByteArrayView plain;
        qsizetype decoded;  // its place in decoded_; -1 for a plain one
    };
    QString text(const Name& n) const {
        return n.decoded < 0 ? QString::fromLatin1(n.plain) : decoded_[static_cast<size_t>(n.decoded)];
    }
    quint32 hashOf(const Name& n) const {
        return static_cast<quint32>(n.decoded < 0 ? foldedUtf8NameHash(n.plain) : foldedNameHash(text(n)));
    }
    bool same(const Name& a, const Name& b) const {
        if (a.decoded < 0 && b.decoded < 0) {
            return a.plain.size() == b.plain.size() && sameUtf8Name(a.plain, b.plain);
        }
        return sameName(text(a), text(b));
    }
    std::vector<Name> names_;
    std::vector<QString> decoded_;
    std::unordered_multimap<quint32, size_t> byHash_;  // places in names_, once hashed_
    bool hashed_ = false;
};

// Finds the layout of a store's text when it is exactly what serialiseStore writes for
// the tree it holds (a first comment line aside); none for any other text, damaged or
// not, which parseLines then reads whole; nor for one where two values or two sub-keys of
// a key have names that differ only in case, or one that is not UTF-8.
// One pass over the bytes checks the lines' form, their UTF-8 and their quotes, and hashes
// the names of keys and of plain values on the way; a value line of any other kind (escapes,
// names past ASCII) is checked by reading it and writing it again.
class LayoutReader {
public:
    // `all` is the whole text; its bytes may arrive in pieces (see check).
    explicit LayoutReader(QByteArrayView all) : all_(all) {}

    // Checks the lines complete among the first `available` bytes. False once the text is
    // known not to be in the written form.
    bool check(qsizetype available) {
        if (failed_) {
            return false;
        }
        const char* limit = all_.data() + available;
        if (!layout && !start(limit, false)) {
            return !failed_;
        }
        const auto* lastNewline =
            p < limit ? static_cast<const char*>(memrchr(p, '\n', static_cast<size_t>(limit - p))) : nullptr;
        if (lastNewline && !lines(lastNewline + 1)) {
            failed_ = true;
        }
        return !failed_;
    }

    // Checks the rest of the text: its layout, or null.
    std::unique_ptr<StoreLayout> finish() {
        const char* const fileEnd = all_.data() + all_.size();
        if (failed_ || (!layout && !start(fileEnd, true)) || !lines(fileEnd)) {
            return nullptr;
        }
        auto& sections = layout->sections;
        for (const Open& o : open) {
            sections[o.section].end = static_cast<quint32>(sections.size());
        }
        if (sections.size() > size_t(std::numeric_limits<qint32>::max())) {
            return nullptr;
        }
        return namedOnce(*layout) ? std::move(layout) : nullptr;
    }

private:
    // The first comment line and the root's header, once `limit` is past them (or `last`).
    // False while they have not all arrived, or when they are not as written (failed_).
    bool start(const char* limit, bool last) {
        const char* q = all_.data();
        const char* const fileEnd = q + all_.size();
        if (limit > q && *q == ';') {
            const auto* newline = static_cast<const char*>(std::memchr(q, '\n', static_cast<size_t>(limit - q)));
            if (!newline) {
                failed_ = last;
                return false;
            }
            if (!validUtf8(QByteArrayView(q, newline - q))) {
                failed_ = true;
                return false;
            }
            q = newline + 1;
        } else if (limit == q) {
            failed_ = last;
            return false;
        }
        if (limit - q < 3 && !last) {
            return false;
        }
        const QByteArrayView text(q, fileEnd - q);
        // Sections are numbered and placed in 32 bits; "[]\n" comes first.
        if (text.size() > qsizetype(std::numeric_limits<quint32>::max()) || !text.startsWith("[]\n")) {
            failed_ = true;
            return false;
        }
        layout = std::make_unique<StoreLayout>();
        layout->text = text;
        layout->sections.reserve(static_cast<size_t>(text.size() / 64));
        layout->sections.push_back({0, 0, 0, 0, 0});
        begin = text.data();
        p = begin + 3;
        return true;
    }

    // Checks the lines from p up to `end`.
    bool lines(const char* const end) {
        auto& sections = layout->sections;
        while (p < end) {
            if (*p == '[') {
                // A sub-key of one of the open keys, spelt as they are: its path is one of
                // theirs and one name more.
                const char* path = p + 1;
                const auto* newline =
                    static_cast<const char*>(std::memchr(path, '\n', static_cast<size_t>(end - path)));
                if (!newline || newline - path < 2 || newline[-1] != ']') {
                    return false;
                }
                const char* pathEnd = newline - 1;
                const auto* separator =
                    static_cast<const char*>(memrchr(path, '\\', static_cast<size_t>(pathEnd - path)));
                const char* nameStart = separator ? separator + 1 : path;
                const QByteArrayView name(nameStart, pathEnd - nameStart);
                if (name.isEmpty()) {
                    return false;
                }
                const NameBytes kind = nameBytes(name, end);
                if (kind == NameBytes::Control) {
                    return false;
                }
                // The parent: the open key whose path is all before the last separator.
                size_t level = 0;
                if (nameStart > path) {
                    const qsizetype parentLength = nameStart - 1 - path;
                    level = open.size();
                    while (--level > 0 && open[level].pathLength > parentLength) {
                    }
                    if (level == 0 || open[level].pathLength != parentLength ||
                        std::memcmp(lastPath.data(), path, static_cast<size_t>(parentLength)) != 0) {
                        return false;
                    }
                }
                if (level + 1 > static_cast<size_t>(kMaxKeyDepth)) {
                    return false;
                }
                quint32 hash;
                if (kind == NameBytes::Ascii) {
                    hash = asciiFoldedHash(name);
                } else {
                    if (!validUtf8(name)) {
                        return false;
                    }
                    const QString decoded = QString::fromUtf8(name);
                    if (decoded.toUtf8() != name) {  // a leading byte-order mark is dropped
                        return false;
                    }
                    hash = static_cast<quint32>(foldedNameHash(decoded));
                }
                const auto number = static_cast<quint32>(sections.size());
                for (size_t closed = level + 1; closed < open.size(); ++closed) {
                    sections[open[closed].section].end = number;
                }
                open.resize(level + 1);
                open.push_back({number, pathEnd - path});
                ++sections[open[level].section].children;
                sections.push_back({static_cast<quint32>(p - begin), 0, open[level].section, 0, hash});
                lastPath = QByteArrayView(path, pathEnd - path);
                values.clear();
                p = newline + 1;
                continue;
            }
            if (*p != '"') {
                return false;
            }
            // The quick path: "plain name"=int:number or "plain name"="text without escapes".
            const char* lineEnd = nullptr;
            const char* q = findNameStop(p + 1, end);
            if (end - q >= 2 && q[0] == '"' && q[1] == '=') {
                plainName = QByteArrayView(p + 1, q - p - 1);
                const char* value = q + 2;
                if (end - value >= 4 && std::memcmp(value, "int:", 4) == 0) {
                    const char* digitsEnd = canonicalNumberEnd(value + 4, end);
                    if (!digitsEnd || digitsEnd == end || *digitsEnd != '\n') {
                        return false;
                    }
                    lineEnd = digitsEnd;
                } else if (value < end && *value == '"') {
                    const char* t = value + 1;
                    while (true) {
                        t = findTextStop(t, end);
                        if (t == end || *t == '"' || *t == '\\' || *t == '\n') {
                            break;
                        }
                        const qsizetype length = utf8Sequence(t, end);
                        if (length == 0) {
                            return false;
                        }
                        t += length;
                    }
                    if (end - t >= 2 && t[0] == '"' && t[1] == '\n') {
                        lineEnd = t + 1;
                    }
                }
            }
            if (!lineEnd) {
                // Any other value line is as written when reading it and writing it again
                // gives the same bytes.
                lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
                if (!lineEnd) {
                    return false;  // the writer ends every line
                }
                const QByteArrayView line(p, lineEnd - p);
                if (!validUtf8(line) || !valueLineAsWritten(line, valueNames, scratch, plainName, decodedName)) {
                    return false;
                }
            }
            if (!values.add(plainName, decodedName)) {
                return false;
            }
            p = lineEnd + 1;
        }
        return true;
    }

    QByteArrayView all_;
    bool failed_ = false;
    std::unique_ptr<StoreLayout> layout;
    // The keys of the last header's path: their sections and the length of their path
    // there; the root first.
    struct Open {
        quint32 section;
        qsizetype pathLength;
    };
    std::vector<Open> open{{0, 0}};
    QByteArrayView lastPath;
    KeyValueNames values;  // of the last header's key
    RecentNames valueNames;
    std::string scratch;
    QByteArrayView plainName;
    QString decodedName;
    const char* begin = nullptr;
    const char* p = nullptr;  // the next line
};

std::unique_ptr<StoreLayout> layoutOf(QByteArrayView all) {
    return LayoutReader(all).finish();
}

// ---- file, lock and cache -------------------------------------------------------

struct Stamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return {};
    }
    return {true, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

struct Cached {
    Stamp stamp;
    bool loaded = false;
    Node tree;
};

std::mutex& storeMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<QString, Cached>& cache() {
    static std::map<QString, Cached> stores;
    return stores;
}

// An exclusive lock on "<store>.lock", held for one read-modify-write. flock locks
// belong to the open file, so threads of one process exclude each other as well.
class FileLock {
public:
    explicit FileLock(const QString& path) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) {
            ::close(fd_);  // releases the lock
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

bool save(const QString& path, const Node& tree, Root which, Cached& cached) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "registry: cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    const bool written = writeStore(tree, which, [&](QByteArrayView piece) {
        return file.write(piece.data(), piece.size()) == piece.size();
    });
    if (!written || !file.commit()) {
        std::fprintf(stderr, "registry: cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    cached.stamp = stampOf(path);
    return true;
}

QString asideName(const QString& path) {
    const QString base = path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss");
    QString name = base;
    for (int n = 1; QFileInfo::exists(name); ++n) {
        name = base + '-' + QString::number(n);
    }
    return name;
}

// Brings the cache up to date with the file. False when the file exists but cannot be read.
bool refresh(const QString& path, Root which, Cached& cached) {
    const Stamp now = stampOf(path);
    if (cached.loaded && now == cached.stamp) {
        return true;
    }
    Node tree;
    if (now.exists) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "registry: cannot read %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
            return false;
        }
        const int badLine = readStore(file, tree);
        if (badLine < 0) {
            std::fprintf(stderr, "registry: cannot read %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
            return false;
        }
        file.close();
        if (badLine != 0) {
            // Keep the damaged file for inspection and go on with what could be read.
            const QString aside = asideName(path);
            const bool kept = QFile::rename(path, aside);
            std::fprintf(stderr, "registry: %s is damaged (line %d); %s%s; going on with the readable keys\n",
                         qPrintable(path), badLine, kept ? "kept aside as " : "could not keep it aside",
                         kept ? qPrintable(aside) : "");
            cached.tree = std::move(tree);
            cached.loaded = true;
            if (!kept || !save(path, cached.tree, which, cached)) {
                cached.stamp = stampOf(path);
            }
            return true;
        }
    }
    cached.tree = std::move(tree);
    cached.stamp = now;
    cached.loaded = true;
    return true;
}

}  // namespace

bool writeStore(const Node& root, Root which, const std::function<bool(QByteArrayView)>& sink) {
    std::string out = "; Carrow Tessel registry store: ";
    out += rootName(which);
    out += '\n';
    return Node::writeTree(root, out, sink);
}

QByteArray serialiseStore(const Node& root, Root which, qsizetype expectedSize) {
    QByteArray text;
    text.reserve(expectedSize + expectedSize / 8 + 256);
    writeStore(root, which, [&](QByteArrayView piece) {
        text.append(piece);
        return true;
    });
    return text;
}

int parseStore(const QByteArray& bytes, Node& root) {
    // The text is read as bytes: every character that gives a line its form is ASCII,
    // and names and values are decoded from UTF-8 one by one.
    // A file as this store writes it (nearly always) is kept as it is and read key by key
    // when used: plain text values stay in the file's bytes, which the root keeps.
    if (auto layout = layoutOf(QByteArrayView(bytes))) {
        keepAsWritten(root, bytes, std::move(layout));
        return 0;
    }
    return parseStoreWhole(bytes, root);
}

void keepAsWritten(Node& root, QByteArray bytes, std::unique_ptr<StoreLayout> layout) {
    root.source = std::move(bytes);  // shares the bytes the layout lies in
    root.layout_ = layout.get();
    root.ownLayout_ = std::move(layout);
    root.firstSection_ = 0;
    root.endSection_ = static_cast<qsizetype>(root.layout_->sections.size());
    root.expanded_ = false;
    root.asRead_ = true;
}

int readStore(QIODevice& device, Node& root, qsizetype piece) {
    const qint64 size = device.size();
    if (size < 0 || size >= std::numeric_limits<qsizetype>::max() / 2) {
        return -1;
    }
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    LayoutReader reader{QByteArrayView(bytes)};
    bool checking = true;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 got = device.read(bytes.data() + done, std::min<qint64>(piece, bytes.size() - done));
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<qsizetype>(got);
        checking = checking && reader.check(done);
    }
    if (done < bytes.size() || !device.atEnd()) {
        // The file is not the size it was when the read began: go on from what it holds.
        bytes.truncate(done);
        bytes += device.readAll();
        return parseStore(bytes, root);
    }
    if (auto layout = checking ? reader.finish() : nullptr) {
        keepAsWritten(root, std::move(bytes), std::move(layout));
        return 0;
    }
    return parseStoreWhole(bytes, root);
}

int parseStoreWhole(const QByteArray& bytes, Node& root) {
    // Any other file is read whole, line by line. Not one that is not UTF-8: its values are
    // decoded (damage replaced), so that what is written back is UTF-8.
    const QByteArrayView all(bytes);
    if (!all.isValidUtf8()) {
        root.source.clear();
        parseLines(all, false, root);
        return 1;
    }
    root.source = bytes;
    return parseLines(QByteArrayView(root.source), true, root);
}

QString valueText(const Value& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        return *text;
    }
    if (const auto* stored = std::get_if<StoredText>(&value)) {
        return QString::fromUtf8(stored->utf8);
    }
    return QString::number(std::get<qint64>(value));
}

size_t foldedNameHash(QStringView name) {
    // A name whose folded characters are all ASCII hashes as those bytes do, whether it was
    // spelt in ASCII or not (a Kelvin sign folds to "k"); any other, character by character.
    QVarLengthArray<char, 64> ascii;
    bool allAscii = true;
    uint64_t hash = kNameHashSeed;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t ch = name[i].unicode();
        if (ch >= 0x80) {
            if (QChar::isHighSurrogate(ch) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
                ch = QChar::surrogateToUcs4(name[i], name[i + 1]);
                ++i;
            }
            ch = QChar::toCaseFolded(ch);
        } else if (ch >= 'A' && ch <= 'Z') {
            ch += 'a' - 'A';
        }
        allAscii = allAscii && ch < 0x80;
        if (allAscii) {
            ascii.append(static_cast<char>(ch));
        }
        hash = (hash ^ ch) * kNameHashPrime;
    }
    return allAscii ? asciiFoldedHash(QByteArrayView(ascii.data(), ascii.size())) : finishHash(hash);
}

void Node::freeTree(std::vector<Child> children) {
    std::vector<std::unique_ptr<Node>> pending;
    for (Child& c : children) {
        if (c.node) {
            pending.push_back(std::move(c.node));
        }
    }
    while (!pending.empty()) {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        for (Child& c : node->children_) {
            if (c.node) {
                pending.push_back(std::move(c.node));
            }
        }
        node->children_.clear();
    }
}

Node::~Node() {
    freeTree(std::move(children_));
}

Node::Node(Node&& other) noexcept {
    *this = std::move(other);
}

Node& Node::operator=(Node&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    freeTree(std::move(children_));
    name = std::move(other.name);
    nameHash = other.nameHash;
    source = std::move(other.source);
    children_ = std::move(other.children_);
    values_ = std::move(other.values_);
    index_ = std::move(other.index_);
    searches_ = other.searches_;
    parent_ = other.parent_;
    ownLayout_ = std::move(other.ownLayout_);
    layout_ = other.layout_;
    firstSection_ = other.firstSection_;
    endSection_ = other.endSection_;
    expanded_ = other.expanded_;
    asRead_ = other.asRead_;
    for (Child& c : children_) {
        if (c.node) {
            c.node->parent_ = this;
        }
    }
    other.children_.clear();
    other.values_.clear();
    other.index_.clear();
    other.layout_ = nullptr;
    other.expanded_ = true;
    other.asRead_ = false;
    return *this;
}

QByteArrayView Node::sectionsText(qsizetype first, qsizetype end) const {
    const auto& sections = layout_->sections;
    const qsizetype begin = sections[static_cast<size_t>(first)].header;
    const qsizetype stop =
        end < static_cast<qsizetype>(sections.size()) ? sections[static_cast<size_t>(end)].header : layout_->text.size();
    return layout_->text.sliced(begin, stop - begin);
}

QByteArrayView Node::headerName(qsizetype section) const {
    return lastName(headerPath(layout_->text, layout_->sections[static_cast<size_t>(section)].header));
}

void Node::touch() {
    for (Node* node = this; node && node->asRead_; node = node->parent_) {
        node->asRead_ = false;
    }
}

// Few children are searched in turn; past this many they are found through an index,
// so a key with 100,000 sub-keys opens in linear time.
constexpr size_t kIndexedChildren = 16;

void Node::expand() {
    if (expanded_) {
        return;
    }
    expanded_ = true;
    // layoutOf made sure that no two values and no two sub-keys of a key have names that
    // differ only in case: every line read adds a value or a key.
    const auto& sections = layout_->sections;
    const QByteArrayView text = layout_->text;
    const auto first = static_cast<size_t>(firstSection_);
    const auto end = static_cast<size_t>(endSection_);
    // The value lines, up to the next header.
    const qsizetype valuesEnd = first + 1 < sections.size() ? sections[first + 1].header : text.size();
    const qsizetype header = sections[first].header;
    for (qsizetype pos = header + headerPath(text, header).size() + 3; pos < valuesEnd;) {
        const qsizetype lineEnd = text.indexOf('\n', pos);
        QString valueName;
        Value value;
        parseValueLine(text.sliced(pos, lineEnd - pos), true, valueName, value, nullptr);
        if (values_.empty()) {
            values_.reserve(4);
        }
        values_.push_back({std::move(valueName), std::move(value)});
        pos = lineEnd + 1;
    }
    // The sub-keys: the first starts after the key's own section, each one after the
    // last section of the one before.
    children_.reserve(sections[first].children);
    for (size_t i = first + 1; i < end; i = sections[i].end) {
        children_.push_back({nullptr, sections[i].nameHash, static_cast<qint32>(i)});
    }
}

Node* Node::made(Child& c) {
    if (!c.node) {
        auto node = std::make_unique<Node>();
        node->name = QString::fromUtf8(headerName(c.firstSection));
        node->nameHash = c.hash;
        node->parent_ = this;
        node->layout_ = layout_;
        node->firstSection_ = c.firstSection;
        node->endSection_ = layout_->sections[static_cast<size_t>(c.firstSection)].end;
        node->expanded_ = false;
        node->asRead_ = true;
        c.node = std::move(node);
    }
    return c.node.get();
}

Node* Node::child(const QString& childName) {
    expand();
    return findChild(childName, foldedNameHash(childName));
}

// Searches of a key's many children in turn before they are indexed.
constexpr quint32 kSearchesBeforeIndex = 4;

Node* Node::findChild(const QString& childName, size_t hash) {
    if (index_.empty() && children_.size() > kIndexedChildren && ++searches_ > kSearchesBeforeIndex) {
        rebuildIndex();
    }
    const auto matching = [&](Child& c) -> Node* {
        if (c.hash != hash) {
            return nullptr;
        }
        Node* node = made(c);
        return sameName(node->name, childName) ? node : nullptr;
    };
    if (!index_.empty()) {
        const size_t mask = index_.size() - 1;
        for (size_t slot = hash & mask; index_[slot].position; slot = (slot + 1) & mask) {
            if (index_[slot].hash == static_cast<quint32>(hash)) {
                if (Node* node = matching(children_[index_[slot].position - 1])) {
                    return node;
                }
            }
        }
        return nullptr;
    }
    for (Child& c : children_) {
        if (Node* node = matching(c)) {
            return node;
        }
    }
    return nullptr;
}

Node* Node::addChild(const QString& childName) {
    expand();
    const size_t hash = foldedNameHash(childName);
    if (Node* existing = findChild(childName, hash)) {
        return existing;
    }
    auto added = std::make_unique<Node>();
    added->name = childName;
    added->nameHash = hash;
    touch();
    return insertChild(std::move(added));
}

Node* Node::insertChild(std::unique_ptr<Node> added) {
    Node* node = added.get();
    node->parent_ = this;
    children_.push_back({std::move(added), static_cast<quint32>(node->nameHash), -1});
    if (children_.size() > kIndexedChildren && children_.size() * 2 > index_.size()) {
        rebuildIndex(children_.size() * 2);  // the first time there are many, or when the table fills up
    } else {
        indexChild(children_.size() - 1);
    }
    return node;
}

void Node::indexChild(size_t position) {
    if (index_.empty()) {
        return;
    }
    const size_t mask = index_.size() - 1;
    const size_t hash = children_[position].hash;
    size_t slot = hash & mask;
    while (index_[slot].position) {
        slot = (slot + 1) & mask;
    }
    index_[slot] = {static_cast<quint32>(hash), static_cast<quint32>(position + 1)};
}

// Sized for `expected` children, or for those there are when more.
void Node::rebuildIndex(size_t expected) {
    index_.clear();
    const size_t count = std::max(children_.size(), expected);
    if (count <= kIndexedChildren) {
        return;
    }
    size_t capacity = 64;
    while (capacity < count * 2) {
        capacity *= 2;
    }
    index_.assign(capacity, {});
    for (size_t position = 0; position < children_.size(); ++position) {
        indexChild(position);
    }
}

bool Node::removeChild(const QString& childName) {
    Node* found = child(childName);
    if (!found) {
        return false;
    }
    std::erase_if(children_, [found](const Child& c) { return c.node.get() == found; });
    rebuildIndex();
    touch();
    return true;
}

NamedValue* Node::value(const QString& valueName) {
    expand();
    for (NamedValue& v : values_) {
        if (sameName(v.name, valueName)) {
            return &v;
        }
    }
    return nullptr;
}

void Node::setValue(const QString& valueName, Value newValue) {
    touch();
    if (NamedValue* existing = value(valueName)) {
        existing->value = std::move(newValue);
    } else {
        if (values_.empty()) {
            values_.reserve(4);  // keys hold a few values: one allocation for them
        }
        values_.push_back({valueName, std::move(newValue)});
    }
}

bool Node::removeValue(const QString& valueName) {
    expand();
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        if (sameName(it->name, valueName)) {
            values_.erase(it);
            touch();
            return true;
        }
    }
    return false;
}

qsizetype Node::childCount() {
    expand();
    return static_cast<qsizetype>(children_.size());
}

Node* Node::childAt(qsizetype index) {
    expand();
    return made(children_[static_cast<size_t>(index)]);
}

const std::vector<NamedValue>& Node::values() {
    expand();
    return values_;
}

// Pre-order, children in creation order, without recursion: one frame per open level
// and one path buffer cut back to the parent's length before each child. A key unchanged
// since it was read is copied from the file with everything below it; neighbours that lay
// side by side in the file are copied in one piece.
bool Node::writeTree(const Node& root, std::string& out, const std::function<bool(QByteArrayView)>& sink) {
    struct Frame {
        const Node* node;
        size_t next;
        size_t pathLength;
    };
    // Written text goes out in pieces of about this size, file text as it lies.
    constexpr size_t kPiece = 64 * 1024;
    bool ok = true;
    const auto give = [&](QByteArrayView piece) {
        ok = ok && (piece.isEmpty() || sink(piece));
    };
    QByteArrayView copied;  // file text not yet given
    const auto copy = [&](QByteArrayView text) {
        if (!copied.isEmpty() && copied.data() + copied.size() == text.data()) {
            copied = QByteArrayView(copied.data(), copied.size() + text.size());
            return;
        }
        if (!text.isEmpty() || out.size() >= kPiece) {
            give(QByteArrayView(out.data(), static_cast<qsizetype>(out.size())));
            out.clear();
        }
        give(copied);
        copied = text;
    };
    std::string path;
    std::vector<Frame> open;
    const auto enter = [&](const Node& node) {
        if (node.asRead_) {
            copy(node.sectionsText(node.firstSection_, node.endSection_));
            return;
        }
        copy({});
        // Every key gets its header, so keys without values survive a reload.
        out += '[';
        out += path;
        out += "]\n";
        for (const NamedValue& v : node.values_) {
            appendValueLine(out, v);
        }
        open.push_back({&node, 0, path.size()});
    };
    enter(root);
    while (!open.empty()) {
        Frame& top = open.back();
        if (top.next == top.node->children_.size()) {
            open.pop_back();
            continue;
        }
        const Child& c = top.node->children_[top.next++];
        if (!c.node) {
            copy(top.node->sectionsText(c.firstSection, top.node->layout_->sections[static_cast<size_t>(c.firstSection)].end));
            continue;
        }
        if (!c.node->asRead_) {
            path.resize(top.pathLength);
            if (!path.empty()) {
                path += '\\';
            }
            appendUtf8(path, c.node->name);
        }
        enter(*c.node);
    }
    give(copied);
    give(QByteArrayView(out.data(), static_cast<qsizetype>(out.size())));
    return ok;
}

QStringList splitPath(const QString& path) {
    return path.split('\\', Qt::SkipEmptyParts);
}

Node* findNode(Node& root, const QStringList& names) {
    Node* node = &root;
    for (const QString& name : names) {
        node = node->child(name);
        if (!node) {
            return nullptr;
        }
    }
    return node;
}

Node* makeNode(Node& root, const QStringList& names) {
    if (names.size() > kMaxKeyDepth) {
        return nullptr;
    }
    for (const QString& name : names) {
        if (hasControlCharacters(name)) {
            return nullptr;
        }
    }
    Node* node = &root;
    for (const QString& name : names) {
        node = node->addChild(name);
    }
    return node;
}

QString storeFilePath(Root root) {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) {
        config = QDir::homePath() + "/.config";
    }
    return config + "/carrow-tessel/registry/" + rootName(root) + ".reg";
}

bool access(Root root, bool write, const std::function<bool(Node&)>& fn) {
    const QString path = storeFilePath(root);
    std::lock_guard guard(storeMutex());
    QDir().mkpath(QFileInfo(path).absolutePath());
    FileLock lock(path + ".lock");
    if (!lock.held()) {
        std::fprintf(stderr, "registry: cannot lock %s\n", qPrintable(path));
        return false;
    }
    Cached& cached = cache()[path];
    if (!refresh(path, root, cached)) {
        return false;
    }
    if (!write) {
        return fn(cached.tree);
    }
    if (!fn(cached.tree)) {
        cached.loaded = false;  // nothing to save; read the file again should fn have touched the tree
        return false;
    }
    if (!save(path, cached.tree, root, cached)) {
        cached.loaded = false;  // memory is ahead of the file: read it again next time
        return false;
    }
    return true;
}

}  // namespace platform::registry::detail
