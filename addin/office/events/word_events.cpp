/*
 * Listens to the word processor's events and decides what a closing document needs before it goes.
 * DocumentBeforeClose sorts documents by their custom properties and by which menu-bar buttons are
 * visible; a letter still to be filed goes on to the modal filing window, which works on the
 * active document. Opening, creating and switching documents run the hook given to the
 * constructor, as does the end of a handled close. Quit stands apart: it writes the registry first
 * and shows the goodbye form after that.
 */
#include "addin/office/events/word_events.h"

#include "addin/core/settings/personal_settings.h"
#include "addin/core/splash/splash.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/strings.h"
#include "addin/office/filing/history_window.h"
#include "addin/office/templates/template_fields.h"
#include "addin/windows/base/form.h"
#include "platform/wordproc/application.h"

#include <QCheckBox>
#include <QLabel>
#include <QTimer>

namespace addin::office {

using platform::registry::Root;
using platform::wordproc::Application;
using platform::wordproc::CommandBar;
using platform::wordproc::CommandBarButton;
using platform::wordproc::Document;

namespace {

// A template open for editing: it carries its template number and, unlike every letter
// made from it, no "Db Filed".
bool isTemplateUnderEdit(const Document& document) {
    // Only the presence of the properties counts, not their values: a letter with template number
    // 7 and "Db Filed" = "No" is not a template under edit.
    return document.customProperty(kTemplateNumber).has_value() && !document.customProperty(kFiled).has_value();
}

void setButtonVisible(CommandBar* bar, const QString& caption, bool visible) {
    // A missing bar or an unknown caption is passed over, so callers need not check first.
    if (CommandBarButton* button = bar ? bar->controlByCaption(caption) : nullptr) button->setVisible(visible);
}

void showFilingWindow(Application& application, Document* document) {
    // The window files the active document: make it the one being closed, which code
    // closing several documents need not have activated.
    if (application.activeDocument() != document) application.activate(document);
    auto& window = DefaultInstance<frmHistory>::get();
    window.ShowModal();
    // The ids, labels and result in the window belong to one letter, so the shared instance is
    // dropped after each showing.
    DefaultInstance<frmHistory>::unload();
}

}  // namespace

WordEvents::WordEvents(Application& application, std::function<void()> hookMenuBarButtons)
    : application_(application), hook_(std::move(hookMenuBarButtons)) {
    // An empty hook_ is skipped, because calling an empty std::function throws.
    const auto hook = [this] { AddinForm::guarded([this] { if (hook_) hook_(); }); };
    connect(&application, &Application::documentBeforeClose, this,
            [this](Document* document, bool* cancel) { DocumentBeforeClose(document, cancel); });
    connect(&application, &Application::documentOpen, this, hook);
    connect(&application, &Application::newDocument, this, hook);
    connect(&application, &Application::windowActivate, this, hook);
    connect(&application, &Application::applicationQuit, this, [this] { Quit(); });
}

WordEvents::~WordEvents() = default;

// The cancel flag is left unnamed and untouched, so this handler does not stop a close.
void WordEvents::DocumentBeforeClose(Document* document, bool*) {
    // The name is compared in upper case, so "letter.tmp.doc" leaves here too, before the buttons
    // are re-bound.
    if (!document || document->fullName().toUpper().endsWith(".TMP.DOC")) return;
    AddinForm::guarded([&] {
        CommandBar* bar = application_.menuBar();
        CommandBarButton* templateButton = bar ? bar->controlByCaption(LoadResString(204)) : nullptr;
        if (templateButton && templateButton->visible() && isTemplateUnderEdit(*document)) {
            // The bar cannot be null here, since templateButton was found through it.
            for (int id : {190, 191, 204}) setButtonVisible(bar, LoadResString(id), false);
            setButtonVisible(bar, "Cardora", true);
            setButtonVisible(bar, "&Cardora", true);
            // Template editing disabled the main button as well as hiding it.
            if (CommandBarButton* main = bar->findControl("Cardora")) main->setEnabled(true);
            // A template is stored only through the template commands.
            document->setSaved(true);
        } else if (!IsDocumentFiled(*document)) {
            // Anything but the exact text "Yes", a missing property included, opens the filing
            // window at once. "Yes" with unsaved changes asks first, and "Yes" without changes
            // does nothing.
            const auto filed = document->customProperty(kFiled);
            const bool isFiled = filed && filed->value.toString() == "Yes";
            if (!isFiled) {
                showFilingWindow(application_, document);
            } else if (!document->saved()) {
                qint32 style = kStyleYesNo | kStyleQuestion;
                if (AskQuestion(style, 237, 238, 0, 0, QString(), true)) {
                    showFilingWindow(application_, document);
                } else {
                    // Declining drops the changes: marked as saved, the letter closes with nothing
                    // left to ask about.
                    document->setSaved(true);
                }
            }
        }
    });
    AddinForm::guarded([this] { if (hook_) hook_(); });
}

void WordEvents::Quit() {
    try {
        // A CurrentUserId of -1 stands for the corporate data set, so it stores "No".
        SetRegistryValue(QString(kSettingsKey) + "Active", "Personal_Work_Mode",
                         publieken().CurrentUserId != -1 ? "Yes" : "No");
        // The last argument is the default, so the goodbye shows unless another value than "Yes"
        // was stored.
        if (GetRegistryValue(Root::CurrentUser, QString(kSettingsKey) + "Misc", "Personal_Show_Screen", "Yes") ==
            "Yes") {
            frmSplash goodbye;
            goodbye.chk_start->hide();
            goodbye.Timer1->setInterval(500);
            goodbye.Message = "Thanks for using";
            runModal(goodbye);
        }
    } catch (const std::exception&) {
        // Quitting goes on whatever the registry or the goodbye screen does.
    }
}

}  // namespace addin::office
