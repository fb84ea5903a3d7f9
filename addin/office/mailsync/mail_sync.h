#pragma once
// The user's contacts mirrored in the mail client's default contacts folder. Each contact
// item carries the Contact_Id of its Contacts row in User1; a synchronisation imports new
// items, updates the rows of linked ones and soft-deletes rows no item links to. Only the
// personal data sets are mirrored: the corporate set is never synchronised.
//
// Everything works on the add-in state (publieken(): the connection, CurrentUserId and the
// mail client's objects). Failures of the database or the mail client go to the caller.

#include "platform/mailclient/mailclient.h"

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace duruduz {

// A synchronisation that cannot run here (the corporate data set); nothing was changed.
class SyncRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SyncCounts {
    qint32 added = 0;
    qint32 updated = 0;
    qint32 deleted = 0;
    qint32 damaged = 0;  // card files that could not be read, left as they were
};

// Opens the mail client's session when there is none and takes its default contacts
// folder; OutlookAvailable is set only when the mail client already had a window open.
void ConnectOutlook();
// Creates the mail client's application object (OutlookApp) and logs on; returns the
// namespace.
std::shared_ptr<platform::mailclient::Namespace> CreateOutlookSession();

// importAll: every contact item is imported as a new row and linked (a new user's first
// import); otherwise linked items update their rows and the others are imported. Rows of
// the data set that no item links to are soft-deleted with their mailing and company
// links. The word processor's status bar shows "Contacts added: n  contacts updated: m"
// as the items are read. Writes the topic "Outlook: <n> items" (n contact items read) with the counts (and the number
// of card files that could not be read, which are skipped) into the log. Throws SyncRefused in the corporate set.
SyncCounts SynchroniseOutlookContacts(bool importAll);

// Inserts a Contacts row of the current data set from a contact item; returns its Id.
QString InsertContactFromOutlook(const platform::mailclient::ContactItem& item);
// Writes a contact item's values into the row contactId of the current data set.
void UpdateContactFromOutlook(const platform::mailclient::ContactItem& item, qint32 contactId);
// True when the current data set has a row contactId (deleted rows count).
bool ContactExists(qint32 contactId);
// The contact item linked to contactId, found through the folder's User1 index.
std::optional<platform::mailclient::ContactItem> FindOutlookContactItem(qint32 contactId);

// The link an item's User1 holds: a whole number, else nothing (typed text is never a link).
std::optional<qint32> ContactLink(const QString& user1);

}  // namespace duruduz
