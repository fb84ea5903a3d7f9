#pragma once
// Closing every window of the add-in when the word processor lets it go or it must not
// run: the windows open now, found by their names among the application's widgets.

#include <QStringList>

namespace addin {

// The windows UnloadAllForms closes, in the order it closes them.
QStringList unloadedForms();

// Unloads each open window of unloadedForms(): an add-in window through its Unload (a
// modal show ends, a default instance is released), any other dialog by rejecting it.
// A window that is not open is not affected; a window that fails is passed over.
void UnloadAllForms();

}  // namespace addin
