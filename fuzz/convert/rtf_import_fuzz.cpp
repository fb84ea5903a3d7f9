// Arbitrary bytes read as RTF: reading stays in the input, never nests without bound, and
// always writes a formatted-text stream of version 1 that the paste reader accepts.

#include "fuzz/convert/fuzz_book.h"
#include "reader/convert/aeh_to_rtf.h"
#include "reader/render/markup/formatted_text.h"

#include <QBuffer>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::TAEHset& book = fuzzconvert::freshBook();
    convert::TAEHtortf conv;
    conv.LinkedAEHset = &book;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    conv.ImportStream(input, out);
    QByteArray bytes = out.data();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    render::FormattedText text;
    if (render::ReadFormattedText(in, text) != render::FormattedTextStatus::Ok || text.version != 1 ||
        !text.markup.startsWith("<Z S") || text.markup.contains('\0')) {
        std::fprintf(stderr, "the import wrote a stream the paste refuses\n");
        std::abort();
    }
    return 0;
}
