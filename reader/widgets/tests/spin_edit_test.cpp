/*
 * Drives a numeric edit and its pair of arrow buttons with simulated keys, clicks and focus
 * changes, and checks text, value, beeps, callbacks, geometry and drawing. Typed characters are
 * tested one by one, but the number is fitted to the range only when it is set, stepped or left by
 * the focus. Tests that need the focus use a shown and active window, and some run the event loop
 * once because the reaction is posted. The beep and exception handlers belong to no single edit,
 * so whoever sets one must put the null handler back.
 */
#include "reader/widgets/spin_edit.h"

#include "platform/testsupport/test_env.h"
#include "reader/widgets/form.h"
#include "reader/widgets/props_store.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <limits>
#include <memory>

namespace widgets {
namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// Counts beeps instead of sounding them.
class BeepCounter {
public:
    BeepCounter() {
        // The handler holds this pointer, so the destructor has to remove it before count goes
        // away. It is reset to null and not to an earlier handler, so two counters must not
        // overlap.
        SetBeepHandler([this] { ++count; });
    }
    ~BeepCounter() { SetBeepHandler(nullptr); }
    int count = 0;
};

// A shown, active window holding a spin edit (as the print window's "Escale") and a
// second control to move the focus to.
struct Window {
    QDialog dialog;
    TZdSpinEdit* edit;
    QLineEdit* other;
    QPushButton* ok;

    Window(int minValue = 20, int maxValue = 20000) {
        auto* layout = new QVBoxLayout(&dialog);
        edit = new TZdSpinEdit(&dialog);
        edit->setObjectName("Escale");
        edit->setMinValue(minValue);
        edit->setMaxValue(maxValue);
        edit->setValue(2500);
        other = new QLineEdit(&dialog);
        ok = new QPushButton("OK", &dialog);
        ok->setDefault(true);
        layout->addWidget(edit);
        layout->addWidget(other);
        layout->addWidget(ok);
        dialog.show();
        dialog.activateWindow();
        // Activation comes with a delay, and keys need a focused widget in an active window.
        // EXPECT is used because ASSERT returns from its function, which a constructor does not
        // allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus(Qt::OtherFocusReason);
    }
    // Replaces the text by what the user types into the focused edit.
    void type(const QString& keys) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->clear();
        // Keys go in one at a time and pass the edit's own character test, which setText would
        // skip.
        QTest::keyClicks(edit, keys);
    }
    void leave() {
        other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
};

TEST(SpinEdit, NewEditShowsZeroWithItsButtonPair) {
    TZdSpinEdit edit;
    EXPECT_EQ(edit.text(), "0");
    EXPECT_EQ(edit.Value(), 0);
    // Links the pair to the edit, so that a press on a button focuses the edit. The pair has no
    // tab stop, so Tab stops once for the two together.
    EXPECT_EQ(edit.Button()->FocusControl(), &edit);
    EXPECT_EQ(edit.Button()->width(), 15);
    EXPECT_TRUE(edit.AutoSelect());
    EXPECT_TRUE(edit.EditorEnabled());
    EXPECT_EQ(edit.Increment(), 1);
    EXPECT_FALSE(edit.ReadOnly());
    EXPECT_TRUE(edit.TabStop());
    EXPECT_FALSE(edit.Button()->TabStop());
}

TEST(SpinEdit, ValueReadsTheTextAndWritesWithinTheRange) {
    // Reading does not fit the number to the range: 5 stays 5 with a minimum of 20. Text that is
    // no int gives the minimum, and so 99999999999 with limits 5 and 9 reads as 5.
    const struct {
        int min, max;
        const char* text;
        int value;
    } reads[] = {
        {20, 20000, "2500", 2500}, {20, 20000, "", 20},      {20, 20000, "abc", 20},
        {20, 20000, "3,5", 20},    {20, 20000, "5", 5},      {0, 0, "-17", -17},
        {0, 0, "+8", 8},           {5, 9, "99999999999", 5},  // not an integer at all
    };
    for (const auto& r : reads) {
        TZdSpinEdit edit;
        edit.setMinValue(r.min);
        edit.setMaxValue(r.max);
        edit.setText(r.text);
        EXPECT_EQ(edit.Value(), r.value) << r.text;
    }
    // Writing does fit it: 5 becomes 20 and 30000 becomes 20000. Equal limits switch the range
    // off, so 1000 survives limits of 7 and 7.
    const struct {
        int min, max, value;
        const char* text;
    } writes[] = {
        {20, 20000, 5, "20"},       {20, 20000, 30000, "20000"},   {20, 20000, 2500, "2500"},
        {0, 0, -123456, "-123456"}, {0, 0, kIntMax, "2147483647"}, {7, 7, 1000, "1000"},  // equal limits: no range
    };
    for (const auto& w : writes) {
        TZdSpinEdit edit;
        edit.setMinValue(w.min);
        edit.setMaxValue(w.max);
        edit.setValue(w.value);
        EXPECT_EQ(edit.text(), w.text) << w.value;
    }
}

TEST(SpinEdit, LeavingTheEditBringsAValueIntoRange) {
    const struct {
        int min, max;
        const char* typed;
        const char* shown;
        int value;
    } cases[] = {
        {20, 20000, "5", "20", 20},     {20, 20000, "25000", "20000", 20000},
        {20, 20000, "300", "300", 300}, {20, 20000, "", "", 20},  // an empty text stays and reads as the minimum
        {0, 0, "-99", "-99", -99},
    };
    for (const auto& c : cases) {
        Window w(c.min, c.max);
        w.type(c.typed);
        // Still as typed while the focus is inside. Forcing the range at each key would spoil 300,
        // which starts with a 3 below the minimum of 20.
        EXPECT_EQ(w.edit->text(), c.typed);
        w.leave();
        EXPECT_EQ(w.edit->text(), c.shown) << c.typed;
        EXPECT_EQ(w.edit->Value(), c.value) << c.typed;
    }
}

TEST(SpinEdit, TypedCharactersAreTestedKeyByKey) {
    const QString separator = QLocale().decimalPoint();
    // Each key is judged by itself, so the text may be no number: "-+3" with the locale's
    // separator is accepted whole. A refused key gives one beep; "x y" gives three, the blank
    // included.
    const struct {
        bool editorEnabled;
        bool readOnly;
        QString keys;
        QString text;
        int beeps;
    } cases[] = {
        {true, false, "1a2b", "12", 2}, {true, false, "-+3" + separator, "-+3" + separator, 0},
        {true, false, "x y", "", 3},    {false, false, "12", "", 2},  // editor disabled: even digits are refused
        {true, true, "12", "", 0},                                    // read-only: the edit itself keeps the text
    };
    for (const auto& c : cases) {
        BeepCounter beeps;
        Window w;
        w.edit->clear();
        w.edit->setEditorEnabled(c.editorEnabled);
        w.edit->setReadOnly(c.readOnly);
        QTest::keyClicks(w.edit, c.keys);
        EXPECT_EQ(w.edit->text(), c.text) << c.keys.toStdString();
        EXPECT_EQ(beeps.count, c.beeps) << c.keys.toStdString();
    }
}

TEST(SpinEdit, BackspaceAndPasteNeedTheEditor) {
    QApplication::clipboard()->setText("77");
    const struct {
        bool editorEnabled;
        bool readOnly;
        const char* afterBackspace;
        const char* afterPaste;
    } cases[] = {
        {true, false, "250", "25077"},
        {false, false, "2500", "2500"},
        {true, true, "2500", "2500"},
    };
    for (const auto& c : cases) {
        BeepCounter beeps;
        Window w;
        w.edit->setEditorEnabled(c.editorEnabled);
        w.edit->setReadOnly(c.readOnly);
        // The focus selected the text, and Backspace would delete all of it. With the caret at the
        // end it takes one digit: 2500 becomes 250, and the paste then makes 25077.
        w.edit->deselect();
        w.edit->end(false);
        QTest::keyClick(w.edit, Qt::Key_Backspace);
        EXPECT_EQ(w.edit->text(), c.afterBackspace);
        QTest::keyClick(w.edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(w.edit->text(), c.afterPaste);
        w.edit->selectAll();
        QTest::keyClick(w.edit, Qt::Key_X, Qt::ControlModifier);  // cut
        EXPECT_EQ(w.edit->text().isEmpty(), c.editorEnabled && !c.readOnly);
    }
}

TEST(SpinEdit, ArrowsAndButtonsStepByIncrementWithinTheRange) {
    BeepCounter beeps;
    Window w(20, 20000);
    int clicks = 0, changes = 0;
    w.edit->OnBtnClick = [&clicks] { ++clicks; };
    w.edit->OnChange = [&changes] { ++changes; };
    w.edit->setIncrement(100);
    QTest::keyClick(w.edit, Qt::Key_Up);
    EXPECT_EQ(w.edit->Value(), 2600);
    QTest::keyClick(w.edit, Qt::Key_Down);
    QTest::keyClick(w.edit, Qt::Key_Down);
    EXPECT_EQ(w.edit->Value(), 2400);
    QTest::mouseClick(w.edit->Button()->UpButton(), Qt::LeftButton);
    EXPECT_EQ(w.edit->Value(), 2500);
    QTest::mouseClick(w.edit->Button()->DownButton(), Qt::LeftButton);
    EXPECT_EQ(w.edit->Value(), 2400);
    // Keys and mouse report alike: three arrow keys and two button clicks make five of each event.
    EXPECT_EQ(clicks, 5);
    EXPECT_EQ(changes, 5);

    // 19950 + 100 stops at 20000, and 50 - 100 stops at 20. Hitting a limit is no error, so no
    // beep is expected.
    w.edit->setValue(19950);
    QTest::keyClick(w.edit, Qt::Key_Up);
    EXPECT_EQ(w.edit->Value(), 20000);
    w.edit->setValue(50);
    QTest::mouseClick(w.edit->Button()->DownButton(), Qt::LeftButton);
    EXPECT_EQ(w.edit->Value(), 20);
    EXPECT_EQ(beeps.count, 0);
}

TEST(SpinEdit, StepsSaturateAtTheIntegerLimits) {
    // The sum must not overflow. A negative increment turns the direction round, so an up step
    // from kIntMin by -1 stays put. In the row with 0 and kIntMin, stepping down means 0 +
    // 2147483648, one above kIntMax; negating that increment as an int would already overflow.
    const struct {
        int start, increment;
        bool up;
        int value;
    } cases[] = {
        {kIntMax - 1, 5, true, kIntMax},   {kIntMin + 1, 5, false, kIntMin}, {kIntMin, -1, true, kIntMin},
        {kIntMax, -1, false, kIntMax},     {0, kIntMin, false, kIntMax},     {-1, kIntMin, true, kIntMin},
        {kIntMax, kIntMax, true, kIntMax},
    };
    for (const auto& c : cases) {
        TZdSpinEdit edit;  // no range
        edit.setValue(c.start);
        edit.setIncrement(c.increment);
        if (c.up) {
            edit.UpClick();
        } else {
            edit.DownClick();
        }
        EXPECT_EQ(edit.Value(), c.value) << c.start << " " << c.increment;
    }
}

TEST(SpinEdit, ReadOnlyArrowsBeepAndStillReport) {
    BeepCounter beeps;
    Window w;
    int clicks = 0;
    w.edit->OnBtnClick = [&clicks] { ++clicks; };
    w.edit->setReadOnly(true);
    QTest::keyClick(w.edit, Qt::Key_Up);
    QTest::mouseClick(w.edit->Button()->DownButton(), Qt::LeftButton);
    EXPECT_EQ(w.edit->Value(), 2500);
    // Each refused step beeps once, yet OnBtnClick runs both times: it reports the click, not a
    // change of value.
    EXPECT_EQ(beeps.count, 2);
    EXPECT_EQ(clicks, 2);
}

TEST(SpinEdit, EditorDisabledStillStepsWithTheButtons) {
    BeepCounter beeps;
    Window w;
    w.edit->setEditorEnabled(false);
    QTest::keyClick(w.edit, Qt::Key_Up);
    QTest::mouseClick(w.edit->Button()->UpButton(), Qt::LeftButton);
    EXPECT_EQ(w.edit->Value(), 2502);
    EXPECT_EQ(beeps.count, 0);
}

TEST(SpinEdit, EnterReportsAndReachesTheDefaultButton) {
    Window w;
    int returns = 0, accepted = 0;
    w.edit->OnReturn = [&returns] { ++returns; };
    QObject::connect(w.ok, &QPushButton::clicked, [&accepted] { ++accepted; });
    QTest::keyClick(w.edit, Qt::Key_Return);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(accepted, 0);  // posted: the default button reacts after the key
    QCoreApplication::processEvents();
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(w.edit->text(), "2500");
}

TEST(SpinEdit, EnteringSelectsTheTextUnlessByMouse) {
    const struct {
        bool autoSelect;
        Qt::FocusReason reason;
        bool selected;
    } cases[] = {
        {true, Qt::TabFocusReason, true},
        {true, Qt::OtherFocusReason, true},
        {true, Qt::MouseFocusReason, false},
        {false, Qt::TabFocusReason, false},
    };
    for (const auto& c : cases) {
        Window w;
        // The window starts with the edit focused, so the focus must go away first or setFocus
        // would change nothing.
        w.leave();
        w.edit->setAutoSelect(c.autoSelect);
        w.edit->setFocus(c.reason);
        EXPECT_EQ(w.edit->selectedText() == "2500", c.selected) << int(c.reason);
    }
    // A press on the button pair moves the focus to the edit, which selects its text.
    Window w;
    w.leave();
    // The press only moves the focus, as the text is still 2500; the step to 2501 comes by the
    // release.
    QTest::mousePress(w.edit->Button()->UpButton(), Qt::LeftButton);
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(w.edit->selectedText(), "2500");
    QTest::mouseRelease(w.edit->Button()->UpButton(), Qt::LeftButton);
    EXPECT_EQ(w.edit->Value(), 2501);
}

TEST(SpinEdit, ExceptionsOfHandlersStayInTheEvent) {
    QStringList reported;
    // Qt does not support exceptions passing through its event delivery, so they have to be caught
    // before they get there and handed to this handler.
    SetComponentExceptionHandler([&reported](std::exception_ptr) { reported << "caught"; });
    Window w;
    w.edit->OnBtnClick = [] { throw std::runtime_error("handler failed"); };
    w.edit->OnReturn = [] { throw std::runtime_error("handler failed"); };
    QTest::keyClick(w.edit, Qt::Key_Up);
    QTest::keyClick(w.edit, Qt::Key_Return);
    SetComponentExceptionHandler(nullptr);
    EXPECT_EQ(reported.size(), 2);
    // The step was done before OnBtnClick threw, and it stays.
    EXPECT_EQ(w.edit->Value(), 2501);
}

TEST(SpinEdit, HeightFollowsTheFontAndNeverGoesBelowIt) {
    TZdSpinEdit edit;
    edit.setAutoSize(false);
    edit.resize(57, 10);  // smaller than the font allows
    EXPECT_EQ(edit.height(), edit.MinHeight());
    // MinHeight is at least four pixels more than the font's height, which is why a 40-pixel font
    // is expected to give more than 44 below.
    EXPECT_GE(edit.MinHeight(), 4 + edit.fontMetrics().height());
    edit.resize(57, 100);
    QFont large = edit.font();
    large.setPixelSize(40);
    edit.setFont(large);
    EXPECT_EQ(edit.height(), 100);  // without AutoSize a larger height stays
    EXPECT_GT(edit.MinHeight(), 44);
    edit.setAutoSize(true);
    EXPECT_EQ(edit.height(), edit.MinHeight());
    large.setPixelSize(12);
    edit.setFont(large);
    EXPECT_EQ(edit.height(), edit.MinHeight());
    EXPECT_LT(edit.height(), 30);
}

TEST(SpinEdit, ButtonPairSitsAtTheRightEdgeBesideTheText) {
    Window w;
    w.edit->setMinimumWidth(0);
    w.edit->resize(80, 30);
    const QRect pair = w.edit->Button()->geometry();
    EXPECT_EQ(pair.width(), 15);
    // QRect::right() is the last column inside, hence the - 1: a frame 2 pixels wide in an edit 80
    // wide would put it at 77.
    EXPECT_EQ(pair.right(), w.edit->width() - 1 - pair.top());  // same frame at the right and the top
    EXPECT_EQ(pair.height(), w.edit->height() - 2 * pair.top());
    EXPECT_EQ(w.edit->textMargins().right(), 15 + 2);
}

TEST(SpinButton, ButtonsShareTheHeightWithOneOverlappingPixel) {
    // The up button takes half the height, rounded up, and the down button starts on its last row.
    // For 17 that is 9 rows, then rows 8 to 16, which makes 9 more and fills the height exactly.
    const struct {
        int height, upHeight, downTop, downHeight;
    } cases[] = {{17, 9, 8, 9}, {20, 10, 9, 11}, {25, 13, 12, 13}};
    for (const auto& c : cases) {
        TZdSpinButton pair;
        pair.resize(10, c.height);  // narrower than the pair can be
        pair.show();
        EXPECT_EQ(pair.width(), 15);
        EXPECT_EQ(pair.UpButton()->geometry(), QRect(0, 0, 15, c.upHeight)) << c.height;
        EXPECT_EQ(pair.DownButton()->geometry(), QRect(0, c.downTop, 15, c.downHeight)) << c.height;
    }
    TZdSpinButton pair;
    EXPECT_EQ(pair.size(), QSize(20, 25));
}

TEST(SpinButton, KeysAndPressesClickAndMoveTheFocus) {
    QWidget form;
    auto* target = new QLineEdit(&form);
    auto* pair = new TZdSpinButton(&form);
    pair->move(0, 40);
    pair->setTabStop(true);
    QStringList clicks;
    pair->OnUpClick = [&clicks] { clicks << "up"; };
    pair->OnDownClick = [&clicks] { clicks << "down"; };
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    pair->setFocus();
    QTest::keyClick(pair, Qt::Key_Space);  // the up button is focused at first
    // An arrow key both selects a button and clicks it, while Space clicks the selected one. Hence
    // the four keys give up, down, down, up.
    QTest::keyClick(pair, Qt::Key_Down);
    QTest::keyClick(pair, Qt::Key_Space);
    QTest::keyClick(pair, Qt::Key_Up);
    EXPECT_EQ(clicks, (QStringList{"up", "down", "down", "up"}));
    EXPECT_EQ(pair->FocusedButton(), pair->UpButton());

    // Without a focus control the pair takes the focus itself (it has a tab stop).
    target->setFocus();
    QTest::mouseClick(pair->DownButton(), Qt::LeftButton);
    EXPECT_TRUE(pair->hasFocus());
    EXPECT_EQ(pair->FocusedButton(), pair->DownButton());
    // With one, the focus goes there.
    pair->setFocusControl(target);
    QTest::mouseClick(pair->UpButton(), Qt::LeftButton);
    EXPECT_TRUE(target->hasFocus());
    EXPECT_EQ(clicks.size(), 6);
}

TEST(SpinButton, EnterGoesToTheFormsDefaultButton) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* pair = new TZdSpinButton(&dialog);
    pair->setTabStop(true);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    layout->addWidget(pair);
    layout->addWidget(ok);
    int accepted = 0, steps = 0;
    QObject::connect(ok, &QPushButton::clicked, [&accepted] { ++accepted; });
    pair->OnUpClick = [&steps] { ++steps; };
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    pair->setFocus();
    QTest::keyClick(pair, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(accepted, 1);
    // Unlike Space, Enter does not click the focused button.
    EXPECT_EQ(steps, 0);
}

TEST(SpinButton, NoGlyphBringsBackTheDefaultArrow) {
    TZdSpinButton pair;
    QPixmap strip(30, 8);
    strip.fill(Qt::red);
    pair.setUpGlyph(strip);
    pair.setUpNumGlyphs(3);
    pair.setDownNumGlyphs(9);
    EXPECT_EQ(pair.DownNumGlyphs(), 4);  // a bitmap holds at most four images
    // An empty pixmap restores the default arrow and with it a count of 1, since the earlier 3
    // belonged to the strip.
    pair.setUpGlyph(QPixmap());
    EXPECT_EQ(pair.UpNumGlyphs(), 1);
    EXPECT_EQ(pair.UpGlyph().toImage(), TZdSpinButton::DefaultUpGlyph().toImage());
}

// The dark pixels of each row of an area, as first and last column (or -1).
std::vector<std::pair<int, int>> darkRuns(const QImage& image, const QRect& area) {
    // Rows without a dark pixel leave no entry, so an index here is not a row number and an empty
    // result means nothing dark was found.
    std::vector<std::pair<int, int>> runs;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int first = -1, last = -1;
        for (int x = area.left() + 3; x <= area.right() - 3; ++x) {  // inside the bevel
            if (qGray(image.pixel(x, y)) < 60) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first >= 0) runs.emplace_back(first, last);
    }
    return runs;
}

TEST(SpinEdit, DrawsTheArrowsPointingUpAndDown) {
    Window w;
    w.edit->resize(80, w.edit->height());
    const QImage image = w.edit->grab().toImage();
    // When this variable names a directory, a copy enlarged six times is saved there to look at;
    // the checks do not depend on it.
    const QString png = qEnvironmentVariable("TARN_WIDGET_PNG_DIR");
    if (!png.isEmpty()) image.scaled(image.size() * 6).save(QDir(png).filePath("spin_edit.png"));
    const TZdSpinButton* pair = w.edit->Button();
    // A button's geometry is relative to the pair, so it is moved by the pair's position to match
    // the picture of the edit. Two rows at the top and bottom are cut off to leave out the bevel.
    const auto up = darkRuns(image, pair->UpButton()->geometry().translated(pair->pos()).adjusted(0, 2, 0, -2));
    const auto down = darkRuns(image, pair->DownButton()->geometry().translated(pair->pos()).adjusted(0, 2, 0, -2));
    ASSERT_GE(up.size(), 3u);
    ASSERT_GE(down.size(), 3u);
    // Compares the widths of the first and last dark rows: an up arrow widens downwards, a down
    // arrow narrows.
    EXPECT_LT(up.front().second - up.front().first, up.back().second - up.back().first);
    EXPECT_GT(down.front().second - down.front().first, down.back().second - down.back().first);
    // The digits are drawn left of the pair.
    EXPECT_FALSE(darkRuns(image, QRect(0, 0, pair->x() - 1, image.height())).empty());
}

TEST(SpinEdit, StoredByItsPublishedNames) {
    Window w;
    QMap<QString, QString> values;
    TPropsStore store;
    store.setSection("TFprint");
    store.OnWriteString = [&values](const QString&, const QString& key, const QString& value) { values[key] = value; };
    store.OnReadString = [&values](const QString&, const QString& key, const QString& def) {
        return values.value(key, def);
    };
    w.edit->setReadOnly(true);
    // The map here keeps letter case, which shows that the key takes the published spelling: the
    // line says readonly, the key Escale_ReadOnly.
    TStoredProps lines = {{"Escale.Value", w.edit}, {"Escale.readonly", w.edit}, {"Escale.MaxLength", w.edit}};
    store.StoreComponentProps(&w.dialog, lines);
    EXPECT_EQ(values.value("Escale_Value"), "2500");
    EXPECT_EQ(values.value("Escale_ReadOnly"), "True");
    EXPECT_EQ(values.value("Escale_MaxLength"), "0");  // no limit, not the editor's own count

    values["Escale_Value"] = "30000";
    values["Escale_ReadOnly"] = "false";
    values["Escale_MaxLength"] = "6";
    store.ReadComponentProps(&w.dialog, lines);
    // The stored 30000 is fitted to the maximum. The edit is still read-only when Value, first in
    // the list, is read, and that does not block it.
    EXPECT_EQ(w.edit->Value(), 20000);
    EXPECT_FALSE(w.edit->ReadOnly());
    EXPECT_EQ(w.edit->MaxLength(), 6);
    // The published limit is passed on to QLineEdit, so typing is held to six characters as well.
    EXPECT_EQ(w.edit->maxLength(), 6);
}

}  // namespace
}  // namespace widgets
