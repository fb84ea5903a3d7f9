#include "platform/registry/registry_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registry::detail {
namespace {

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

void appendQuoted(QString& out, QStringView text) {
    out += '"';
    for (const QChar ch : text) {
        switch (ch.unicode()) {
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '"':
                out += QLatin1String("\\\"");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case '\t':
                out += QLatin1String("\\t");
                break;
            default:
                if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) {
                    out += QString("\\x%1").arg(ch.unicode(), 2, 16, QChar('0'));
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// Reads a quoted text starting at line[pos] == '"'; pos ends after the closing quote.
bool unquote(QStringView line, qsizetype& pos, QString& out) {
    if (pos >= line.size() || line[pos] != '"') {
        return false;
    }
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        const QChar ch = line[pos];
        if (ch == '"') {
            ++pos;
            return true;
        }
        if (ch != '\\') {
            out += ch;
            continue;
        }
        if (++pos >= line.size()) {
            return false;
        }
        switch (line[pos].unicode()) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                bool ok = false;
                const uint code = line.mid(pos + 1, 2).toUInt(&ok, 16);
                if (!ok || pos + 2 >= line.size()) {
                    return false;
                }
                out += QChar(code);
                pos += 2;
                break;
            }
            default:
                return false;
        }
    }
    return false;
}

// Pre-order, children in creation order, without recursion: one frame per open level
// and one path buffer cut back to the parent's length before each child.
void writeTree(const Node& root, QString& out) {
    struct Frame {
        const Node* node;
        size_t next;
        qsizetype pathLength;
    };
    QString path;
    std::vector<Frame> open;
    const auto enter = [&](const Node& node) {
        // Every key gets its header, so keys without values survive a reload.
        out += '[';
        out += path;
        out += QLatin1String("]\n");
        for (const NamedValue& v : node.values) {
            appendQuoted(out, v.name);
            out += '=';
            if (const auto* text = std::get_if<QString>(&v.value)) {
                appendQuoted(out, *text);
            } else {
                out += QLatin1String("int:");
                out += QString::number(std::get<qint64>(v.value));
            }
            out += '\n';
        }
        open.push_back({&node, 0, path.size()});
    };
    enter(root);
    while (!open.empty()) {
        Frame& top = open.back();
        if (top.next == top.node->children.size()) {
            open.pop_back();
            continue;
        }
        const Node& child = *top.node->children[top.next++];
        path.truncate(top.pathLength);
        if (!path.isEmpty()) {
            path += '\\';
        }
        path += child.name;
        enter(child);
    }
}

// The key a header names, made where missing. Null when the header names a key that
// cannot be stored (control characters, too deep).
Node* openHeader(Node& root, QStringView path, std::vector<std::pair<QStringView, Node*>>& previous) {
    // Checked whole first, so a refused header leaves no keys behind.
    qsizetype depth = 0;
    for (const QStringView name : path.tokenize(u'\\', Qt::SkipEmptyParts)) {
        if (++depth > kMaxKeyDepth || hasControlCharacters(name)) {
            previous.clear();
            return nullptr;
        }
    }
    size_t shared = 0;  // leading names equal to the previous header's
    bool same = true;
    Node* node = &root;
    for (const QStringView name : path.tokenize(u'\\', Qt::SkipEmptyParts)) {
        if (same && shared < previous.size() && previous[shared].first == name) {
            node = previous[shared++].second;
            continue;
        }
        if (same) {
            same = false;
            previous.resize(shared);
        }
        node = node->addChild(name.toString());
        previous.emplace_back(name, node);
    }
    if (same) {
        previous.resize(shared);
    }
    return node;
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
    file.write(serialiseStore(tree, which));
    if (!file.commit()) {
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

QByteArray serialiseStore(const Node& root, Root which) {
    QString out = QString("; Carrow Tessel registry store: %1\n").arg(rootName(which));
    writeTree(root, out);
    return out.toUtf8();
}

int parseStore(const QByteArray& bytes, Node& root) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    int firstBad = decoder.hasError() ? 1 : 0;
    Node* current = nullptr;
    // The keys of the previous header: stores list sub-keys after their parent, so most
    // headers share a leading part with the one before and need no look-up for it.
    std::vector<std::pair<QStringView, Node*>> previous;
    const QStringView all(text);
    qsizetype start = 0;
    for (int number = 1; start <= all.size(); ++number) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0) {
            end = all.size();
        }
        const QStringView trimmed = all.mid(start, end - start).trimmed();
        start = end + 1;
        bool ok = true;
        if (trimmed.isEmpty() || trimmed.startsWith(u';')) {
            continue;
        }
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            current = openHeader(root, trimmed.mid(1, trimmed.size() - 2), previous);
            ok = current != nullptr;
        } else if (current && trimmed.startsWith(u'"')) {
            qsizetype pos = 0;
            QString name;
            ok = unquote(trimmed, pos, name) && pos < trimmed.size() && trimmed[pos] == u'=';
            if (ok) {
                ++pos;
                QString value;
                if (trimmed.mid(pos).startsWith(u"int:")) {
                    const qint64 number = trimmed.mid(pos + 4).toLongLong(&ok);
                    if (ok) {
                        current->setValue(name, number);
                    }
                } else if (unquote(trimmed, pos, value) && pos == trimmed.size()) {
                    current->setValue(name, value);
                } else {
                    ok = false;
                }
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

Node::~Node() {
    std::vector<std::unique_ptr<Node>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        for (auto& c : node->children) {
            pending.push_back(std::move(c));
        }
        node->children.clear();
    }
}

// Few children are searched in turn; past this many they are found through an index,
// so a key with 100,000 sub-keys opens in linear time.
constexpr size_t kIndexedChildren = 16;

Node* Node::child(const QString& childName) const {
    if (!index_.isEmpty()) {
        return index_.value(childName.toCaseFolded(), nullptr);
    }
    for (const auto& c : children) {
        if (sameName(c->name, childName)) {
            return c.get();
        }
    }
    return nullptr;
}

Node* Node::addChild(const QString& childName) {
    if (Node* existing = child(childName)) {
        return existing;
    }
    children.push_back(std::make_unique<Node>());
    Node* added = children.back().get();
    added->name = childName;
    if (!index_.isEmpty()) {
        index_.insert(childName.toCaseFolded(), added);
    } else if (children.size() > kIndexedChildren) {
        for (const auto& c : children) {
            index_.insert(c->name.toCaseFolded(), c.get());
        }
    }
    return added;
}

bool Node::removeChild(const QString& childName) {
    Node* found = child(childName);
    if (!found) {
        return false;
    }
    index_.remove(found->name.toCaseFolded());
    std::erase_if(children, [found](const std::unique_ptr<Node>& c) { return c.get() == found; });
    return true;
}

NamedValue* Node::value(const QString& valueName) {
    for (NamedValue& v : values) {
        if (sameName(v.name, valueName)) {
            return &v;
        }
    }
    return nullptr;
}

void Node::setValue(const QString& valueName, Value newValue) {
    if (NamedValue* existing = value(valueName)) {
        existing->value = std::move(newValue);
    } else {
        values.push_back({valueName, std::move(newValue)});
    }
}

bool Node::removeValue(const QString& valueName) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (sameName(it->name, valueName)) {
            values.erase(it);
            return true;
        }
    }
    return false;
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
