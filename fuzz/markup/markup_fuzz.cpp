// Arbitrary bytes as a stored text: reading must stay inside the buffer, and writing
// what was read is a fixed point: reading that output and writing it again gives the
// same bytes (so a text the writer made is given back unchanged).

#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/markup/paragraph.h"

#include <cstdio>
#include <cstdlib>

namespace {

render::FakeMarkupContext& makeContext(render::FakeMarkupContext& context) {
    render::StyleObject arial;
    arial.index = 2;
    arial.fontName = "Arial";
    arial.fontSize = 10;
    arial.fontStyle = 1;
    arial.alignment = 2;
    context.addStyle(arial);
    context.addObject(3, 40, 30);
    context.addTable(5, 2, 1);
    context.addTable(6, 1, 2);
    return context;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh context per input: tables keep the cells they read.
    render::FakeMarkupContext context;
    makeContext(context);
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray first = render::WriteTextToBytes(render::ReadText(input, context));
    const QByteArray second = render::WriteTextToBytes(render::ReadText(first, context));
    if (second != first) {
        std::fprintf(stderr, "not stable:\n%s\n%s\n", first.constData(), second.constData());
        std::abort();
    }
    return 0;
}
