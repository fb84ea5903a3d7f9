/*
 * Fills the shared state's slots for the current contact and company, reads their ids and names
 * out again, and moves both to new ids after a renumbering. Id 0 stands for a record without a row
 * and is left alone by the renumbering.
 */
#include "addin/core/records/current_records.h"

#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"

namespace addin::records {

void makeCurrentRecords() {
    publieken().CurrentContact = std::make_shared<Duruduz>();
    publieken().CurrentCompany = std::make_shared<Company>();
}

// A null slot leaves its half of the result at the defaults of ActiveNames.
ActiveNames currentActiveNames() {
    ActiveNames names;
    if (const auto& company = publieken().CurrentCompany) {
        names.companyId = company->lng_Company_Id();
        names.companyName = company->strBedrijfsnaam();
    }
    if (const auto& contact = publieken().CurrentContact) {
        names.contactId = contact->Contact_Id();
        names.contactFullName = contact->StrFullName();
    }
    return names;
}

void FollowRenumbering(const std::map<qint32, qint32>& contacts, const std::map<qint32, qint32>& companies) {
    Publieken& state = publieken();
    // The company first: reading the contact takes the company's fax number.
    if (const auto& company = state.CurrentCompany; company && company->lng_Company_Id() != 0) {
        const auto it = companies.find(company->lng_Company_Id());
        if (it != companies.end()) {
            company->setLng_Company_Id(it->second);
            company->Read_From_Recordset();
        } else {
            company->Read_Empty_Company_Into_Object();
        }
    }
    if (const auto& contact = state.CurrentContact; contact && contact->Contact_Id() != 0) {
        const auto it = contacts.find(contact->Contact_Id());
        // Emptying a contact does not touch its id, so an id missing from the map becomes 0 here
        // first. With contacts {7: 42}, id 7 becomes 42 and is read again, while id 9 becomes 0
        // and is emptied.
        contact->setContact_Id(it != contacts.end() ? it->second : 0);
        if (contact->Contact_Id() != 0)
            contact->Read_From_Recordset();
        else
            contact->Read_Empty_Contact_Into_Object();
    }
}

}  // namespace addin::records
