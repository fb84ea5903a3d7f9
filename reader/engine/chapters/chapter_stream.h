#pragma once
// The chapter tree of a book as it is stored in its tree object: one line per node in
// pre-order, each ended by CR LF.
//   object node:  "a" level "," ObjectId in decimal ",x"
//   other nodes:  "a" level "," code "," text   (code -2 the book root, -3 a chapter,
//                                                -1 a node without data)
// Levels start at 0 for top-level nodes. Reading climbs levels the way the tree view
// adds nodes: a line one level deeper than the previous node becomes its child, the same
// level its next sibling, a smaller level a sibling of the nearest ancestor at or above
// that level; a deeper jump is refused, and so is a line past the depth cap.

#include "reader/engine/format/object_id.h"

#include <QByteArray>

#include <vector>

namespace engine {

class TAEHset;
class TAEHoggetto;

struct ChapterNode {
    enum class Type { Plain, Root, Chapter, Object };
    int depth = 0;  // 0 = top level; each node is at most one deeper than the one before
    Type type = Type::Plain;
    ObjectId object = 0;  // Object nodes only
    QByteArray text;      // the shown title (stored code page)

    bool operator==(const ChapterNode&) const = default;
};

inline constexpr qint32 RootCode = -2;
inline constexpr qint32 ChapterCode = -3;
inline constexpr qint32 PlainCode = -1;

// Chapters nest at most this deep (top-level nodes are at depth 0); a stored line that
// would sit deeper is damage, like a level jump. The views then never nest further.
inline constexpr int MaxChapterDepth = 64;

struct ChapterStreamRead {
    std::vector<ChapterNode> nodes;  // pre-order
    bool decodeError = false;        // a line not starting with "a" (skipped)
    bool levelError = false;         // a line jumping more than one level (skipped)
    bool tooDeep = false;            // a line at MaxChapterDepth or deeper (skipped)
};

// Reads a stored stream. An object line whose id has the tree's kind and names a live
// object of `set` becomes an Object node titled with the object's current title; a line
// naming no live object keeps its text and no data. `set` may be null (nothing resolves).
ChapterStreamRead ReadChapterStream(const QByteArray& stream, const TAEHset* set, int treeKind);

// Writes the nodes (pre-order, depths as ChapterNode says). A text holding a line break
// is written with blanks in its place so that it stays one line.
QByteArray WriteChapterStream(const std::vector<ChapterNode>& nodes);

// The tree shown when a book stores none: a root titled `rootTitle` with one child per
// live object of `kind`, in index order.
std::vector<ChapterNode> DefaultChapterTree(const TAEHset& set, int kind, const QByteArray& rootTitle);

// True for an object that the chapter views list: a live object (not a free slot).
bool IsLiveObject(const TAEHoggetto* object);

}  // namespace engine
