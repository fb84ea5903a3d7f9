#pragma once
// The add-in state's current contact and company: made empty at start-up, and named in
// the word processor's caption. Start-up and the library wire them in once:
//   startupServices().makeCurrentRecords = addin::records::makeCurrentRecords;
//   addin::setActiveNamesProvider(addin::records::currentActiveNames);

#include "addin/core/ui/routines.h"

#include <QtGlobal>
#include <map>

namespace addin::records {

// CurrentContact and CurrentCompany as new, empty records.
void makeCurrentRecords();
ActiveNames currentActiveNames();
// After a restore gave the data set's rows new ids (old id -> new id): the current company
// and contact are read again under their new ids, or emptied when the restored set does not
// hold them, so that nothing made next names an id that no longer exists.
void FollowRenumbering(const std::map<qint32, qint32>& contacts, const std::map<qint32, qint32>& companies);

}  // namespace addin::records
