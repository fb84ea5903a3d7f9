// Arbitrary bytes as markup written as RTF: the document's groups balance, and our own
// reader reads it without finding it damaged.

#include "fuzz/convert/fuzz_book.h"
#include "reader/convert/aeh_to_rtf.h"
#include "reader/render/markup/formatted_text.h"

#include <QBuffer>

#include <cstdio>
#include <cstdlib>

namespace {

// Makes one pass with a running depth. A backslash skips the byte after it, so \{ and \} don't
// count. A close with no open group fails at once, which is why "}{" is rejected although its
// braces cancel out.
bool balanced(const QByteArray& rtf) {
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
        } else if (rtf[i] == '{') {
            ++depth;
        } else if (rtf[i] == '}' && --depth < 0) {
            return false;
        }
    }
    return depth == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::TAEHset& book = fuzzconvert::freshBook();
    convert::TAEHtortf conv;
    conv.LinkedAEHset = &book;
    const QByteArray markup(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    conv.ExportStream(markup, out);
    QByteArray rtf = out.data();
    // The first zero byte must also be the last byte, so an empty export fails too. That
    // terminator is then cut off, leaving only the text for the brace count and the import.
    if (!rtf.endsWith('\0') || rtf.indexOf('\0') != rtf.size() - 1) {
        std::fprintf(stderr, "the export holds a zero byte before its end\n");
        std::abort();
    }
    rtf.chop(1);
    if (!balanced(rtf)) {
        std::fprintf(stderr, "unbalanced groups:\n%s\n", rtf.constData());
        std::abort();
    }
    QBuffer back;
    back.open(QIODevice::WriteOnly);
    conv.ImportStream(rtf, back);
    // The buffer works on this array rather than on a copy, so the array has to outlive it.
    QByteArray bytes = back.data();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    render::FormattedText text;
    if (render::ReadFormattedText(in, text) != render::FormattedTextStatus::Ok) {
        std::fprintf(stderr, "our reader refused our RTF:\n%s\n", rtf.constData());
        std::abort();
    }
    return 0;
}
