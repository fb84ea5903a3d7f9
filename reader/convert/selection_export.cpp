/*
 * Installs the callback that turns a selection's markup into RTF or plain-text bytes, so the
 * render side can ask for either form without naming a converter class.
 */
#include "reader/convert/selection_export.h"

#include "reader/convert/aeh_to_rtf.h"
#include "reader/convert/aeh_to_txt.h"
#include "reader/render/markup/text_attributes.h"

#include <QBuffer>

namespace convert {

void RegisterSelectionExport() {
    // The lambda captures nothing, so it can be called long after this function returns.
    render::SetSelectionExporter([](render::SelectionForm form, const QByteArray& markup, engine::TAEHtesto* text) {
        // A converter lives for one copy, linked to the box's book, text and control list.
        std::unique_ptr<TAEHconv> conv;
        if (form == render::SelectionForm::Rtf) {
            conv = std::make_unique<TAEHtortf>();
        } else {
            // Every form other than Rtf ends up here, including any value later added to
            // SelectionForm.
            conv = std::make_unique<TAEHtoTxt>();
        }
        // A null text gives three null links, and the markup is still exported.
        conv->LinkedAEHset = text ? text->Set() : nullptr;
        conv->CurrentText = text;
        conv->CurrentIndexList = text ? &text->EmbeddedObjects() : nullptr;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        conv->ExportStream(markup, out);
        // Returned by value, so the bytes outlive the local buffer.
        return out.data();
    });
}

}  // namespace convert
