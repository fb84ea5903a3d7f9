// Arbitrary bytes as a formatted-text stream: reading stays inside the stream, counts and
// lengths are checked before anything is allocated for them, and what it reads writes
// back to a stream that reads the same.

#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/markup/formatted_text.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    render::FormattedText text;
    if (render::ReadFormattedText(buffer, text) != render::FormattedTextStatus::Ok) {
        return 0;
    }
    render::FakeMarkupContext context;
    context.addObject(3, 40, 30);
    context.addTable(5, 2, 1);
    const render::ParagraphList paragraphs = render::ReadText(text.markup, context);

    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    if (!render::WriteFormattedText(out, text)) {
        std::abort();
    }
    out.close();
    out.open(QIODevice::ReadOnly);
    render::FormattedText again;
    if (render::ReadFormattedText(out, again) != render::FormattedTextStatus::Ok || again.markup != text.markup ||
        again.links.size() != text.links.size() || again.shared.size() != text.shared.size() ||
        again.embedded.size() != text.embedded.size() || again.paragraphCount != text.paragraphCount) {
        std::abort();
    }
    return 0;
}
