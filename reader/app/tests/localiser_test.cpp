#include "reader/app/localiser.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace readerapp {
namespace {

TEST(LocaliserTest, DecodesValues) {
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
    languager.setLocalizationString("*_*late_caption\n Late\n");
    EXPECT_EQ(late->text(), "Late");
    delete label;
    EXPECT_FALSE(languager.PropertiesList().contains("label1.caption"));
}

}  // namespace
}  // namespace readerapp
