#pragma once
// The template field editor: while a template is open in the word processor for editing,
// the menu bar's three template buttons each open this window, an invisible host for
// one popup list dropped under its button: the contact fields (1), the company fields
// (2) or the template commands (3). A field types its «key» placeholder at the cursor,
// which then stands right after it; the commands set the start position, save the
// template or drop it, and give the menu bar back to the add-in's main button. The
// window closes itself when its list returns, chosen or dismissed.

#include "addin/windows/base/form.h"

#include <QString>

class QLabel;

namespace addin {

class PopupMenu;

class frmTemplateFields : public AddinForm {
    Q_OBJECT
public:
    explicit frmTemplateFields(QWidget* parent = nullptr);

    // Set before the window is shown: its place in twips and the list it shows.
    qint16 Start_X = 0;
    qint16 Start_Y = 0;
    qint16 WhichButton = 0;

    PopupMenu* TemplateFields = nullptr;
    QLabel* picSideBar;

    // The chosen item, by its key text.
    void TemplateFields_Click(int index);
    void TypeMergeField(const QString& key);
    void SetStartPosition();
    void SaveTemplate();
    void DiscardTemplate();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_QueryUnload(UnloadMode mode) override;

private:
    void showList();
};

// The menu bar of template editing: the three template buttons shown and the main
// button hidden and disabled; or (false) the other way round.
void SetTemplateEditingButtons(bool editing);
// Ends template editing on the menu bar.
void RestoreMenuBarButtons();

// What a template button runs: the field editor for list `which` (1 to 3), its left
// and top edge (x, y) in twips.
void ShowTemplateFields(qint16 x, qint16 y, qint16 which);

}  // namespace addin
