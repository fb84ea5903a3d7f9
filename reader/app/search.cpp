// Page test and book search of the search window, free of widgets so that the search
// can be tested and measured on its own.

#include "reader/app/search.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"

#include <array>
#include <cstring>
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

}  // namespace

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

QByteArray PageTestAt(engine::TAEHset& set, int index, const SearchWords& words, bool matchCase) {
    engine::TAEHoggetto* page = set.GetObject(0, index);
    if (!page || page->IsDeleted()) {
        return {};
    }
    const QByteArray text = page->SearchableText();
    return text.isEmpty() ? QByteArray() : PageTest(text, words, matchCase);
}

QList<int> PagesMeetingCriteria(engine::TAEHset& set, const SearchWords& words, bool matchCase) {
    QList<int> pages;
    const int count = set.GetObjectCount(0);
    for (int i = 0; i < count; ++i) {
        if (!PageTestAt(set, i, words, matchCase).isEmpty()) {
            pages.append(i);
        }
    }
    return pages;
}

BookSearch::Hit BookSearch::Next(engine::TAEHset& set, int mainPage, const SearchWords& words, bool matchCase) {
    const int start = (restartAtTop_ && mainPage <= 0) ? 0 : mainPage + 1;
    restartAtTop_ = false;
    const int count = set.GetObjectCount(0);
    for (int i = start; i < count; ++i) {
        QByteArray word = PageTestAt(set, i, words, matchCase);
        if (!word.isEmpty()) {
            return {i, std::move(word)};
        }
    }
    restartAtTop_ = true;
    return {};
}

}  // namespace readerapp
