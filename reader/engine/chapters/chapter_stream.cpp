/*
 * Turns the stored text of a chapter tree into a pre-order list of nodes with depths, and such a
 * list back into text. Reading goes line by line and keeps only the depth of the last accepted
 * node, which decides where the next line may sit; a refused line sets a flag in the result and
 * reading goes on. Object nodes take their title from the set when read, so writing stores just
 * their id. A book without a stored tree gets a flat default list built from the set.
 */
#include "reader/engine/chapters/chapter_stream.h"

#include "reader/engine/docset/aeh_set.h"

#include <QByteArrayView>

namespace engine {

namespace {

// A decimal number of the stored line, or 1 when the text is not one.
qint64 numberOr1(QByteArrayView text) {
    // Empty text and a number too large for 64 bits also fail to parse and give 1; a negative
    // number is kept.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 1;
}

}  // namespace

bool IsLiveObject(const TAEHoggetto* object) {
    return object && !object->IsDeleted();
}

ChapterStreamRead ReadChapterStream(const QByteArray& stream, const TAEHset* set, int treeKind) {
    // -1 means that no node has been accepted yet.
    ChapterStreamRead read;
    // The depth of the previous node and the depths on the path to it.
    int previousDepth = -1;
    qsizetype start = 0;
    while (start < stream.size()) {
        qsizetype end = stream.indexOf('\n', start);
        if (end < 0) {
            end = stream.size();
        }
        QByteArrayView line(stream.constData() + start, end - start);
        // Moved on before any of the checks below, since their "continue" would otherwise read the
        // same line forever.
        start = end + 1;
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // A blank line fails this test too and counts as a decode error.
        if (!line.startsWith('a')) {
            read.decodeError = true;
            continue;
        }
        const qsizetype firstComma = line.indexOf(',');
        // For "a12,-3,T" the first comma is at 3, so two characters after the "a" are taken: "12".
        // Without a comma the rest of the line is the level.
        const QByteArrayView levelText = line.sliced(1, (firstComma < 0 ? line.size() : firstComma) - 1);
        QByteArrayView codeText;
        QByteArrayView text;
        if (firstComma >= 0) {
            const qsizetype secondComma = line.indexOf(',', firstComma + 1);
            codeText = line.sliced(firstComma + 1,
                                   (secondComma < 0 ? line.size() : secondComma) - firstComma - 1);
            if (secondComma >= 0) {
                text = line.sliced(secondComma + 1);  // a title may hold commas
            }
        }
        const qint64 level = numberOr1(levelText);
        const qint64 code = numberOr1(codeText);

        int depth = 0;
        // The first accepted node is put at depth 0 whatever level it states.
        if (previousDepth >= 0) {
            if (level > previousDepth + 1) {
                // previousDepth stays as it was, so after levels 0 and 2 a line at level 1 still
                // becomes a child of the first node.
                read.levelError = true;
                continue;
            }
            // Same level: a sibling; one deeper: a child; shallower: a sibling of the
            // ancestor at that level (top level when none is that shallow).
            depth = static_cast<int>(level < 0 ? 0 : level);
        }
        // Depth 63 is the last one accepted.
        if (depth >= MaxChapterDepth) {
            read.tooDeep = true;
            continue;
        }

        // The node starts as Plain and stays so unless the code resolves. An id that names no live
        // object is not kept, so writing the tree again stores -1 in its place.
        ChapterNode node;
        node.depth = depth;
        node.text = text.toByteArray();
        if (code == ChapterCode) {
            node.type = ChapterNode::Type::Chapter;
        } else if (code == RootCode) {
            // The range is checked before the cast to ObjectId, and the kind before the lookup:
            // 201326592 is 0x0C000000, kind 12, and is not looked up for a tree of kind 0.
            node.type = ChapterNode::Type::Root;
        } else if (code >= 0 && code <= 0x7FFFFFFFll && idKindByte(static_cast<ObjectId>(code)) == treeKind) {
            const TAEHoggetto* object = set ? set->GetObjectById(static_cast<ObjectId>(code)) : nullptr;
            if (IsLiveObject(object)) {
                node.type = ChapterNode::Type::Object;
                node.object = static_cast<ObjectId>(code);
                node.text = object->GetTitle();
            }
        }
        read.nodes.push_back(std::move(node));
        previousDepth = depth;
    }
    return read;
}

QByteArray WriteChapterStream(const std::vector<ChapterNode>& nodes) {
    QByteArray out;
    for (const ChapterNode& node : nodes) {
        out += 'a';
        out += QByteArray::number(node.depth);
        out += ',';
        if (node.type == ChapterNode::Type::Object) {
            out += QByteArray::number(node.object);
            // The "x" only fills the text field; reading replaces it with the object's title.
            out += ",x";
        } else {
            const qint32 code = node.type == ChapterNode::Type::Root      ? RootCode
                                : node.type == ChapterNode::Type::Chapter ? ChapterCode
                                                                          : PlainCode;
            out += QByteArray::number(code);
            out += ',';
            QByteArray text = node.text;
            // CR and LF each become one blank, so a CR LF pair leaves two. Left in, a break would
            // make the rest of the title a line of its own.
            text.replace('\r', ' ').replace('\n', ' ');
            out += text;
        }
        out += "\r\n";
    }
    return out;
}

std::vector<ChapterNode> DefaultChapterTree(const TAEHset& set, int kind, const QByteArray& rootTitle) {
    std::vector<ChapterNode> nodes;
    nodes.push_back({0, ChapterNode::Type::Root, 0, rootTitle});
    const int count = set.GetObjectCount(kind);
    for (int i = 0; i < count; ++i) {
        const TAEHoggetto* object = set.GetObject(kind, i);
        if (IsLiveObject(object)) {
            // The id comes from the object, not from the loop, so skipped slots do not shift it.
            nodes.push_back({1, ChapterNode::Type::Object, object->GetId(), object->GetTitle()});
        }
    }
    return nodes;
}

}  // namespace engine
