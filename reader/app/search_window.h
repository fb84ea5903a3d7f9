#pragma once
// `TFcerca`, the main window's search window: pages by keyword, the word search through
// the book and in the shown page, and the list of all pages meeting the word criteria.

#include "reader/app/search.h"
#include "reader/render/page/page_search.h"
#include "reader/widgets/form.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace engine {
class TAEHset;
}

namespace readerapp {

// What the search window needs of the main window.
class SearchHost {
public:
    virtual ~SearchHost() = default;
    virtual engine::TAEHset* Book() = 0;
    virtual int MainPage() = 0;
    virtual void SetMainPage(int page) = 0;
    // Finds the word in the shown page's text (from the end of the selection when
    // `fromSelection`), whole words only or in the same case as `options` say; true when
    // found and selected.
    virtual bool FindInPage(const QString& word, bool fromSelection, render::SearchOptions options) = 0;
    virtual void CaretToPageStart() = 0;
    // A simple text in the status bar; empty: the status bar shows its panels again.
    virtual void ShowStatusText(const QString& text) = 0;
};

class TFcerca final : public widgets::TForm {
    Q_OBJECT
public:
    explicit TFcerca(SearchHost& host, QWidget* parent = nullptr);
    ~TFcerca() override;

    // After a book was opened: the keyword list again, no keyword selected.
    void RefreshForBook();
    // After every page change.
    void ResetPageSearch();
    void ShowKeywordPage();
    void ShowWordPage();

    // The page search (F3) and the book search (F4).
    void BCNellaPaginaClick();
    void EbookSearchClick();
    // Refills the criteria list.
    void SpeedButton1Click();
    // The keyword lookup (Enter in the keyword box or its button).
    void BCercaClick();

    int SelectedKeyword() const { return selectedKeyword_; }
    // The options kept under "finds": read when the window shows, written when it closes.
    void ReadStoredOptions();
    void WriteStoredOptions() const;

    QTabWidget* PageControl1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BCerca = nullptr;
    QLabel* LabelPages = nullptr;
    QListWidget* AEHListViewKW = nullptr;
    QListWidget* AEHListViewPag = nullptr;
    QComboBox* Edit2 = nullptr;
    QComboBox* Edit3 = nullptr;
    QComboBox* Edit5 = nullptr;
    QComboBox* Edit6 = nullptr;
    QPushButton* BCNellaPagina = nullptr;
    QPushButton* EbookButton = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QToolButton* Bcancel = nullptr;
    QCheckBox* CBcaps1 = nullptr;
    QCheckBox* CBcomp1 = nullptr;
    QListWidget* AEHListViewPagPar = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    SearchWords Words() const;
    bool MatchCase() const;
    // The word searched in the shown page with the window's whole-word and case choices.
    bool FindInPage(const QString& word, bool fromSelection);
    void Remember(QComboBox* box);
    void SetPageSearchCaption(const QString& caption, bool enabled);
    void KeywordChosen(int row);
    void FillKeywords();
    void WordBoxEdited(QComboBox* box);

    SearchHost& host_;
    BookSearch bookSearch_;
    int selectedKeyword_ = -2;
    // The replace page's options: kept and written back; nothing here uses them.
    qint64 startFrom_ = 1;
    bool confirmEach_ = false;
    bool confirmAll_ = false;
};

}  // namespace readerapp
