#pragma once
// The add-in state's current contact and company: made empty at start-up, and named in
// the word processor's caption. Start-up and the library wire them in once:
//   startupServices().makeCurrentRecords = addin::records::makeCurrentRecords;
//   addin::setActiveNamesProvider(addin::records::currentActiveNames);

#include "addin/core/ui/routines.h"

namespace addin::records {

// CurrentContact and CurrentCompany as new, empty records.
void makeCurrentRecords();
ActiveNames currentActiveNames();

}  // namespace addin::records
