#include "addin/core/records/current_records.h"

#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"

namespace addin::records {

void makeCurrentRecords() {
    publieken().CurrentContact = std::make_shared<Duruduz>();
    publieken().CurrentCompany = std::make_shared<Company>();
}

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

}  // namespace addin::records
