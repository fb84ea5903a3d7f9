/*
 * Tests the add-in host, the application's events, its command bar and the window that shows them,
 * by acting on an Application and comparing what it did with an expected list or count. The add-in
 * tests write registry entries, let AddinHost load the library at TEST_ADDIN_PATH and read back
 * the trace file which that library appends to. The event tests open small files written by
 * saveLetter and compare the EventLog entries in full, so order and repeats matter as well as
 * presence. A log records only from the moment it is connected, so where it is declared decides
 * which events a test sees.
 */
#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/addin_host.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/host_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>

using namespace platform::wordproc;
using platform::registry::Key;
using platform::registry::Root;

namespace {

// Has to equal the class id that DllGetClassObject in test_addin.cpp accepts; it answers a
// different id with kClassNotAvailable.
const QString kTestClass = "{00000000-7E57-0000-0000-000000000001}";

QString traceFile() {
    return testsupport::scratchDir() + "/trace.txt";
}

// A trace file that does not exist reads as an empty list, which is how a test sees that the
// add-in was never created. Skipping empty parts drops the piece after the last newline.
QStringList readTrace() {
    QFile file(traceFile());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Writes the chain that leads from an add-in to its library: the load behaviour under the add-ins
// key, the class id under the program id, and the library path under the class id.
void registerAddin(const QString& progId, const QString& classId, const QString& library, int loadBehavior) {
    Key::open(Root::CurrentUser, QString(kAddinsKey) + "\\" + progId, true)->writeInteger("LoadBehavior", loadBehavior);
    Key::open(Root::ClassesRoot, progId + "\\CLSID", true)->writeString("", classId);
    Key::open(Root::ClassesRoot, inprocServerKey(classId), true)->writeString("", library);
}

class AddinHostTest : public testing::Test {
protected:
    // Removes the trace and the add-in entries of an earlier test. The variable has to be set
    // before the library is used, because trace() reads it on each call.
    void SetUp() override {
        QFile::remove(traceFile());
        qputenv("TEST_ADDIN_TRACE", traceFile().toLocal8Bit());
        Key::remove(Root::CurrentUser, kAddinsKey);
    }
};

TEST_F(AddinHostTest, DrivesTheContractInOrderAndUnloadsTheLibrary) {
    registerAddin("Test.Connect", kTestClass, TEST_ADDIN_PATH, 3);
    Application app({"wordproc"});
    {
        // The host has its own block so that its destructor has also run before the trace is
        // compared.
        AddinHost host(app);
        host.loadRegistered();
        EXPECT_TRUE(host.problems().isEmpty()) << host.problems().join("; ").toStdString();
        ASSERT_EQ(host.loadedCount(), 1);
        host.startUp();
        host.shutDown();
        EXPECT_EQ(host.loadedCount(), 0);
    }
    // "Terminate" has to precede "DllCanUnloadNow": the instance counts in liveObjects, so the
    // library can agree to unload only after it is destroyed.
    EXPECT_EQ(readTrace(), QStringList({"Initialize", "OnConnection startup", "OnStartupComplete", "OnAddInsUpdate",
                                        "OnBeginShutdown", "OnDisconnection", "Terminate", "DllCanUnloadNow"}));
}

TEST_F(AddinHostTest, LoadsOnlyEntriesThatStartWithTheWordProcessor) {
    // Differs from the entry in the test above in its load behaviour, 2 instead of 3, so that
    // number decides whether the add-in loads.
    registerAddin("Test.Later", kTestClass, TEST_ADDIN_PATH, 2);
    Application app;
    AddinHost host(app);
    host.loadRegistered();
    EXPECT_EQ(host.loadedCount(), 0);
    EXPECT_TRUE(readTrace().isEmpty());
}

TEST_F(AddinHostTest, ReportsBrokenEntriesAndLoadsTheRest) {
    struct Case {
        const char* progId;
        QString classId;
        QString library;
        // Text that the problem report must contain; null marks the entry that must load and not
        // be reported.
        const char* expected;
    };
    // The broken entries fail at different stages: the first names a library file that is not
    // there, the second a real library that refuses the class id.
    const Case cases[] = {
        {"Broken.Missing", "{00000000-7E57-0000-0000-0000000000FF}", testsupport::scratchDir() + "/none.so",
         "cannot load"},
        {"Broken.WrongClass", "{00000000-7E57-0000-0000-0000000000FE}", TEST_ADDIN_PATH, "refused class"},
        {"Good.Connect", kTestClass, TEST_ADDIN_PATH, nullptr},
    };
    // All entries are registered before the single loadRegistered call, so one pass has to get
    // over both failures and still load the good one.
    for (const Case& c : cases) {
        registerAddin(c.progId, c.classId, c.library, 3);
    }
    Application app;
    AddinHost host(app);
    host.loadRegistered();
    EXPECT_EQ(host.loadedCount(), 1);
    const QString problems = host.problems().join("\n");
    for (const Case& c : cases) {
        if (c.expected) {
            EXPECT_TRUE(problems.contains(QString(c.progId) + ": ") && problems.contains(c.expected))
                << problems.toStdString();
        } else {
            EXPECT_FALSE(problems.contains(c.progId)) << problems.toStdString();
        }
    }
}


// Records every application event as "event:document" in order.
struct EventLog {
    // The handlers capture this, so the log must stay where it is and alive for as long as the
    // application can raise these events.
    explicit EventLog(Application& app) {
        QObject::connect(&app, &Application::documentBeforeClose, [this](Document* d, bool*) { add("close", d); });
        QObject::connect(&app, &Application::documentOpen, [this](Document* d) { add("open", d); });
        QObject::connect(&app, &Application::newDocument, [this](Document* d) { add("new", d); });
        QObject::connect(&app, &Application::windowActivate, [this](Document* d) { add("activate", d); });
        QObject::connect(&app, &Application::applicationQuit, [this] { events << "quit"; });
    }
    // The name is copied into the list while the event is delivered, so the entry stays valid
    // after the document is closed.
    void add(const char* event, Document* d) { events << QString(event) + ":" + d->name(); }
    QStringList events;
};

// The file name given here is what the log shows: "a.docx" leads to "open:a.docx".
QString saveLetter(const QString& name) {
    const QString path = testsupport::scratchDir() + "/" + name;
    Document::fromPackage(Document::packageWithBody("<w:p/>"), path)->saveAs(path);
    return path;
}

TEST(ApplicationEventsTest, EveryWayOfOpeningSwitchingAndClosingRaisesItsEvents) {
    struct Case {
        const char* name;
        std::function<void(Application&)> action;
        QStringList events;
        int documentsLeft;
    };
    const QString a = saveLetter("a.docx");
    const QString b = saveLetter("b.docx");
    // Opening a path that is already open makes no second document: three calls leave two
    // documents, and the last logs an activation instead of another open. Quitting closes
    // documents in the order they were opened and raises "quit" after the last close.
    const Case cases[] = {
        {"open", [&](Application& app) { app.openDocument(a); }, {"open:a.docx"}, 1},
        {"open again activates", [&](Application& app) { app.openDocument(a); app.openDocument(b); app.openDocument(a); },
         {"open:a.docx", "open:b.docx", "activate:a.docx"}, 2},
        {"new", [&](Application& app) { app.addDocument(); app.addDocument(); }, {"new:Document1", "new:Document2"}, 2},
        {"switch", [&](Application& app) { Document* first = app.openDocument(a); app.openDocument(b); app.activate(first); },
         {"open:a.docx", "open:b.docx", "activate:a.docx"}, 2},
        {"close from code", [&](Application& app) { app.closeDocument(app.openDocument(a)); }, {"open:a.docx", "close:a.docx"}, 0},
        {"quit with two", [&](Application& app) { app.openDocument(a); app.openDocument(b); EXPECT_TRUE(app.quit()); },
         {"open:a.docx", "open:b.docx", "close:a.docx", "close:b.docx", "quit"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new application for each case starts with no documents, which the expected count
        // relies on, and the log is connected before the action runs.
        Application app;
        EventLog log(app);
        c.action(app);
        EXPECT_EQ(log.events, c.events);
        EXPECT_EQ(app.documentCount(), c.documentsLeft);
    }
}

TEST(ApplicationEventsTest, HandlersMayCloseOtherDocumentsOrKeepOneOpen) {
    Application app;
    Document* first = app.openDocument(saveLetter("c.docx"));
    Document* second = app.openDocument(saveLetter("d.docx"));
    // Connected after both documents are opened, so the list starts with the first close.
    EventLog log(app);
    // Closing the first closes the second from inside its event; quitting walks on.
    QObject::connect(&app, &Application::documentBeforeClose, [&](Document* d, bool*) {
        // Qt calls handlers in the order they were connected, so the log notes "close:c.docx"
        // before this nested call leads to "close:d.docx". The quit must then cope with the second
        // document already being gone and not raise its event again.
        if (d == first && app.documentCount() == 2) app.closeDocument(second);
    });
    EXPECT_TRUE(app.quit());
    EXPECT_EQ(log.events, QStringList({"close:c.docx", "close:d.docx", "quit"}));
    EXPECT_EQ(app.documentCount(), 0);

    // A cancelled close keeps the document and stops the quit.
    Document* kept = app.openDocument(saveLetter("e.docx"));
    // The earlier handler is still connected but does nothing here, since its test needs two open
    // documents and there is one.
    QObject::connect(&app, &Application::documentBeforeClose, [&](Document* d, bool* cancel) {
        if (d == kept) *cancel = true;
    });
    // Drops the entries of the first quit and of opening e.docx.
    log.events.clear();
    EXPECT_FALSE(app.quit());
    EXPECT_EQ(log.events, QStringList({"close:e.docx"}));
    EXPECT_EQ(app.documentCount(), 1);
}

TEST(ApplicationEventsTest, FileCloseAsksAfterTheEventAboutWhatIsStillUnsaved) {
    struct Case {
        const char* name;
        bool savedByHandler;
        platform::dialogs::Button answer;  // None: no question
        int left;
    };
    // In the first two cases the document is still unsaved after the event, so the answer decides
    // whether it stays. In the third the handler marks it saved and no question is scripted.
    const Case cases[] = {{"cancel keeps it", false, platform::dialogs::Button::Cancel, 1},
                          {"no drops the changes", false, platform::dialogs::Button::No, 0},
                          {"saved by the event: no question", true, platform::dialogs::Button::None, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Application app;
        HostWindow window(app);
        Document* document = app.openDocument(saveLetter("f.docx"));
        // This edit leaves the document unsaved, without which there would be nothing to ask
        // about.
        document->setCustomProperty({"Edited", PropertyType::String, "yes", false});
        EventLog log(app);
        QObject::connect(&app, &Application::documentBeforeClose, [&](Document* d, bool*) {
            if (c.savedByHandler) d->setSaved(true);
        });
        testsupport::ScriptedDialogs dialogs;
        if (c.answer != platform::dialogs::Button::None) dialogs.expect(platform::dialogs::Kind::Question, c.answer);
        QMenu* file = window.findChild<QMenu*>("FileMenu");
        ASSERT_NE(file, nullptr);
        // The entry is found by its exact text, ampersand included. If none matched, nothing would
        // be triggered and the log check below would fail.
        for (QAction* action : file->actions()) {
            if (action->text() == "&Close") action->trigger();
        }
        // The close event is expected even when the answer is Cancel, because it comes before the
        // question.
        EXPECT_EQ(log.events, QStringList({"close:f.docx"}));
        EXPECT_EQ(app.documentCount(), c.left);
    }
}

TEST(CommandBarTest, AddsBeforePositionsFindsByTagAndCaptionAndRemoves) {
    Application app;
    CommandBar* bar = app.commandBar("menu bar");
    ASSERT_EQ(bar, app.menuBar());
    EXPECT_EQ(bar->add(2), nullptr);  // only buttons
    CommandBarButton* last = bar->add(1);
    last->setTag("File");
    // Positions count from 1 and a new button goes in front of the one already there. Adding at 1
    // pushes "File" to 2, and adding at 2 pushes it to 3.
    CommandBarButton* first = bar->add(1, 1, true);
    first->setTag("Mine");
    first->setCaption("&Mine");
    CommandBarButton* second = bar->add(1, 2, true);
    second->setTag("Mine");
    EXPECT_EQ(bar->control(1), first);
    EXPECT_EQ(bar->control(2), second);
    EXPECT_EQ(bar->control(3), last);
    // Two buttons carry this tag; the search gives the one that stands first on the bar, and the
    // other once that is removed.
    EXPECT_EQ(bar->findControl("Mine"), first);
    EXPECT_EQ(bar->controlByCaption("&Mine"), first);
    // Captions are compared with their case and their ampersand.
    EXPECT_EQ(bar->controlByCaption("&mine"), nullptr);
    EXPECT_TRUE(bar->remove(first));
    EXPECT_FALSE(bar->remove(first));
    EXPECT_EQ(bar->findControl("Mine"), second);
    // The last button was added without the third argument, so it is the one that stays.
    bar->removeTemporary();
    EXPECT_EQ(bar->count(), 1);
    EXPECT_EQ(bar->control(1), last);
}

TEST(HostWindowTest, ShowsVisibleButtonsAndTheCaption) {
    Application app;
    HostWindow window(app);
    CommandBarButton* shown = app.menuBar()->add(1, 1, true);
    shown->setCaption("&Cardora");
    shown->setTag("Cardora");
    CommandBarButton* hidden = app.menuBar()->add(1, 2, true);
    hidden->setCaption("&Template");
    hidden->setVisible(false);
    int clicks = 0;
    QObject::connect(shown, &CommandBarButton::clicked, [&clicks] { ++clicks; });
    app.setCaption("Acme (Jan Jansen)");
    // Lets queued updates of the window run before its title and menu are read.
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), "Acme (Jan Jansen)");
    const QList<QAction*> actions = window.menuBar()->actions();
    // The window's own File menu comes first, followed by the visible button; the hidden one gets
    // no action.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "&File");
    EXPECT_EQ(actions[1]->text(), "&Cardora");
    // Triggering the menu action has to reach the button's clicked signal.
    actions[1]->trigger();
    EXPECT_EQ(clicks, 1);
    window.show();
    window.grab().save(qEnvironmentVariable("TARN_PNG_DIR", testsupport::scratchDir()) + "/host.png");
}

}  // namespace
