#pragma once
// Type-ahead search in a list: the opener hands over the letter the user typed and the
// list, and shows the window modally; as the user types, the list's selection moves to
// the first item that begins with the typed text. Enter or Escape closes the window; the
// list's selection is the result.

#include <QDialog>
#include <QString>
#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;

namespace addin::office {

// The row of the first item whose text begins with `typed` (trimmed, any letter case),
// searched only when the typed text ends in a letter A to Z; -1 when there is none.
int FastLookupMatch(const QListWidget& list, const QString& typed);

// The lists of the pickers: a letter A to Z typed without Alt opens the fast lookup on
// the list when the setting "Fast lookup in lists" is "Yes". Answers true when it did
// (the key is then used up); `showModal` shows the window.
bool OpenFastLookupOnKey(QListWidget* list, const QKeyEvent& key, const std::function<int(QDialog&)>& showModal);

class frmFastLookup : public QDialog {
    Q_OBJECT
public:
    explicit frmFastLookup(QWidget* parent = nullptr);

    QString strLookupStart;                 // in: the letter that opened the window
    QListWidget* objLookupList = nullptr;   // in: the list searched; its selection is the result
    QLineEdit* txt_Lookup;
    QLabel* Image1;

    void Form_Activate();
    void txt_Lookup_Change();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace addin::office
