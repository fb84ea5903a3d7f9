#include "reader/app/search.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/app/tests/search_book.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace readerapp {
namespace {

struct PageCase {
    const char* name;
    QByteArray text;
    SearchWords words;
    bool matchCase;
    QByteArray expected;
};

const PageCase PageCases[] = {
    {"word found", "the red fox", {"red", {}, {}, {}}, false, "red"},
    {"word absent", "the red fox", {"blue", {}, {}, {}}, false, {}},
    {"word with its and word", "the red fox", {"red", "fox", {}, {}}, false, "red"},
    {"word without its and word is no hit", "the red fox", {"red", "dog", {}, {}}, false, {}},
    {"or word when the word fails", "the red fox", {"blue", {}, "fox", {}}, false, "fox"},
    {"or word needs its own and word", "the red fox", {"blue", {}, "fox", "dog"}, false, {}},
    {"or word with its and word", "the red fox", {"blue", {}, "fox", "the"}, false, "fox"},
    {"word lacking its and word falls to the or pair", "the red fox", {"red", "dog", "fox", {}}, false, "fox"},
    {"only the or word", "the red fox", {{}, {}, "fox", {}}, false, "fox"},
    {"only an and word moves into the word", "the red fox", {{}, "red", {}, {}}, false, "red"},
    {"second and word moves into the or place", "the red fox", {"blue", {}, {}, "fox"}, false, "fox"},
    {"all boxes empty", "the red fox", {{}, {}, {}, {}}, false, {}},
    {"empty or box never matches", "the red fox", {"blue", "red", {}, {}}, false, {}},
    {"caps ignored", "The Red Fox", {"RED", {}, {}, {}}, false, "RED"},
    {"caps matched: capitals miss small letters", "the red fox", {"RED", {}, {}, {}}, true, {}},
    {"caps matched: same letters", "the RED fox", {"RED", {}, {}, {}}, true, "RED"},
    {"cp1252 capitals fold", "l'\xe9t\xe9 \xe0 \xbctre", {"\xc9T\xc9", {}, {}, {}}, false, "\xc9T\xc9"},
    {"cp1252 \x8a \x8c \x8e \x9f fold",
     "\x9a\x9c\x9e\xff",
     {"\x8a\x8c\x8e\x9f", {}, {}, {}},
     false,
     "\x8a\x8c\x8e\x9f"},
    {"multiplication sign is no letter", "\xf7", {"\xd7", {}, {}, {}}, false, {}},
    {"empty text", {}, {"a", {}, {}, {}}, false, {}},
};

TEST(PageTest, MatchesAsTheWordBoxesSay) {
    for (const PageCase& c : PageCases) {
        EXPECT_EQ(PageTest(c.text, c.words, c.matchCase), c.expected) << c.name;
    }
}

TEST(PageTest, PreparedSearcherAnswersAsThePlainTest) {
    for (const PageCase& c : PageCases) {
        EXPECT_EQ(PageSearcher(c.words, c.matchCase).TestText(c.text), c.expected) << c.name;
    }
    // One searcher over several texts: what a text leaves in the buffer never reaches the next.
    PageSearcher searcher({"fox", {}, {}, {}}, false);
    EXPECT_EQ(searcher.TestText("a FOX and more text after it"), "fox");
    EXPECT_EQ(searcher.TestText("fo"), "");
    EXPECT_EQ(searcher.TestText("xfox"), "fox");
    EXPECT_EQ(searcher.TestText(""), "");
}

TEST(PageTest, PreparedSearcherFindsAWordAtEveryPlace) {
    // Sixteen places are tested at a time: a word at each place of a text of near misses
    // (all but its last letter), at its very end, and only near misses.
    for (const bool matchCase : {false, true}) {
        const QByteArray word = matchCase ? "Zq\xc9w" : "zQ\xe9w";
        PageSearcher searcher({word, {}, {}, {}}, matchCase);
        for (int at = 0; at + word.size() <= 40; ++at) {
            QByteArray text = (QByteArray("Zq\xc9") + 'e').repeated(10);
            text.replace(at, 4, "Zq\xc9w");
            EXPECT_EQ(searcher.TestText(text), word) << at << " " << matchCase;
            text[at + 3] = 'e';
            EXPECT_EQ(searcher.TestText(text), "") << at << " " << matchCase;
        }
    }
}

// The search text made from stored markup in one pass is what the engine's searchable text
// gives for the same page, byte for byte.
struct MarkupCase {
    const char* name;
    QByteArray markup;
};

const MarkupCase MarkupCases[] = {
    {"plain", "plain words"},
    {"empty", ""},
    {"only tags", "<Z S0 ><B></b>"},
    {"tag inside a word", "har<B>bo</b>ur"},
    {"paragraph tag gives a line break", "one<Z S0 >two"},
    {"paragraph tag without its end", "one<Z S0"},
    {"hidden run", "a<D hidden>secret<d>b<F x>f<f>c<R y>r<r>d"},
    {"hidden run never closed", "a<D hidden>secret"},
    {"hidden run closed by a capital", "a<D x>s<D>t<d>u"},
    {"lone brackets", "a > b < c"},
    {"bracket last", "text<"},
    {"NUL ends the text", QByteArray("abc\0def<B>ghi", 14)},
    {"NUL inside a tag", QByteArray("ab<B\0>cd", 9)},
    {"NUL inside a hidden run", QByteArray("ab<D x>s\0<d>cd", 15)},
    {"references", "&amp; &AMP; &Amp; &gt; &LT; &lt &quot; &QUOT; &eacute; &Eacute &frac14; &yuml;"},
    {"numeric references", "&#65;&#233; &#300; &#8364; &#x41; &#; &#1234; &#12"},
    {"double ampersand", "&&; && &&&"},
    {"unknown reference", "&foo; &; & a"},
    {"reference at the end", "x &amp"},
    {"ampersand last", "x &"},
    {"numeric reference at the end", "x &#23"},
    {"six-letter name at the end", "x &Agrave"},
    {"reference split by a tag", "&am<B>p; &<Z S0 >amp; &e<B>acute;"},
    {"tag text made by references stays text", "&lt;B&gt;bold&lt;/b&gt;"},
    {"reference after a hidden run", "<D x>&amp;<d>&amp;"},
    {"cp1252 capitals", "\xc9T\xc9 \x8a\x8c\x8e\x9f \xd7"},
    {"long runs", QByteArray(40, 'a') + "&amp;" + QByteArray(17, 'b') + "<B>" + QByteArray(15, 'c') + "&lt;" +
                      QByteArray(33, 'd') + "<Z S0 >" + QByteArray(16, 'e')},
};

void expectSameSearchText(const QByteArray& markup, const char* name) {
    for (const int format : {1, 2}) {
        auto page = engine::MakeObjectOfKind(0);
        page->Record().setByte(engine::layout::page::TextFormat, static_cast<quint8>(format));
        page->SetContent(markup);
        // The buffers hold a longer text made before, ampersands up to their end.
        SearchText maker;
        maker.Make("left over<B>" + QByteArray(200, '&'), false);
        EXPECT_EQ(maker.Make(markup, format < 2).toByteArray(), page->SearchableText())
            << name << ", text format " << format;
    }
}

TEST(SearchText, GivesTheEnginesSearchableText) {
    for (const MarkupCase& c : MarkupCases) {
        expectSameSearchText(c.markup, c.name);
    }
    // A reference and a tag at every place of a sixteen-byte step.
    for (int at = 0; at < 40; ++at) {
        const QByteArray lead(at, 'x');
        expectSameSearchText(lead + "&amp;y<B>z", "reference at each place");
        expectSameSearchText(lead + "<Z S0 >y&eacute", "tag at each place");
        expectSameSearchText(lead + "&", "ampersand last at each place");
    }
}

// Markup strung together from pieces that make and break tags and references, and that
// hold, hide or make (by a reference) the letters z and q.
QByteArray randomMarkup(QRandomGenerator& random) {
    static const QByteArrayList pieces =
        QByteArray(
            "&|amp;|AMP|lt;|gt|#|9|23|;|<|>|Z|D|<d>|F|<f>|R|eacute|frac14|a|Word |\xc9|\x9f|z|Q|&#122;|&#81|"
            "&<B>#122;|<B z>|<Z q>")
            .split('|') +
        QByteArrayList{QByteArray(1, '\0'), QByteArray(17, 'w')};
    QByteArray markup;
    const int count = random.bounded(1, 24);
    for (int i = 0; i < count; ++i) {
        markup += pieces[random.bounded(static_cast<int>(pieces.size()))];
    }
    return markup;
}

TEST(SearchText, GivesTheEnginesSearchableTextForRandomMarkup) {
    QRandomGenerator random(20);
    for (int round = 0; round < 3000; ++round) {
        const QByteArray markup = randomMarkup(random);
        expectSameSearchText(markup, markup.toHex().constData());
        if (HasFailure()) {
            return;
        }
    }
}

// Random markup and random word boxes: the prepared searcher, which rules pages out before
// decoding their references, answers what the plain test on the engine's text answers.
TEST(PageSearcherTest, AnswersAsThePlainTestForRandomMarkupAndWords) {
    const QByteArray letters[] = {"z", "Z", "q", "a", "w", "&", "#", "\n", " ", "\xe9", "\xc9", "9", "<"};
    const auto randomWord = [&](QRandomGenerator& random) {
        QByteArray word;
        const int size = random.bounded(4);  // empty now and then
        for (int i = 0; i < size; ++i) {
            word += letters[random.bounded(static_cast<int>(std::size(letters)))];
        }
        return word;
    };
    QRandomGenerator random(104);
    int hits = 0;
    for (int round = 0; round < 3000; ++round) {
        const QByteArray markup = randomMarkup(random);
        const bool oldFormat = random.bounded(4) == 0;
        const bool matchCase = random.bounded(2) == 0;
        const SearchWords words{randomWord(random), random.bounded(3) ? QByteArray() : randomWord(random),
                                random.bounded(2) ? QByteArray() : randomWord(random),
                                random.bounded(3) ? QByteArray() : randomWord(random)};
        auto page = engine::MakeObjectOfKind(0);
        page->Record().setByte(engine::layout::page::TextFormat, oldFormat ? 1 : 2);
        page->SetContent(markup);
        const QByteArray expected = PageTest(page->SearchableText(), words, matchCase);
        ASSERT_EQ(PageSearcher(words, matchCase).TestMarkup(markup, oldFormat), expected)
            << markup.toHex().constData() << " / " << words.word.toHex().constData() << " "
            << words.and1.toHex().constData() << " " << words.orWord.toHex().constData() << " "
            << words.and2.toHex().constData() << " / " << matchCase;
        hits += !expected.isEmpty();
    }
    // The rounds stop on some pages and pass many more.
    EXPECT_GT(hits, 100);
    EXPECT_LT(hits, 2500);
}

// Three pages: a word only on page 0, one on pages 1 and 2, markup around the words.
class BookSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        aehbuild::BookPlan plan;
        const QByteArray texts[] = {
            "<Z S0 >Welcome to the <B>harbour</b> book",
            "<Z S0 >The ship leaves the harbour<Z S0 >at dawn",
            "<Z S0 >The ship comes back<D hidden>secret<d> at dusk",
        };
        for (const QByteArray& text : texts) {
            aehbuild::ObjectPlan page;
            page.kind = 0;
            page.title = "Page";
            page.content = text + '\0';
            plan.objects.append(page);
        }
        OpenPlannedBook(set_, folder_.filePath("three.aeh"), plan);
        if (HasFatalFailure()) return;
        ASSERT_EQ(set_.GetObjectCount(0), 3);
    }
    QTemporaryDir folder_;
    engine::TAEHset set_;
};

TEST_F(BookSearchTest, StepsForwardWrapsAndThenTestsPageZero) {
    BookSearch search;
    const SearchWords harbour{"Harbour", {}, {}, {}};
    // From page 0 the next hit is page 1; past it nothing up to the last page.
    EXPECT_EQ(search.Next(set_, 0, harbour, false).page, 1);
    EXPECT_EQ(search.Next(set_, 1, harbour, false).page, -1);
    // The reader is now on page 0: the next search tests page 0 itself.
    const BookSearch::Hit again = search.Next(set_, 0, harbour, false);
    EXPECT_EQ(again.page, 0);
    EXPECT_EQ(again.word, "Harbour");
    // Having found page 0, the search goes on after it.
    EXPECT_EQ(search.Next(set_, 0, harbour, false).page, 1);
}

TEST_F(BookSearchTest, WordOnlyOnPageZeroIsFoundAfterTheWrap) {
    BookSearch search;
    const SearchWords welcome{"welcome", {}, {}, {}};
    EXPECT_EQ(search.Next(set_, 2, welcome, false).page, -1);
    EXPECT_EQ(search.Next(set_, 0, welcome, false).page, 0);
}

TEST_F(BookSearchTest, WrapIsForgottenWhenTheReaderMovedOn) {
    BookSearch search;
    const SearchWords ship{"ship", {}, {}, {}};
    EXPECT_EQ(search.Next(set_, 2, ship, false).page, -1);
    // The reader went to page 1 meanwhile: the search starts after it.
    EXPECT_EQ(search.Next(set_, 1, ship, false).page, 2);
}

TEST_F(BookSearchTest, LooksOnlyAtTheTextBetweenTags) {
    // Tag names and skipped D content are not page text; a paragraph joins lines.
    EXPECT_TRUE(PagesMeetingCriteria(set_, {"secret", {}, {}, {}}, false).isEmpty());
    EXPECT_TRUE(PagesMeetingCriteria(set_, {"hidden", {}, {}, {}}, false).isEmpty());
    EXPECT_EQ(PagesMeetingCriteria(set_, {"ship", {}, {}, {}}, false), (QList<int>{1, 2}));
    EXPECT_EQ(PagesMeetingCriteria(set_, {"ship", "dusk", "welcome", {}}, false), (QList<int>{0, 2}));
    EXPECT_EQ(PagesMeetingCriteria(set_, {"dawn", {}, {}, {}}, true), (QList<int>{1}));
}

// Every markup case as a page, every other one in the old text format: the prepared
// searcher stops on the pages that the plain test on the engine's text stops on.
TEST(PageSearcherTest, AnswersAsThePlainTestOnEveryPageOfABook) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    aehbuild::BookPlan plan;
    for (qsizetype i = 0; i < static_cast<qsizetype>(std::size(MarkupCases)); ++i) {
        aehbuild::ObjectPlan page;
        page.kind = 0;
        page.title = "Page";
        page.content = MarkupCases[i].markup + '\0';
        page.patches.append(aehbuild::Patch::byte(engine::layout::page::TextFormat, i % 2 ? 1 : 2));
        plan.objects.append(page);
    }
    engine::TAEHset set;
    OpenPlannedBook(set, folder.filePath("cases.aeh"), plan);
    if (HasFatalFailure()) return;
    ASSERT_EQ(set.GetObjectCount(0), static_cast<int>(std::size(MarkupCases)));

    const SearchWords wordCases[] = {
        {"&", {}, {}, {}},       {"<b>", {}, {}, {}}, {"\xe9t\xe9", {}, {}, {}}, {"secret", {}, {}, {}},
        {"harbour", {}, {}, {}}, {"\n", {}, {}, {}},  {"WORD", {}, {}, {}},      {"aaaa&bbb", {}, {}, {}},
        {{}, {}, {}, {}},        {{}, {}, {}, "d"},   {"zzz", {}, "d", "c"},     {"a", "zzz", "b", {}},
        {"\x9a", {}, {}, {}},    {"A", {}, {}, {}},   {" ", {}, "x", {}},        {"ww", "a", {}, {}},
    };
    int hits = 0;
    int misses = 0;
    for (const bool matchCase : {false, true}) {
        for (const SearchWords& words : wordCases) {
            PageSearcher searcher(words, matchCase);
            for (int i = 0; i < set.GetObjectCount(0); ++i) {
                const QByteArray expected = PageTest(set.GetObject(0, i)->SearchableText(), words, matchCase);
                EXPECT_EQ(searcher.TestPage(set, i), expected)
                    << MarkupCases[i].name << " / " << words.word.toStdString() << " / " << matchCase;
                EXPECT_EQ(PageTestAt(set, i, words, matchCase), expected) << MarkupCases[i].name;
                ++(expected.isEmpty() ? misses : hits);
            }
        }
    }
    // The table stops on some pages and passes others.
    EXPECT_GT(hits, 20);
    EXPECT_GT(misses, 20);
}

}  // namespace
}  // namespace readerapp
