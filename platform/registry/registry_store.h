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

// Where each key's header lies in a store file written in the form serialiseStore writes
// (see parseStore): one section per header, in file order. A section's lines run from its
// header to the next section's header. Offsets and numbers are 32-bit: a larger file is
// read whole instead.
struct StoreLayout {
    struct Section {
        quint32 header;    // offset of the header line's "["
        quint32 end;       // the section after the key's last sub-key's
        quint32 parent;    // the section of the key's parent
        quint32 children;  // number of sub-keys
        quint32 nameHash;  // foldedNameHash of the key's name
    };
    QByteArrayView text;  // the keys' text: from the root's header "[]" to the end of the file
    std::vector<Section> sections;
};

struct Node {
    QString name;  // as first written

    Node() = default;
    Node(Node&& other) noexcept;
    Node& operator=(Node&& other) noexcept;
    // Frees the sub-tree without recursion, so no depth of keys can exhaust the stack.
    ~Node();

    Node* child(const QString& name);  // without regard to case
    Node* addChild(const QString& name);
    bool removeChild(const QString& name);
    NamedValue* value(const QString& name);
    void setValue(const QString& name, Value value);
    bool removeValue(const QString& name);
    qsizetype childCount();         // sub-keys, in creation order
    Node* childAt(qsizetype index);
    const std::vector<NamedValue>& values();  // in writing order

    size_t nameHash = 0;  // of the case-folded name; set when the node is added as a child
    QByteArray source;    // the root's: the file bytes StoredText values and the layout lie in

private:
    friend int parseStore(const QByteArray& bytes, Node& root);
// Reads every line into the tree at once, whatever the text's form: what parseStore does
// with a text not in the written form. For any text both answer the same, and the trees
// they leave hold the same keys and values and are written alike.
int parseStoreWhole(const QByteArray& bytes, Node& root);
    friend bool writeStore(const Node& root, Root which, const std::function<bool(QByteArrayView)>& sink);

    // A sub-key. One read from a file is first only its sections there (node null): it is
    // made when looked at, and written back as those sections' bytes until then.
    struct Child {
        std::unique_ptr<Node> node;
        quint32 hash;         // the node's nameHash
        qint32 firstSection;  // -1 for a key made in memory; its sections end at that one's end
    };

    Node* findChild(const QString& name, size_t hash);
    Node* made(Child& c);
    Node* insertChild(std::unique_ptr<Node> added);
    void indexChild(size_t position);
    void rebuildIndex(size_t capacity = 0);
    // A key read from a file in the written form is first kept as its section of the file:
    // its values and sub-keys are read on first use, and while nothing in it changes it is
    // written back as the bytes it was read from.
    void expand();
    void touch();  // the key or something below it changed
    QByteArrayView sectionsText(qsizetype first, qsizetype end) const;
    QByteArrayView headerName(qsizetype section) const;  // the last name of a header's path
    static bool writeTree(const Node& root, std::string& out, const std::function<bool(QByteArrayView)>& sink);
    static void freeTree(std::vector<Child> children);

    std::vector<Child> children_;    // in creation order
    std::vector<NamedValue> values_;  // in writing order
    // Positions in children_ + 1 by hash (open addressing, a power of two slots, at most
    // half full), kept once there are many; empty while few are searched in turn. Each slot
    // keeps part of the hash so a search looks only at the children whose hash matches.
    // Many sub-keys read from a file are searched in turn (by hash) a few times before they
    // are indexed: a key opened once costs one pass over them, not a table.
    struct Slot {
        quint32 hash = 0;
        quint32 position = 0;  // 0: free
    };
    std::vector<Slot> index_;
    quint32 searches_ = 0;  // of many children without an index
    Node* parent_ = nullptr;
    std::unique_ptr<const StoreLayout> ownLayout_;  // the root's
    const StoreLayout* layout_ = nullptr;           // null for a key made in memory
    qsizetype firstSection_ = 0;                    // the key's own header
    qsizetype endSection_ = 0;                      // past its last sub-key's
    bool expanded_ = true;                          // values and children read
    bool asRead_ = false;                           // unchanged since read: written as its sections
};

// Hash of a name's case-folded characters: names equal without regard to case hash alike.
// Its value fits in 32 bits.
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
// The same text handed to `sink` in pieces, the bytes of keys unchanged since they were
// read straight from the file's; stops and answers false when sink answers false.
bool writeStore(const Node& root, Root which, const std::function<bool(QByteArrayView)>& sink);
// Checks every line at once; a text exactly in the written form is then kept in `root`
// and its keys read when first used. `root` is a new, empty node.
int parseStore(const QByteArray& bytes, Node& root);
// Reads every line into the tree at once, whatever the text's form: what parseStore does
// with a text not in the written form. For any text both answer the same, and the trees
// they leave hold the same keys and values and are written alike.
int parseStoreWhole(const QByteArray& bytes, Node& root);

// Runs `fn` on the root's tree while holding a lock that every process using the store
// shares; the tree is first re-read when its file changed on disk. With `write`, the
// tree is saved (atomically) when `fn` answers true. Answers fn's answer, or false when
// the store could not be read or saved; a failed save leaves the file as it was.
bool access(Root root, bool write, const std::function<bool(Node&)>& fn);

// The file that keeps a root: $XDG_CONFIG_HOME/carrow-tessel/registry/<ROOT NAME>.reg
QString storeFilePath(Root root);

}  // namespace platform::registry::detail
