#pragma once
// frmUndelete: lists the contacts, companies and templates deleted softly in the current
// data set and brings single rows back by clearing their Deleted flag. "Undelete" restores
// the selected entry of the list that had the focus last; a double click restores the
// entry clicked. A row whose name an active row of the data set already has is refused.
// Each restoration is a log topic of its own. The opener reads UndeleteDone after the
// modal show (Cancel and the close box hide the window) and then unloads it.

#include "addin/windows/base/form.h"

class QListWidget;

namespace addin {

struct UndeleteList;  // one of the three lists, in the window's source

class frmUndelete : public AddinForm {
    Q_OBJECT
public:
    explicit frmUndelete(QWidget* parent = nullptr);

    // False when the window is activated; true once a row was restored.
    bool UndeleteDone = false;
    // The last query given to FillList and the number of rows it listed.
    QString ListQuery;
    qint32 ListCount = 0;

    QListWidget* lst_Contacts;
    QListWidget* lst_Companies;
    QListWidget* lst_Templates;

    // Each restores the row of the current data set with that business id; false when it
    // was refused (the name is taken by an active row) or nothing was restored.
    bool UndeleteContact(qint32 id);
    bool UndeleteCompany(qint32 id);
    bool UndeleteTemplate(qint32 id);

    // "Undelete" restores the last focused list's selected entry; "Cancel" closes.
    void cToolbar1_ButtonClick(const QString& key);
    // A double click on an entry of one of the lists.
    void ListDoubleClick(QListWidget* list);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void CancelKey() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool undelete(const UndeleteList& kind, qint32 id);
    void fill(const UndeleteList& kind);
    void restoreSelected(QListWidget* list);
    void leave();
    QListWidget* lastFocused_ = nullptr;
};

// Shows frmUndelete modally over parent and unloads it; true when a row was restored.
bool ShowUndelete(QWidget* parent);

}  // namespace addin
