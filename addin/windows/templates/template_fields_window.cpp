/*
 * Puts up one popup list for a menu bar button and carries out the chosen item on the active
 * document. ShowTemplateFields sets the place and list number and shows the shared window modally;
 * Form_Activate moves it and queues showList, which builds the menu, shows it and then unloads the
 * window. A choice arrives at TemplateFields_Click, which finds the item by its text. Saving or
 * discarding also switches the menu bar back, and Form_QueryUnload adds a document when none is
 * left.
 */
#include "addin/windows/templates/template_fields_window.h"

#include "addin/core/menus/menus.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"
#include "addin/office/templates/documents.h"
#include "addin/office/templates/template_fields.h"
#include "platform/wordproc/application.h"

#include <QLabel>
#include <QTimer>

namespace addin {

using platform::wordproc::Application;
using platform::wordproc::CommandBar;
using platform::wordproc::CommandBarButton;
using platform::wordproc::Document;

namespace {

// The window's place arrives in twips: a Start_X of 300 becomes pixel 20, and the division drops
// the remainder.
constexpr int kTwipsPerPixel = 15;

struct FieldItem {
    qint16 stringId;
    const char* contactKey;  // what the contact list (button 1) types
    const char* otherKey;    // what the other lists type
};

// In the order the texts are compared: the first match wins. "Phone" and "Fax" read
// the same in the contact and the company list, so they are told apart by the button.
const FieldItem kFieldItems[] = {
    {179, "1stName", "1stName"},
    {180, "mName", "mName"},
    {181, "lName", "lName"},
    {211, "fName", "fName"},
    {182, "Attn", "Attn"},
    {183, "Salut", "Salut"},
    {184, "Funct", "Funct"},
    {185, "Dept", "Dept"},
    {186, "Phone", "cPhone"},
    {187, "Mob", "Mob"},
    {188, "Fax", "cFax"},
    {189, "Email", "Email"},
    {192, "cName", "cName"},
    {193, "cbAddress", "cbAddress"},
    {194, "cbZip", "cbZip"},
    {195, "cbCity", "cbCity"},
    {196, "csAddress", "csAddress"},
    {197, "csZip", "csZip"},
    {198, "csCity", "csCity"},
    {199, "cPhone", "cPhone"},
    {200, "cFax", "cFax"},
    {201, "Vat", "Vat"},
    {202, "District", "District"},
    {203, "Country", "Country"},
};

CommandBar* menuBar() {
    Application* word = publieken().WordApp;
    return word ? word->commandBar("Menu Bar") : nullptr;
}

// Looks by caption first and falls back on findControl. The result can be null; the bar passed in
// must not be.
CommandBarButton* mainButton(CommandBar* bar) {
    CommandBarButton* button = bar->controlByCaption("&Cardora");
    return button ? button : bar->findControl("Cardora");
}

}  // namespace

void SetTemplateEditingButtons(bool editing) {
    CommandBar* bar = menuBar();
    if (!bar) return;
    CommandBarButton* main = mainButton(bar);
    // The main button goes before the three appear, and in the other direction it returns only
    // after they are hidden, so the two sets do not share the bar.
    if (editing && main) main->setVisible(false);
    for (qint16 id : {190, 191, 204}) {
        if (CommandBarButton* button = bar->controlByCaption(LoadResString(id))) button->setVisible(editing);
    }
    if (main) {
        main->setVisible(!editing);
        main->setEnabled(!editing);
    }
}

void RestoreMenuBarButtons() {
    SetTemplateEditingButtons(false);
}

frmTemplateFields::frmTemplateFields(QWidget* parent) : AddinForm(parent) {
    setObjectName("frmTemplateFields");
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(1, 1);
    picSideBar = new QLabel(this);
    picSideBar->setObjectName("picSideBar");
    picSideBar->setFixedWidth(21);
    picSideBar->hide();
}

void frmTemplateFields::Form_Load() {
    TemplateFields = new PopupMenu(this);
    TemplateFields->setOwner(this);
    connect(TemplateFields, &PopupMenu::itemClicked, this,
            [this](int index) { guarded([this, index] { TemplateFields_Click(index); }); });
}

void frmTemplateFields::Form_Activate() {
    move(Start_X / kTwipsPerPixel, Start_Y / kTwipsPerPixel);
    // The list opens once the window stands; the window goes when the list returns.
    QTimer::singleShot(0, this, [this] { guarded([this] { showList(); }); });
}

void frmTemplateFields::showList() {
    // Filled here, not on loading: the opener sets WhichButton after the window loaded.
    TemplateFields->clear();
    // Another number leaves the menu empty, so nothing is shown and the window just unloads.
    if (WhichButton >= 1 && WhichButton <= 3) {
        BuildPopupMenu(*TemplateFields, this, QString("TemplateFields_%1_Menu").arg(WhichButton));
    }
    if (TemplateFields->count() > 0) {
        // Under the button that opened the list where the word processor shows it.
        static const char* const kTags[] = {"Duruduz", "Company", "Template"};
        // Button 2 reads kTags[1], "Company"; the range test keeps the index inside the array. A
        // null point makes the list open at the window's own corner, where Form_Activate moved it.
        const QPoint under = WhichButton >= 1 && WhichButton <= 3 ? ButtonDropPoint(kTags[WhichButton - 1]) : QPoint();
        const QPoint at = under.isNull() ? QPoint(0, 0) : mapFromGlobal(under);
        TemplateFields->showAt(at.x(), at.y(), 0);
    }
    Unload();
}

// Menu texts are compared with the loaded strings, so both must come from the same language. With
// button 2, the text of string 186 matches that row first and types cPhone; with button 1 it types
// Phone.
void frmTemplateFields::TemplateFields_Click(int index) {
    const QString text = TemplateFields->key(index);
    for (const FieldItem& item : kFieldItems) {
        if (text == LoadResString(item.stringId)) {
            TypeMergeField(QString::fromLatin1(WhichButton == 1 ? item.contactKey : item.otherKey));
            return;
        }
    }
    if (text == LoadResString(207)) {
        SetStartPosition();
    } else if (text == LoadResString(205)) {
        SaveTemplate();
    } else if (text == LoadResString(206)) {
        DiscardTemplate();
    }
}

void frmTemplateFields::TypeMergeField(const QString& key) {
    platform::wordproc::Selection& selection = office::word().selection();
    selection.setText(office::kPlaceholderOpen + key + office::kPlaceholderClose);
    // Without this the next field chosen would replace the placeholder just typed.
    selection.collapseToEnd();
}

void frmTemplateFields::SetStartPosition() {
    Application& word = office::word();
    Document* document = word.activeDocument();
    if (!document) return;
    // The old mark goes first, so the name marks one place, the current selection.
    document->deleteBookmark(office::kStartTyping);
    document->addBookmark(office::kStartTyping, word.selection().range());
}

void frmTemplateFields::SaveTemplate() {
    Application& word = office::word();
    Document* document = word.activeDocument();
    if (!document) return;
    const auto number = document->customProperty(office::kTemplateNumber);
    bool isNumber = false;
    // A missing property and a value that does not convert both leave isNumber false: "12" gives
    // template 12, while "abc" ends in the message below.
    const qint32 templateNumber = number ? number->value.toInt(&isNumber) : 0;
    if (!isNumber) {
        // Not a template made by the add-in: it has no file to go to.
        TimedMsgBox(3000, messageTitle(),
                    document->name() + ": this document is no template (it has no \"" + office::kTemplateNumber +
                        "\") and is not saved as one; it stays open.");
        return;
    }
    office::ListTemplateFields();
    // The file name comes from the number, not from the document's current name. Saving precedes
    // the close, which discards unsaved changes; if saving throws, the document stays open and the
    // editing buttons stay.
    document->saveAs(office::TemplateFileName(templateNumber));
    word.closeDocument(document, Application::DoNotSaveChanges);
    word.setCaption(QString());
    RestoreMenuBarButtons();
}

void frmTemplateFields::DiscardTemplate() {
    Application& word = office::word();
    if (Document* document = word.activeDocument()) word.closeDocument(document, Application::DoNotSaveChanges);
    // Runs even with no active document, so the menu bar leaves the editing state in that case
    // too.
    RestoreMenuBarButtons();
}

bool frmTemplateFields::Form_QueryUnload(UnloadMode) {
    // Saving or discarding may have closed the last document; a new one keeps the word processor
    // from standing empty.
    if (Application* word = publieken().WordApp; word && word->documentCount() == 0) word->addDocument();
    return true;
}

void ShowTemplateFields(qint16 x, qint16 y, qint16 which) {
    auto& window = DefaultInstance<frmTemplateFields>::get();
    // These values are set before ShowModal, because activation and showList read them while it
    // runs.
    window.Start_X = x;
    window.Start_Y = y;
    window.WhichButton = which;
    window.ShowModal();
}

}  // namespace addin
