// Arbitrary bytes as the stored chapter tree of a small book, loaded into the tree view
// as the print window loads it: loading never fails or recurses without bound, the tree
// never nests past the depth cap, and what saving writes loads back to the same tree.

#include "platform/dialogs/dialogs.h"
#include "reader/engine/chapters/chapter_stream.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/render/chapters/chapter_views.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct World {
    engine::TAEHset set;
    render::TAEHorderedTree* tree = nullptr;
};

World& world() {
    static World* made = [] {
        static int argc = 1;
        static char name[] = "chapters_tree_fuzz";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        // The load's one message is answered at once.
        platform::dialogs::setHandler([](const platform::dialogs::Request& request) {
            return platform::dialogs::Reply{request.defaultButton, {}};
        });
        auto* w = new World;
        for (int i = 0; i < 3; ++i) {
            w->set.RegisterObject(w->set.NewObject(0), 0, -1);
        }
        w->tree = new render::TAEHorderedTree;
        w->tree->LinkedAEHset = &w->set;
        w->tree->Editable = true;
        return w;
    }();
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = world();
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    w.set.GetPageTreeObject()->SetContent(input);
    w.tree->LoadTree();
    const std::vector<engine::ChapterNode> loaded = w.tree->Nodes();
    for (const engine::ChapterNode& node : loaded) {
        if (node.depth < 0 || node.depth >= engine::MaxChapterDepth) {
            std::fprintf(stderr, "a node at depth %d\n", node.depth);
            std::abort();
        }
    }
    w.tree->CollectObjects();
    w.tree->SaveTree();
    const QByteArray saved = w.set.GetPageTreeObject()->ContentBytes();
    w.tree->LoadTree();
    if (engine::WriteChapterStream(w.tree->Nodes()) != saved) {
        std::fprintf(stderr, "the saved tree loads differently\n");
        std::abort();
    }
    return 0;
}
