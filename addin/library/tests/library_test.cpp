// Loads the built add-in library the way the word processor does and drives it.
#include "platform/ado/ado.h"
#include "platform/ado/testing/odbc_test_env.h"
#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/addin_host.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/host_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QMenuBar>
#include <QProcess>
#include <dlfcn.h>

using namespace platform::wordproc;
using platform::dialogs::Kind;
using platform::registry::Key;
using platform::registry::Root;
using testsupport::ScriptedDialogs;

namespace {

const char* const kProgId = "CarrowAndTessel.Connect";

class LibraryTest : public testing::Test {
protected:
    void SetUp() override {
        platform::ado::testing::usePrivateOdbcConfig();
        qputenv("DURUDUZ_DATA_DIR", (testsupport::scratchDir() + "/data").toLocal8Bit());
        // No splash: the tests look at what start-up leaves, not at the window.
        Key::open(Root::CurrentUser, "Software\\Carrow & Tessel\\Misc", true)
            ->writeString("Personal_Show_Screen", "No");
    }
    static HResult callExport(const char* name) {
        void* library = dlopen(DURUDUZ_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr) << dlerror();
        auto fn = reinterpret_cast<HResult (*)()>(dlsym(library, name));
        EXPECT_NE(fn, nullptr) << name;
        const HResult result = fn ? fn() : kFail;
        dlclose(library);
        return result;
    }
    static QStringList visibleButtons(const Application& app) {
        QStringList captions;
        for (int i = 1; i <= app.menuBar()->count(); ++i) {
            if (app.menuBar()->control(i)->visible()) {
                captions << app.menuBar()->control(i)->caption();
            }
        }
        return captions;
    }
};

TEST_F(LibraryTest, RegistersAndUnregistersWithTheWordProcessor) {
    ASSERT_EQ(callExport("DllRegisterServer"), kOk);
    auto entry = Key::open(Root::CurrentUser, QString(kAddinsKey) + "\\" + kProgId);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->readInteger("LoadBehavior"), 3);
    EXPECT_EQ(entry->readString("FriendlyName"), "My Add-In");
    const QString classId = Key::open(Root::ClassesRoot, QString(kProgId) + "\\CLSID")->readString("").value_or("");
    ASSERT_FALSE(classId.isEmpty());
    const auto server = Key::open(Root::ClassesRoot, inprocServerKey(classId));
    ASSERT_TRUE(server);
    EXPECT_EQ(QFileInfo(server->readString("").value_or("")).canonicalFilePath(),
              QFileInfo(DURUDUZ_LIBRARY).canonicalFilePath());
    ASSERT_EQ(callExport("DllUnregisterServer"), kOk);
    EXPECT_FALSE(Key::exists(Root::CurrentUser, QString(kAddinsKey) + "\\" + kProgId));
    EXPECT_FALSE(Key::exists(Root::ClassesRoot, classIdKey(classId)));
}

TEST_F(LibraryTest, HostStartsTheAddinOnceAndDrivesItsButtons) {
    ASSERT_EQ(callExport("DllRegisterServer"), kOk);
    Application app({"wordproc"});
    HostWindow window(app);
    {
        ScriptedDialogs dialogs;
        dialogs
            .expect(Kind::Information)  // the new user, once: start-up runs once per load
            .expect(Kind::Information)  // each add-in object then imports the new user's contacts
            .expect(Kind::Information);
        AddinHost host(app);
        host.loadRegistered();
        ASSERT_TRUE(host.problems().isEmpty()) << host.problems().join("\n").toStdString();
        const QString classId = Key::open(Root::ClassesRoot, QString(kProgId) + "\\CLSID")->readString("").value_or("");
        ASSERT_TRUE(host.loadLibrary("Second.Instance", DURUDUZ_LIBRARY, classId));
        host.startUp();
        EXPECT_EQ(visibleButtons(app), QStringList({"&Cardora"}));  // one set: leftovers go first
        EXPECT_EQ(app.menuBar()->count(), 4);
        ASSERT_EQ(dialogs.seen().size(), 3u);
        EXPECT_EQ(dialogs.seen()[2].text, "System will now retrieve your Outlook contacts..");
        EXPECT_EQ(app.caption(), "No contacts / companies selected");
        QApplication::processEvents();
        EXPECT_EQ(window.windowTitle(), "No contacts / companies selected");
        ASSERT_EQ(window.menuBar()->actions().size(), 2);
        window.show();
        window.grab().save(qEnvironmentVariable("TARN_PNG_DIR", testsupport::scratchDir()) + "/host-with-addin.png");
        // While a template is edited the three template buttons stand in for "&Cardora".
        for (int i = 1; i <= 4; ++i) app.menuBar()->control(i)->setVisible(i > 1);
        QApplication::processEvents();
        QStringList shown;
        for (QAction* action : window.menuBar()->actions()) shown << action->text();
        EXPECT_EQ(shown, QStringList({"&File", "&Duruduz", "C&ompany", "&Template"}));
        window.grab().save(qEnvironmentVariable("TARN_PNG_DIR", testsupport::scratchDir()) +
                           "/host-template-buttons.png");
        host.shutDown();
        EXPECT_EQ(app.menuBar()->count(), 0);
        EXPECT_EQ(host.trace().first(), QString(kProgId) + ": Initialize");
        EXPECT_EQ(host.trace().last(), "Second.Instance: Terminate");
        // Its database connection stays open for the whole load, so the library stays.
        void* stillLoaded = dlopen(DURUDUZ_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(stillLoaded, nullptr);
        if (stillLoaded) {
            dlclose(stillLoaded);
        }
    }
}

TEST_F(LibraryTest, ClosingAnUnfiledLetterInTheHostOpensTheFilingWindowThatFilesIt) {
    ASSERT_EQ(callExport("DllRegisterServer"), kOk);
    Application app({"wordproc"});
    HostWindow window(app);
    window.resize(900, 620);
    window.show();
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Information).expect(Kind::Information);  // the new user; the first import
    AddinHost host(app);
    host.loadRegistered();
    ASSERT_EQ(host.loadedCount(), 1);
    host.startUp();

    // What the letter was made from, in the add-in's own database (the corporate set).
    platform::ado::Connection db;
    db.open("DSN=CarrowTesselAddIn");
    db.execute(
        "insert into Template_Definition (Template_Id, Template_Name, User_Id, Deleted) "
        "values (41, 'Offer for the season', -1, false)");
    db.execute(
        "insert into Contacts (Contact_Id, FirstName, LastName, Fullname, User_Id, Deleted) "
        "values (42, 'Eva', 'Berg', 'Eva Berg', -1, false)");
    db.execute(
        "insert into Companies (Company_Id, Bedrijfsnaam, User_Id, Deleted) "
        "values (43, 'Noordzee Visserij', -1, false)");
    const QString path = testsupport::scratchDir() + "/MERGEDOCUMENT1.DOC";
    {
        auto letter = Document::fromPackage(
            Document::packageWithBody("<w:p><w:r><w:t>Dear Eva,</w:t></w:r></w:p>"
                                      "<w:p><w:r><w:t>Herewith our offer for the season.</w:t></w:r></w:p>"),
            path);
        letter->setCustomProperty({"TemplateNumber", PropertyType::Number, 41, false});
        letter->setCustomProperty({"Db Contact_Id", PropertyType::String, "42", false});
        letter->setCustomProperty({"Db Company_Id", PropertyType::String, "43", false});
        letter->setCustomProperty({"Db Filed", PropertyType::String, "No", false});
        letter->saveAs(path);
    }
    Document* letter = app.openDocument(path);
    QApplication::processEvents();

    // The filing window is modal inside the close; look at it, then file with Ctrl+S.
    QStringList labels;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* filing = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "frmHistory" && w->isVisible()) filing = w;
        }
        if (!filing) {
            if (waited.elapsed() > 20000) {
                poll.stop();
                QApplication::closeAllWindows();
            }
            return;
        }
        poll.stop();
        for (const char* name : {"lbl_template", "lbl_Contact", "lbl_Company"}) {
            labels << filing->findChild<QLabel*>(name)->text();
        }
        auto* description = filing->findChild<QLineEdit*>("Txt_Description");
        description->setText("Offer, 'final' version");
        // The window over the host showing the letter, as the user sees them.
        QPixmap shot = window.grab();
        QPainter painter(&shot);
        const QPixmap dialog = filing->grab();
        painter.drawPixmap((shot.width() - dialog.width()) / 2, (shot.height() - dialog.height()) / 2, dialog);
        painter.end();
        shot.save(qEnvironmentVariable("TARN_PNG_DIR", testsupport::scratchDir()) + "/host-filing-window.png");
        QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
        QApplication::sendEvent(description, &press);
    });
    poll.start(20);
    app.closeDocument(letter);
    EXPECT_EQ(labels, QStringList({"Offer for the season", "Eva Berg", "Noordzee Visserij"}));
    EXPECT_EQ(app.documentCount(), 0);

    auto row = db.execute("select * from DocumentHistory");
    ASSERT_FALSE(row.eof());
    const QString filed = row["Location"].toString();
    EXPECT_EQ(row["Description"].toString(), "Offer, 'final' version");
    EXPECT_EQ(QFileInfo(filed).fileName(), row["Id"].toString() + ".Doc");
    EXPECT_EQ(QFileInfo(filed).dir().dirName(), "43");
    EXPECT_EQ(Document::open(filed)->customPropertyValue("Db Filed").toString(), "Yes");
    db.close();
    host.shutDown();
}

TEST_F(LibraryTest, EmbeddingKeepsTheAddinInactive) {
    ASSERT_EQ(callExport("DllRegisterServer"), kOk);
    Application app({"wordproc", "-Embedding"});
    ScriptedDialogs dialogs;
    dialogs
        .expect(Kind::Information)  // the new user
        .expect(Kind::Error);       // not meant to work with other programs
    AddinHost host(app);
    host.loadRegistered();
    ASSERT_EQ(host.loadedCount(), 1);
    host.startUp();
    EXPECT_EQ(app.menuBar()->count(), 0);
    EXPECT_TRUE(app.caption().isEmpty());
    ASSERT_EQ(dialogs.seen().size(), 2u);
    EXPECT_TRUE(dialogs.seen()[1].text.startsWith("Word Add-In is not meant to work with other apps"));
    host.shutDown();
}

TEST_F(LibraryTest, WithoutADisplayABrokenDataSourceIsReportedAndTheHostEndsOnTime) {
    ASSERT_EQ(callExport("DllRegisterServer"), kOk);
    // The add-in's data source names a driver that is not installed.
    QFile ini(qEnvironmentVariable("ODBCINI"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("\n[CarrowTesselAddIn]\nDriver=Vanished Driver\nDatabase=/srv/duruduz.sqlite\n");
    ini.close();

    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    host.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    host.start(WORDPROC_PROGRAM, {"--quit-after=4000"});
    ASSERT_TRUE(host.waitForStarted(10000));
    const bool ended = host.waitForFinished(60000);
    if (!ended) {
        host.kill();
        host.waitForFinished(5000);
    }
    const QString said = QString::fromLocal8Bit(host.readAllStandardError());
    ASSERT_TRUE(ended) << "the host did not end by itself:\n" << said.toStdString();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_LT(clock.elapsed(), 40000);
    for (const char* part : {"CarrowTesselAddIn", "\"Vanished Driver\" is not installed", "/srv/duruduz.sqlite"}) {
        EXPECT_TRUE(said.contains(part)) << said.toStdString() << "\n  lacks " << part;
    }
}

}  // namespace
