#pragma once
// The reader's printer dialog and page setup dialog: Qt's own, shown for the print
// commands. Without a display none are installed, so nothing waits for an answer that
// cannot come (the commands then print nothing).

namespace readerapp {

void InstallPrintDialogs();

}  // namespace readerapp
