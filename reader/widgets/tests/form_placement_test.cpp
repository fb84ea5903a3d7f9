/*
 * Tests how window placement is saved and restored, from the plain functions up to whole forms.
 * The first tests pass a map as storage and fixed screen facts, so their results do not depend on
 * the machine. The FormPlacer tests run real forms: showing one restores, closing it or destroying
 * it while open saves, and inner braces end one form's life before the registry or INI file is
 * checked or a second form reads it back. The last test covers the event hook by itself.
 */
#include "reader/widgets/form_placer.h"
#include "reader/widgets/placement_io.h"
#include "reader/widgets/window_hook.h"

#include "platform/registry/registry.h"
#include "platform/sysinfo/sysinfo.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QMap>
#include <memory>

namespace widgets {
namespace {

using platform::registry::Key;
using platform::registry::Root;

// Values of one storage in memory, names compared as written.
class MemoryStorage : public PlacementStorage {
public:
    // Public so that a test can plant stored values before a read and inspect the exact names
    // after a write.
    QMap<QString, QString> values;  // "section|name"
    QString ReadString(const QString& s, const QString& n, const QString& def) override {
        return values.value(s + u'|' + n, def);
    }
    void WriteString(const QString& s, const QString& n, const QString& v) override { values[s + u'|' + n] = v; }
    void EraseSection(const QString&) override {}
};

// Publishes Count as a Qt property, which lets the form store tests name it as "Panel1.Count". The
// class name also appears in the section names expected below, so renaming it breaks them.
class TSampleForm : public TForm {
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER Count)
public:
    TSampleForm() { setObjectName("SampleForm"); }
    int Count = 0;
};

// Without a work area the whole screen counts as free. The density is fixed at 96, which is what
// stored PixelsPerInch values are compared with.
ScreenFacts screen(int width, int height, QRect work = {}) {
    ScreenFacts facts;
    facts.size = QSize(width, height);
    facts.workArea = work.isNull() ? QRect(0, 0, width, height) : work;
    facts.pixelsPerInch = 96;
    return facts;
}

TEST(Placement, WritesEachRectangleUnderTheScreenSizeNameAndThePlainName) {
    TSampleForm form;
    form.setGeometry(30, 40, 300, 200);
    const struct {
        int width, height;
        const char* suffix;
    } screens[] = {{1024, 768, "(1024x768)"}, {1920, 1080, "(1920x1080)"}, {640, 480, "(640x480)"}};
    for (const auto& s : screens) {
        // A new storage for each screen size; a shared one would gather the suffixed names of
        // earlier rounds and spoil the count below.
        MemoryStorage storage;
        WritePlacement(&form, storage, "TSampleForm", screen(s.width, s.height));
        const QString norm = "TSampleForm|NormPos";
        // The words are edges, not sizes: right is 30 + 300 = 330 and bottom is 40 + 200 = 240.
        EXPECT_EQ(storage.values.value(norm), "30,40,330,240");
        EXPECT_EQ(storage.values.value(norm + s.suffix), "30,40,330,240") << s.suffix;
        EXPECT_EQ(storage.values.value(QString("TSampleForm|MinMaxPos") + s.suffix), "-1,-1,-1,-1");
        EXPECT_EQ(storage.values.value("TSampleForm|ShowCmd"), "1");
        EXPECT_EQ(storage.values.value("TSampleForm|PixelsPerInch"), "96");
        // The exact total makes the test fail when a value is added or dropped, even one that is
        // not checked by name above.
        EXPECT_EQ(storage.values.size(), 7);
    }
}

TEST(Placement, RestoresFromTheScreenSizeNameThenThePlainName) {
    // Each word that is missing or bad falls back to the form's current edge, taken before the
    // move. With "70,x" the left becomes 70, top stays 5, right stays 5 + 100 = 105 and bottom 5 +
    // 80 = 85, hence a width of 105 - 70 = 35. In the last case left and right are both refused,
    // so 5 and 105 remain while 0 and 100 are taken.
    const struct {
        const char* name;
        QMap<QString, QString> values;
        QRect expected;
    } cases[] = {
        {"screen-size value first",
         {{"F|NormPos(1024x768)", "10,20,410,320"}, {"F|NormPos", "50,60,250,160"}},
         QRect(10, 20, 400, 300)},
        {"plain value on another screen",
         {{"F|NormPos(1920x1080)", "1,1,2,2"}, {"F|NormPos", "50,60,250,160"}},
         QRect(50, 60, 200, 100)},
        {"missing words keep the current ones",
         {{"F|NormPos", "70,x"}},
         QRect(70, 5, 35, 80)},  // right defaults to left + width
        {"other pixel density: ignored",
         {{"F|NormPos", "70,80,170,180"}, {"F|PixelsPerInch", "120"}},
         QRect(5, 5, 100, 80)},
        {"nothing stored", {}, QRect(5, 5, 100, 80)},
        // Saved on a larger screen: moved, and shrunk only where it cannot fit.
        {"beyond the right and bottom", {{"F|NormPos", "900,700,1100,800"}}, QRect(824, 668, 200, 100)},
        {"left of the screen", {{"F|NormPos", "-500,-40,-300,60"}}, QRect(0, 0, 200, 100)},
        {"larger than the work area", {{"F|NormPos", "0,0,3000,2000"}}, QRect(0, 0, 1024, 768)},
        {"numbers beyond any screen are bad words",
         {{"F|NormPos", "-2147483648,0,2147483647,100"}},
         QRect(5, 0, 100, 100)},
    };
    for (const auto& c : cases) {
        TSampleForm form;
        // These edges, 5, 5, 105 and 85, are the fallback for every case, and the whole result
        // where nothing usable is stored.
        form.setGeometry(5, 5, 100, 80);
        MemoryStorage storage;
        storage.values = c.values;
        // The flags ask for position without shown state. A rectangle past the screen edge is
        // pushed back by its own size: 200 by 100 stored at 900,700 lands at 1024 - 200 = 824 and
        // 768 - 100 = 668.
        ReadPlacement(&form, storage, "F", true, false, screen(1024, 768));
        EXPECT_EQ(form.geometry(), c.expected) << c.name;
    }
}

TEST(Placement, WorkAreaOfAnotherScreenKeepsAFixedSizeForm) {
    TSampleForm form;
    form.setFixedSize(300, 200);
    MemoryStorage storage;
    storage.values["F|NormPos"] = "2000,10,2500,900";  // saved on a second screen, size ignored
    // The work area starts at y = 30 and ends at x = 1280. The fixed width of 300 puts the left
    // edge at 1280 - 300 = 980, and the stored top of 10 is raised to 30.
    ReadPlacement(&form, storage, "F", true, false, screen(1280, 1024, QRect(0, 30, 1280, 994)));
    EXPECT_EQ(form.geometry(), QRect(980, 30, 300, 200));
}

TEST(Placement, ShownStateComesBackButNeverMinimised) {
    const struct {
        const char* showCmd;
        bool maximised;
    } cases[] = {{"1", false}, {"2", false}, {"6", false}, {"3", true}, {"42", false}, {"x", false}};
    for (const auto& c : cases) {
        TSampleForm form;
        // Starting minimised shows that reading a state also clears this flag, rather than just
        // not setting it.
        form.setWindowState(Qt::WindowMinimized);
        MemoryStorage storage;
        storage.values["F|ShowCmd"] = c.showCmd;
        // The flags are the other way round here: shown state without position. Of the listed
        // codes only 3 maximises; unknown numbers and text that is no number give a normal window.
        ReadPlacement(&form, storage, "F", false, true, screen(1024, 768));
        EXPECT_FALSE(form.windowState().testFlag(Qt::WindowMinimized)) << c.showCmd;
        EXPECT_EQ(form.windowState().testFlag(Qt::WindowMaximized), c.maximised) << c.showCmd;
    }
}

TEST(Placement, SectionNames) {
    TSampleForm form;
    auto* label = new QLabel(&form);
    label->setObjectName("Label1");
    auto* component = new QObject(&form);
    component->setObjectName("Placer1");
    QObject loose;
    loose.setObjectName("Loose");
    // A form gives its class name. A widget on it adds its object name directly, while a plain
    // QObject adds it after a dot. An object without a form gives its own name, and null gives an
    // empty one.
    EXPECT_EQ(PlacementSectionName(&form), "TSampleForm");
    EXPECT_EQ(PlacementSectionName(label), "TSampleFormLabel1");
    EXPECT_EQ(PlacementSectionName(component), "TSampleForm.Placer1");
    EXPECT_EQ(PlacementSectionName(&loose), "Loose");
    EXPECT_EQ(PlacementSectionName(nullptr), "");
}

const QString kFormsKey = "\\SOFTWARE\\OW\\Quillane_T\\forms\\";
// Where values saved under kFormsKey are found: the leading backslash is gone and the form's
// section name is added as the last key.
const QString kSectionKey = "SOFTWARE\\OW\\Quillane_T\\forms\\TSampleForm";

// A form as the reader's windows make it: registry storage, position only.
std::unique_ptr<TSampleForm> makeForm(TFormPlacer** placerOut = nullptr) {
    auto form = std::make_unique<TSampleForm>();
    auto* placer = new TFormPlacer(form.get());
    placer->setUseRegistry(true);
    // Leaves out the shown state and the active control; tests that need more set the options
    // again before the first show.
    placer->setOptions(TFormPlacer::fpPosition);
    placer->setIniFileName(kFormsKey);
    placer->MinMaxInfo()->setMinTrackWidth(100);
    placer->MinMaxInfo()->setMinTrackHeight(100);
    if (placerOut) *placerOut = placer;
    return form;
}

QString stored(const QString& name) {
    const auto key = Key::open(Root::CurrentUser, kSectionKey);
    // Two different marks tell a value that was not written from a section that was never created.
    return key ? key->readString(name).value_or("<none>") : "<no key>";
}

class FormPlacer : public ::testing::Test {
protected:
    // Clears the product's key before each test, since registry values outlive the forms that
    // saved them.
    void SetUp() override { Key::remove(Root::CurrentUser, "SOFTWARE\\OW\\Quillane_T"); }
};

TEST_F(FormPlacer, AFormNeverShownSavesNothing) {
    {
        // The form is both closed and destroyed before the check, so neither event may save when
        // it was never shown.
        auto form = makeForm();
        form->setGeometry(10, 10, 300, 300);
        form->close();
    }
    EXPECT_FALSE(Key::exists(Root::CurrentUser, kSectionKey));
}

TEST_F(FormPlacer, VisibleTellsWhetherTheFormWasOpenAtTheEnd) {
    const struct {
        const char* name;
        bool closeFirst;
        bool reopen;
        const char* visible;
    } cases[] = {
        {"closed normally", true, false, "0"},
        {"still open when destroyed", false, false, "1"},
        {"closed, shown again, destroyed open", true, true, "1"},
    };
    for (const auto& c : cases) {
        // Without this, a case that saved nothing could pass on the value left by the one before.
        Key::remove(Root::CurrentUser, kSectionKey);
        {
            auto form = makeForm();
            form->show();
            if (c.closeFirst) {
                EXPECT_TRUE(form->close());
            }
            if (c.reopen) form->show();
        }
        // The first case is destroyed after its close, and that must not overwrite the "0". In the
        // third, showing the form again makes its destruction count as open, so "1" replaces it.
        EXPECT_EQ(stored("Visible"), c.visible) << c.name;
    }
}

TEST_F(FormPlacer, PositionComesBackOnTheNextShow) {
    {
        auto form = makeForm();
        form->show();
        // Set after the show, because showing is the moment of restoring; the close must save this
        // later geometry.
        form->setGeometry(40, 50, 320, 240);
        form->close();
    }
    // The placer works with the real screen here, so the suffix has to be built from current facts
    // instead of a fixed size.
    const ScreenFacts facts = CurrentScreenFacts(nullptr);
    const QString suffix = QString("(%1x%2)").arg(facts.size.width()).arg(facts.size.height());
    EXPECT_EQ(stored("NormPos"), "40,50,360,290");
    EXPECT_EQ(stored("NormPos" + suffix), "40,50,360,290");
    EXPECT_EQ(stored("PixelsPerInch"), QString::number(platform::sysinfo::screenPixelsPerInch()));

    auto form = makeForm();
    // Differs from the stored rectangle in every number, so the geometry after the show can only
    // come from storage.
    form->setGeometry(0, 0, 150, 150);
    form->show();
    EXPECT_EQ(form->geometry(), QRect(40, 50, 320, 240));
    EXPECT_EQ(form->minimumSize(), QSize(100, 100));

    // A close that the form refuses saves nothing.
    form->setGeometry(60, 60, 200, 200);
    form->OnCloseQuery = [](bool& canClose) { canClose = false; };
    EXPECT_FALSE(form->close());
    // Checked while the form is still alive: it remains open, and destroying an open form saves
    // too.
    EXPECT_EQ(stored("NormPos"), "40,50,360,290");
}

TEST_F(FormPlacer, PlacementSavedAtAnotherDensityIsIgnored) {
    {
        // Not closed: leaving this block destroys the open form, and that is what stores the
        // placement.
        auto form = makeForm();
        form->show();
        form->setGeometry(40, 50, 320, 240);
    }
    platform::sysinfo::setScreenPixelsPerInch(144);
    auto form = makeForm();
    form->setGeometry(5, 5, 150, 150);
    form->show();
    // Put back right after the show, before the check, so that later tests find the usual density.
    platform::sysinfo::setScreenPixelsPerInch(96);
    EXPECT_EQ(form->geometry(), QRect(5, 5, 150, 150));
}

TEST_F(FormPlacer, LimitsAndFixedSize) {
    TFormPlacer* placer = nullptr;
    auto form = makeForm(&placer);
    // This size becomes both limits once resizing is prevented, ahead of the 100 and 500 from
    // MinMaxInfo.
    form->resize(400, 300);
    form->show();
    placer->MinMaxInfo()->setMaxTrackWidth(500);
    EXPECT_EQ(form->maximumWidth(), 500);
    placer->setPreventResize(true);
    EXPECT_EQ(form->minimumSize(), QSize(400, 300));
    EXPECT_EQ(form->maximumSize(), QSize(400, 300));
    // The track limits were only covered, not lost: minimum 100 and maximum width 500 return.
    placer->setPreventResize(false);
    EXPECT_EQ(form->minimumSize(), QSize(100, 100));
    EXPECT_EQ(form->maximumWidth(), 500);
    TMinMaxSizes other(nullptr);
    // A limit of 0 means none, which Qt expresses as 0 for a minimum but as QWIDGETSIZE_MAX for a
    // maximum.
    placer->setMinMaxInfo(other);  // every limit cleared
    EXPECT_EQ(form->minimumSize(), QSize(0, 0));
    EXPECT_EQ(form->maximumWidth(), QWIDGETSIZE_MAX);
}

TEST_F(FormPlacer, FailuresInEventsGoToTheApplicationsHandler) {
    QStringList reported;
    SetComponentExceptionHandler([&reported](std::exception_ptr error) {
        try {
            // An exception_ptr gives no access to its text, so it is thrown again here and caught
            // by type.
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported << e.what();
        }
    });
    TFormPlacer* placer = nullptr;
    {
        auto form = makeForm(&placer);
        placer->OnRestorePlacement = [] { throw std::runtime_error("restore failed"); };
        placer->OnSavePlacement = [] { throw std::runtime_error("save failed"); };
        form->show();
        EXPECT_TRUE(form->isVisible());
    }  // destroyed open: the failing save must not leave the destructor
    // The handler holds a reference to the local list, so it must be removed before the test
    // returns, but only after the form's destructor has reported its failure.
    SetComponentExceptionHandler(nullptr);
    EXPECT_EQ(reported, (QStringList{"restore failed", "save failed"}));
}

TEST_F(FormPlacer, FormStoreKeepsListedPropertiesAndForgetsFreedComponents) {
    const auto make = [] {
        auto form = std::make_unique<TSampleForm>();
        auto* panel = new TSampleForm;  // a component of the form that publishes Count
        // Passing Qt::Widget makes the form an ordinary child; it would otherwise stay a top-level
        // window.
        panel->setParent(form.get(), Qt::Widget);
        panel->setObjectName("Panel1");
        auto* extra = new TSampleForm;
        extra->setParent(form.get(), Qt::Widget);
        extra->setObjectName("Extra");
        auto* store = new TFormStore(form.get());
        store->setUseRegistry(true);
        store->setIniFileName(kFormsKey);
        // The components exist by now, so their names can be resolved. "Nowhere" matches none and
        // is dropped, which leaves two entries.
        store->setStoredProps(QStringList{"Panel1.Count", "Extra.Count", "Nowhere.Count"});
        // The form owns the other three, so the raw pointers are valid only while the first
        // element lives.
        return std::make_tuple(std::move(form), panel, extra, store);
    };
    {
        auto [form, panel, extra, store] = make();
        ASSERT_EQ(store->StoredProps().size(), 2);
        form->show();
        panel->Count = 321;
        // Deleted before the close, so that saving would touch a dead object if its entry were
        // still listed.
        delete extra;
        EXPECT_EQ(store->StoredProps().size(), 1);
        form->close();
    }
    // The dot of the listed name becomes an underscore in the stored one.
    EXPECT_EQ(stored("Panel1_Count"), "321");
    EXPECT_EQ(stored("Extra_Count"), "<none>");

    auto [form, panel, extra, store] = make();
    form->show();
    EXPECT_EQ(panel->Count, 321);
}

TEST_F(FormPlacer, IniFileQuotesValuesThatWouldLoseTheirQuotes) {
    const QString path = QDir(testsupport::scratchDir()).filePath("placement.ini");
    // The check for the section at the very start of the text needs a file that does not exist
    // yet.
    QFile::remove(path);
    TSampleForm form;
    // Declared after the form, so it is destroyed first and leaves the form's children; in the
    // other order the form would delete an object on the stack.
    TFormPlacer placer(&form);
    placer.setIniFileName(path);
    const struct {
        const char* value;
        const char* line;
    } cases[] = {
        {"'single'", "A=\"'single'\""},
        {"\"double\"", "B=\"\"double\"\""},
        {"'mixed\"", "C='mixed\""},
        {"plain", "D=plain"},
        {"\"", "E=\"\"\""},
    };
    char name = 'A';
    // The values get the names A to E in table order, matching the letters in the expected lines;
    // the counter is reset before reading.
    for (const auto& c : cases) placer.WriteString(QString(QChar(name++)), c.value);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith("[TSampleForm]\n")) << text.toStdString();
    name = 'A';
    for (const auto& c : cases) {
        const QString ident(QChar(name++));
        // A value whose first and last characters are the same quote is written inside one more
        // pair, as reading takes one pair off. 'mixed" has unlike ends and stays bare, while a
        // lone double quote is its own first and last character and becomes three.
        EXPECT_TRUE(text.contains(QString(c.line) + "\n")) << c.line;
        EXPECT_EQ(placer.ReadString(ident), c.value) << c.value;
    }
    placer.WriteInteger("D", 17);
    EXPECT_EQ(placer.ReadInteger("d", 0), 17);  // names compare without case
    EXPECT_EQ(placer.ReadInteger("Missing", -3), -3);
}

TEST_F(FormPlacer, IniFileKeepsLinesItDoesNotChange) {
    const struct {
        const char* name;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"single-byte code page", "; kept\r\n[Other]\r\nName=caf\xE9 \"x\"\r\n\r\n[TSampleForm]\r\nA=1\r\n",
         "; kept\n[Other]\nName=caf\xE9 \"x\"\n\n[TSampleForm]\nA=2\nB=\xE9t\xE9\n"},
        {"UTF-8", "[Other]\nName=caf\xC3\xA9\n[TSampleForm]\nA=1\n",
         "[Other]\nName=caf\xC3\xA9\n[TSampleForm]\nA=2\nB=\xC3\xA9t\xC3\xA9\n"},
    };
    for (const auto& c : cases) {
        const QString path = QDir(testsupport::scratchDir()).filePath("kept.ini");
        {
            QFile file(path);
            // Both cases use the same file name, so the earlier content has to go.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.before);
        }
        TSampleForm form;
        TFormPlacer placer(&form);
        placer.setIniFileName(path);
        // A exists and is changed in place, while B is new and goes to the end of the section. The
        // other section, the comment and the empty line keep their bytes, but CR LF ends become
        // LF.
        placer.WriteString("A", "2");
        // The same text is stored in the file's own encoding: each accented letter takes one byte,
        // E9, in the first case and two, C3 A9, in the second.
        placer.WriteString("B", QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
        EXPECT_EQ(placer.ReadString("B"), QString::fromUtf8("\xC3\xA9t\xC3\xA9")) << c.name;
        QFile file(path);
        // Opened without the Text flag, so line ends are compared as they are on disk.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.after) << c.name;
    }
}

TEST_F(FormPlacer, ActiveControlComesBackWithItsOption) {
    const auto make = [](TFormPlacer::PlacementOptions options) {
        auto form = makeForm();
        // Replaces the position-only options that makeForm set.
        form->findChild<TFormPlacer*>()->setOptions(options);
        for (const char* name : {"First", "Second", "Disabled"}) {
            auto* edit = new QLineEdit(form.get());
            edit->setObjectName(name);
            // The number of children grows with each edit, so each one lands 30 pixels or more
            // below the last.
            edit->move(0, 30 * form->children().size());
        }
        return form;
    };
    const struct {
        TFormPlacer::PlacementOptions options;
        const char* focusedAtClose;
        const char* stored;
        const char* focusedAfterShow;
    } cases[] = {
        {TFormPlacer::fpPosition | TFormPlacer::fpActiveControl, "Second", "Second", "Second"},
        {TFormPlacer::fpPosition, "Second", "<none>", "First"},
        {TFormPlacer::fpPosition | TFormPlacer::fpActiveControl, "Disabled", "Disabled", "First"},
    };
    for (const auto& c : cases) {
        Key::remove(Root::CurrentUser, kSectionKey);
        {
            auto form = make(c.options);
            form->show();
            form->activateWindow();
            // A widget gets the real keyboard focus only in an active window, and activation
            // arrives later through the event loop.
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
            form->findChild<QWidget*>(c.focusedAtClose)->setFocus();
            form->close();
        }
        EXPECT_EQ(stored("ActiveControl"), c.stored) << c.focusedAtClose;
        auto form = make(c.options);
        // Disabled only now, so the edit could hold the focus in the first form. Its stored name
        // then points to a control that cannot take it, and the focus stays on First.
        form->findChild<QWidget*>("Disabled")->setEnabled(false);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Stops the test here rather than reading the name through a null pointer.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focusedAfterShow) << c.focusedAtClose;
    }
}

// Keeps one value of its own beside the placement.
class CounterLink : public TPlacementLink {
public:
    int value = 0;
    void SaveToPlacement(TFormPlacer& placer) override { placer.WriteInteger("Counter", value); }
    // The default of -1 tells "nothing stored" apart from both the initial 0 and a saved value.
    void LoadFromPlacement(TFormPlacer& placer) override { value = placer.ReadInteger("Counter", -1); }
};

TEST_F(FormPlacer, LinkedObjectsSaveAndLoadWithThePlacement) {
    CounterLink link;
    {
        TFormPlacer* placer = nullptr;
        auto form = makeForm(&placer);
        placer->AddLink(&link);
        form->show();
        EXPECT_EQ(link.value, -1);  // nothing stored yet
        link.value = 12;
        form->close();
        // Comes after the close, since the close saves through the link. The placer does not own
        // the link, which lives on this test's stack.
        placer->RemoveLink(&link);
    }
    EXPECT_EQ(stored("Counter"), "12");
    // Reset so that the 12 expected below can only come from storage.
    link.value = 0;
    TFormPlacer* placer = nullptr;
    auto form = makeForm(&placer);
    placer->AddLink(&link);
    form->show();
    EXPECT_EQ(link.value, 12);
    placer->RemoveLink(&link);
}

TEST_F(FormPlacer, AnIniFileThatCannotBeWrittenIsReported) {
    const QString blocker = QDir(testsupport::scratchDir()).filePath("not-a-folder");
    {
        QFile file(blocker);
        // An ordinary file where the path needs a folder makes the write fail even for a user with
        // full rights, which a permission bit would not.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList reported;
    SetComponentExceptionHandler([&reported](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported << e.what();
        }
    });
    {
        auto form = std::make_unique<TSampleForm>();
        auto* placer = new TFormPlacer(form.get());
        placer->setIniFileName(blocker + "/placement.ini");
        // A direct call throws to its caller; the same failure during the close goes to the
        // handler instead.
        EXPECT_THROW(placer->WriteString("Name", "value"), std::runtime_error);
        form->show();
        form->close();
    }
    SetComponentExceptionHandler(nullptr);
    // Exactly one report: the failed read on show is silent, and destroying the closed form does
    // not try again. The assertion also guards the access to the first entry.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].startsWith("Cannot write the file ")) << reported[0].toStdString();
    EXPECT_TRUE(reported[0].contains("not-a-folder/placement.ini")) << reported[0].toStdString();
}

TEST(WindowHook, NewestHookSeesEventsFirstAndHandledStopsThem) {
    QWidget control;
    QStringList seen;
    TWindowHook first, second;
    first.BeforeMessage = [&](QObject*, QEvent* e, bool&) {
        // Widgets receive other events too, so only the type sent by this test is recorded.
        if (e->type() == QEvent::User) seen << "first";
    };
    second.BeforeMessage = [&](QObject*, QEvent* e, bool& handled) {
        if (e->type() != QEvent::User) return;
        seen << "second";
        // Counts the entry just added. The first event makes it 1 and passes on; on the second it
        // is 3, so the older hook never sees that event.
        handled = seen.size() > 2;
    };
    first.setWinControl(&control);
    // Attached last, which makes it the newest hook and the first to be asked.
    second.setWinControl(&control);
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&control, &event);
    EXPECT_EQ(seen, (QStringList{"second", "first"}));
    QCoreApplication::sendEvent(&control, &event);
    EXPECT_EQ(seen, (QStringList{"second", "first", "second"}));
    // An inactive hook is skipped though still attached, so the older one gets the event again.
    second.setActive(false);
    QCoreApplication::sendEvent(&control, &event);
    EXPECT_EQ(seen.last(), "first");

    {
        auto* temporary = new QWidget;
        first.setWinControl(temporary);
        // The hook still points at the widget here; its deletion must clear that pointer and leave
        // nothing dangling.
        delete temporary;
    }
    EXPECT_EQ(first.WinControl(), nullptr);
}

}  // namespace
}  // namespace widgets

#include "form_placement_test.moc"
