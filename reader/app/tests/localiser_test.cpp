/*
 * Checks how the texts of a window are replaced from a language block, a run of line pairs in
 * which a key such as "*_*open1_caption" is followed by its value behind one blank. The small
 * tests take two static steps alone, undoing the escapes in a value and finding a key among the
 * lines; a larger one runs a whole block over a window built by hand. The closing test builds real
 * windows and compares the keys of their shipped blocks with the property names the localiser
 * lists for them, so a renamed component shows up here.
 */
#include "reader/app/localiser.h"

#include "reader/app/about_box.h"
#include "reader/app/files_window.h"
#include "reader/app/main_form.h"
#include "reader/app/print_window.h"
#include "reader/app/search_window.h"
#include "reader/app/secondary_window.h"
#include "reader/app/tests/app_fixture.h"
#include "reader/print/page_setup.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace readerapp {
namespace {

TEST(LocaliserTest, DecodesValues) {
    // The section sign is the escape character of a value. With "!" after it, it becomes a line
    // break; doubled, it becomes one sign; before another letter or at the end it drops out, so
    // "§x§y" gives "xy". A doubled apostrophe shrinks to one, while a single one stays.
    const QString section(QChar(0xA7));
    const struct {
        QString encoded;
        QString decoded;
    } cases[] = {
        {"a" + section + "!b", "a\r\nb"},
        {"one " + section + section + " two", "one " + section + " two"},
        {"l''amico", "l'amico"},
        {"it's", "it's"},
        {section + "x" + section + "y", "xy"},
        {"end" + section, "end"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TZdLanguager::DecodeValue(c.encoded), c.decoded) << c.encoded.toStdString();
}

TEST(LocaliserTest, LooksUpKeysWithoutCase) {
    const QStringList lines{"*_*MainForm_Caption", " Reader", "*_*blank_caption", " ", "*_*last_caption"};
    EXPECT_EQ(TZdLanguager::Lookup(lines, "_", "mainform_caption", "design"), "Reader");
    // A value of one blank is a translation to empty text and must not be mistaken for a missing
    // key, which would bring the design text back.
    EXPECT_EQ(TZdLanguager::Lookup(lines, "_", "BLANK_caption", "design"), "");
    // A key on the last line has no value: the design text stays.
    EXPECT_EQ(TZdLanguager::Lookup(lines, "_", "last_caption", "design"), "design");
    EXPECT_EQ(TZdLanguager::Lookup(lines, "_", "other_caption", "design"), "design");
}

TEST(LocaliserTest, AppliesBlockToWindowAndComponents) {
    QWidget window;
    window.setObjectName("fprova");
    window.setWindowTitle("Finestra");
    auto* menu = new QMenu("&Archivio", &window);
    menu->setObjectName("File1");
    auto* open = new QAction("&Apri", &window);
    open->setObjectName("Open1");
    open->setShortcut(QKeySequence("Ctrl+O"));
    menu->addAction(open);
    auto* button = new QPushButton("Chiudi", &window);
    button->setObjectName("CloseButton");
    auto* label = new QLabel("Etichetta", &window);
    label->setObjectName("Label1");
    auto* kept = new QLabel("Resta", &window);
    kept->setObjectName("Label2");

    TZdLanguager languager(&window);
    // Three entries here must change nothing: the shortcut, which stays Ctrl+O, the title of a
    // label, which is not its text, and the items of a main menu this window does not have.
    const QString block =
        "*_*FPROVA_CAPTION\r\n Trial\r\n"
        "*_*file1_caption\r\n &File\r\n"
        "*_*open1_caption\r\n &Open\r\n"
        "*_*open1_shortcut\r\n Ctrl+X\r\n"
        "*_*open1_hint\r\n Opens a book\r\n"
        "*_*closebutton_caption\r\n Close\r\n"
        "*_*label2_title\r\n Not a label's text\r\n"
        "*_*label1_caption\r\n Two" +
        QString(QChar(0xA7)) +
        "!lines\r\n"
        "*_*mainmenu_items\r\n MainMenu.\r\n";
    languager.setLocalizationString(block);

    EXPECT_EQ(window.windowTitle(), "Trial");
    EXPECT_EQ(menu->title(), "&File");
    EXPECT_EQ(open->text(), "&Open");
    EXPECT_EQ(open->toolTip(), "Opens a book");
    EXPECT_EQ(open->statusTip(), "Opens a book");
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(button->text(), "Close");
    EXPECT_EQ(label->text(), "Two\r\nlines");
    EXPECT_EQ(kept->text(), "Resta");

    const QStringList properties = languager.PropertiesList();
    EXPECT_TRUE(properties.contains("fprova.caption"));
    EXPECT_TRUE(properties.contains("open1.hint"));
    EXPECT_FALSE(properties.contains("fprova.filter"));
    // A component that joins later is localised by the next block.
    auto* late = new QLabel("Tardi", &window);
    late->setObjectName("Late");
    // These lines end in a bare line feed, the ones of the block above in CR LF; both forms are
    // read.
    languager.setLocalizationString("*_*late_caption\n Late\n");
    EXPECT_EQ(late->text(), "Late");
    delete label;
    // The list has to follow the components present at the time of the call, so the names of a
    // deleted label must be gone.
    EXPECT_FALSE(languager.PropertiesList().contains("label1.caption"));
}

// A search window's view of no book.
class NoBookSearch final : public SearchHost {
public:
    engine::TAEHset* Book() override { return nullptr; }
    int MainPage() override { return -1; }
    void SetMainPage(int) override {}
    bool FindInPage(const QString&, bool, render::SearchOptions) override { return false; }
    void CaretToPageStart() override {}
    void ShowStatusText(const QString&) override {}
};

class NoFile final : public LinkedFile {
public:
    QString Name() const override { return "notes.txt"; }
    QString UnpackedPath() const override { return {}; }
    QString Unpack() override { return {}; }
    bool SaveTo(const QString&) override { return false; }
};

// Each window shows its texts through its shipped English block: the block is there, and
// each of its keys names a text of the window (a key that names nothing leaves that text
// untranslated without a word).
TEST(LocaliserTest, ShippedBlocksNameTextsOfTheirWindows) {
    // The main form lends its book set to the print window and creates the secondary window, so it
    // is declared first and destroyed last. The other helpers stand ahead of the windows that take
    // them for the same reason.
    TMainForm main({}, testsupport::scratchDir());
    print::TPageSetupDialog setup;
    testing::RecordingShell shell;
    NoBookSearch search;
    NoFile file;
    TFcerca searchWindow(search);
    TFprint printWindow(main.Set(), 0, setup);
    TFabout about(TFabout::Use::Info);
    TFFiles files(file, shell);
    QWidget* const windows[] = {&searchWindow, &printWindow, &about, &files, main.Secondaries().Create()};
    for (QWidget* window : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        const QStringList properties = TZdLanguager(window).PropertiesList();
        const QString block = WindowBlock(window->objectName());
        QStringList lines = block.split(u'\n');
        for (QString& line : lines) {
            if (line.endsWith(u'\r')) line.chop(1);
        }
        // A closing line break leaves an empty piece after the split: "k\r\nv\r\n" gives "k", "v"
        // and "". Unless that piece is removed, the count is odd and the pair check below fails.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        if (lines.size() < 2) {
            ADD_FAILURE() << "no block shipped";
            continue;
        }
        EXPECT_EQ(lines.size() % 2, 0);
        for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
            ASSERT_TRUE(lines[i].startsWith("*_*")) << lines[i].toStdString();
            const QString key = lines[i].mid(3).toLower();
            // The split is at the last underscore because a component name may hold one itself:
            // "*_*my_box_Caption" becomes "my_box.caption".
            const qsizetype split = key.lastIndexOf(u'_');
            EXPECT_TRUE(properties.contains(key.left(split) + u'.' + key.mid(split + 1)))
                << "names nothing: " << lines[i].toStdString();
        }
    }
}

}  // namespace
}  // namespace readerapp
