/*
 * Drives the search window by setting its boxes and calling its click handlers, then checks what
 * it asked of its host and what its controls show. Most tests use a three-page book and a
 * recording host in place of the main window, so page changes, searched words and status texts can
 * be compared directly. The stored options go through the settings and back. The last test uses a
 * real main window, because whole-word and caps matching can be seen there as an actual selection
 * in the page.
 */
#include "reader/app/search_window.h"

#include "reader/app/main_form.h"
#include "reader/app/tests/app_fixture.h"
#include "reader/render/frames/frame_set.h"
#include "reader/render/richtext/aeh_box.h"

#include "reader/engine/docset/aeh_set.h"
#include "platform/registry/registry.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/registry_options.h"
#include "reader/app/tests/search_book.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace readerapp {
namespace {

// A main window stand-in: the page search finds the word `hitsInPage` times.
class RecordingHost final : public SearchHost {
public:
    engine::TAEHset* Book() override { return set; }
    int MainPage() override { return page; }
    // Records the call even when the page stays the same, so showing page 0 twice leaves two
    // entries.
    void SetMainPage(int p) override {
        page = p;
        pagesShown.append(p);
    }
    // The counter drops on every call, hit or miss. With hitsInPage = 1 the first call finds the
    // word and the second does not; with the default 0 no call finds it.
    bool FindInPage(const QString& word, bool, render::SearchOptions) override {
        searched.append(word);
        return hitsInPage-- > 0;
    }
    void CaretToPageStart() override { ++caretResets; }
    void ShowStatusText(const QString& text) override { status = text; }

    engine::TAEHset* set = nullptr;
    int page = 0;
    int hitsInPage = 0;
    int caretResets = 0;
    QList<int> pagesShown;
    QStringList searched;
    QString status;
};

// Page numbers count from 0: "harbour" is on pages 0 and 1, "ship" on pages 1 and 2.
class SearchWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        aehbuild::BookPlan plan;
        const QByteArray texts[] = {"<Z S0 >Welcome to the harbour", "<Z S0 >The ship leaves the harbour",
                                    "<Z S0 >The ship comes back"};
        namespace page = engine::layout::page;
        for (int i = 0; i < 3; ++i) {
            aehbuild::ObjectPlan object;
            object.kind = 0;
            object.title = "Page " + QByteArray::number(i);
            object.content = texts[i] + '\0';
            // Every page carries no keyword (-1) except pages 1 and 2: keyword 1 "Ships".
            for (int slot = 0; slot < page::KeywordCount; ++slot)
                object.patches.append(aehbuild::Patch::int32(page::Keywords + 4 * slot, -1));
            // Slot 3 lies 12 bytes into the keyword table and is patched after the loop set it to
            // -1, so this later value has to win. Slots 0 to 2 stay -1, so a lookup must go past
            // empty slots to find it.
            if (i > 0) object.patches.append(aehbuild::Patch::int32(page::Keywords + 4 * 3, 1));
            plan.objects.append(object);
        }
        // The order gives the keyword numbers: "Harbours" is 0 and "Ships" is 1, the number stored
        // in the pages above.
        for (const QByteArray name : {"Harbours", "Ships"}) {
            aehbuild::ObjectPlan keyword;
            keyword.kind = 4;
            keyword.title = name;
            plan.objects.append(keyword);
        }
        OpenPlannedBook(set_, folder_.filePath("three.aeh"), plan);
        // A failed ASSERT inside the helper returns from the helper alone, so SetUp has to stop by
        // itself.
        if (HasFatalFailure()) return;
        host_.set = &set_;
        window_ = std::make_unique<TFcerca>(host_);
        window_->RefreshForBook();
    }

    QTemporaryDir folder_;
    engine::TAEHset set_;
    RecordingHost host_;
    // Declared last so that it is destroyed first, while the host and the book it works on still
    // exist.
    std::unique_ptr<TFcerca> window_;
};

// From page 0 the first click goes to page 1. Page 2 lacks the word, so the second click wraps to
// page 0 and reports the end without testing that page. The third click tests page 0 itself and
// finds the word there.
TEST_F(SearchWindowTest, BookSearchWrapsToPageZeroAndThenTestsIt) {
    window_->Edit2->setEditText(QStringLiteral("HARBOUR"));
    window_->EbookSearchClick();
    EXPECT_EQ(host_.page, 1);
    EXPECT_EQ(host_.searched.last(), QStringLiteral("HARBOUR"));
    window_->EbookSearchClick();
    EXPECT_EQ(host_.page, 0);
    EXPECT_EQ(host_.status, QStringLiteral("Hypertext search complete"));
    window_->EbookSearchClick();
    EXPECT_EQ(host_.page, 0);
    EXPECT_EQ(host_.pagesShown, (QList<int>{1, 0, 0}));
    EXPECT_TRUE(window_->EbookButton->isEnabled());
    // The word is remembered once in its drop-down list.
    EXPECT_EQ(window_->Edit2->count(), 1);
}

TEST_F(SearchWindowTest, PageSearchButtonStates) {
    window_->Edit2->setEditText(QStringLiteral("ship"));
    host_.hitsInPage = 1;
    window_->BCNellaPaginaClick();
    EXPECT_EQ(window_->BCNellaPagina->text(), QStringLiteral("&Continue in page  F3"));
    EXPECT_TRUE(window_->BCNellaPagina->isEnabled());
    window_->BCNellaPaginaClick();
    EXPECT_EQ(host_.status, QStringLiteral("Page search complete"));
    EXPECT_EQ(host_.caretResets, 1);
    EXPECT_FALSE(window_->BCNellaPagina->isEnabled());
    // Disabled: F3 again does nothing until the word changes.
    window_->BCNellaPaginaClick();
    // Two searches reached the host, one hit and one miss; the third click added none.
    EXPECT_EQ(host_.searched.size(), 2);
    window_->Edit2->setEditText(QStringLiteral("ships"));
    EXPECT_TRUE(window_->BCNellaPagina->isEnabled());
    EXPECT_EQ(window_->BCNellaPagina->text(), QStringLiteral("&Search in page  F3"));
    // A page change resets it as well.
    window_->BCNellaPaginaClick();
    window_->BCNellaPaginaClick();
    // The host's counter is below zero by now, so no click can bring a hit; it is this call that
    // has to enable the button again.
    window_->ResetPageSearch();
    EXPECT_TRUE(window_->BCNellaPagina->isEnabled());
}

// The boxes ask for "welcome", or for "ship" together with "back". Page 0 meets the first part and
// page 2 the second; page 1 has "ship" but not "back" and is left out.
TEST_F(SearchWindowTest, CriteriaListAndItsPicture) {
    window_->ShowWordPage();
    // The main word is filled first, because a word typed into an empty form's "or" box would move
    // here.
    window_->Edit2->setEditText(QStringLiteral("welcome"));
    window_->Edit5->setEditText(QStringLiteral("ship"));
    window_->Edit6->setEditText(QStringLiteral("back"));
    window_->SpeedButton1Click();
    ASSERT_EQ(window_->AEHListViewPagPar->count(), 2);
    // The user data of a list item is its page number, which the click on an item depends on.
    EXPECT_EQ(window_->AEHListViewPagPar->item(0)->data(Qt::UserRole).toInt(), 0);
    EXPECT_EQ(window_->AEHListViewPagPar->item(1)->data(Qt::UserRole).toInt(), 2);
    window_->show();
    const QString folder =
        qEnvironmentVariableIsSet("TARN_SHOT_DIR") ? qEnvironmentVariable("TARN_SHOT_DIR") : QDir::tempPath();
    const QString png = folder + QStringLiteral("/search_criteria_list.png");
    EXPECT_TRUE(window_->grab().save(png));
    // A click shows the page and looks for the word there, else the "or" word.
    emit window_->AEHListViewPagPar->itemClicked(window_->AEHListViewPagPar->item(1));
    EXPECT_EQ(host_.page, 2);
    // The host finds nothing, as hitsInPage is 0, so the failed search for "welcome" is followed
    // by one for "ship".
    EXPECT_EQ(host_.searched, (QStringList{"welcome", "ship"}));
}

TEST_F(SearchWindowTest, AnOrBoxFilledFirstMovesIntoTheWord) {
    window_->Edit5->setEditText(QStringLiteral("ship"));
    EXPECT_EQ(window_->Edit2->currentText(), QStringLiteral("ship"));
    EXPECT_TRUE(window_->Edit5->currentText().isEmpty());
}

TEST_F(SearchWindowTest, KeywordLookupIgnoresCaseButNotAPrefix) {
    struct Case {
        const char* typed;
        QList<int> pages;
        QString label;
    };
    // "ships" equals the title "Ships" apart from case. "SHIP" is merely its beginning, so it
    // gives no pages and the label keeps its general text.
    const Case cases[] = {
        {"ships", {1, 2}, QStringLiteral("Pages containing \"Ships\"")},
        {"SHIP", {}, QStringLiteral("Pages containing selected keyword:")},
    };
    for (const Case& c : cases) {
        // Builds a new window for every case, so the list and label of the case before cannot pass
        // for a result.
        SetUp();
        window_->Edit1->setText(QString::fromLatin1(c.typed));
        window_->BCercaClick();
        QList<int> pages;
        for (int i = 0; i < window_->AEHListViewPag->count(); ++i)
            pages.append(window_->AEHListViewPag->item(i)->data(Qt::UserRole).toInt());
        EXPECT_EQ(pages, c.pages) << c.typed;
        EXPECT_EQ(window_->LabelPages->text(), c.label) << c.typed;
    }
    // The last case matched nothing, so no keyword may remain selected.
    EXPECT_EQ(window_->SelectedKeyword(), -1);
}

// A new book has no keyword objects, so the lookup answers with a status text whatever was typed.
TEST(SearchWindowNoKeywords, SaysSo) {
    engine::TAEHset set;
    set.NewEbook();
    RecordingHost host;
    host.set = &set;
    TFcerca window(host);
    window.RefreshForBook();
    window.Edit1->setText(QStringLiteral("any"));
    window.BCercaClick();
    EXPECT_EQ(host.status, QStringLiteral("No keywords defined."));
}

}  // namespace
}  // namespace readerapp

namespace readerapp {
namespace {

TEST_F(SearchWindowTest, StoredOptionsOneZeroOrLeftAsTheyAre) {
    const QString key = QStringLiteral("\\SOFTWARE\\OW\\Quillane_E\\finds");
    struct Case {
        const char* stored;
        bool before;
        bool after;
    };
    // For "1" and "0" the box starts in the opposite state, so the test fails unless the stored
    // value is applied. Any other text, including an empty one, must leave the box as it was:
    // "yes" keeps it checked, "" keeps it unchecked.
    const Case cases[] = {{"1", false, true}, {"0", true, false}, {"yes", true, true}, {"", false, false}};
    for (const Case& c : cases) {
        engine::WriteSetting(QStringLiteral("finds"), QStringLiteral("wholeword"), QString::fromLatin1(c.stored));
        engine::WriteSetting(QStringLiteral("finds"), QStringLiteral("startFrom"), QStringLiteral("x"));
        window_->CBcomp1->setChecked(c.before);
        window_->ReadStoredOptions();
        EXPECT_EQ(window_->CBcomp1->isChecked(), c.after) << c.stored;
    }
    // Closing writes the five options; a non-numeric start left the default.
    window_->CBcaps1->setChecked(false);
    window_->WriteStoredOptions();
    EXPECT_EQ(engine::ReadSetting(QStringLiteral("finds"), QStringLiteral("ignorecaps")), QStringLiteral("0"));
    // The box was left unchecked by the last case above, hence "0".
    EXPECT_EQ(engine::ReadSetting(QStringLiteral("finds"), QStringLiteral("wholeword")), QStringLiteral("0"));
    EXPECT_EQ(engine::ReadSetting(QStringLiteral("finds"), QStringLiteral("startFrom")), QStringLiteral("1"));
    EXPECT_EQ(engine::ReadSetting(QStringLiteral("finds"), QStringLiteral("confAll")), QStringLiteral("0"));
    // Removes the stored values so that they do not become the starting options of a later test.
    platform::registry::Key::remove(platform::registry::Root::CurrentUser, key);
}

}  // namespace
// The page search of the main window's page matches as "whole word only" and "ignore
// caps" say.
TEST(PageSearchOptionsTest, PageSearchMatchesAsTheBoxesSay) {
    // Counted from 0, "Lanternsmith" starts at 0, "LANTERN" at 19 and the last "lantern" at 30.
    // The paragraph tag put before the text does not shift these positions.
    const QByteArray text = "Lanternsmith and a LANTERN, a lantern.";
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan page;
    page.kind = 0;
    page.content = "<Z S0 >" + text + '\0';
    plan.objects.append(page);
    const QString path = testsupport::scratchDir() + "/Lanterns.aeh";
    WritePlannedBook(path, plan);
    // The leading colons are needed: inside readerapp, plain "testing" means readerapp::testing,
    // where ManualTimer lives.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    TMainForm window({path}, QFileInfo(path).path(), nullptr, nullptr, std::make_unique<testing::ManualTimer>());
    window.show();
    TFcerca* search = window.OpenSearchWindow(true);
    struct Case {
        const char* word;
        bool wholeWord;
        bool ignoreCaps;
        int at;  // -1: not found
    };
    // For "lantern", whole-word matching passes over "Lanternsmith" and stops at 19, and matching
    // caps as well moves the hit to 30. "lanterns" occurs just as the start of "Lanternsmith", so
    // as a whole word it is not found.
    const Case cases[] = {
        {"lantern", false, true, 0},   {"lantern", true, true, 19},  {"lantern", true, false, 30},
        {"LANTERN", false, false, 19}, {"lanterns", true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.word + QByteArray(c.wholeWord ? " whole" : "") + (c.ignoreCaps ? " any case" : "")).toStdString());
        search->CBcomp1->setChecked(c.wholeWord);
        search->CBcaps1->setChecked(c.ignoreCaps);
        // Every case must search from the page start; otherwise it would go on from the selection
        // the previous case left.
        window.View().caretToPageStart();
        // The first three cases type the same word, so the text box may see no change, and a
        // button disabled by an earlier miss would ignore the click.
        search->ResetPageSearch();
        search->Edit2->setEditText(QString::fromLatin1(c.word));
        search->BCNellaPaginaClick();
        render::TAEHbox* box =
            window.findChild<render::frames::TInsiemeCornici*>("Editor")->PageWindows()[0]->ContentBox();
        ASSERT_NE(box, nullptr);
        if (c.at < 0) {
            EXPECT_EQ(search->BCNellaPagina->text(), "Page search complete");
            continue;
        }
        EXPECT_EQ(box->GetSelStart().second, c.at);
        // Compared with the page's own letters, not the typed ones: typing "lantern" with caps
        // ignored selects "LANTERN" at 19.
        EXPECT_EQ(box->SelectedText(), QString::fromLatin1(text.mid(c.at, qstrlen(c.word))));
    }
}

}  // namespace readerapp
