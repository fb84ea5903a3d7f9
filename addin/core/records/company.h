#pragma once
// Company: one row of the table Companies in memory (name, business and postal
// addresses, numbers, contact person, owner data set), plus three values that windows
// hand to one another: a document path, an action number and whether the company has
// history documents.
//
// Texts are held as typed and made into SQL literals only when a statement is built.
// Database failures are raised to the caller as platform::ado::Error.

#include <QString>
#include <QtGlobal>

namespace platform::ado {
class Recordset;
}  // namespace platform::ado

namespace addin::records {

class Company {
public:
    // Setting the contact person stores the link in the company's row at once (nothing is
    // stored while the company has no row yet, lng_Company_Id 0).
    qint32 lng_Contact_Id() const { return lng_Contact_Id_; }
    void setLng_Contact_Id(qint32 value);
    // Changes the contact person in memory only (a user who may not change the row).
    void keepLng_Contact_Id(qint32 value) { lng_Contact_Id_ = value; }
    qint32 lng_Company_Id() const { return lng_Company_Id_; }
    void setLng_Company_Id(qint32 value) { lng_Company_Id_ = value; }
    QString strZakelijkAdres() const { return strZakelijkAdres_; }
    void setStrZakelijkAdres(const QString& value) { strZakelijkAdres_ = value; }
    QString strZakelijkPostCode() const { return strZakelijkPostCode_; }
    void setStrZakelijkPostCode(const QString& value) { strZakelijkPostCode_ = value; }
    QString strZakelijkPlaats() const { return strZakelijkPlaats_; }
    void setStrZakelijkPlaats(const QString& value) { strZakelijkPlaats_ = value; }
    QString strPostAdres() const { return strPostAdres_; }
    void setStrPostAdres(const QString& value) { strPostAdres_ = value; }
    QString strPostPostCode() const { return strPostPostCode_; }
    void setStrPostPostCode(const QString& value) { strPostPostCode_ = value; }
    QString strPostPlaats() const { return strPostPlaats_; }
    void setStrPostPlaats(const QString& value) { strPostPlaats_ = value; }
    QString strTelefoonNummer() const { return strTelefoonNummer_; }
    void setStrTelefoonNummer(const QString& value) { strTelefoonNummer_ = value; }
    // Also sets blnValid_Fax: the number is usable when it is not blank.
    QString strFaxNummer() const { return strFaxNummer_; }
    void setStrFaxNummer(const QString& value);
    QString strBtwNummer() const { return strBtwNummer_; }
    void setStrBtwNummer(const QString& value) { strBtwNummer_ = value; }
    QString strLand() const { return strLand_; }
    void setStrLand(const QString& value) { strLand_ = value; }
    QString strDistrict() const { return strDistrict_; }
    void setStrDistrict(const QString& value) { strDistrict_ = value; }
    qint32 intUser_Id() const { return intUser_Id_; }
    void setIntUser_Id(qint32 value) { intUser_Id_ = value; }
    bool blnDeleted() const { return blnDeleted_; }
    void setBlnDeleted(bool value) { blnDeleted_ = value; }
    QString strBedrijfsnaam() const { return strBedrijfsnaam_; }
    void setStrBedrijfsnaam(const QString& value) { strBedrijfsnaam_ = value; }
    bool blnEditCancelled() const { return blnEditCancelled_; }
    void setBlnEditCancelled(bool value) { blnEditCancelled_ = value; }
    bool blnNewCompany() const { return blnNewCompany_; }
    void setBlnNewCompany(bool value) { blnNewCompany_ = value; }
    bool blnValid_Fax() const { return blnValid_Fax_; }
    void setBlnValid_Fax(bool value) { blnValid_Fax_ = value; }
    // Input and result of the read: cleared, the read works it out; set, it stays set.
    bool blnDocumentHistory() const { return blnDocumentHistory_; }
    void setBlnDocumentHistory(bool value) { blnDocumentHistory_ = value; }
    bool blnBelongsToCompany() const { return blnBelongsToCompany_; }
    void setBlnBelongsToCompany(bool value) { blnBelongsToCompany_ = value; }
    // Handed from the history window to the menu window: 0 none, 1 open, 2 fax, 3 e-mail,
    // 4 e-mail with attachment, 5 print; and the document it applies to.
    qint16 IntActionToPerform() const { return IntActionToPerform_; }
    void setIntActionToPerform(qint16 value) { IntActionToPerform_ = value; }
    QString strDocumentForMerge() const { return strDocumentForMerge_; }
    void setStrDocumentForMerge(const QString& value) { strDocumentForMerge_ = value; }

    // Reads the row of lng_Company_Id; true when found. Works out blnDocumentHistory when
    // it is clear, whether or not the row was found.
    bool Read_From_Recordset();
    // The company's fields from the current row of a recordset over Companies (what
    // Read_From_Recordset reads, without the history, for callers that read many rows).
    void Read_From_Row(const platform::ado::Recordset& rs);
    // The fields of a company about to be made: name "New Company Name", the other texts
    // empty, id 0. Contact person, owner, flags and hand-over values stay.
    void Read_Empty_Company_Into_Object();
    // Inserts (blnNewCompany) or updates the row. False, with nothing written, when
    // another company of the owner data set (deleted ones included) has the same name.
    bool Write_To_Recordset();
    // Removes the company's links to contacts and soft-deletes it, together, when it
    // belongs to the current data set; otherwise changes nothing.
    void Delete_From_Recordsets();

private:
    qint32 lng_Contact_Id_ = 0;
    qint32 lng_Company_Id_ = 0;
    QString strZakelijkAdres_;
    QString strZakelijkPostCode_;
    QString strZakelijkPlaats_;
    QString strPostAdres_;
    QString strPostPostCode_;
    QString strPostPlaats_;
    QString strTelefoonNummer_;
    QString strFaxNummer_;
    QString strBtwNummer_;
    QString strLand_;
    QString strDistrict_;
    qint32 intUser_Id_ = 0;
    bool blnDeleted_ = false;
    QString strBedrijfsnaam_;
    bool blnEditCancelled_ = false;
    bool blnNewCompany_ = false;
    bool blnValid_Fax_ = false;
    bool blnDocumentHistory_ = false;
    bool blnBelongsToCompany_ = false;
    qint16 IntActionToPerform_ = 0;
    QString strDocumentForMerge_;
};

}  // namespace addin::records
