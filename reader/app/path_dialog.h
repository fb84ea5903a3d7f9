#pragma once
// The folder picker: the desktop's folder prompt, starting at Directory, which holds the
// chosen folder afterwards.

#include <QString>

namespace readerapp {

enum TPathOption : unsigned {
    pfBrowseForComputer = 1u << 0,
    pfBrowseForPrinter = 1u << 1,
    pfDontGoBelowDomain = 1u << 2,
    pfReturnFSancestors = 1u << 3,
    pfReturnOnlyFSDirs = 1u << 4,
    pfStatusText = 1u << 5,
};

class TPathDialog {
public:
    unsigned Options = pfReturnOnlyFSDirs | pfStatusText;
    QString Caption;
    QString StatusText;  // the prompt over the folders
    QString Directory;

    // True when a folder was chosen; Directory is then that folder. With
    // pfReturnOnlyFSDirs only an existing folder counts as chosen. Computers, printers
    // and domains are not browsed on this desktop: those options change nothing.
    bool Execute();
};

}  // namespace readerapp
