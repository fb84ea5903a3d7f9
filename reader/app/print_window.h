#pragma once
// `TFprint`, the print window: the list of pages to print (added one by one, while
// browsing a preview, or the whole book in chapter order), the print options, and the
// printing itself. The listed pages print in list order as one job with the main
// window's page setup.

#include "reader/widgets/form.h"

#include <QList>

class QCheckBox;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace engine {
class TAEHset;
}
namespace print {
class TPageSetupDialog;
}
namespace render {
class TAEHorderedTree;
namespace frames {
class TInsiemeCornici;
}
}  // namespace render
namespace widgets {
class TZdSpinEdit;
}

namespace readerapp {

class TFprint final : public widgets::TForm {
    Q_OBJECT
public:
    // `currentPage` is the main window's page; the setup is the main window's.
    TFprint(engine::TAEHset& set, int currentPage, print::TPageSetupDialog& setup, QWidget* parent = nullptr);
    ~TFprint() override;

    // Adds page n to the list: nothing when n is negative, names no page of the book, or
    // is listed already.
    void AddPage(int n);
    // The listed pages in order.
    QList<int> ListedPages() const;
    // "All, with default order": every page of the chapter tree, in tree order, once.
    void BtutteClick();
    // "All" (not shown): every live page in page-number order.
    void AllPagesClick();
    void BupClick();
    void BdownClick();
    void BdelPageClick();
    // Prints the listed pages (the preview's page when none is listed). False when the
    // printer failed; the window is usable again and the message has been shown.
    bool BOkClick();
    // The page shown in the preview, and showing one there.
    int PreviewPage() const;
    void ShowInPreview(int page);
    // The page the shown page names as its next slide, when it names one.
    void NextSlideClick();

    void ReadStoredOptions();
    void WriteStoredOptions() const;

    // 0 at creation, 1 after printing, 2 after Cancel.
    int PrintResult = 0;

    QTabWidget* PageControl = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;
    QPushButton* Bokey = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTreeWidget* PagScelte = nullptr;
    QPushButton* BAggiungiPagina = nullptr;
    QPushButton* Btutte = nullptr;
    QPushButton* Btutte2 = nullptr;  // "All", hidden
    QPushButton* BCorrente = nullptr;
    QPushButton* Bup = nullptr;
    QPushButton* Bdown = nullptr;
    QPushButton* BdelPage = nullptr;
    render::frames::TInsiemeCornici* Preview = nullptr;
    QPushButton* BIndietro = nullptr;
    QPushButton* BCurPag = nullptr;
    QPushButton* BSummary = nullptr;
    QPushButton* BCover = nullptr;
    QCheckBox* CBsegna = nullptr;
    QCheckBox* CBprev = nullptr;
    QCheckBox* CBsfondo = nullptr;
    QCheckBox* CBsfondoTab = nullptr;
    widgets::TZdSpinEdit* Escale = nullptr;
    render::TAEHorderedTree* AEHorderedTree1 = nullptr;
    render::frames::TInsiemeCornici* PreviewOrd = nullptr;
    QCheckBox* CBante = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void EntryChosen(QTreeWidgetItem* item);
    void SwapWith(int offset);

    engine::TAEHset& set_;
    int currentPage_;
    print::TPageSetupDialog& setup_;
    int orderTab_ = -1;
};

}  // namespace readerapp
