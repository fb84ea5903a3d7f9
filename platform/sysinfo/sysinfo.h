#pragma once
// Facts about the user, the machine and the screen, as the original platform gave them.

#include <QString>

namespace platform::sysinfo {

QString userName();       // the login name, in full; $TARN_USER_NAME when set
QString machineName();    // the full host name; $TARN_MACHINE_NAME when set
// The user's locale as four upper-case hexadecimal digits of the original platform's
// locale id ("0409" English (US), "0413" Dutch), derived from LC_ALL, LC_MESSAGES or LANG.
QString localeId();
QString osName();         // e.g. "Linux"
QString osVersion();      // kernel release
bool isNtFamily();        // always true: the program runs as on the NT family
int freeSystemResources();  // always 75 (percent)
int screenPixelsPerInch();  // 96 unless set below
void setScreenPixelsPerInch(int ppi);  // for tests and for the program's start-up

}  // namespace platform::sysinfo
