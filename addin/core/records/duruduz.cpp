/*
 * Loads, checks and stores one contact row, and copies stored changes to a card in the mail
 * client's contacts folder. Reading takes two queries, first the row and then its company link,
 * because the fax number for merging depends on both. Writing looks for a duplicate name, stores
 * the row and then updates the card, which is found again by the contact id in its User1 field.
 * The queries of the class share one recordset, so values must be copied out before the next query
 * replaces them.
 */
#include "addin/core/records/duruduz.h"

#include "addin/core/records/company.h"
#include "addin/core/records/record_db.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/routines.h"
#include "platform/mailclient/mailclient.h"

#include <QLoggingCategory>

namespace addin::records {

using namespace detail;
using platform::mailclient::ContactField;

namespace {

Q_LOGGING_CATEGORY(lcMirror, "duruduz.records.mirror")

QString number(qint64 value) {
    return QString::number(value);
}

// The mail client counts as available once the add-in holds its namespace.
bool mailClientAvailable() {
    return publieken().OutlookNamespace != nullptr;
}

// Fetches the default folder anew on each call and parks it in the shared state, which keeps the
// returned reference alive after the function ends. OutlookNamespace is dereferenced without a
// test, so mailClientAvailable must have returned true before Write_To_Outlook or Find_In_Outlook
// gets here.
platform::mailclient::Folder& contactsFolder() {
    auto& state = publieken();
    state.OutlookContactsFolder = std::make_shared<platform::mailclient::Folder>(
        state.OutlookNamespace->defaultFolder(platform::mailclient::FolderContacts));
    return *state.OutlookContactsFolder;
}

// The id is compared as quoted text, the form in which Write_To_Outlook stores it: contact 15
// gives [User1] = '15'.
QString user1Filter(qint32 contactId) {
    return "[User1] = '" + number(contactId) + "'";
}

// The name of the company the contact is linked to (its first link), or nothing.
QString linkedCompanyName(qint32 contactId) {
    // The query has no ordering, so with several links the database decides which company comes
    // first. The result lives in a local recordset, which leaves the shared one untouched.
    platform::ado::Recordset rs = connection().execute(
        "SELECT Companies.Bedrijfsnaam FROM RelationContactsAndCompanies INNER JOIN Companies ON "
        "RelationContactsAndCompanies.Company_Id = Companies.Company_Id WHERE RelationContactsAndCompanies.Contact_Id "
        "= " +
        number(contactId));
    return rs.eof() ? QString() : textField(rs, "Bedrijfsnaam");
}

}  // namespace

void Duruduz::setStrFax(const QString& value) {
    strFax_ = value;
    blnValid_Fax_ = !value.trimmed().isEmpty();
}

void Duruduz::setStrEmail(const QString& value) {
    strEmail_ = value.trimmed();
    QString address = strEmail_;
    blnValid_Email_ = Valid_Email(address);
}

bool Duruduz::Valid_Email(QString& address) {
    address = address.trimmed();
    if (address.isEmpty()) return false;
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 0) return false;
    return address.mid(at + 1).contains(QLatin1Char('.'));
}

// Emptying the fax and e-mail through their setters also clears blnValid_Fax and blnValid_Email.
// The fax number for merging keeps its value.
void Duruduz::Read_Empty_Contact_Into_Object() {
    setStrFullName(QStringLiteral("New Duruduz Name"));
    setStrFirstName({});
    setStrMiddleName({});
    setStrLastName({});
    setStrAttentionOf({});
    setStrSalutation({});
    setStrFunction({});
    setStrDepartment({});
    setStrPhone({});
    setStrMobile({});
    setStrFax({});
    setStrEmail({});
    setLngCompany_Id(0);
}

bool Duruduz::Read_From_Recordset() {
    if (Contact_Id_ == 0) {
        // These setters share one signature, so a list of member pointers can empty all twelve
        // texts. Going through setStrEmail also resets blnValid_Email.
        for (auto setter : {&Duruduz::setStrFirstName, &Duruduz::setStrMiddleName, &Duruduz::setStrLastName,
                            &Duruduz::setStrFullName, &Duruduz::setStrAttentionOf, &Duruduz::setStrSalutation,
                            &Duruduz::setStrFunction, &Duruduz::setStrDepartment, &Duruduz::setStrPhone,
                            &Duruduz::setStrMobile, &Duruduz::setStrFax, &Duruduz::setStrEmail})
            (this->*setter)({});
        blnValid_Fax_ = false;
        lngCompany_Id_ = 0;
        const auto& company = publieken().CurrentCompany;
        // Without a contact there is no link to follow, so the number comes from the current
        // company, if there is one.
        strFaxNumberForMerge_ = company ? company->strFaxNummer() : QString();
        return false;
    }

    strFaxNumberForMerge_.clear();
    // When the row is not found, strFax_ keeps its earlier text. Clearing the flag stops
    // Read_Company_Link from picking that old number for merging.
    blnValid_Fax_ = false;
    bool found = false;
    {
        // The block confines this reference because the next openShared puts the link query's
        // result into the same recordset.
        auto& rs = openShared("Select * from Contacts where Contact_Id = " + number(Contact_Id_));
        // A recordset is empty only when it is at its beginning and its end at once.
        if (!(rs.bof() && rs.eof())) {
            rs.moveFirst();
            Read_From_Row(rs);
            found = true;
        }
    }
    auto& link = openShared(
        "SELECT RelationContactsAndCompanies.Contact_Id, Companies.company_Id,Companies.Faxnummer,"
        "Companies.Bedrijfsnaam FROM RelationContactsAndCompanies INNER JOIN Companies ON "
        "RelationContactsAndCompanies.Company_Id = Companies.Company_Id WHERE "
        "(((RelationContactsAndCompanies.Contact_Id)= " +
        number(Contact_Id_) + " ))");
    const bool linked = !(link.bof() && link.eof());
    if (linked) link.moveFirst();
    Read_Company_Link(linked ? &link : nullptr);
    closeShared();
    return found;
}

void Duruduz::Read_From_Row(const platform::ado::Recordset& rs) {
    setStrFirstName(textField(rs, "FirstName"));
    setStrMiddleName(textField(rs, "MiddleName"));
    setStrLastName(textField(rs, "LastName"));
    // The FullName column is not read. The name is composed from the three parts, so their setters
    // have to run first.
    setStrFullName(ComposeFullName(strFirstName_, strMiddleName_, strLastName_));
    setStrAttentionOf(textField(rs, "Attn"));
    setStrSalutation(textField(rs, "Salutation"));
    setStrFunction(textField(rs, "Function"));
    setStrDepartment(textField(rs, "Department"));
    setStrPhone(textField(rs, "Phone"));
    setStrMobile(textField(rs, "Mobile"));
    setStrFax(textField(rs, "Fax"));
    setStrEmail(textField(rs, "EmailAddress"));
    setBlnDeleted(rs.field(QStringLiteral("Deleted")).toBool());
    setIntUser_Id(static_cast<qint16>(rs.field(QStringLiteral("USER_ID")).toInt()));
}

// With a link, the contact's own fax goes before the company's: own "020-5" and company "030-1"
// give "020-5", and a blank own fax gives "030-1". The choice uses strFax_ and blnValid_Fax_, so
// the contact's row must be read before this is called.
void Duruduz::Read_Company_Link(const platform::ado::Recordset* link) {
    if (!link) {
        lngCompany_Id_ = 0;
        strFaxNumberForMerge_.clear();
        return;
    }
    lngCompany_Id_ = link->field(QStringLiteral("Company_Id")).toInt();
    const QString companyFax = textField(*link, "FaxNummer");
    if (blnValid_Fax_) {
        strFaxNumberForMerge_ = strFax_;
    } else if (companyFax.trimmed().isEmpty()) {
        strFaxNumberForMerge_.clear();
    } else {
        strFaxNumberForMerge_ = companyFax;
    }
}

bool Duruduz::Write_To_Recordset() {
    const QString owner = number(intUser_Id_);
    QString duplicate =
        "Select Fullname from Contacts where User_Id = " + owner + " and FullName = " + sqlText(StrFullName_);
    // An update leaves its own row out of the search, or saving a contact under an unchanged name
    // would count as a duplicate.
    if (!blnNewContact_) duplicate += " and Contact_id <> " + number(Contact_Id_);
    duplicate += QLatin1String(" and not deleted");
    {
        auto& rs = openShared(duplicate);
        const bool taken = !(rs.bof() && rs.eof());
        closeShared();
        if (taken) return false;
    }

    // Position alone ties a text to its column. Index 4, strAttentionOf_, goes to Attn both in the
    // insert's column list and in the columns array below. A text added here needs the same place
    // in both lists, and the update loop's bound of 12 must grow with it.
    const QString texts[] = {strFirstName_, strMiddleName_, strLastName_, StrFullName_, strAttentionOf_, StrSalutation_,
                             strFunction_,  strDepartment_, strPhone_,    strMobile_,   strFax_,         strEmail_};
    if (blnNewContact_) {
        QStringList values;
        for (const QString& text : texts) values << sqlText(text);
        // The business id goes to exactly the row just made, whatever other rows still
        // wait for theirs.
        const qint32 id = insertAndNumber(
            "Insert Into Contacts (Firstname,MiddleName,LastName,FullName,Attn,Salutation,Function,Department,"
            "Phone,Mobile,Fax,EmailAddress,User_Id) Values(" +
                values.join(',') + ',' + owner + ')',
            QStringLiteral("Contacts"), QStringLiteral("Contact_Id"));
        // The id is taken over only after the insert has succeeded, and the mirror below needs it
        // for User1. blnNewContact_ stays set, so Write_To_Outlook still knows that it has to add
        // a card.
        Contact_Id_ = id;
    } else {
        static const char* const columns[] = {"Firstname", "MiddleName", "LastName", "FullName",
                                              "Attn",      "Salutation", "Function", "Department",
                                              "Phone",     "Mobile",     "Fax",      "EmailAddress"};
        QStringList assignments;
        for (int i = 0; i < 12; ++i) assignments << QLatin1String(columns[i]) + " = " + sqlText(texts[i]);
        // User_Id is not among the assignments, so an update never moves a contact to another
        // owner.
        execute("Update Contacts set " + assignments.join(',') + " where Contact_Id = " + number(Contact_Id_));
    }

    if (publieken().CurrentUserId != -1 && mailClientAvailable()) {
        try {
            Write_To_Outlook();
        } catch (const platform::mailclient::MailClientError& error) {
            // The row is stored; the mirror catches up with the next write or synchronisation.
            qCWarning(lcMirror) << "contact" << Contact_Id_ << "not mirrored:" << error.what();
        }
    }
    closeShared();
    return true;
}

// A new contact gets a new card; a changed one must already have a card, and without one the
// method returns quietly instead of creating it. Contact_Id_ has to be final by now, since both
// the card search and the company name use it.
void Duruduz::Write_To_Outlook() {
    platform::mailclient::Folder& folder = contactsFolder();
    std::optional<platform::mailclient::ContactItem> item;
    if (blnNewContact_) {
        item = folder.add();
    } else {
        item = folder.find(user1Filter(Contact_Id_));
    }
    if (!item) return;
    // User1 is the key that later searches rely on. A card that was found already carries it,
    // having matched on it.
    if (blnNewContact_) item->set(ContactField::User1, number(Contact_Id_));
    item->set(ContactField::FirstName, strFirstName_);
    item->set(ContactField::MiddleName, strMiddleName_);
    item->set(ContactField::LastName, strLastName_);
    item->set(ContactField::FullName, StrFullName_);
    item->set(ContactField::User3, strAttentionOf_);
    item->set(ContactField::User4, StrSalutation_);
    item->set(ContactField::JobTitle, strFunction_);
    item->set(ContactField::Department, strDepartment_);
    // The card's organisation is the linked company with the department as its unit.
    item->set(ContactField::CompanyName, linkedCompanyName(Contact_Id_));
    item->set(ContactField::HomeTelephoneNumber, strPhone_);
    item->set(ContactField::MobileTelephoneNumber, strMobile_);
    item->set(ContactField::HomeFaxNumber, strFax_);
    item->set(ContactField::Email1Address, strEmail_);
    item->save();
}

// The company name is read back from the database, so the link must be stored or removed before
// this is called. A contact without a link gets an empty company name on its card.
void MirrorCompanyLink(qint32 contactId) {
    if (publieken().CurrentUserId == -1 || !mailClientAvailable()) return;
    try {
        std::optional<platform::mailclient::ContactItem> item = contactsFolder().find(user1Filter(contactId));
        if (!item) return;
        item->set(ContactField::CompanyName, linkedCompanyName(contactId));
        item->save();
    } catch (const platform::mailclient::MailClientError& error) {
        qCWarning(lcMirror) << "company of contact" << contactId << "not mirrored:" << error.what();
    }
}

std::optional<platform::mailclient::ContactItem> Duruduz::Find_In_Outlook() {
    return contactsFolder().find(user1Filter(Contact_Id_));
}

// The card itself stays in the folder. False also covers a mail client error, which is logged here
// and not raised to the caller.
bool Duruduz::Delete_From_Outlook() {
    if (publieken().CurrentUserId == -1 || !mailClientAvailable()) return false;
    try {
        std::optional<platform::mailclient::ContactItem> item = Find_In_Outlook();
        if (!item) return false;
        item->set(ContactField::User2, QStringLiteral("Deleted"));
        item->save();
        return true;
    } catch (const platform::mailclient::MailClientError& error) {
        qCWarning(lcMirror) << "mirror of contact" << Contact_Id_ << "not marked deleted:" << error.what();
        return false;
    }
}

bool Duruduz::Delete_From_Recordset() {
    const QString id = number(Contact_Id_);
    {
        // The three statements succeed or fail together. If one throws, leaving the block rolls
        // back, so a contact cannot lose its links while its row stays undeleted. The mail
        // client's card is not touched here; Delete_From_Outlook marks it.
        Transaction transaction;
        execute("Delete from RelationContactsAndCompanies where Contact_Id = " + id);
        execute("Delete from RelationContactsAndMailing where Contact_Id = " + id);
        execute("Update Contacts set Deleted = true where Contact_Id = " + id);
        transaction.commit();
    }
    // The remaining contacts are looked up for CurrentUserId, the data set in use, and not for
    // this record's own intUser_Id_.
    auto& rs =
        openShared("Select * from Contacts where User_Id = " + number(publieken().CurrentUserId) + " and not Deleted");
    return !(rs.bof() && rs.eof());
}

}  // namespace addin::records
