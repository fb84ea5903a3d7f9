#pragma once
// A fresh database per test (both back ends) wired into the add-in state as its one
// connection, with the current records made, menu builders registered and the fading
// switched off, as the add-in's windows expect after start-up.

#include "addin/core/db/database.h"
#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/menus/menus.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/core/records/current_records.h"
#include "addin/core/state/state.h"
#include "addin/windows/maindata/data_window.h"
#include "addin/core/ui/strings.h"
#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"

#include <QDir>
#include <QMenu>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

#include <QListWidget>
#include <optional>

namespace maindata_testing {

// The user id the tests run as. Some SQL and folder names in the tests spell it out as 5, so a
// change here has to be made there too.
inline constexpr qint32 kOwn = 5;

class WindowTest : public duruduz::testing::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        // Must come first, since all that follows writes into the state this clears.
        addin::resetState();
        // The deleter does nothing because the connection belongs to DatabaseTest; the state only
        // borrows it.
        addin::publieken().AdoConnection =
            std::shared_ptr<platform::ado::Connection>(&connection(), [](platform::ado::Connection*) {});
        addin::publieken().OwnUserId = kOwn;
        addin::publieken().CurrentUserId = kOwn;
        addin::modRegistry().AnimationOn = "No";
        addin::records::makeCurrentRecords();
        addin::registerMenuBuilders();
    }
    void TearDown() override {
        // Before the base TearDown(), so the state lets go of the borrowed connection while that
        // still exists.
        addin::resetState();
        DatabaseTest::TearDown();
    }
};

// Stands for the user at every popup menu: records what was shown and chooses the item
// with the key (none: dismisses). With TARN_TEST_SHOTS set, `shot` names a PNG written
// there of the menu's owner window with the menu drawn where it opens.
class MenuUser {
public:
    // The runner captures this object, which must therefore stay where it is and outlive the menus
    // shown. The earlier runner is kept and put back at the end, so nested objects have to end in
    // reverse order.
    MenuUser() {
        previous_ = addin::PopupMenu::setRunner([this](addin::PopupMenu& menu, QPoint point, int defaultIndex) {
            // A bare pointer to the caller's menu, usable only as long as that menu lives; `at`
            // and `defaultKey` are copies and stay valid.
            shown = &menu;
            at = point;
            defaultKey = menu.key(defaultIndex);
            if (!shot.isEmpty() && qEnvironmentVariableIsSet("TARN_TEST_SHOTS")) save(menu, point, defaultIndex);
            return choose.isEmpty() ? 0 : menu.find(choose);
        });
    }
    ~MenuUser() { addin::PopupMenu::setRunner(std::move(previous_)); }
    QString choose;
    QString shot;
    QWidget* backdrop = nullptr;
    addin::PopupMenu* shown = nullptr;
    QPoint at;
    QString defaultKey;

private:
    void save(addin::PopupMenu& menu, QPoint point, int defaultIndex) {
        QWidget* owner = menu.owner();
        std::unique_ptr<QMenu> shownMenu(menu.createMenu());
        for (QAction* action : shownMenu->actions()) {
            // The picture should show the default item as the user sees it, and it is found by the
            // index stored on each action.
            if (action->property("ItemIndex").toInt() == defaultIndex) shownMenu->setDefaultAction(action);
        }
        shownMenu->adjustSize();
        const QPixmap picture = shownMenu->grab();
        // Behind the menu: the backdrop window when one is named, else the owner's window.
        QWidget* behind = backdrop ? backdrop : owner ? owner->window() : nullptr;
        // A hidden window is not grabbed; the null picture then leads to the plain white
        // background below.
        QPixmap window = behind && behind->isVisible() ? behind->grab() : QPixmap();
        QPoint place(20, 20);
        if (!window.isNull() && owner) {
            place = behind->mapFromGlobal(owner->mapToGlobal(point));
        } else {
            // Leaves a margin of 20 on each side: a menu of 100 by 60 is drawn at (20, 20) on 140
            // by 100.
            window = QPixmap(picture.size() + QSize(40, 40));
            window.fill(Qt::white);
        }
        // The canvas grows when the menu reaches past the window: one 150 wide opening at x 300
        // over a window 400 wide needs 450.
        QPixmap canvas(std::max(window.width(), place.x() + picture.width()),
                       std::max(window.height(), place.y() + picture.height()));
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.drawPixmap(0, 0, window);
        painter.drawPixmap(place, picture);
        // Painting has to end before the pixmap is saved, while the painter is still in scope.
        painter.end();
        canvas.save(qEnvironmentVariable("TARN_TEST_SHOTS") + "/" + shot + ".png");
    }
    addin::PopupMenu::Runner previous_;
};

// A word processor connected to the add-in, with the add-in's menu-bar buttons as its
// start-up adds them (the main one shown), and folders of this test's own for templates
// and documents.
class WordProcessor {
public:
    WordProcessor() {
        word = std::make_unique<platform::wordproc::Application>();
        // The state gets a plain pointer; `word` stays the owner, and the destructor clears the
        // pointer before the application goes.
        addin::publieken().WordApp = word.get();
        auto add = [this](const QString& caption, const char* tag, bool visible) {
            auto* button = word->menuBar()->add(platform::wordproc::CommandBarButton::kTypeButton, 0, true);
            button->setCaption(caption);
            button->setTag(tag);
            button->setVisible(visible);
            return button;
        };
        cardora = add("&Cardora", "Cardora", true);
        for (auto [id, tag] : {std::pair{190, "Duruduz"}, {191, "Company"}, {204, "Template"}}) {
            add(addin::LoadResString(qint16(id)), tag, false);
        }
        // The scratch folder serves the whole process: each test gets its own below it.
        QString test = QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name of a parameterised test contains a slash before its parameter, which would
        // otherwise split into a subfolder.
        folder = testsupport::scratchDir() + "/" + test.replace('/', '_');
        for (const char* own : {"/Templates/", "/Documents/"}) {
            // Templates and documents are kept per user, as in Templates/5, while the settings
            // below name the folder without the user's number.
            QDir().mkpath(folder + own + QString::number(kOwn));
        }
        QDir().mkpath(folder + "/Corporate/Templates");
        addin::modRegistry().PersonalTemplatesFolder = folder + "/Templates";
        addin::modRegistry().CorporateTemplatesFolder = folder + "/Corporate/Templates";
        addin::modRegistry().UserDocumentsFolder = folder + "/Documents";
    }
    ~WordProcessor() { addin::publieken().WordApp = nullptr; }

    // True when the menu bar is in template-editing state: the three template buttons
    // shown, the main one hidden and disabled.
    bool editingButtons() const {
        // Not the opposite of normalButtons(): in a mixed state, say with the main button hidden
        // but still enabled, both give false.
        bool editing = !cardora->visible() && !cardora->enabled();
        for (int id : {190, 191, 204}) {
            // Buttons are found by the same string resources that the constructor used as
            // captions, so a button whose caption was changed is not found.
            editing = editing && word->menuBar()->controlByCaption(addin::LoadResString(qint16(id)))->visible();
        }
        return editing;
    }
    bool normalButtons() const {
        bool normal = cardora->visible() && cardora->enabled();
        for (int id : {190, 191, 204}) {
            normal = normal && !word->menuBar()->controlByCaption(addin::LoadResString(qint16(id)))->visible();
        }
        return normal;
    }

    std::unique_ptr<platform::wordproc::Application> word;
    platform::wordproc::CommandBarButton* cardora = nullptr;
    QString folder;
};

inline constexpr const char* kActive = "Software\\Carrow & Tessel\\active";

// Gives no value when the key itself is absent, so a test can tell "never stored" from an empty
// text.
inline std::optional<QString> activeValue(const QString& name) {
    auto key = platform::registry::Key::open(platform::registry::Root::CurrentUser, kActive);
    return key ? key->readString(name) : std::nullopt;
}

// To be called after DataWindowTest::SetUp(), which removes the whole key.
inline void setActiveValue(const QString& name, const QString& value) {
    platform::registry::Key::open(platform::registry::Root::CurrentUser, kActive, true)->writeString(name, value);
}

inline QStringList texts(const QListWidget* list) {
    QStringList result;
    for (int i = 0; i < list->count(); ++i) result << list->item(i)->text();
    return result;
}

// Without a current row currentItem() is null, so that case is answered first, with an empty
// string.
inline QString selectedText(const QListWidget* list) {
    return list->currentRow() < 0 ? QString() : list->currentItem()->text();
}

// The main data window over fixture rows: two users (this one, 5, and 6, connected), and
// helpers that make companies, contacts, links and mailings.
class DataWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        // The same names as in the first user row below, so that user 5 is the one at this
        // machine.
        addin::publieken().WindowsUserName = "jan";
        addin::publieken().MachineName = "pc1";
        // Registry values are not part of the test database, so those of an earlier test are
        // removed here.
        platform::registry::Key::remove(platform::registry::Root::CurrentUser, kActive);
        exec(
            "Insert into User_Definition (User_Id, Username, Machine_Name, Superuser, Connected, Last_Message_List) "
            "values (5, 'jan', 'pc1', false, false, -1)");
        exec(
            "Insert into User_Definition (User_Id, Username, Machine_Name, Superuser, Connected, Last_Message_List) "
            "values (6, 'piet', 'pc2', false, true, -1)");
    }
    void TearDown() override {
        // The window is deleted while the state and the connection it was opened on are still in
        // place.
        delete window_;
        WindowTest::TearDown();
    }

    void exec(const QString& sql) { connection().execute(sql); }
    // Gives -1 both for no row and for a null value, as max() returns on an empty table, so tests
    // take a positive result as found.
    qint64 scalar(const QString& sql) {
        auto rs = connection().execute(sql);
        return rs.eof() || rs.field(0).isNull() ? -1 : rs.field(0).toLongLong();
    }
    // The row goes in with number 0, and InsertAndNumber() is told which table and column hold the
    // number; its result is the id tests go on with. SqlQuote() lets names contain apostrophes.
    // Without a person the company is stored with contact 0.
    qint32 company(const QString& name, qint32 owner, qint32 person = 0) {
        return duruduz::InsertAndNumber(
            connection(),
            "Insert into Companies (Company_Id, Bedrijfsnaam, Contact_Id, User_Id, Deleted) "
            "values (0, '" +
                duruduz::SqlQuote(name) + "', " + QString::number(person) + ", " + QString::number(owner) + ", false)",
            "Companies", "Company_Id");
    }
    qint32 contact(const QString& name, qint32 owner) {
        return duruduz::InsertAndNumber(connection(),
                                        "Insert into Contacts (Contact_Id, Fullname, User_Id, Deleted) values (0, '" +
                                            duruduz::SqlQuote(name) + "', " + QString::number(owner) + ", false)",
                                        "Contacts", "Contact_Id");
    }
    void link(qint32 contactId, qint32 companyId) {
        exec("Insert into RelationContactsAndCompanies (Contact_Id, Company_Id) values (" + QString::number(contactId) +
             ", " + QString::number(companyId) + ")");
    }
    qint32 mailing(const QString& name, qint32 owner, qint32 templateId = 0) {
        return duruduz::InsertAndNumber(
            connection(),
            "Insert into Mailing_Definition (Mailing_Id, Template_Id, Mailing_Name, User_Id) "
            "values (0, " +
                QString::number(templateId) + ", '" + duruduz::SqlQuote(name) + "', " + QString::number(owner) + ")",
            "Mailing_Definition", "Mailing_Id");
    }
    void member(qint32 contactId, qint32 mailingId) {
        exec("Insert into RelationContactsAndMailing (Contact_Id, Mailing_Id) values (" + QString::number(contactId) +
             ", " + QString::number(mailingId) + ")");
    }

    // Makes a new window each time and keeps only the latest, so an earlier one must be deleted
    // before a second call. The form is loaded before it is shown.
    addin::frmData& open() {
        window_ = new addin::frmData();
        window_->LoadForm();
        window_->ShowModeless();
        return *window_;
    }

    // Owned by the fixture although it is a bare pointer: a test that deletes the window itself
    // must set this to null, or TearDown() deletes it again.
    addin::frmData* window_ = nullptr;
};

}  // namespace maindata_testing
