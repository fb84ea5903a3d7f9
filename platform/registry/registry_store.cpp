#include "platform/registry/registry_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <limits>
#include <cerrno>
#include <cstring>
#include <string>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// foldedNameHash of a name as the file spells it, without decoding it when it is ASCII.
size_t foldedUtf8NameHash(QByteArrayView name) {
    if (!isAscii(name)) {
        return foldedNameHash(QString::fromUtf8(name));
    }
    uint64_t hash = kNameHashSeed;
    for (const char ch : name) {
        hash = (hash ^ static_cast<unsigned char>(asciiLower(ch))) * kNameHashPrime;
    }
    return static_cast<size_t>(hash ^ (hash >> 32));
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

// Whether no two sub-keys of one key have names that differ only in case (such keys are
// one, written once). One table of every key by parent and name, sized once.
bool namedOnce(const StoreLayout& layout) {
    struct Slot {
        quint32 tag;      // part of the hash
        quint32 section;  // + 1; 0: free
    };
    size_t capacity = 64;
    while (capacity < layout.sections.size() * 2) {
        capacity *= 2;
    }
    std::vector<Slot> table(capacity, Slot{0, 0});
    const size_t mask = capacity - 1;
    const auto headerName = [&](const StoreLayout::Section& section) {
        const QByteArrayView path = layout.text.sliced(section.header + 1, section.body - section.header - 3);
        return path.sliced(path.lastIndexOf('\\') + 1);
    };
    for (size_t i = 1; i < layout.sections.size(); ++i) {  // the root has no parent
        const auto& added = layout.sections[i];
        const size_t hash = (added.nameHash ^ static_cast<size_t>(added.parent)) * 0x9E3779B97F4A7C15ULL;
        size_t slot = (hash >> 20) & mask;
        for (; table[slot].section; slot = (slot + 1) & mask) {
            if (table[slot].tag != static_cast<quint32>(hash)) {
                continue;
            }
            const auto& s = layout.sections[table[slot].section - 1];
            if (s.nameHash == added.nameHash && s.parent == added.parent && sameUtf8Name(headerName(s), headerName(added))) {
                return false;
            }
        }
        table[slot] = {static_cast<quint32>(hash), static_cast<quint32>(i + 1)};
    }
    return true;
}

// The layout of a store's text when it is exactly what serialiseStore writes for the tree
// it holds (a first comment line aside); null for any other text, damaged or not, which
// parseLines then reads whole; so is one where two values or two sub-keys of a key have
// names that differ only in case.
std::unique_ptr<StoreLayout> layoutOf(QByteArrayView all) {
    qsizetype start = 0;
    if (all.startsWith(';')) {
        start = all.indexOf('\n') + 1;
        if (start == 0) {
            return nullptr;
        }
    }
    auto layout = std::make_unique<StoreLayout>();
    const QByteArrayView text = all.sliced(start);
    layout->text = text;
    layout->sections.reserve(static_cast<size_t>(text.size() / 64));
    std::vector<QByteArrayView> open;  // the names of the last header's path
    std::vector<qsizetype> openSections;  // their sections
    RecentNames valueNames;
    std::string scratch;
    // The value names of the last header's key, to find two whose names differ only in case.
    struct ValueName {
        size_t hash;
        QByteArrayView plain;
        QString decoded;
    };
    std::vector<ValueName> values;
    QByteArrayView plainName;
    QString decodedName;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const void* newline = std::memchr(text.data() + pos, '\n', static_cast<size_t>(text.size() - pos));
        if (!newline) {
            return nullptr;  // the writer ends every line
        }
        const qsizetype end = static_cast<const char*>(newline) - text.data();
        const QByteArrayView line = text.sliced(pos, end - pos);
        if (layout->sections.empty()) {
            if (line != "[]") {
                return nullptr;  // the root's header comes first
            }
            layout->sections.push_back({pos, end + 1, 0, 0, 0});
        } else if (line.size() > 2 && line[0] == '[' && line.back() == ']') {
            // A sub-key of one of the open keys, spelt as they are: its path is theirs and
            // one name more.
            const QByteArrayView path = line.sliced(1, line.size() - 2);
            qsizetype depth = 0;
            qsizetype nameStart = 0;
            while (true) {
                qsizetype nameEnd = path.indexOf('\\', nameStart);
                const bool last = nameEnd < 0;
                if (last) {
                    nameEnd = path.size();
                }
                const QByteArrayView name = path.sliced(nameStart, nameEnd - nameStart);
                if (name.isEmpty()) {
                    return nullptr;
                }
                if (last) {
                    if (depth > static_cast<qsizetype>(open.size()) || depth + 1 > kMaxKeyDepth ||
                        hasControlBytes(name)) {
                        return nullptr;
                    }
                    if (!isPrintableAscii(name) && QString::fromUtf8(name).toUtf8() != name) {
                        return nullptr;
                    }
                    open.resize(static_cast<size_t>(depth));
                    openSections.resize(static_cast<size_t>(depth));
                    open.push_back(name);
                    openSections.push_back(static_cast<qsizetype>(layout->sections.size()));
                    break;
                }
                if (depth >= static_cast<qsizetype>(open.size()) || open[static_cast<size_t>(depth)] != name) {
                    return nullptr;
                }
                ++depth;
                nameStart = nameEnd + 1;
            }
            const qsizetype parent = depth == 0 ? 0 : openSections[static_cast<size_t>(depth - 1)];
            layout->sections.push_back({pos, end + 1, depth + 1, parent, foldedUtf8NameHash(open.back())});
            values.clear();
        } else if (valueLineAsWritten(line, valueNames, scratch, plainName, decodedName)) {
            const size_t hash = plainName.isNull() ? foldedNameHash(decodedName) : foldedUtf8NameHash(plainName);
            for (const ValueName& v : values) {
                if (v.hash == hash &&
                    (!v.plain.isNull() && !plainName.isNull()
                         ? sameUtf8Name(v.plain, plainName)
                         : sameName(v.plain.isNull() ? v.decoded : QString::fromLatin1(v.plain),
                                    plainName.isNull() ? decodedName : QString::fromLatin1(plainName)))) {
                    return nullptr;
                }
            }
            values.push_back({hash, plainName, plainName.isNull() ? decodedName : QString()});
        } else {
            return nullptr;
        }
        pos = end + 1;
    }
    // Sections are numbered in 32 bits.
    if (layout->sections.empty() || layout->sections.size() > size_t(std::numeric_limits<qint32>::max())) {
        return nullptr;
    }
    return namedOnce(*layout) ? std::move(layout) : nullptr;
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
        const QByteArray bytes = file.readAll();
        file.close();
        if (const int badLine = parseStore(bytes, tree); badLine != 0) {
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
    const QByteArrayView all(bytes);
    const bool validUtf8 = all.isValidUtf8();
    // Plain text values stay in the file's bytes, which the root keeps. Not from a file
    // that is not UTF-8: its values are decoded (damage replaced), so that what is written
    // back is UTF-8.
    if (!validUtf8) {
        parseLines(all, false, root);
        return 1;
    }
    root.source = bytes;
    // A file as this store writes it (nearly always) is kept as it is and read key by key
    // when used; any other is read whole, line by line.
    if (auto layout = layoutOf(QByteArrayView(root.source))) {
        root.layout_ = layout.get();
        root.ownLayout_ = std::move(layout);
        root.firstSection_ = 0;
        root.endSection_ = static_cast<qsizetype>(root.layout_->sections.size());
        root.expanded_ = false;
        root.asRead_ = true;
        return 0;
    }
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
    uint64_t hash = kNameHashSeed;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t ch = name[i].unicode();
        if (ch < 0x80) {
            if (ch >= 'A' && ch <= 'Z') {
                ch += 'a' - 'A';
            }
        } else {
            if (QChar::isHighSurrogate(ch) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
                ch = QChar::surrogateToUcs4(name[i], name[i + 1]);
                ++i;
            }
            ch = QChar::toCaseFolded(ch);
        }
        hash = (hash ^ ch) * kNameHashPrime;
    }
    return static_cast<size_t>(hash ^ (hash >> 32));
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
    const auto& s = layout_->sections[static_cast<size_t>(section)];
    const QByteArrayView path = layout_->text.sliced(s.header + 1, s.body - s.header - 3);  // "[" path "]\n"
    return path.sliced(path.lastIndexOf('\\') + 1);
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
    for (qsizetype pos = sections[first].body; pos < valuesEnd;) {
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
    // The sub-keys: each header one level down starts one, which runs to the next header
    // at that level or above.
    const qsizetype childDepth = sections[first].depth + 1;
    size_t count = 0;
    for (size_t i = first + 1; i < end; ++i) {
        count += sections[i].depth == childDepth ? 1 : 0;
    }
    children_.reserve(count);
    rebuildIndex(count);
    for (size_t i = first + 1; i < end;) {
        size_t next = i + 1;
        while (next < end && sections[next].depth > childDepth) {
            ++next;
        }
        children_.push_back({nullptr, sections[i].nameHash, static_cast<qint32>(i), static_cast<qint32>(next)});
        indexChild(children_.size() - 1);
        i = next;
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
        node->endSection_ = c.endSection;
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

Node* Node::findChild(const QString& childName, size_t hash) {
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
    children_.push_back({std::move(added), node->nameHash, -1, -1});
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
            copy(top.node->sectionsText(c.firstSection, c.endSection));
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
