#pragma once
// Registers the converters with which a copied selection also reaches the clipboard as
// RTF and as plain text with tabs between table cells. The reader calls it at start-up.

namespace convert {

void RegisterSelectionExport();

}  // namespace convert
