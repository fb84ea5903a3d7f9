/*
 * Keeps one company in memory and moves it to and from the Companies table. A read looks up the
 * row by the id already in the object, copies its fields, and then finds out whether there is
 * document history; a write either inserts a row or updates the existing one; a delete only marks
 * the row. The queries go through one shared recordset, so each result must be used up before the
 * next is opened, and it is closed at the end.
 */
#include "addin/core/records/company.h"

#include "addin/core/records/record_db.h"
#include "addin/core/state/state.h"

namespace addin::records {

using namespace detail;

namespace {

QString number(qint64 value) {
    return QString::number(value);
}

}  // namespace

void Company::setLng_Contact_Id(qint32 value) {
    lng_Contact_Id_ = value;
    if (lng_Company_Id_ == 0) return;  // no row yet; the link would land on no row, or on every pending one
    execute("Update companies set Contact_id = " + number(value) + " where Company_Id = " + number(lng_Company_Id_));
}

// Keeps the text as given and trims only for the test, so a number of nothing but spaces is stored
// but does not count as a valid fax.
void Company::setStrFaxNummer(const QString& value) {
    strFaxNummer_ = value;
    blnValid_Fax_ = !value.trimmed().isEmpty();
}

// Resets the texts and the id, with a placeholder name. It assigns neither the contact, the owner
// nor the history flag, so a caller that reuses an object must see to those itself.
void Company::Read_Empty_Company_Into_Object() {
    setStrBedrijfsnaam(QStringLiteral("New Company Name"));
    setStrZakelijkAdres({});
    setStrZakelijkPostCode({});
    setStrZakelijkPlaats({});
    setStrPostAdres({});
    setStrPostPostCode({});
    setStrPostPlaats({});
    setStrTelefoonNummer({});
    setStrFaxNummer({});
    setStrBtwNummer({});
    setStrDistrict({});
    setStrLand({});
    setLng_Company_Id(0);
}

// Needs the company id set beforehand. Answers whether the row was found; if not, the fields keep
// their earlier values, and the history is still looked up.
bool Company::Read_From_Recordset() {
    bool found = false;
    {
        auto& rs = openShared("Select * from Companies where Company_Id = " + number(lng_Company_Id_));
        if (!(rs.bof() && rs.eof())) {
            rs.moveFirst();
            Read_From_Row(rs);
            found = true;
        }
    }
    // A flag that is already true is kept and saves the query. In the corporate data set (user -1)
    // company documents count; otherwise the user's own do, by OwnUserId rather than the current
    // data set.
    if (!blnDocumentHistory_) {
        const auto& state = publieken();
        QString sql = "Select * from DocumentHistory where Company_Id = " + number(lng_Company_Id_);
        sql += state.CurrentUserId == -1 ? QStringLiteral(" and Company_Doc = True")
                                         : " and User_Id = " + number(state.OwnUserId);
        auto& history = openShared(sql);
        blnDocumentHistory_ = !(history.bof() && history.eof());
    }
    closeShared();
    return found;
}

// Copies the row the recordset stands on without moving it, so the caller must have placed it on a
// row. The fax goes through its setter, which also renews the valid-fax flag.
void Company::Read_From_Row(const platform::ado::Recordset& rs) {
    setStrBedrijfsnaam(textField(rs, "Bedrijfsnaam"));
    setStrZakelijkAdres(textField(rs, "ZakelijkAdres"));
    setStrZakelijkPostCode(textField(rs, "ZakelijkPostcode"));
    setStrZakelijkPlaats(textField(rs, "ZakelijkPlaats"));
    setStrPostAdres(textField(rs, "PostAdres"));
    setStrPostPostCode(textField(rs, "PostPostcode"));
    setStrPostPlaats(textField(rs, "PostPlaats"));
    setStrTelefoonNummer(textField(rs, "TelefoonNummer"));
    setStrFaxNummer(textField(rs, "FaxNummer"));
    setStrBtwNummer(textField(rs, "BtwNummer"));
    setStrDistrict(textField(rs, "District"));
    setStrLand(textField(rs, "Land"));
    lng_Company_Id_ = rs.field(QStringLiteral("Company_Id")).toInt();
    blnDeleted_ = rs.field(QStringLiteral("Deleted")).toBool();
    intUser_Id_ = rs.field(QStringLiteral("User_Id")).toInt();
    lng_Contact_Id_ = rs.field(QStringLiteral("Contact_Id")).toInt();  // the field only: nothing is written back
}

// Answers false, with nothing written, when another company in the same data set has the name.
bool Company::Write_To_Recordset() {
    // The test and the insert use the same owner: the data set the row belongs to.
    const QString owner = number(intUser_Id_);
    {
        // The row itself must not count as a double: saving company 4 under its own name asks for
        // Company_id <> 4. A new company has no number yet, so 0 is used.
        auto& rs = openShared("Select Bedrijfsnaam from Companies where User_Id = " + owner +
                              " and Bedrijfsnaam = " + sqlText(strBedrijfsnaam_) + " and Company_id <> " +
                              number(blnNewCompany_ ? 0 : lng_Company_Id_));
        const bool taken = !(rs.bof() && rs.eof());
        closeShared();
        if (taken) return false;
    }

    // The order must match both the column list of the insert and the columns array of the update;
    // a swap would put texts in the wrong columns without an error.
    const QString texts[] = {strBedrijfsnaam_, strZakelijkAdres_, strZakelijkPostCode_, strZakelijkPlaats_,
                             strPostAdres_,    strPostPostCode_,  strPostPlaats_,       strTelefoonNummer_,
                             strFaxNummer_,    strBtwNummer_,     strDistrict_,         strLand_};
    if (blnNewCompany_) {
        QStringList values;
        for (const QString& text : texts) values << sqlText(text);
        // The business id goes to exactly the row just made.
        const qint32 id = insertAndNumber(
            "Insert Into Companies (Bedrijfsnaam,ZakelijkAdres,ZakelijkPostcode,ZakelijkPlaats,PostAdres,"
            "PostPostcode,PostPlaats,Telefoonnummer,Faxnummer,BtwNummer,District,Land,User_Id) Values(" +
                values.join(',') + ',' + owner + ')',
            QStringLiteral("Companies"), QStringLiteral("Company_Id"));
        lng_Company_Id_ = id;
    } else {
        static const char* const columns[] = {"Bedrijfsnaam", "ZakelijkAdres", "ZakelijkPostcode", "ZakelijkPlaats",
                                              "PostAdres",    "PostPostCode",  "PostPlaats",       "TelefoonNummer",
                                              "FaxNummer",    "BtwNummer",     "District",         "Land"};
        QStringList assignments;
        for (int i = 0; i < 12; ++i) assignments << QLatin1String(columns[i]) + " = " + sqlText(texts[i]);
        // Only the twelve texts are updated; owner, contact and deleted mark stay as stored.
        execute("Update Companies set " + assignments.join(',') + " where Company_Id = " + number(lng_Company_Id_));
    }
    closeShared();
    return true;
}

// The company row stays and is marked deleted, while its links to contacts are really removed. The
// object's own fields do not change.
void Company::Delete_From_Recordsets() {
    const QString id = number(lng_Company_Id_);
    const QString dataSet = number(publieken().CurrentUserId);
    {
        auto& rs = openShared("Select Id from Companies where Company_Id = " + id + " and User_id = " + dataSet);
        const bool inDataSet = !(rs.bof() && rs.eof());
        closeShared();
        if (!inDataSet) return;  // another data set's company keeps its row and its links
    }
    // Both statements succeed together or not at all, so a company cannot lose its links and still
    // be shown as present.
    Transaction transaction;
    execute("Delete from RelationContactsAndCompanies where Company_ID = " + id);
    execute("Update Companies set deleted = true where Company_Id = " + id + " and User_id = " + dataSet);
    transaction.commit();
}

}  // namespace addin::records
