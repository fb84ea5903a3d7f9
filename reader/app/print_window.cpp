// The print window: the page list and its commands, the previews, the chapter order,
// the options and the printing of the listed pages as one job.

#include "reader/app/print_window.h"

#include "reader/app/localiser.h"

#include "platform/dialogs/dialogs.h"
#include "platform/text/cp1252.h"
#include "reader/app/main_form.h"
#include "reader/convert/book_styles.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/registry_options.h"
#include "reader/print/print_objects.h"
#include "reader/print/text_printer.h"
#include "reader/render/chapters/chapter_views.h"
#include "reader/render/frames/frame_set.h"
#include "reader/widgets/form_placer.h"
#include "reader/widgets/spin_edit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace readerapp {
namespace {

const QString kOptionsKey = QStringLiteral("options");
const QString kListPreview = QStringLiteral("clicprintprev");
const QString kTreePreview = QStringLiteral("anteprintprev");
// List entries hold page numbers below this.
constexpr int kPageLimit = 1 << 24;

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, bool checked) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

// Builds a read-only view of the given document set, owned by `parent`. Each preview has its own
// view, so the two can show different pages of the same book.
render::frames::TInsiemeCornici* previewOf(QWidget* parent, const char* name, engine::TAEHset& set) {
    auto* preview = new render::frames::TInsiemeCornici(parent);
    preview->setObjectName(QString::fromLatin1(name));
    preview->SetLinkedAEHset(&set);
    preview->SetReadOnly(true);
    preview->setMinimumSize(240, 200);
    return preview;
}

// Any stored value other than "0", none included, ticks the box.
bool storedTick(const QString& name) {
    return engine::ReadSetting(kOptionsKey, name) != QLatin1String("0");
}

}  // namespace

// Builds the tabs, the buttons and their connections. The page list is what gets printed: each row
// carries its page number in Qt::UserRole, the commands add, swap or delete rows, and BOkClick
// prints them from top to bottom. `set` must outlive the window, because the chapter tree keeps
// its address.
TFprint::TFprint(engine::TAEHset& set, int currentPage, print::TPageSetupDialog& setup, QWidget* parent)
    : widgets::TForm(parent, Qt::Window), set_(set), currentPage_(currentPage), setup_(setup) {
    setObjectName(QStringLiteral("Fprint"));
    setWindowTitle(tr("Print"));
    auto* placement = new widgets::TFormPlacer(this);
    placement->setObjectName(QStringLiteral("FormPlacement1"));
    placement->setUseRegistry(true);
    placement->setIniFileName(kFormsKey);

    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl, 1);

    // Page list and preview.
    auto* pagesTab = new QWidget(PageControl);
    pagesTab->setObjectName(QStringLiteral("TSstampa"));
    auto* pagesLayout = new QHBoxLayout(pagesTab);
    auto* listSide = new QVBoxLayout;
    auto* pagesLabel = new QLabel(tr("Pages to print:"), pagesTab);
    pagesLabel->setObjectName(QStringLiteral("Label1"));
    listSide->addWidget(pagesLabel);
    PagScelte = new QTreeWidget(pagesTab);
    PagScelte->setObjectName(QStringLiteral("PagScelte"));
    PagScelte->setHeaderLabels({tr("Name")});
    PagScelte->header()->resizeSection(0, 300);
    PagScelte->setRootIsDecorated(false);
    // Several rows can be selected for BdelPageClick, while SwapWith moves just the current one.
    PagScelte->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listSide->addWidget(PagScelte, 1);
    BAggiungiPagina = button(pagesTab, "BAggiungiPagina", tr("Add page from right"));
    Btutte = button(pagesTab, "Btutte", tr("All, with default order"));
    Btutte2 = button(pagesTab, "Btutte2", tr("All"));
    Btutte2->hide();
    BCorrente = button(pagesTab, "BCorrente", tr("Current"));
    Bup = button(pagesTab, "Bup", tr("Move up"));
    Bdown = button(pagesTab, "Bdown", tr("Move down"));
    BdelPage = button(pagesTab, "BdelPage", tr("Delete selected"));
    auto* listButtons = new QGridLayout;
    listButtons->addWidget(BAggiungiPagina, 0, 0);
    listButtons->addWidget(BCorrente, 0, 1);
    listButtons->addWidget(Btutte, 1, 0, 1, 2);
    listButtons->addWidget(Bup, 2, 0);
    listButtons->addWidget(Bdown, 2, 1);
    listButtons->addWidget(BdelPage, 3, 0, 1, 2);
    listSide->addLayout(listButtons);
    pagesLayout->addLayout(listSide);

    auto* previewSide = new QVBoxLayout;
    Preview = previewOf(pagesTab, "Preview", set);
    previewSide->addWidget(Preview, 1);
    auto* browse = new QHBoxLayout;
    BIndietro = button(pagesTab, "BIndietro", tr("Back"));
    BCurPag = button(pagesTab, "BCurPag", tr("Current page"));
    BSummary = button(pagesTab, "BSummary", tr("Contents"));
    BCover = button(pagesTab, "BCover", tr("Cover"));
    for (QPushButton* b : {BIndietro, BCurPag, BSummary, BCover}) browse->addWidget(b);
    previewSide->addLayout(browse);
    CBsegna = checkBox(pagesTab, "CBsegna", tr("Add pages in list when browsing"), true);
    CBprev = checkBox(pagesTab, "CBprev", tr("preview on list item click"), true);
    previewSide->addWidget(CBsegna);
    previewSide->addWidget(CBprev);
    pagesLayout->addLayout(previewSide, 1);
    auto* nextSlide = new QAction(tr("Next slide..."), Preview);
    nextSlide->setObjectName(QStringLiteral("Nextslide1"));
    Preview->addAction(nextSlide);
    // Makes the preview's own actions its right-click menu, so the action above needs no separate
    // QMenu.
    Preview->setContextMenuPolicy(Qt::ActionsContextMenu);
    PageControl->addTab(pagesTab, tr("Print pages"));

    // Options.
    auto* optionsTab = new QWidget(PageControl);
    optionsTab->setObjectName(QStringLiteral("TSOpzioni"));
    auto* options = new QGridLayout(optionsTab);
    CBsfondo = checkBox(optionsTab, "CBsfondo", tr("background"), false);
    CBsfondoTab = checkBox(optionsTab, "CBsfondoTab", tr("tables background"), false);
    options->addWidget(CBsfondo, 0, 0, 1, 2);
    options->addWidget(CBsfondoTab, 1, 0, 1, 2);
    auto* scaleLabel = new QLabel(tr("Images scale:"), optionsTab);
    scaleLabel->setObjectName(QStringLiteral("Label2"));
    options->addWidget(scaleLabel, 2, 0);
    Escale = new widgets::TZdSpinEdit(optionsTab);
    Escale->setObjectName(QStringLiteral("Escale"));
    Escale->setMinValue(20);
    Escale->setMaxValue(20000);
    Escale->setValue(2500);
    options->addWidget(Escale, 2, 1);
    options->setRowStretch(3, 1);
    PageControl->addTab(optionsTab, tr("Options"));

    // Chapter order.
    auto* orderTab = new QWidget(PageControl);
    orderTab->setObjectName(QStringLiteral("TSordine"));
    auto* order = new QHBoxLayout(orderTab);
    AEHorderedTree1 = new render::TAEHorderedTree(orderTab);
    AEHorderedTree1->setObjectName(QStringLiteral("AEHorderedTree1"));
    AEHorderedTree1->LinkedAEHset = &set;
    order->addWidget(AEHorderedTree1, 1);
    auto* orderPreview = new QVBoxLayout;
    PreviewOrd = previewOf(orderTab, "PreviewOrd", set);
    orderPreview->addWidget(PreviewOrd, 1);
    CBante = checkBox(orderTab, "CBante", tr("preview"), true);
    orderPreview->addWidget(CBante);
    order->addLayout(orderPreview, 1);
    // The index is kept because FormShow hides the tab by number.
    orderTab_ = PageControl->addTab(orderTab, tr("Put in order hypertext"));

    auto* bottom = new QHBoxLayout;
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    bottom->addWidget(ProgressBar1, 1);
    bottom->addStretch();
    BOk = button(this, "BOk", tr("&Print"));
    Bokey = button(this, "Bokey", tr("&Ok"));
    BAnnulla = button(this, "BAnnulla", tr("&Cancel"));
    for (QPushButton* b : {BOk, Bokey, BAnnulla}) bottom->addWidget(b);
    layout->addLayout(bottom);
    (new TZdLanguager(this))->setLocalizationString(WindowBlock(objectName()));

    connect(BAggiungiPagina, &QPushButton::clicked, this, [this] { AddPage(PreviewPage()); });
    connect(BCorrente, &QPushButton::clicked, this, [this] { AddPage(currentPage_); });
    connect(Btutte, &QPushButton::clicked, this, [this] { BtutteClick(); });
    connect(Btutte2, &QPushButton::clicked, this, [this] { AllPagesClick(); });
    connect(Bup, &QPushButton::clicked, this, [this] { BupClick(); });
    connect(Bdown, &QPushButton::clicked, this, [this] { BdownClick(); });
    connect(BdelPage, &QPushButton::clicked, this, [this] { BdelPageClick(); });
    // Both signals are needed: currentItemChanged follows the arrow keys, and itemClicked catches
    // a click on the row that is already current, which changes nothing but may have to bring its
    // page back into the preview.
    connect(PagScelte, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { EntryChosen(item); });
    connect(PagScelte, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { EntryChosen(item); });
    connect(BIndietro, &QPushButton::clicked, this, [this] { Preview->GoBack(); });
    connect(BCurPag, &QPushButton::clicked, this, [this] { ShowInPreview(currentPage_); });
    connect(BSummary, &QPushButton::clicked, this, [this] { Preview->ShowSummaryPage(); });
    connect(BCover, &QPushButton::clicked, this, [this] { Preview->ShowCoverPage(); });
    connect(nextSlide, &QAction::triggered, this, [this] { NextSlideClick(); });
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    connect(Bokey, &QPushButton::clicked, this, [this] { close(); });
    // Cancel records 2 before closing, and a successful BOkClick records 1, so the caller can tell
    // the two apart by PrintResult.
    connect(BAnnulla, &QPushButton::clicked, this, [this] {
        PrintResult = 2;
        close();
    });
    // A page reached by a link in either preview joins the list while browsing marks pages.
    auto linkFollowed = [this](const render::frames::LinkRequest&, engine::TAEHoggetto* object) {
        // Objects of kind 0 are the pages; a link to another kind of object adds nothing to the
        // list.
        if (object && object->Kind() == 0 && CBsegna->isChecked()) AddPage(PreviewPage());
    };
    Preview->Navigation().OnDoLink = linkFollowed;
    PreviewOrd->Navigation().OnDoLink = linkFollowed;
    connect(AEHorderedTree1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        // `node` is null when the tree loses its current item, for example when it is emptied. A
        // node that is not a page leaves the order preview as it is.
        engine::TAEHoggetto* object = node ? AEHorderedTree1->NodeObject(node) : nullptr;
        if (object && object->Kind() == 0 && CBante->isChecked()) PreviewOrd->SetMainPageNumber(object->Index());
    });
    OnShow = [this] { FormShow(); };
    resize(760, 520);
}

TFprint::~TFprint() = default;

// Runs through OnShow, once the constructor has built the widgets it touches. The tree is loaded
// here although its tab stays hidden, because BtutteClick collects the pages from it.
void TFprint::FormShow() {
    // Print mode: the order tab is hidden, its tree still gives the default order.
    PageControl->setTabVisible(orderTab_, false);
    AEHorderedTree1->Editable = true;
    AEHorderedTree1->LoadTree();
    if (QTreeWidgetItem* first = AEHorderedTree1->topLevelItem(0)) AEHorderedTree1->setCurrentItem(first);
    ShowInPreview(currentPage_);
    PageControl->setCurrentIndex(0);
    BOk->show();
    Bokey->hide();
    ReadStoredOptions();
}

void TFprint::ReadStoredOptions() {
    CBprev->setChecked(storedTick(kListPreview));
    CBante->setChecked(storedTick(kTreePreview));
}

// Stores the two preview boxes that ReadStoredOptions restores; the background boxes and the image
// scale are not written here.
void TFprint::WriteStoredOptions() const {
    // An unticked box must be written as exactly "0", since storedTick takes any other text, an
    // empty one too, as ticked.
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    engine::WriteSetting(kOptionsKey, kListPreview, flag(CBprev->isChecked()));
    engine::WriteSetting(kOptionsKey, kTreePreview, flag(CBante->isChecked()));
}

// Appends page `n`, or does nothing when `n` is negative, has no object or is already listed, so
// callers can pass PreviewPage() unchecked. With 3 and 7 listed, adding 7 changes nothing and
// adding 5 gives 3, 7, 5.
void TFprint::AddPage(int n) {
    engine::TAEHoggetto* page = n >= 0 ? set_.GetObject(0, n) : nullptr;
    if (!page || ListedPages().contains(n)) return;
    // Titles are held as Windows-1252 bytes and must be decoded for Qt. Passing PagScelte as
    // parent both appends the row and gives the list ownership of it.
    auto* item = new QTreeWidgetItem(PagScelte, {platform::text::decodeCp1252(page->GetTitle())});
    item->setData(0, Qt::UserRole, n);
}

// Returns the page numbers in row order, which is also the printing order.
QList<int> TFprint::ListedPages() const {
    QList<int> pages;
    for (int i = 0; i < PagScelte->topLevelItemCount(); ++i) {
        pages << PagScelte->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    }
    return pages;
}

// Replaces the list with the pages of the chapter tree, in the order CollectObjects gives them.
// Objects that are not pages are passed over, and a page found twice keeps its first place because
// AddPage refuses the second.
void TFprint::BtutteClick() {
    PagScelte->clear();
    // FormShow loads the tree when the window is shown; this covers a call made before that. A
    // tree that already has items is not loaded again.
    if (AEHorderedTree1->topLevelItemCount() == 0) AEHorderedTree1->LoadTree();
    for (engine::TAEHoggetto* object : AEHorderedTree1->CollectObjects()) {
        if (object && object->Kind() == 0) AddPage(object->Index());
    }
}

// Fills the list in page number order instead of chapter order, so pages that the tree does not
// hold are listed too. Deleted pages are left out here, as AddPage does not test for them.
void TFprint::AllPagesClick() {
    PagScelte->clear();
    for (int n = 0; n < set_.GetObjectCount(0); ++n) {
        engine::TAEHoggetto* page = set_.GetObject(0, n);
        if (page && !page->IsDeleted()) AddPage(n);
    }
}

// Moves the current entry by exchanging caption and page number with the neighbouring row; the
// item objects stay where they are. With 3, 7, 5 listed and 7 current, an offset of -1 gives 7, 3,
// 5. Both values must be exchanged together, or a row would show one page's title and print
// another.
void TFprint::SwapWith(int offset) {
    QTreeWidgetItem* item = PagScelte->currentItem();
    const int row = item ? PagScelte->indexOfTopLevelItem(item) : -1;
    // topLevelItem gives null for row -1 and for a row past the end, so the two ends of the list
    // need no test of their own.
    QTreeWidgetItem* other = row >= 0 ? PagScelte->topLevelItem(row + offset) : nullptr;
    if (!other) return;  // the first entry up or the last one down
    const QString caption = item->text(0);
    const QVariant page = item->data(0, Qt::UserRole);
    item->setText(0, other->text(0));
    item->setData(0, Qt::UserRole, other->data(0, Qt::UserRole));
    other->setText(0, caption);
    other->setData(0, Qt::UserRole, page);
    // The selection follows the moved entry, which may already be in the preview. Without the
    // blocker, currentItemChanged would reach EntryChosen and set that page again.
    const QSignalBlocker blocker(PagScelte);
    PagScelte->setCurrentItem(other);
}

void TFprint::BupClick() {
    SwapWith(-1);
}

void TFprint::BdownClick() {
    SwapWith(1);
}

void TFprint::BdelPageClick() {
    // Deleting a tree item also takes it out of its tree. selectedItems() returns a separate list,
    // so removing rows does not disturb the loop; with nothing selected it is empty and nothing
    // happens.
    qDeleteAll(PagScelte->selectedItems());
}

void TFprint::keyPressEvent(QKeyEvent* event) {
    // Just the plain key deletes entries; with a modifier, as in Shift+Delete, the event goes on
    // to the base class.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        BdelPageClick();
        return;
    }
    widgets::TForm::keyPressEvent(event);
}

void TFprint::EntryChosen(QTreeWidgetItem* item) {
    // `item` is null when the list loses its current row, as when BtutteClick clears it, so it is
    // tested before its page number is read.
    if (item && CBprev->isChecked()) ShowInPreview(item->data(0, Qt::UserRole).toInt());
}

int TFprint::PreviewPage() const {
    return Preview->MainPageNumber();
}

void TFprint::ShowInPreview(int page) {
    // A negative number stands for no page and leaves the preview unchanged.
    if (page >= 0) Preview->SetMainPageNumber(page);
}

// Starts from the page in the preview, not from the selected row, and reads the following slide's
// number from that page's record. A negative number, or no page at all, leaves the preview where
// it is.
void TFprint::NextSlideClick() {
    engine::TAEHoggetto* page = PreviewPage() >= 0 ? set_.GetObject(0, PreviewPage()) : nullptr;
    const qint32 next = page ? page->Record().int32At(engine::layout::page::NextSlide) : -1;
    if (next >= 0) ShowInPreview(next);
}

// Prints the listed pages as one job and returns whether that worked. An empty list first takes
// the page in the preview. Success sets PrintResult to 1; failure shows the job's error and leaves
// PrintResult alone. The method does not close the window, and the button stays disabled while it
// works so that a second job cannot be started from it.
bool TFprint::BOkClick() {
    BOk->setEnabled(false);
    if (PagScelte->topLevelItemCount() == 0) AddPage(PreviewPage());
    // A tree never loaded (the window not shown) would store an empty one.
    if (AEHorderedTree1->topLevelItemCount() > 0) AEHorderedTree1->SaveTree();
    // The numbers are copied before printing begins, so the loop and the progress range keep to
    // the same pages whatever happens to the list meanwhile.
    const QList<int> pages = ListedPages();
    // Each page counts as two steps, one before and one after it is laid out. With 5 pages the
    // range is 0 to 10, and the third page takes the bar from 4 to 5 and then to 6.
    ProgressBar1->setRange(0, 2 * static_cast<int>(pages.size()));
    ProgressBar1->setValue(0);
    ProgressBar1->show();

    convert::BookStyles styles(&set_);
    // One job and one set of styles serve the whole loop, so the pages collect in a single print
    // job that is ended once after it.
    print::TextPrintJob job(setup_);
    job.pageBackground = CBsfondo->isChecked();
    job.nestedBackgrounds = CBsfondoTab->isChecked();
    job.imageScale = Escale->Value();
    bool printed = true;
    for (int n : pages) {
        if (n < 0 || n >= kPageLimit) continue;
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        engine::TAEHtesto* page = set_.GetPage(n);
        // AddPage accepts deleted pages, so they are passed over here. Such a page still moves the
        // bar and leaves `printed` true, so it does not count as a failure.
        if (page && !page->IsDeleted()) {
            print::TAEHpageP printedPage(job, styles, &set_);
            printed = printedPage.Riempi(*page);
        }
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        // The first failure ends the run: later pages are not tried and the job is not ended as a
        // finished one. The clean-up below still runs and gives the button back.
        if (!printed) break;
    }
    // Pages that all stayed closed print nothing, which is no error.
    if (printed && job.Sheets() > 0) printed = job.End();
    // The window is usable again before the message shows.
    ProgressBar1->hide();
    BOk->setEnabled(true);
    if (!printed) {
        platform::dialogs::error(QString(), tr("The pages could not be printed: %1").arg(job.Error()));
        return false;
    }
    PrintResult = 1;
    return true;
}

// Refuses to close while a widget inside the tree has the focus, so a name being edited is not
// lost with the window. Focus on the tree itself does not hold the window open.
void TFprint::closeEvent(QCloseEvent* event) {
    // A node being renamed has its editor inside the tree, holding the focus.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != AEHorderedTree1 && AEHorderedTree1->isAncestorOf(focus)) {
        event->ignore();
        return;
    }
    // Comes after the check above, so a refused close stores nothing. Cancel also closes through
    // here, so the preview boxes are remembered even when nothing was printed.
    WriteStoredOptions();
    widgets::TForm::closeEvent(event);
}

}  // namespace readerapp
