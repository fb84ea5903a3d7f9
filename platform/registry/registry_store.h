#pragma once
// The tree of keys behind one registry root, and the file that keeps it. Used by Key and
// IniKey only.

#include "platform/registry/registry.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace platform::registry::detail {

// A text value as the store file holds it, when it needs no unescaping: its UTF-8 bytes,
// inside the file's bytes that the tree's root keeps. Decoded only when it is read, and
// written back as it was read.
struct StoredText {
    QByteArrayView utf8;
};

using Value = std::variant<QString, qint64, StoredText>;

// The text of a value; an integer gives its decimal digits.
QString valueText(const Value& value);

struct NamedValue {
    QString name;  // as first written
    Value value;
};

// Keys nested deeper than this are refused; in a stored file they count as damage.
inline constexpr qsizetype kMaxKeyDepth = 512;

struct Node {
    QString name;                                 // as first written
    std::vector<std::unique_ptr<Node>> children;  // in creation order
    std::vector<NamedValue> values;               // in writing order
    QByteArray source;                            // the root's: the file bytes StoredText values lie in

    Node() = default;
    Node(Node&&) = default;
    Node& operator=(Node&&) = default;
    // Frees the sub-tree without recursion, so no depth of keys can exhaust the stack.
    ~Node();

    Node* child(const QString& name) const;  // without regard to case
    Node* addChild(const QString& name);
    bool removeChild(const QString& name);
    NamedValue* value(const QString& name);
    void setValue(const QString& name, Value value);
    bool removeValue(const QString& name);

    size_t nameHash = 0;  // of the case-folded name; set when the node is added as a child

private:
    Node* findChild(const QString& name, size_t hash) const;
    Node* insertChild(std::unique_ptr<Node> added);
    void rebuildIndex();
    // Children by nameHash (open addressing, a power of two slots, at most half full),
    // kept once there are many; empty while few are searched in turn.
    std::vector<Node*> index_;
};

// Hash of a name's case-folded characters: names equal without regard to case hash alike.
size_t foldedNameHash(QStringView name);

// The key names of a path: "\" separates them, empty names (leading, trailing or doubled
// separators) are dropped.
QStringList splitPath(const QString& path);
Node* findNode(Node& root, const QStringList& names);
// Creates what is missing on the way. Null when a name cannot be stored (control
// characters) or the path is deeper than kMaxKeyDepth.
Node* makeNode(Node& root, const QStringList& names);

// The text form of a store. parseStore answers the number of the first line that could
// not be read (0 when all could); every readable line is taken whatever comes before it.
// expectedSize (the size of the file read, say) saves growing the text on the way.
QByteArray serialiseStore(const Node& root, Root which, qsizetype expectedSize = 0);
int parseStore(const QByteArray& bytes, Node& root);

// Runs `fn` on the root's tree while holding a lock that every process using the store
// shares; the tree is first re-read when its file changed on disk. With `write`, the
// tree is saved (atomically) when `fn` answers true. Answers fn's answer, or false when
// the store could not be read or saved; a failed save leaves the file as it was.
bool access(Root root, bool write, const std::function<bool(Node&)>& fn);

// The file that keeps a root: $XDG_CONFIG_HOME/carrow-tessel/registry/<ROOT NAME>.reg
QString storeFilePath(Root root);

}  // namespace platform::registry::detail
