/*
 * Gives callers named access to a store tree that they never hold themselves. A Key carries only a
 * root and a path, so each operation goes through access(), which locks the store, brings the
 * cached tree up to date and runs the lambda on it. The node is therefore looked up again by path
 * on each call, and results are copied out before the lambda ends. For writes, the lambda's answer
 * decides whether the store is saved: false means nothing is written. IniKey sits on top and opens
 * the section as a Key for each call.
 */
#include "platform/registry/registry.h"

#include "platform/registry/registry_store.h"

namespace platform::registry {

using detail::access;
using detail::findNode;
using detail::makeNode;
using detail::Node;
using detail::splitPath;

std::optional<Key> Key::open(Root root, const QString& path, bool create) {
    QStringList stored;  // the names as the store spells them
    const QStringList names = splitPath(path);
    // The whole path is measured here because makeNode below gets one name at a time, so its own
    // depth check would only see a length of 1.
    if (names.size() > detail::kMaxKeyDepth) {
        return std::nullopt;
    }
    const bool found = access(root, create, [&](Node& tree) {
        Node* node = &tree;
        for (const QString& name : names) {
            Node* next = node->child(name);
            if (!next) {
                if (!create) {
                    return false;
                }
                next = makeNode(*node, {name});
                // A refused name ends the walk with false; access() then saves nothing and rereads
                // the file next time, which drops parents already added in this call.
                if (!next) {
                    return false;
                }
            }
            stored << next->name;
            node = next;
        }
        return true;
    });
    if (!found) {
        return std::nullopt;
    }
    // Opening "\software\foo\" when the store holds "Software" and "Foo" gives the path
    // "Software\Foo". An empty path gives the root's own key.
    return Key(root, stored.join('\\'));
}

bool Key::exists(Root root, const QString& path) {
    return access(root, false, [&](Node& tree) { return findNode(tree, splitPath(path)) != nullptr; });
}

bool Key::remove(Root root, const QString& path) {
    QStringList names = splitPath(path);
    if (names.isEmpty()) {
        return false;  // a root itself cannot be removed
    }
    const QString last = names.takeLast();
    // For "A\B\C" the parent is found from A and B, and C is removed from it with everything
    // below. A missing parent or child answers false, so the file is not rewritten.
    return access(root, true, [&](Node& tree) {
        Node* parent = findNode(tree, names);
        return parent && parent->removeChild(last);
    });
}

std::optional<QString> Key::readString(const QString& name) const {
    std::optional<QString> result;
    access(root_, false, [&](Node& tree) {
        Node* node = findNode(tree, splitPath(path_));
        const detail::NamedValue* v = node ? node->value(name) : nullptr;
        if (v) {
            // Converted to a string of its own while the lock is held, since a stored text may be
            // a view into the tree's bytes. An integer 42 reads as "42".
            result = detail::valueText(v->value);
        }
        return true;
    });
    return result;
}

std::optional<qint64> Key::readInteger(const QString& name) const {
    std::optional<qint64> result;
    access(root_, false, [&](Node& tree) {
        Node* node = findNode(tree, splitPath(path_));
        const detail::NamedValue* v = node ? node->value(name) : nullptr;
        if (!v) {
            return true;
        }
        if (const auto* number = std::get_if<qint64>(&v->value)) {
            result = *number;
        } else {
            bool ok = false;
            // Text is parsed as decimal: " 42 " gives 42, while "12abc", "0x10" or a number beyond
            // 64 bits gives nothing.
            const qint64 parsed = detail::valueText(v->value).trimmed().toLongLong(&ok);
            if (ok) {
                result = parsed;
            }
        }
        return true;
    });
    return result;
}

bool Key::writeString(const QString& name, const QString& value) {
    return access(root_, true, [&](Node& tree) {
        // The key is not made here: if it was removed since it was opened, the write answers
        // false.
        Node* node = findNode(tree, splitPath(path_));
        if (node) {
            node->setValue(name, value);
        }
        return node != nullptr;
    });
}

bool Key::writeInteger(const QString& name, qint64 value) {
    return access(root_, true, [&](Node& tree) {
        Node* node = findNode(tree, splitPath(path_));
        if (node) {
            node->setValue(name, value);
        }
        return node != nullptr;
    });
}

bool Key::hasValue(const QString& name) const {
    return access(root_, false, [&](Node& tree) {
        Node* node = findNode(tree, splitPath(path_));
        return node && node->value(name);
    });
}

bool Key::removeValue(const QString& name) {
    return access(root_, true, [&](Node& tree) {
        Node* node = findNode(tree, splitPath(path_));
        return node && node->removeValue(name);
    });
}

QStringList Key::valueNames() const {
    QStringList names;
    access(root_, false, [&](Node& tree) {
        if (Node* node = findNode(tree, splitPath(path_))) {
            for (const auto& v : node->values()) {
                names << v.name;
            }
        }
        return true;
    });
    return names;
}

QStringList Key::subKeyNames() const {
    QStringList names;
    access(root_, false, [&](Node& tree) {
        if (Node* node = findNode(tree, splitPath(path_))) {
            for (qsizetype i = 0; i < node->childCount(); ++i) {
                names << node->childAt(i)->name;
            }
        }
        return true;
    });
    return names;
}

// ---- IniKey: sections are sub-keys, entries string values -------------------------

IniKey::IniKey(Root root, const QString& path) : root_(root), path_(splitPath(path).join('\\')) {}

namespace {

// The section's key when it exists (or was made, with create); empty section names
// would address the INI key itself and are refused.
std::optional<Key> sectionKey(Root root, const QString& path, const QString& section, bool create) {
    if (splitPath(section).isEmpty()) {
        return std::nullopt;
    }
    // A section name may itself hold separators: "Net\Proxy" opens a key two levels down, which
    // sections() does not list because it names direct sub-keys only.
    return Key::open(root, path + '\\' + section, create);
}

}  // namespace

QString IniKey::readString(const QString& section, const QString& name, const QString& fallback) const {
    const auto key = sectionKey(root_, path_, section, false);
    return key ? key->readString(name).value_or(fallback) : fallback;
}

qint64 IniKey::readInteger(const QString& section, const QString& name, qint64 fallback) const {
    const auto key = sectionKey(root_, path_, section, false);
    return key ? key->readInteger(name).value_or(fallback) : fallback;
}

bool IniKey::readBool(const QString& section, const QString& name, bool fallback) const {
    // Any number but zero counts as true; text that is not a number, such as "true", gives the
    // fallback.
    return readInteger(section, name, fallback ? 1 : 0) != 0;
}

void IniKey::writeString(const QString& section, const QString& name, const QString& value) {
    if (auto key = sectionKey(root_, path_, section, true)) {
        key->writeString(name, value);
    }
}

void IniKey::writeInteger(const QString& section, const QString& name, qint64 value) {
    // Stored as text, in keeping with INI entries being strings; Key::readInteger parses it back.
    writeString(section, name, QString::number(value));
}

void IniKey::writeBool(const QString& section, const QString& name, bool value) {
    writeString(section, name, value ? "1" : "0");
}

bool IniKey::sectionExists(const QString& section) const {
    return sectionKey(root_, path_, section, false).has_value();
}

bool IniKey::valueExists(const QString& section, const QString& name) const {
    const auto key = sectionKey(root_, path_, section, false);
    return key && key->hasValue(name);
}

QStringList IniKey::sections() const {
    const auto key = Key::open(root_, path_, false);
    return key ? key->subKeyNames() : QStringList();
}

QStringList IniKey::sectionValueNames(const QString& section) const {
    const auto key = sectionKey(root_, path_, section, false);
    return key ? key->valueNames() : QStringList();
}

void IniKey::eraseSection(const QString& section) {
    // Without this check an empty section would leave just the INI key's own path, and the removal
    // would take every section with it.
    if (!splitPath(section).isEmpty()) {
        Key::remove(root_, path_ + '\\' + section);
    }
}

void IniKey::removeValue(const QString& section, const QString& name) {
    // Opened without create, so removing a value from a missing section does not bring that
    // section into being.
    if (auto key = sectionKey(root_, path_, section, false)) {
        key->removeValue(name);
    }
}

}  // namespace platform::registry
