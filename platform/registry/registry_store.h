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

using Value = std::variant<QString, qint64>;

struct NamedValue {
    QString name;  // as first written
    Value value;
};

struct Node {
    QString name;                                 // as first written
    std::vector<std::unique_ptr<Node>> children;  // in creation order
    std::vector<NamedValue> values;               // in writing order

    Node* child(const QString& name) const;  // without regard to case
    Node* addChild(const QString& name);
    bool removeChild(const QString& name);
    NamedValue* value(const QString& name);
    void setValue(const QString& name, Value value);
    bool removeValue(const QString& name);
};

// The key names of a path: "\" separates them, empty names (leading, trailing or doubled
// separators) are dropped.
QStringList splitPath(const QString& path);
Node* findNode(Node& root, const QStringList& names);
// Creates what is missing on the way. Null when a name cannot be stored (control characters).
Node* makeNode(Node& root, const QStringList& names);

// Runs `fn` on the root's tree while holding a lock that every process using the store
// shares; the tree is first re-read when its file changed on disk. With `write`, the
// tree is saved (atomically) when `fn` answers true. Answers fn's answer, or false when
// the store could not be read or saved; a failed save leaves the file as it was.
bool access(Root root, bool write, const std::function<bool(Node&)>& fn);

// The file that keeps a root: $XDG_CONFIG_HOME/carrow-tessel/registry/<ROOT NAME>.reg
QString storeFilePath(Root root);

}  // namespace platform::registry::detail
