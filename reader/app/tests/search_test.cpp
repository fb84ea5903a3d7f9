#include "reader/app/search.h"

#include "reader/engine/docset/aeh_set.h"
#include "reader/app/tests/search_book.h"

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

TEST(PageTest, MatchesAsTheWordBoxesSay) {
    const PageCase cases[] = {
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
        {"cp1252 \x8a \x8c \x8e \x9f fold", "\x9a\x9c\x9e\xff", {"\x8a\x8c\x8e\x9f", {}, {}, {}}, false, "\x8a\x8c\x8e\x9f"},
        {"multiplication sign is no letter", "\xf7", {"\xd7", {}, {}, {}}, false, {}},
        {"empty text", {}, {"a", {}, {}, {}}, false, {}},
    };
    for (const PageCase& c : cases) {
        EXPECT_EQ(PageTest(c.text, c.words, c.matchCase), c.expected) << c.name;
    }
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

}  // namespace
}  // namespace readerapp
