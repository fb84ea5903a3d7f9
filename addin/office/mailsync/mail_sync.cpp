#include "addin/office/mailsync/mail_sync.h"

#include "addin/core/db/database.h"
#include "addin/core/log/log_writer.h"
#include "addin/core/state/state.h"
#include "platform/wordproc/application.h"

#include <QCoreApplication>
#include <algorithm>

#include <vector>

namespace duruduz {

using platform::mailclient::ContactField;
using platform::mailclient::ContactItem;
using platform::mailclient::Folder;

namespace {

struct ColumnField {
    const char* column;
    ContactField field;
};

// The Contacts columns a contact item fills, in the order of the insert.
constexpr ColumnField kColumns[] = {
    {"Firstname", ContactField::FirstName},
    {"MiddleName", ContactField::MiddleName},
    {"LastName", ContactField::LastName},
    {"FullName", ContactField::FullName},
    {"Attn", ContactField::User3},
    {"Salutation", ContactField::User4},
    {"Function", ContactField::JobTitle},
    {"Department", ContactField::Department},
    {"Phone", ContactField::HomeTelephoneNumber},
    {"Mobile", ContactField::MobileTelephoneNumber},
    {"Fax", ContactField::HomeFaxNumber},
    {"EmailAddress", ContactField::Email1Address},
};

// The progress shown in the word processor's status bar while the items are read.
void showProgress(const SyncCounts& counts) {
    platform::wordproc::Application* word = addin::publieken().WordApp.data();
    if (!word) return;
    word->setStatusBar(
        QStringLiteral("Contacts added: %1  contacts updated: %2").arg(counts.added).arg(counts.updated));
}

platform::ado::Connection& connection() {
    auto& state = addin::publieken();
    if (!state.AdoConnection) throw std::runtime_error("The add-in has no database connection");
    return *state.AdoConnection;
}

QString userId() {
    return QString::number(addin::publieken().CurrentUserId);
}

Folder contactsFolder() {
    auto& state = addin::publieken();
    if (!state.OutlookNamespace) throw platform::mailclient::MailClientError("The mail client is not connected");
    state.OutlookContactsFolder =
        std::make_shared<Folder>(state.OutlookNamespace->defaultFolder(platform::mailclient::FolderContacts));
    return *state.OutlookContactsFolder;
}

void linkItem(ContactItem& item, const QString& id) {
    item.set(ContactField::User1, id);
    item.save();
}

}  // namespace

std::shared_ptr<platform::mailclient::Namespace> CreateOutlookSession() {
    auto& state = addin::publieken();
    state.OutlookApp = platform::mailclient::Application::create();
    return state.OutlookApp->getNamespace(QStringLiteral("MAPI"));  // logs on, making missing folders
}

void ConnectOutlook() {
    auto& state = addin::publieken();
    if (!state.OutlookApp) state.OutlookNamespace = CreateOutlookSession();
    const bool explorer = state.OutlookApp && state.OutlookApp->hasActiveExplorer();
    state.OutlookAvailable = !(state.OutlookNamespace && !explorer);
    contactsFolder();
}

std::optional<qint32> ContactLink(const QString& user1) {
    bool ok = false;
    const qint32 id = user1.trimmed().toInt(&ok, 10);
    return ok ? std::optional<qint32>(id) : std::nullopt;
}

bool ContactExists(qint32 contactId) {
    return !connection()
                .execute("Select Id from Contacts where Contact_Id = " + QString::number(contactId) +
                         " and User_Id = " + userId())
                .eof();
}

std::optional<ContactItem> FindOutlookContactItem(qint32 contactId) {
    return contactsFolder().findByUser1(QString::number(contactId));
}

namespace {

// Inserts a Contacts row of the current data set for each item, many rows per statement;
// returns their ids in item order.
std::vector<qint64> insertContacts(const std::vector<const ContactItem*>& items) {
    QStringList columns;
    for (const ColumnField& c : kColumns) columns << QLatin1String(c.column);
    columns << QStringLiteral("User_Id");
    const qint32 user = addin::publieken().CurrentUserId;
    // Each row's own number, never a look-up by name (two cards may share one).
    return connection().insertRows(
        QStringLiteral("Contacts"), columns, items.size(),
        [&](std::size_t i, std::vector<QVariant>& values) {
            for (const ColumnField& c : kColumns) values.emplace_back(items[i]->get(c.field));
            values.emplace_back(user);
        },
        QStringLiteral("Contact_Id"));
}

}  // namespace

QString InsertContactFromOutlook(const ContactItem& item) {
    return QString::number(insertContacts({&item}).front());
}

void UpdateContactFromOutlook(const ContactItem& item, qint32 contactId) {
    QStringList assignments;
    for (const ColumnField& c : kColumns)
        assignments << QLatin1String(c.column) + QStringLiteral(" = '") + SqlQuote(item.get(c.field)) + "'";
    connection().execute("Update Contacts Set " + assignments.join(',') +
                         " where Contact_Id = " + QString::number(contactId) + " and User_Id = " + userId());
}

SyncCounts SynchroniseOutlookContacts(bool importAll) {
    auto& state = addin::publieken();
    if (state.CurrentUserId == -1)
        throw SyncRefused("The contacts of the corporate data set are not kept in the mail client.");
    platform::ado::Connection& db = connection();
    Folder folder = contactsFolder();
    std::vector<ContactItem> items = folder.items();
    const auto contacts = std::count_if(items.begin(), items.end(), [](const ContactItem& item) {
        return item.itemClass() == platform::mailclient::ClassContact;
    });
    WriteLog(db, state.CurrentUserId, QStringLiteral("Outlook: %1 items").arg(contacts), true, 0);

    SyncCounts counts;
    std::vector<ContactItem*> added;  // items without a row, in folder order
    for (ContactItem& item : items) {
        showProgress(counts);
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        if (item.itemClass() != platform::mailclient::ClassContact) continue;
        const std::optional<qint32> link = importAll ? std::nullopt : ContactLink(item.user1());
        if (link && ContactExists(*link)) {
            ++counts.updated;
            UpdateContactFromOutlook(item, *link);
            // A link typed with blanks around it is stored as the plain number, the form
            // the look-up of rows without an item searches for.
            if (item.user1() != QString::number(*link)) linkItem(item, QString::number(*link));
        } else {
            ++counts.added;
            added.push_back(&item);
        }
    }
    // The new rows in one go, then each item linked to its row.
    const std::vector<qint64> ids = insertContacts({added.begin(), added.end()});
    for (std::size_t i = 0; i < added.size(); ++i) linkItem(*added[i], QString::number(ids[i]));

    showProgress(counts);  // the last item's counts too

    // Cards that cannot be read are no items: left on disk as they are, counted, and
    // each named in the log so that the user can find it.
    const QStringList damaged = folder.damagedFiles();
    counts.damaged = qint32(damaged.size());

    std::vector<QString> gone;
    for (platform::ado::Recordset rs =
             db.execute("Select Contact_Id from Contacts where User_Id = " + userId() + " order by Contact_Id");
         !rs.eof(); rs.moveNext()) {
        const QString id = QString::number(rs.field(QStringLiteral("Contact_Id")).value().toLongLong());
        if (!folder.findByUser1(id)) gone.push_back(id);
    }
    for (const QString& id : gone) {
        db.execute("Update Contacts set Deleted = True where Contact_Id = " + id + " and User_Id = " + userId());
        db.execute("Delete from RelationContactsAndMailing where Contact_Id = " + id);
        db.execute("Delete from RelationContactsAndCompanies where Contact_Id = " + id);
    }
    counts.deleted = qint32(gone.size());

    WriteLog(db, state.CurrentUserId, QString::number(counts.deleted) + "\t Deleted", false, 1);
    if (counts.added > 0) WriteLog(db, state.CurrentUserId, QString::number(counts.added) + "\t Added", false, 1);
    if (counts.updated > 0) WriteLog(db, state.CurrentUserId, QString::number(counts.updated) + "\t Updated", false, 1);
    if (counts.damaged > 0)
        WriteLog(db, state.CurrentUserId, QString::number(counts.damaged) + "\t Damaged cards skipped", false, 1);
    for (const QString& name : damaged)
        WriteLog(db, state.CurrentUserId, folder.path() + "/" + name + "\t cannot be read, skipped", false, 2);
    return counts;
}

}  // namespace duruduz
