#pragma once
// The names of the current contact and company, from which the word processor's caption
// is made (addin::UpdateMainCaption). Start-up installs the provider once:
//   addin::setActiveNamesProvider(addin::records::currentActiveNames);

#include "addin/core/ui/routines.h"

namespace addin::records {

ActiveNames currentActiveNames();

}  // namespace addin::records
