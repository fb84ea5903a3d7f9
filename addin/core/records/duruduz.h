#pragma once
// Duruduz: one row of the table Contacts in memory. It carries a person's names and
// numbers between the database, the data windows, document production and the mail
// client's contacts folder, of which it keeps a mirror for personal data sets.
//
// Texts are held as typed (apostrophes included); they are made into SQL literals only
// when a statement is built. Database failures are raised to the caller as
// platform::ado::Error; the mirror into the mail client never makes a stored row count
// as failed.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace platform::ado {
class Recordset;
}  // namespace platform::ado

namespace platform::mailclient {
class ContactItem;
}

namespace addin::records {

class Duruduz {
public:
    qint32 Contact_Id() const { return Contact_Id_; }
    void setContact_Id(qint32 value) { Contact_Id_ = value; }
    QString strFirstName() const { return strFirstName_; }
    void setStrFirstName(const QString& value) { strFirstName_ = value; }
    QString strMiddleName() const { return strMiddleName_; }
    void setStrMiddleName(const QString& value) { strMiddleName_ = value; }
    QString strLastName() const { return strLastName_; }
    void setStrLastName(const QString& value) { strLastName_ = value; }
    QString StrFullName() const { return StrFullName_; }
    void setStrFullName(const QString& value) { StrFullName_ = value; }
    QString strAttentionOf() const { return strAttentionOf_; }
    void setStrAttentionOf(const QString& value) { strAttentionOf_ = value; }
    QString StrSalutation() const { return StrSalutation_; }
    void setStrSalutation(const QString& value) { StrSalutation_ = value; }
    QString strDepartment() const { return strDepartment_; }
    void setStrDepartment(const QString& value) { strDepartment_ = value; }
    QString strPhone() const { return strPhone_; }
    void setStrPhone(const QString& value) { strPhone_ = value; }
    QString strZcode() const { return strZcode_; }
    void setStrZcode(const QString& value) { strZcode_ = value; }
    QString strFunction() const { return strFunction_; }
    void setStrFunction(const QString& value) { strFunction_ = value; }
    QString strMobile() const { return strMobile_; }
    void setStrMobile(const QString& value) { strMobile_ = value; }
    // Also sets blnValid_Fax: the number is usable when it is not blank.
    QString strFax() const { return strFax_; }
    void setStrFax(const QString& value);
    // Stored without leading and trailing blanks; also sets blnValid_Email.
    QString strEmail() const { return strEmail_; }
    void setStrEmail(const QString& value);
    bool blnDeleted() const { return blnDeleted_; }
    void setBlnDeleted(bool value) { blnDeleted_ = value; }
    qint32 lngCompany_Id() const { return lngCompany_Id_; }
    void setLngCompany_Id(qint32 value) { lngCompany_Id_ = value; }
    qint16 intUser_Id() const { return intUser_Id_; }
    void setIntUser_Id(qint16 value) { intUser_Id_ = value; }
    bool blnEditCancelled() const { return blnEditCancelled_; }
    void setBlnEditCancelled(bool value) { blnEditCancelled_ = value; }
    bool blnNewContact() const { return blnNewContact_; }
    void setBlnNewContact(bool value) { blnNewContact_ = value; }
    bool blnValid_Fax() const { return blnValid_Fax_; }
    void setBlnValid_Fax(bool value) { blnValid_Fax_ = value; }
    bool blnValid_Email() const { return blnValid_Email_; }
    void setBlnValid_Email(bool value) { blnValid_Email_ = value; }
    QString strFaxNumberForMerge() const { return strFaxNumberForMerge_; }
    void setStrFaxNumberForMerge(const QString& value) { strFaxNumberForMerge_ = value; }

    // The fields of a contact that is about to be made: full name "New Duruduz Name",
    // the other texts empty, no company. Id, owner and flags stay.
    void Read_Empty_Contact_Into_Object();
    // Reads the row of Contact_Id, its company link and the fax number for merging.
    // Contact_Id 0 empties the record instead. True when the row was found.
    bool Read_From_Recordset();
    // The contact's fields from the current row of a recordset over Contacts (what
    // Read_From_Recordset reads, for callers that read many rows at once).
    void Read_From_Row(const platform::ado::Recordset& rs);
    // The company link from the current row of a recordset holding the linked company's
    // Company_Id and FaxNummer, or no company when `link` is null; the fax number for
    // merging follows from it and the contact's own fax.
    void Read_Company_Link(const platform::ado::Recordset* link);
    // Inserts (blnNewContact) or updates the row, and mirrors it into the mail client in a
    // personal data set. False, with nothing written, when another undeleted contact of
    // the owner has the same full name.
    bool Write_To_Recordset();
    // Marks the mail-client mirror with User2 "Deleted". False in the corporate data set,
    // without a mail client, or when there is no mirror.
    bool Delete_From_Outlook();
    // Removes the contact's links and soft-deletes its row. True when the current data set
    // still holds an undeleted contact (the shared recordset is left open on them).
    bool Delete_From_Recordset();

    // Trims the address in place; valid when it has a dot after its first at sign.
    static bool Valid_Email(QString& address);

private:
    void Write_To_Outlook();
    std::optional<platform::mailclient::ContactItem> Find_In_Outlook();

    qint32 Contact_Id_ = 0;
    QString strMobile_;
    QString strFax_;
    QString strMiddleName_;
    QString strLastName_;
    QString StrFullName_;
    QString strAttentionOf_;
    QString StrSalutation_;
    QString strDepartment_;
    QString strPhone_;
    QString strZcode_;
    QString strFunction_;
    QString strEmail_;
    bool blnDeleted_ = false;
    qint32 lngCompany_Id_ = 0;
    qint16 intUser_Id_ = 0;
    bool blnEditCancelled_ = false;
    bool blnNewContact_ = false;
    QString strFirstName_;
    bool blnValid_Fax_ = false;
    bool blnValid_Email_ = false;
    QString strFaxNumberForMerge_;
};

// Puts the name of the company a personal contact is now linked to into its mail-client
// mirror (the card's ORG); nothing in the corporate data set, without a mail client or
// without a mirror. A mirror that cannot be written is logged, the link stays.
void MirrorCompanyLink(qint32 contactId);

}  // namespace addin::records
