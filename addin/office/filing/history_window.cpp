/*
 * Shows which letter is about to be filed and carries out the user's choice. Form_Load reads the
 * ids from the active document, looks up their names in the database and settles the folder;
 * filing later uses these stored values, so it must have run first. Button clicks and Ctrl+S meet
 * in ToolbarButtonClick, Escape goes through CancelKey, and both paths end in closeWindow. The
 * window keeps no pointer to the letter but asks for the active document at each step, so the
 * letter has to stay active while the window is open.
 */
#include "addin/office/filing/history_window.h"

#include "addin/core/state/state.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"
#include "addin/office/help/help_link.h"
#include "addin/office/templates/template_fields.h"
#include "platform/ado/ado.h"
#include "platform/wordproc/application.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace addin::office {

namespace {

QLabel* captionLabel(QWidget* parent, const char* name, const QString& text, const char* tag = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Without a tag the property stays unset; Label4 is the one fixed caption made that way.
    if (tag) label->setProperty("Tag", tag);
    return label;
}

QFrame* line(QWidget* parent, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

// The first row's field of the statement, or nothing when it has no row.
std::optional<QString> firstRowField(const QString& sql, const QString& field) {
    Publieken& state = publieken();
    // No connection looks the same to the caller as no row, so the labels fall back to their
    // substitute texts.
    if (!state.AdoConnection) return std::nullopt;
    // The result replaces whatever the shared recordset held, so a caller must not be reading from
    // that recordset across this call.
    state.SharedRecordset = std::make_shared<platform::ado::Recordset>(state.AdoConnection->execute(sql));
    platform::ado::Recordset& rows = *state.SharedRecordset;
    std::optional<QString> value;
    // A recordset that is at its beginning and its end at once is empty. The text is taken out
    // before close, after which the row can no longer be read.
    if (!(rows.bof() && rows.eof())) value = rows[field].toString();
    rows.close();
    return value;
}

}  // namespace

// Only builds and names the widgets, which the window owns as their parent; neither document nor
// database is touched before Form_Load.
frmHistory::frmHistory(QWidget* parent)
    : AddinForm(parent),
      picToolbar(new QWidget(this)),
      Txt_Description(new QLineEdit(this)),
      lbl_template(captionLabel(this, "lbl_template", {})),
      lbl_Contact(captionLabel(this, "lbl_Contact", {})),
      lbl_Company(captionLabel(this, "lbl_Company", {})),
      Label5(captionLabel(this, "Label5", "Template", "LBL_308")),
      Label1(captionLabel(this, "Label1", "Description", "LBL_229")),
      Label4(captionLabel(this, "Label4", "Duruduz")),
      Label3(captionLabel(this, "Label3", "Company", "LBL_228")) {
    setObjectName("frmHistory");
    setProperty("Tag", "HISTORY");
    picToolbar->setObjectName("picToolbar");
    // The layout starts empty; Form_Load looks for "Toolbar1" only after SetupForm has run.
    new QVBoxLayout(picToolbar);
    picToolbar->layout()->setContentsMargins(0, 0, 0, 0);
    Txt_Description->setObjectName("Txt_Description");
    Txt_Description->setProperty("Tag", "TXT");
    Txt_Description->setMinimumWidth(320);

    auto* grid = new QGridLayout(this);
    grid->addWidget(picToolbar, 0, 0, 1, 2);
    grid->addWidget(line(this, "Line1"), 1, 0, 1, 2);
    grid->addWidget(Label5, 2, 0);
    grid->addWidget(lbl_template, 2, 1);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(lbl_Contact, 3, 1);
    grid->addWidget(Label3, 4, 0);
    grid->addWidget(lbl_Company, 4, 1);
    grid->addWidget(line(this, "Line2"), 5, 0, 1, 2);
    grid->addWidget(Label1, 6, 0, 1, 2);
    grid->addWidget(Txt_Description, 7, 0, 1, 2);
    // Extra width goes to the column with the names, not to the captions.
    grid->setColumnStretch(1, 1);
}

void frmHistory::Form_Load() {
    SetupForm(this);
    if (auto* toolbar = findChild<QToolBar*>("Toolbar1")) {
        // Each action carries its key, such as "SaveAndClose", as its data, so one connection
        // serves all the buttons.
        connect(toolbar, &QToolBar::actionTriggered, this,
                [this](QAction* action) { guarded([&] { ToolbarButtonClick(action->data().toString()); }); });
    }
    const platform::wordproc::Document* document = word().activeDocument();
    // Without an active document all ids are 0, and the window still opens with its substitute
    // texts.
    const HistoryIds ids = document ? DocumentHistoryIds(*document) : HistoryIds{};
    HistoryTemplateId = ids.templateId;
    HistoryContactId = ids.contactId;
    HistoryCompanyId = ids.companyId;

    // Templates and contacts marked deleted count as gone, but the company query below has no such
    // filter, so a deleted company is still named.
    const auto templateName =
        firstRowField("Select * from Template_Definition where Template_ID = " + QString::number(HistoryTemplateId) +
                          " and not deleted ",
                      "Template_Name");
    lbl_template->setText(templateName.value_or("Template does not longer exist!"));
    const auto contactName = firstRowField(
        "Select * from Contacts where contact_ID = " + QString::number(HistoryContactId) + " and not deleted",
        "FullName");
    lbl_Contact->setText(contactName.value_or("No Duruduz"));
    const auto companyName =
        firstRowField("Select * from Companies where Company_ID = " + QString::number(HistoryCompanyId), "Bedrijfsnaam");
    lbl_Company->setText(companyName.value_or(QString()));
    // This needs HistoryCompanyId from above. It also creates the folder now, even if the user
    // then files nothing.
    HistoryLocation = CompanyDocumentFolder(HistoryCompanyId);
}

void frmHistory::Form_Activate() {
    // The prompt is selected in full so that the first key typed replaces it. The selection comes
    // last because setText clears it.
    Txt_Description->setText(LoadResString(232));
    Txt_Description->setFocus();
    Txt_Description->selectAll();
}

void frmHistory::ToolbarButtonClick(const QString& key) {
    if (key == "DontSaveAndClose") {
        if (platform::wordproc::Document* document = word().activeDocument()) SaveDocumentUnfiled(*document);
    } else if (key == "SaveAndClose") {
        if (platform::wordproc::Document* document = word().activeDocument()) {
            // The ids are those read in Form_Load, in the field order of HistoryIds. After a
            // failure Filed is false and FileDocument has already told the user.
            Filed = FileDocument(*document, {HistoryTemplateId, HistoryContactId, HistoryCompanyId},
                                 Txt_Description->text(), HistoryLocation);
        }
    }
    // Reached for every key and outcome, so a failed filing closes the window too.
    closeWindow();
}

bool frmHistory::Form_KeyDown(QKeyEvent* event) {
    // Only the Ctrl bit is tested, so Ctrl+Shift+S files as well.
    if (event->key() == Qt::Key_S && (event->modifiers() & Qt::ControlModifier)) {
        fileAndClose();
        return true;
    }
    if (event->key() == Qt::Key_F1) {
        OpenHelpPage(this, "16");
        return true;
    }
    return false;
}

void frmHistory::CancelKey() {
    // Nothing is filed and the letter goes without being saved or asked about.
    if (platform::wordproc::Document* document = word().activeDocument()) document->setSaved(true);
    closeWindow();
}

void frmHistory::fileAndClose() { ToolbarButtonClick("SaveAndClose"); }

void frmHistory::closeWindow() {
    // The animation needs a window that is still visible, so hiding comes second. The object lives
    // on, which lets Filed be read after closing.
    AnimateClose(this);
    Hide();
}

}  // namespace addin::office
