/*
 * Drives the main window's print commands end to end: a book is built on disk, actions are
 * triggered or a link is followed, and the resulting PDF is turned back into text and compared.
 * The fixture resets stored settings, writes the book and creates the window without opening it,
 * so a test can check the commands before and after a book is there. Dialogs are answered by code,
 * and an answerer has to be installed before the command that asks. The printer settings command
 * comes before the direct print commands, since it is what points them at the PDF.
 */
#include "reader/app/main_form.h"
#include "reader/app/print_window.h"

#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"
#include "reader/app/startup.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/util/registry_options.h"
#include "reader/print/box_printer.h"
#include "reader/print/page_setup.h"
#include "reader/render/frames/frame_set.h"
#include "reader/render/markup/paragraph.h"
#include "reader/render/richtext/aeh_box.h"
#include "tools/aehbuild/aehbuild.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QProcess>
#include <gtest/gtest.h>

namespace readerapp {
namespace {

// SetUp removes this key, so finding it later proves that the printer settings command wrote it.
// Its ending matches the name handed to SetIniSettings when the margins are read back.
const QString kProfileKey = QStringLiteral("\\Software\\OW\\printerProfiles\\PrnSettings_PrinterSettings1");

// Appends a terminating zero that counts as content: "ab" becomes three bytes. The text itself
// can't hold a zero, because the conversion stops at the first one.
QByteArray z(const char* text) {
    return QByteArray(text) + '\0';
}

// A page whose word "this" links to an object asking to print the page's text box, and
// a second page (page 1; the link object is no page) of other text.
QString writePrintBook() {
    aehbuild::ObjectPlan page;
    page.kind = 0;
    page.title = "P";
    // The link target carries the kind in its top byte and the number within that kind below it:
    // 0A is kind 10 and the rest is 0, so it names the first object of kind 10, the one that holds
    // the script.
    page.content = z("<Z S0 >print <$0A000000>this<%> page");
    aehbuild::ObjectPlan link;
    link.kind = 10;
    link.fields = {{"onclick", "javascript:Print(1)"}};
    aehbuild::ObjectPlan second;
    second.kind = 0;
    second.title = "Q";
    second.content = z("<Z S0 >the second page reads otherwise");
    aehbuild::BookPlan plan;
    plan.objects = {page, link, second};
    const QString path = testsupport::scratchDir() + QStringLiteral("/printing/print.aeh");
    // Opening a file doesn't create folders. The PDFs of the tests below go into this folder too.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(aehbuild::build(plan).bytes);
    return path;
}

// Lets pdftotext write to standard output and folds line breaks, page breaks and runs of spaces
// into single spaces, so a comparison depends on the words and not on where lines wrap.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << pdf.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// A file that can't be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Installs a printer dialog that chooses a PDF file and confirms, for the test's life.
class PdfPrinterDialog {
public:
    // The installed callback keeps a pointer to this object to count the calls, so the object has
    // to stay in place while it is installed. The path is captured by value and needs nothing from
    // the caller.
    explicit PdfPrinterDialog(QString pdf)
        : previous_(print::SetPrintDialogAnswerer([this, pdf](QPrinter& printer) {
              ++asked;
              printer.setOutputFormat(QPrinter::PdfFormat);
              printer.setOutputFileName(pdf);
              return true;
          })) {}
    // Puts back the answerer that was active before. Nested instances therefore have to end in
    // reverse order, as locals do.
    ~PdfPrinterDialog() { print::SetPrintDialogAnswerer(previous_); }
    int asked = 0;

private:
    print::PrintDialogAnswerer previous_;
};

// Gives each test a freshly built window with no book open, over a newly written two-page book.
class PrintCommandsTest : public ::testing::Test {
protected:
    // Stored options and the printer profile are cleared before the window is built, so values
    // left by an earlier test can't reach it.
    void SetUp() override {
        setApplicationTitle(kReaderTitle);
        startupFlags() = {};
        engine::WriteOption("LastFile", "");
        platform::registry::Key::remove(platform::registry::Root::CurrentUser, kProfileKey);
        book_ = writePrintBook();
        window_ = std::make_unique<TMainForm>(QStringList{}, QFileInfo(book_).path());
        window_->resize(500, 400);
    }
    // Events are processed after the page is set, so that queued work is done before a test looks
    // at the page windows.
    void openBook() {
        window_->OpenEbook(book_);
        window_->View().setMainPage(0);
        QCoreApplication::processEvents();
    }
    // Finds an action by its object name. An unknown name records a failure and returns null, and
    // callers use the result directly, so a renamed action has to be renamed here as well.
    QAction* command(const char* name) {
        auto* action = window_->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    QString book_;
    std::unique_ptr<TMainForm> window_;
};

TEST_F(PrintCommandsTest, PrintLinkPrintsItsBoxToTheChosenPrinterAndLeavesTheBookAsItWas) {
    openBook();
    const QByteArray before = fileBytes(book_);
    const QString pdf = testsupport::scratchDir() + QStringLiteral("/printing/box.pdf");
    // Removing an older PDF keeps output from a previous run from satisfying the check.
    QFile::remove(pdf);
    PdfPrinterDialog dialog(pdf);

    auto* editor = window_->findChild<render::frames::TInsiemeCornici*>(QStringLiteral("Editor"));
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->PageWindows().empty());
    render::TAEHbox* box = editor->PageWindows().at(0)->ContentBox();
    ASSERT_NE(box, nullptr);
    // Taken before the link is followed and compared afterwards, like the file's bytes, to show
    // that printing alters neither the shown box nor the book on disk.
    const QByteArray shown = box->SaveText();
    const qsizetype at = box->Paragraphs()[0]->text.indexOf("this");
    ASSERT_GE(at, 0);
    box->FollowLink(box->Paragraphs()[0]->linkAt(at));
    QCoreApplication::processEvents();

    EXPECT_EQ(dialog.asked, 1);
    EXPECT_EQ(pdfText(pdf), QStringLiteral("print this page"));
    EXPECT_EQ(box->SaveText(), shown);
    EXPECT_EQ(fileBytes(book_), before);
    EXPECT_EQ(window_->View().mainPage(), 0);
}

TEST_F(PrintCommandsTest, PrintCommandsWaitForABookThenSetUpThePrinterAndPrintTheShownPage) {
    // No book is open yet, so the commands have to be disabled; the same names are checked again
    // after opening.
    for (const char* name : {"Printersettings1", "Marginsettings1", "Printcurrent1"})
        EXPECT_FALSE(command(name)->isEnabled()) << name;
    openBook();
    for (const char* name : {"Printersettings1", "Marginsettings1", "Printcurrent1"})
        EXPECT_TRUE(command(name)->isEnabled()) << name;

    const QString pdf = testsupport::scratchDir() + QStringLiteral("/printing/current.pdf");
    QFile::remove(pdf);
    PdfPrinterDialog dialog(pdf);
    command("Printersettings1")->trigger();
    EXPECT_EQ(dialog.asked, 1);
    EXPECT_TRUE(platform::registry::Key::exists(platform::registry::Root::CurrentUser, kProfileKey));

    // Stands in for the user at the margin dialog. The first two values are left and top, as the
    // checks below show. The former answerer goes back right after the command, with no assertion
    // between that could leave early.
    print::PageSetupAnswerer previousSetup =
        print::SetPageSetupAnswerer([](QPrinter&, print::Margins& margins, print::TPageOptions) {
            margins = {4000, 3000, 2000, 2000};
            return true;
        });
    command("Marginsettings1")->trigger();
    print::SetPageSetupAnswerer(previousSetup);
    // The margins are kept in the shared profile.
    print::TPageSetupDialog stored;
    // A new dialog object loads the profile by name, so the values must have come through the
    // stored settings and not from the window's memory.
    stored.SetUpAsMainWindow();
    stored.SetIniSettings(QStringLiteral("PrinterSettings1"));
    EXPECT_EQ(stored.MarginLeft(), 4000);
    EXPECT_EQ(stored.MarginTop(), 3000);

    // The shown page prints at once on the chosen printer, without asking again.
    window_->View().setMainPage(1);
    command("Printcurrent1")->trigger();
    EXPECT_EQ(dialog.asked, 1);
    EXPECT_EQ(pdfText(pdf), QStringLiteral("the second page reads otherwise"));
}

TEST_F(PrintCommandsTest, PrintCurrentOnAnUnwritableFileShowsWhy) {
    openBook();
    // The folder doesn't exist. Choosing this file in the printer settings raises no message here;
    // the error is expected only once printing starts.
    PdfPrinterDialog dialog(testsupport::scratchDir() + QStringLiteral("/printing/no/such/folder.pdf"));
    command("Printersettings1")->trigger();
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Error);
    command("Printcurrent1")->trigger();
    // Fatal on a mismatch, because the next line reads the first entry.
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.contains(QStringLiteral("folder.pdf"))) << dialogs.seen()[0].text.toStdString();
}

TEST_F(PrintCommandsTest, PrintOpensTheModalPrintWindowAndPrintAllFollowsTheChapterTreeInOneJob) {
    // Pages 0 to 2 named by their words; the tree lists 2, then 0 twice in a chapter, then 1.
    aehbuild::BookPlan plan;
    for (const char* word : {"zero", "one", "two"}) {
        aehbuild::ObjectPlan page;
        page.title = word;
        page.content = z((std::string("<Z S0 >page ") + word).c_str());
        plan.objects << page;
    }
    // Indentation gives the level, "#n" names a page, and the other lines are headings. Reading
    // down gives 2, 0, 0, 1, so printing once per page has to yield 2, 0, 1.
    plan.chapters = {"= Book", "  #2", "  Part", "    #0", "    #0", "  #1"};
    const QString path = testsupport::scratchDir() + QStringLiteral("/printing/chapters.aeh");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(aehbuild::build(plan).bytes);
    }
    EXPECT_FALSE(command("Print1")->isEnabled());
    EXPECT_FALSE(command("Printall1")->isEnabled());
    EXPECT_FALSE(command("PrintButton")->isEnabled());
    window_->OpenEbook(path);
    window_->View().setMainPage(1);
    QCoreApplication::processEvents();
    for (const char* name : {"Print1", "Printall1", "PrintButton"}) EXPECT_TRUE(command(name)->isEnabled()) << name;

    command("Print1")->trigger();
    // The guarded pointer turns null when the window is destroyed, which the check after the
    // cancel relies on.
    QPointer<TFprint> shown = window_->findChild<TFprint*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->isModal());
    EXPECT_EQ(shown->PreviewPage(), 1);
    shown->BAnnulla->click();
    EXPECT_EQ(shown->PrintResult, 2);
    // Deferred deletions aren't carried out by ordinary event processing outside a running event
    // loop, so they are sent explicitly here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());

    const QString pdf = testsupport::scratchDir() + QStringLiteral("/printing/all.pdf");
    QFile::remove(pdf);
    PdfPrinterDialog dialog(pdf);
    command("Printersettings1")->trigger();
    command("Printall1")->trigger();
    // The text "page two page zero page one" splits into "two ", "zero " and "one". The empty
    // piece before the first "page " is dropped, and the blanks before the later ones stay, hence
    // the trailing spaces in the expected list.
    const QStringList sheets = pdfText(pdf).split(QStringLiteral("page "), Qt::SkipEmptyParts);
    EXPECT_EQ(sheets, (QStringList{QStringLiteral("two "), QStringLiteral("zero "), QStringLiteral("one")}));
    EXPECT_EQ(window_->findChild<TFprint*>(), nullptr);
}

}  // namespace
}  // namespace readerapp
