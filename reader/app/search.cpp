// Page test and book search of the search window, free of widgets so that the search
// can be tested and measured on its own.

#include "reader/app/search.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/util/text_utils.h"
#include "reader/engine/docset/content_password.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/entities.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace readerapp {
namespace {

const std::array<unsigned char, 256>& kFold = engine::Cp1252FoldTable();

bool holds(const QByteArray& text, const QByteArray& word) {
    if (word.isEmpty() || word.size() > text.size()) {
        return false;
    }
    return memmem(text.constData(), static_cast<size_t>(text.size()), word.constData(),
                  static_cast<size_t>(word.size())) != nullptr;
}

// How common a folded byte is in running text (higher: more common). A word is looked
// for by scanning for its rarest byte and comparing the rest around each one found.
constexpr std::array<unsigned char, 256> makeCommonness() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[static_cast<size_t>(c)] = c >= 0x80 ? 30 : c > ' ' ? 40 : 10;
    }
    for (int c = '0'; c <= '9'; ++c) {
        table[static_cast<size_t>(c)] = 60;
    }
    const std::string_view byFrequency = "etaoinsrhldcumfpgwybvkxjqz";
    for (size_t i = 0; i < byFrequency.size(); ++i) {
        const auto small = static_cast<unsigned char>(byFrequency[i]);
        table[small] = static_cast<unsigned char>(100 + (byFrequency.size() - 1 - i) * 5);
        // Capitals stay in words only when caps are matched; they are rarer.
        table[small - 0x20u] = static_cast<unsigned char>(table[small] - 60);
    }
    table[' '] = 255;
    table['\n'] = 90;
    return table;
}

constexpr std::array<unsigned char, 256> kCommonness = makeCommonness();

// What a named reference, "&&" or an unknown one decodes to (a numeric one decodes to
// any byte).
constexpr bool madeByReference(unsigned char c) {
    return c == ' ' || c == '"' || c == '&' || c == '<' || c == '>' || c >= 0xA0;
}

#if defined(__SSE2__)
// The places in a sixteen-byte block that hold `a` or `b`, one bit each.
inline int placesOf(__m128i block, __m128i a, __m128i b) {
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, a), _mm_cmpeq_epi8(block, b)));
}
#endif

// The first of [p, end) that is `a` or `b`, else end.
inline const char* findEither(const char* p, const char* end, char a, char b) {
#if defined(__SSE2__)
    const __m128i as = _mm_set1_epi8(a);
    const __m128i bs = _mm_set1_epi8(b);
    while (end - p >= 16) {
        const int places = placesOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), as, bs);
        if (places != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(places));
        }
        p += 16;
    }
#endif
    while (p < end && *p != a && *p != b) {
        ++p;
    }
    return p;
}

// Copies [p, end) to `out` up to the first tag or NUL; both move along, and `hash` is
// set when a "#" went by (or was read with them). A copy may write up to sixteen bytes
// at `out` while it stays at or before `p` in a buffer of the same size: the callers
// never write more than they read, so `out` always has that room.
inline void copyText(const char*& p, const char* end, char*& out, bool& hash) {
#if defined(__SSE2__)
    const __m128i tags = _mm_set1_epi8('<');
    const __m128i nuls = _mm_setzero_si128();
    const __m128i hashes = _mm_set1_epi8('#');
    __m128i hashSeen = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        hashSeen = _mm_or_si128(hashSeen, _mm_cmpeq_epi8(block, hashes));
        const int places = placesOf(block, tags, nuls);
        if (places != 0) {
            const int at = __builtin_ctz(static_cast<unsigned>(places));
            p += at;
            out += at;
            break;
        }
        p += 16;
        out += 16;
    }
    hash |= _mm_movemask_epi8(hashSeen) != 0;
#endif
    while (p < end && *p != '<' && *p != '\0') {
        hash |= *p == '#';
        *out++ = *p++;
    }
}

// The stored markup [data, end) up to its first NUL with its tags left out, written at
// `out` (room for end - data bytes); answers the end of what was written.
char* stripTags(const char* data, const char* end, bool oldFormat, char* out, bool& hash) {
    const char* p = data;
    while (true) {
        copyText(p, end, out, hash);
        if (p == end || *p == '\0') {
            return out;
        }
        // p is at a "<".
        const char letter = !oldFormat && p + 1 < end ? p[1] : '\0';
        if (letter == 'D' || letter == 'F' || letter == 'R') {
            // Hidden up to the closing tag in small letters.
            const char closer = static_cast<char>(letter + ('a' - 'A'));
            ++p;
            while (true) {
                p = findEither(p, end, '<', '\0');
                if (p == end || *p == '\0') {
                    return out;
                }
                if (end - p >= 3 && p[1] == closer && p[2] == '>') {
                    break;
                }
                ++p;
            }
            p += 3;
            continue;
        }
        if (letter == 'Z') {
            *out++ = '\n';
        }
        p = findEither(p, end, '>', '\0');
        if (p == end || *p == '\0') {
            return out;
        }
        ++p;
    }
}

// Longer than any character reference ("&", a name of up to six letters, ";").
constexpr qsizetype ReferenceWindow = 16;

// Decodes the character reference at p (an "&") into `decoded`; answers how many bytes
// it took.
qsizetype decodeReference(const char* p, const char* end, char& decoded) {
    // Or-ing 0x20 makes only the capital of a small letter that letter.
    const qsizetype left = end - p;
    const auto lower = [p](int i) { return static_cast<char>(p[i] | 0x20); };
    if (left >= 5 && lower(1) == 'a' && lower(2) == 'm' && lower(3) == 'p' && p[4] == ';') {
        decoded = '&';
        return 5;
    }
    if (left >= 4 && lower(1) == 'g' && lower(2) == 't' && p[3] == ';') {
        decoded = '>';
        return 4;
    }
    if (left >= 4 && lower(1) == 'l' && lower(2) == 't' && p[3] == ';') {
        decoded = '<';
        return 4;
    }
    // The rarer references: decoded by the engine over a window that holds the longest of
    // them, so it reads only what it would read in the whole text.
    const QByteArray window = QByteArray::fromRawData(p, std::min<qsizetype>(ReferenceWindow, left));
    qsizetype pos = 0;
    decoded = engine::DecodeCharReference(window, pos);
    return pos;
}

// Copies `size` bytes sixteen at a time: reads and writes up to fifteen bytes more.
inline void copyRun(const char* from, qsizetype size, char* to) {
#if defined(__SSE2__)
    for (qsizetype i = 0; i < size; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    }
#else
    std::memcpy(to, from, static_cast<size_t>(size));
#endif
}

}  // namespace

QByteArrayView SearchText::Strip(const QByteArray& markup, bool oldFormat) {
    // Neither step writes more than it reads, and both may read and write sixteen bytes at
    // a time past the end.
    const qsizetype size = markup.size();
    if (stripped_.size() < size + Slack) {
        stripped_.resize(size + Slack);
        text_.resize(size + Slack);
    }
    const char* data = markup.constData();
    char* stripped = stripped_.data();
    hasHash_ = false;
    strippedSize_ = stripTags(data, data + size, oldFormat, stripped, hasHash_) - stripped;
    return {stripped, strippedSize_};
}

QByteArrayView SearchText::Decode() {
    const char* in = stripped_.constData();
    const qsizetype size = strippedSize_;
    // First every "&", so that each step below starts from a known place rather than
    // from a scan that waits for the step before.
    ampersands_.clear();
    for (qsizetype block = 0; block < size; block += 16) {
#if defined(__SSE2__)
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + block));
        auto places = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&'))));
#else
        unsigned places = 0;
        for (int i = 0; i < 16; ++i) {
            places |= in[block + i] == '&' ? 1u << i : 0u;
        }
#endif
        if (size - block < 16) {
            places &= (1u << (size - block)) - 1;
        }
        for (; places != 0; places &= places - 1) {
            ampersands_.push_back(block + __builtin_ctz(places));
        }
    }
    char* out = text_.data();
    qsizetype read = 0;
    qsizetype written = 0;
    for (const qsizetype at : ampersands_) {
        if (at < read) {
            continue;  // taken by the reference before ("&&", "&#&")
        }
        copyRun(in + read, at - read, out + written);
        written += at - read;
        read = at + decodeReference(in + at, in + size, out[written]);
        ++written;
    }
    copyRun(in + read, size - read, out + written);
    return {out, written + (size - read)};
}

QByteArrayView SearchText::Make(const QByteArray& markup, bool oldFormat) {
    Strip(markup, oldFormat);
    return Decode();
}

QByteArray FoldCaseCp1252(QByteArray text) {
    return engine::FoldCaseCp1252(std::move(text));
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
    : words_(NormaliseWords(boxes)), matchCase_(matchCase) {
    const QByteArray* words[] = {&words_.word, &words_.and1, &words_.orWord, &words_.and2};
    // The text bytes that match a word byte: itself and, caps ignored, its capital.
    const auto matching = [matchCase](unsigned char c) {
        std::array<char, 2> bytes{static_cast<char>(c), static_cast<char>(c)};
        for (int capital = 0; capital < 256 && !matchCase; ++capital) {
            if (capital != c && kFold[static_cast<size_t>(capital)] == c) {
                bytes[1] = static_cast<char>(capital);
            }
        }
        return bytes;
    };
    for (size_t i = 0; i < needles_.size(); ++i) {
        Needle& needle = needles_[i];
        needle.bytes = matchCase ? *words[i] : FoldCaseCp1252(*words[i]);
        if (needle.bytes.isEmpty()) {
            continue;
        }
        // The rarest byte, and the rarest at another place (the same one in a one-byte word).
        const auto commonness = [&needle](qsizetype at) {
            return kCommonness[static_cast<unsigned char>(needle.bytes[at])];
        };
        auto& [anchor, second] = needle.scanAt;
        for (qsizetype at = 1; at < needle.bytes.size(); ++at) {
            if (commonness(at) < commonness(anchor)) {
                anchor = at;
            }
        }
        second = anchor == 0 ? needle.bytes.size() - 1 : 0;
        for (qsizetype at = 0; at < needle.bytes.size(); ++at) {
            if (at != anchor && commonness(at) < commonness(second)) {
                second = at;
            }
        }
        needle.scanBytes = {matching(static_cast<unsigned char>(needle.bytes[anchor])),
                            matching(static_cast<unsigned char>(needle.bytes[second]))};
        const auto madeByReferenceAt = [&](qsizetype at) {
            const auto [small, capital] = matching(static_cast<unsigned char>(needle.bytes[at]));
            return madeByReference(static_cast<unsigned char>(small)) ||
                   madeByReference(static_cast<unsigned char>(capital));
        };
        needle.rulesOut = madeByReferenceAt(anchor) ? Needle::RulesOut::Never : Needle::RulesOut::ByAnchor;
        for (qsizetype at = 0; at < needle.bytes.size() && !madeByReferenceAt(at); ++at) {
            if (at + 1 == needle.bytes.size()) {
                needle.rulesOut = Needle::RulesOut::ByWord;
            }
        }
    }
}

QByteArray PageSearcher::TestText(const QByteArray& text) {
    return test(text);
}

QByteArray PageSearcher::TestMarkup(const QByteArray& markup, bool oldFormat) {
    return mayMatch(text_.Strip(markup, oldFormat)) ? test(text_.Decode()) : QByteArray();
}

QByteArray PageSearcher::TestPage(engine::TAEHset& set, int index) {
    engine::TAEHoggetto* page = set.GetObject(0, index);
    if (!page || page->IsDeleted() || !page->HasContent() || !engine::DecodifIfNeeded(*page)) {
        return {};
    }
    const bool oldFormat = page->Kind() == 0 && page->Record().byteAt(engine::layout::page::TextFormat) < 2;
    return TestMarkup(page->ContentBytes(), oldFormat);
}

bool PageSearcher::mayMatch(QByteArrayView stripped) const {
    // Every reference decodes to one byte. Without a numeric one (no "#"), a reference
    // decodes to a byte that madeByReference names; every other byte of the page's text is
    // a byte of its text before decoding, next to the same bytes there. So a word none of
    // whose bytes a reference makes is in the page's text only if it is in the text before
    // decoding, and a word whose anchor no reference makes only if its anchor is there:
    // most pages that lack a word are ruled out without decoding their references.
    const char* end = stripped.data() + stripped.size();
    const bool numeric = text_.HasHash();
    const auto mayHold = [&](const Needle& needle) {
        if (needle.bytes.isEmpty()) {
            return false;
        }
        if (numeric) {
            return true;
        }
        if (needle.rulesOut == Needle::RulesOut::Never) {
            return true;
        }
        // The anchor alone first: one load per sixteen bytes rules most pages out.
        const char* anchor = findEither(stripped.data(), end, needle.scanBytes[0][0], needle.scanBytes[0][1]);
        return anchor != end && (needle.rulesOut == Needle::RulesOut::ByAnchor || find(stripped, needle));
    };
    return (mayHold(needles_[0]) && (needles_[1].bytes.isEmpty() || mayHold(needles_[1]))) ||
           (mayHold(needles_[2]) && (needles_[3].bytes.isEmpty() || mayHold(needles_[3])));
}

QByteArray PageSearcher::test(QByteArrayView text) const {
    const auto holds = [&](const Needle& needle) { return find(text, needle); };
    if (holds(needles_[0]) && (needles_[1].bytes.isEmpty() || holds(needles_[1]))) {
        return words_.word;
    }
    if (holds(needles_[2]) && (needles_[3].bytes.isEmpty() || holds(needles_[3]))) {
        return words_.orWord;
    }
    return {};
}

bool PageSearcher::find(QByteArrayView text, const Needle& needle) const {
    const qsizetype size = needle.bytes.size();
    if (size == 0 || size > text.size()) {
        return false;
    }
    const char* word = needle.bytes.constData();
    const auto matchesAt = [&](const char* start) {
        if (matchCase_) {
            return std::memcmp(start, word, static_cast<size_t>(size)) == 0;
        }
        for (qsizetype i = 0; i < size; ++i) {
            if (kFold[static_cast<unsigned char>(start[i])] != static_cast<unsigned char>(word[i])) {
                return false;
            }
        }
        return true;
    };
    const auto& [anchor, second] = needle.scanAt;
    const auto& [a0, a1] = needle.scanBytes[0];
    const auto& [b0, b1] = needle.scanBytes[1];
    // Places where a match may start: [0, starts).
    const qsizetype starts = text.size() - size + 1;
    qsizetype s = 0;
#if defined(__SSE2__)
    // Sixteen starting places at a time: those where both scan bytes are in place.
    const __m128i as[] = {_mm_set1_epi8(a0), _mm_set1_epi8(a1)};
    const __m128i bs[] = {_mm_set1_epi8(b0), _mm_set1_epi8(b1)};
    for (; s + 16 <= starts; s += 16) {
        const __m128i atAnchor = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + s + anchor));
        const __m128i atSecond = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + s + second));
        const __m128i hits =
            _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(atAnchor, as[0]), _mm_cmpeq_epi8(atAnchor, as[1])),
                          _mm_or_si128(_mm_cmpeq_epi8(atSecond, bs[0]), _mm_cmpeq_epi8(atSecond, bs[1])));
        for (unsigned places = static_cast<unsigned>(_mm_movemask_epi8(hits)); places != 0; places &= places - 1) {
            if (matchesAt(text.data() + s + __builtin_ctz(places))) {
                return true;
            }
        }
    }
#endif
    for (; s < starts; ++s) {
        const char* start = text.data() + s;
        const bool maybe = (start[anchor] == a0 || start[anchor] == a1) && (start[second] == b0 || start[second] == b1);
        if (maybe && matchesAt(start)) {
            return true;
        }
    }
    return false;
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
