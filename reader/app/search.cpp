// Page test and book search of the search window, free of widgets so that the search
// can be tested and measured on its own.

#include "reader/app/search.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/content_password.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/entities.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace readerapp {
namespace {

// Windows-1252 byte → its small letter (itself when not a capital).
constexpr std::array<unsigned char, 256> makeFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[static_cast<size_t>(c)] = static_cast<unsigned char>(c + 0x20);
    }
    // À..Þ except × (0xD7).
    for (int c = 0xC0; c <= 0xDE; ++c) {
        if (c != 0xD7) {
            table[static_cast<size_t>(c)] = static_cast<unsigned char>(c + 0x20);
        }
    }
    table[0x8A] = 0x9A;  // Š
    table[0x8C] = 0x9C;  // Œ
    table[0x8E] = 0x9E;  // Ž
    table[0x9F] = 0xFF;  // Ÿ
    return table;
}

constexpr std::array<unsigned char, 256> kFold = makeFoldTable();

bool holds(const QByteArray& text, const QByteArray& word) {
    if (word.isEmpty() || word.size() > text.size()) {
        return false;
    }
    return memmem(text.constData(), static_cast<size_t>(text.size()), word.constData(),
                  static_cast<size_t>(word.size())) != nullptr;
}

// Folds in place what kFold folds, written without a table so that the compiler can
// fold sixteen or more bytes per step.
void foldInPlace(char* text, qsizetype size) {
    auto* bytes = reinterpret_cast<unsigned char*>(text);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = bytes[i];
        const bool ascii = static_cast<unsigned char>(c - 'A') < 26;
        const bool accented = static_cast<unsigned char>(c - 0xC0) < 31 && c != 0xD7;
        const bool pairOf9x = c == 0x8A || c == 0x8C || c == 0x8E;
        unsigned char add = (ascii || accented) ? 0x20 : 0;
        add |= pairOf9x ? 0x10 : 0;
        add |= c == 0x9F ? 0x60 : 0;
        bytes[i] = static_cast<unsigned char>(c + add);
    }
}

// The stored markup [data, end) with its tags left out, written at `out` (which has room
// for end - data bytes); answers the end of what was written.
char* stripTags(const char* data, const char* end, bool oldFormat, char* out) {
    const char* p = data;
    while (p < end) {
        if (*p != '<') {
            const void* tag = std::memchr(p, '<', static_cast<size_t>(end - p));
            const char* runEnd = tag ? static_cast<const char*>(tag) : end;
            std::memcpy(out, p, static_cast<size_t>(runEnd - p));
            out += runEnd - p;
            p = runEnd;
            continue;
        }
        const char letter = !oldFormat && p + 1 < end ? p[1] : '\0';
        if (letter == 'D' || letter == 'F' || letter == 'R') {
            const char closer[] = {'<', static_cast<char>(letter + ('a' - 'A')), '>'};
            const void* closed = memmem(p, static_cast<size_t>(end - p), closer, sizeof closer);
            if (!closed) {
                break;
            }
            p = static_cast<const char*>(closed) + sizeof closer;
            continue;
        }
        if (letter == 'Z') {
            *out++ = '\n';
        }
        const void* close = std::memchr(p, '>', static_cast<size_t>(end - p));
        if (!close) {
            break;
        }
        p = static_cast<const char*>(close) + 1;
    }
    return out;
}

// True when `text` starts with the small-letter `name`, capitals A..Z taken as small.
bool startsWithAnyCase(const char* text, const char* end, std::string_view name) {
    if (end - text < static_cast<qsizetype>(name.size())) {
        return false;
    }
    for (const char n : name) {
        char c = *text++;
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != n) {
            return false;
        }
    }
    return true;
}

// No character reference is longer than this ("&" + a six-letter name + ";").
constexpr qsizetype ReferenceWindow = 16;

// Decodes the character references of [text, text + size) in place (a reference never
// decodes to more bytes than it takes); answers the new size.
qsizetype decodeReferencesInPlace(char* text, qsizetype size) {
    const char* end = text + size;
    const void* first = std::memchr(text, '&', static_cast<size_t>(size));
    if (!first) {
        return size;
    }
    char* out = static_cast<char*>(const_cast<void*>(first));
    const char* p = out;
    while (p < end) {
        // p is at an "&".
        if (startsWithAnyCase(p + 1, end, "amp;")) {
            *out++ = '&';
            p += 5;
        } else if (startsWithAnyCase(p + 1, end, "gt;")) {
            *out++ = '>';
            p += 4;
        } else if (startsWithAnyCase(p + 1, end, "lt;")) {
            *out++ = '<';
            p += 4;
        } else {
            // The rarer references: decoded by the engine over a window that holds the
            // longest of them, so it reads only what it would read in the whole text.
            const QByteArray window = QByteArray::fromRawData(p, std::min<qsizetype>(ReferenceWindow, end - p));
            qsizetype pos = 0;
            *out++ = engine::DecodeCharReference(window, pos);
            p += pos;
        }
        const void* next = std::memchr(p, '&', static_cast<size_t>(end - p));
        const char* runEnd = next ? static_cast<const char*>(next) : end;
        std::memmove(out, p, static_cast<size_t>(runEnd - p));
        out += runEnd - p;
        p = runEnd;
    }
    return out - text;
}

}  // namespace

void SearchTextOf(const QByteArray& markup, bool oldFormat, QByteArray& out) {
    const char* data = markup.constData();
    const void* nul = std::memchr(data, '\0', static_cast<size_t>(markup.size()));
    const char* end = nul ? static_cast<const char*>(nul) : data + markup.size();
    // Neither step ever writes more than it reads.
    out.resize(end - data);
    char* text = out.data();
    const qsizetype stripped = stripTags(data, end, oldFormat, text) - text;
    out.resize(decodeReferencesInPlace(text, stripped));
}

QByteArray FoldCaseCp1252(QByteArray text) {
    for (char& c : text) {
        c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    }
    return text;
}

SearchWords NormaliseWords(SearchWords words) {
    if (words.word.isEmpty() && !words.and1.isEmpty()) {
        words.word = std::exchange(words.and1, {});
    } else if (words.word.isEmpty() && words.and1.isEmpty()) {
        words.word = std::exchange(words.orWord, {});
        words.and1 = std::exchange(words.and2, {});
    }
    if (words.orWord.isEmpty() && !words.and2.isEmpty()) {
        words.orWord = std::exchange(words.and2, {});
    }
    return words;
}

QByteArray PageTest(const QByteArray& text, const SearchWords& boxes, bool matchCase) {
    const SearchWords words = NormaliseWords(boxes);
    if (matchCase) {
        if (holds(text, words.word) && (words.and1.isEmpty() || holds(text, words.and1))) {
            return words.word;
        }
        if (holds(text, words.orWord) && (words.and2.isEmpty() || holds(text, words.and2))) {
            return words.orWord;
        }
        return {};
    }
    const QByteArray folded = FoldCaseCp1252(text);
    if (holds(folded, FoldCaseCp1252(words.word)) &&
        (words.and1.isEmpty() || holds(folded, FoldCaseCp1252(words.and1)))) {
        return words.word;
    }
    if (holds(folded, FoldCaseCp1252(words.orWord)) &&
        (words.and2.isEmpty() || holds(folded, FoldCaseCp1252(words.and2)))) {
        return words.orWord;
    }
    return {};
}

PageSearcher::PageSearcher(const SearchWords& boxes, bool matchCase)
    : words_(NormaliseWords(boxes)), needles_(words_), matchCase_(matchCase) {
    if (!matchCase) {
        for (QByteArray* needle : {&needles_.word, &needles_.and1, &needles_.orWord, &needles_.and2}) {
            *needle = FoldCaseCp1252(*needle);
        }
    }
    canMatch_ = !needles_.word.isEmpty() || !needles_.orWord.isEmpty();
}

QByteArray PageSearcher::TestText(const QByteArray& text) {
    text_ = text;
    text_.detach();
    return testBuffer();
}

QByteArray PageSearcher::TestPage(engine::TAEHset& set, int index) {
    engine::TAEHoggetto* page = set.GetObject(0, index);
    if (!page || page->IsDeleted() || !page->HasContent() || !engine::DecodifIfNeeded(*page) || !canMatch_) {
        return {};
    }
    const bool oldFormat = page->Kind() == 0 && page->Record().byteAt(engine::layout::page::TextFormat) < 2;
    SearchTextOf(page->ContentBytes(), oldFormat, text_);
    return testBuffer();
}

QByteArray PageSearcher::testBuffer() {
    if (!canMatch_ || text_.isEmpty()) {
        return {};
    }
    if (!matchCase_) {
        foldInPlace(text_.data(), text_.size());
    }
    if (holds(text_, needles_.word) && (needles_.and1.isEmpty() || holds(text_, needles_.and1))) {
        return words_.word;
    }
    if (holds(text_, needles_.orWord) && (needles_.and2.isEmpty() || holds(text_, needles_.and2))) {
        return words_.orWord;
    }
    return {};
}

QByteArray PageTestAt(engine::TAEHset& set, int index, const SearchWords& words, bool matchCase) {
    return PageSearcher(words, matchCase).TestPage(set, index);
}

QList<int> PagesMeetingCriteria(engine::TAEHset& set, const SearchWords& words, bool matchCase) {
    QList<int> pages;
    PageSearcher searcher(words, matchCase);
    const int count = set.GetObjectCount(0);
    for (int i = 0; i < count; ++i) {
        if (!searcher.TestPage(set, i).isEmpty()) {
            pages.append(i);
        }
    }
    return pages;
}

BookSearch::Hit BookSearch::Next(engine::TAEHset& set, int mainPage, const SearchWords& words, bool matchCase) {
    const int start = (restartAtTop_ && mainPage <= 0) ? 0 : mainPage + 1;
    restartAtTop_ = false;
    const int count = set.GetObjectCount(0);
    PageSearcher searcher(words, matchCase);
    for (int i = start; i < count; ++i) {
        QByteArray word = searcher.TestPage(set, i);
        if (!word.isEmpty()) {
            return {i, std::move(word)};
        }
    }
    restartAtTop_ = true;
    return {};
}

}  // namespace readerapp
