// The search window: its two pages, the book search and page search, the criteria list
// and the keyword lookup.

#include "reader/app/search_window.h"

#include "reader/app/localiser.h"

#include "platform/text/cp1252.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/registry_options.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace readerapp {
namespace {

// Turns what the user types and clicks into keyword lookups, word searches and page changes,
// reaching the book and the shown page through the host. The constructor builds both tabs, has
// them translated and only then connects the signals that lead to the click methods. List items
// carry their page or keyword number as user data, so captions are never parsed back into numbers.
// Words are Unicode in the boxes, become Windows-1252 for the page test, and a book hit is decoded
// again to be selected in the page. The page search button's enabled state is also search state:
// once the page is exhausted it stays off until ResetPageSearch. Stored options are read when the
// window shows and written when it closes.
constexpr int KeywordKind = 4;
const QString kFindsKey = QStringLiteral("finds");

// "1" and "0" set a stored flag; anything else leaves it.
void readFlag(const QString& name, bool& flag) {
    const QString value = engine::ReadSetting(kFindsKey, name);
    if (value == QLatin1String("1")) flag = true;
    else if (value == QLatin1String("0")) flag = false;
}

// A page the set does not give still gets a caption, its number with an empty title. The title is
// filled in last, so a "%1" inside a title is left as it stands.
QString pageCaption(engine::TAEHset& set, int index) {
    engine::TAEHoggetto* page = set.GetObject(0, index);
    const QString title = page ? platform::text::decodeCp1252(page->GetTitle()) : QString();
    return QStringLiteral("%1  %2").arg(index).arg(title);
}

// Giving the list as parent appends the item and hands it over; clear() deletes the items of the
// previous fill. The click handlers take the page to open from the user data.
void fillPages(QListWidget* list, engine::TAEHset& set, const QList<int>& pages) {
    list->clear();
    for (int page : pages) {
        auto* item = new QListWidgetItem(pageCaption(set, page), list);
        item->setData(Qt::UserRole, page);
    }
}

QComboBox* wordBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // Enter must not add to the drop-down by itself: Remember decides what goes in, when a search
    // starts.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QLabel* namedLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

// The tab order is fixed: the keyword page is added first and is index 0, the word page is index
// 1. ShowKeywordPage, ShowWordPage and the focus handler use these numbers. Connecting comes after
// the translation, so texts set while building do not run the handlers.
TFcerca::TFcerca(SearchHost& host, QWidget* parent) : widgets::TForm(parent, Qt::Window), host_(host) {
    setObjectName(QStringLiteral("Fcerca"));
    setWindowTitle(tr("Search"));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    // Keyword page.
    auto* keyPage = new QWidget(PageControl1);
    keyPage->setObjectName(QStringLiteral("TSkey"));
    auto* keyLayout = new QGridLayout(keyPage);
    keyLayout->addWidget(namedLabel(keyPage, "Label1", tr("Search by keyword:")), 0, 0, 1, 2);
    Edit1 = new QLineEdit(keyPage);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    keyLayout->addWidget(Edit1, 1, 0);
    BCerca = new QPushButton(tr("Search"), keyPage);
    BCerca->setObjectName(QStringLiteral("BCerca"));
    keyLayout->addWidget(BCerca, 1, 1);
    AEHListViewKW = new QListWidget(keyPage);
    AEHListViewKW->setObjectName(QStringLiteral("AEHListViewKW"));
    keyLayout->addWidget(AEHListViewKW, 2, 0, 1, 2);
    LabelPages = namedLabel(keyPage, "LabelPages", tr("Pages containing selected keyword:"));
    keyLayout->addWidget(LabelPages, 3, 0, 1, 2);
    AEHListViewPag = new QListWidget(keyPage);
    AEHListViewPag->setObjectName(QStringLiteral("AEHListViewPag"));
    keyLayout->addWidget(AEHListViewPag, 4, 0, 1, 2);
    PageControl1->addTab(keyPage, tr("Page for keyword"));

    // Word page.
    auto* wordPage = new QWidget(PageControl1);
    wordPage->setObjectName(QStringLiteral("TSparola"));
    auto* grid = new QGridLayout(wordPage);
    grid->addWidget(namedLabel(wordPage, "Label2", tr("Search word (from cursor pos):")), 0, 0, 1, 3);
    Edit2 = wordBox(wordPage, "Edit2");
    grid->addWidget(Edit2, 1, 0, 1, 2);
    Bcancel = new QToolButton(wordPage);
    Bcancel->setObjectName(QStringLiteral("Bcancel"));
    Bcancel->setText(QStringLiteral("<"));
    Bcancel->setToolTip(tr("Reset"));
    grid->addWidget(Bcancel, 1, 2);
    grid->addWidget(namedLabel(wordPage, "Label3", tr("and:")), 2, 0);
    Edit3 = wordBox(wordPage, "Edit3");
    grid->addWidget(Edit3, 2, 1, 1, 2);
    grid->addWidget(namedLabel(wordPage, "Label4", tr("Or:")), 3, 0);
    Edit5 = wordBox(wordPage, "Edit5");
    grid->addWidget(Edit5, 3, 1, 1, 2);
    grid->addWidget(namedLabel(wordPage, "Label5", tr("and:")), 4, 0);
    Edit6 = wordBox(wordPage, "Edit6");
    grid->addWidget(Edit6, 4, 1, 1, 2);
    CBcaps1 = new QCheckBox(tr("ignore caps"), wordPage);
    CBcaps1->setObjectName(QStringLiteral("CBcaps1"));
    CBcaps1->setChecked(true);
    grid->addWidget(CBcaps1, 5, 0, 1, 2);
    CBcomp1 = new QCheckBox(tr("whole word only"), wordPage);
    CBcomp1->setObjectName(QStringLiteral("CBcomp1"));
    grid->addWidget(CBcomp1, 5, 2);
    BCNellaPagina = new QPushButton(tr("Search in &page..."), wordPage);
    BCNellaPagina->setObjectName(QStringLiteral("BCNellaPagina"));
    grid->addWidget(BCNellaPagina, 6, 0, 1, 2);
    // The caption of the book search button comes from a hidden label, as translations
    // give it there.
    auto* labelEbook = new QLabel(tr("In the Ebook  F4"), wordPage);
    labelEbook->setObjectName(QStringLiteral("LabelEbook"));
    labelEbook->hide();
    EbookButton = new QPushButton(labelEbook->text(), wordPage);
    EbookButton->setObjectName(QStringLiteral("BCNelloEbook"));
    grid->addWidget(EbookButton, 6, 2);
    SpeedButton1 = new QPushButton(tr("All pages that meet criteria"), wordPage);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    grid->addWidget(SpeedButton1, 7, 0, 1, 3);
    AEHListViewPagPar = new QListWidget(wordPage);
    AEHListViewPagPar->setObjectName(QStringLiteral("AEHListViewPagPar"));
    grid->addWidget(AEHListViewPagPar, 8, 0, 1, 3);
    PageControl1->addTab(wordPage, tr("Word"));
    SetPageSearchCaption(tr("&Search in page  F3"), true);
    (new TZdLanguager(this))->setLocalizationString(WindowBlock(objectName()));
    // The book search button's caption is the hidden label's, as the block gives it.
    EbookButton->setText(labelEbook->text());

    connect(BCerca, &QPushButton::clicked, this, [this] { BCercaClick(); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { BCercaClick(); });
    // The row is -1 when no row is current; KeywordChosen finds no item for it and returns.
    connect(AEHListViewKW, &QListWidget::currentRowChanged, this, [this](int row) { KeywordChosen(row); });
    connect(AEHListViewPag, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { host_.SetMainPage(item->data(Qt::UserRole).toInt()); });
    // The page has to be changed first, because FindInPage looks in the page being shown. A listed
    // page may have passed by either pair of words, so the "or" word is tried when the first word
    // is not found.
    connect(AEHListViewPagPar, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        host_.SetMainPage(item->data(Qt::UserRole).toInt());
        if (!FindInPage(Edit2->currentText(), false)) FindInPage(Edit5->currentText(), false);
    });
    connect(BCNellaPagina, &QPushButton::clicked, this, [this] { BCNellaPaginaClick(); });
    connect(EbookButton, &QPushButton::clicked, this, [this] { EbookSearchClick(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    // Clearing Edit2 first moves nothing into it: the other boxes then report an empty text, which
    // WordBoxEdited ignores. The change of Edit2 also makes the page search available again.
    connect(Bcancel, &QToolButton::clicked, this, [this] {
        for (QComboBox* box : {Edit2, Edit3, Edit5, Edit6}) box->setEditText({});
    });
    connect(Edit2->lineEdit(), &QLineEdit::returnPressed, this, [this] { BCNellaPaginaClick(); });
    // A new first word means a new page search, so the button gets its starting caption back and
    // is enabled even after a completed search. The other boxes play no part in the page search;
    // their edits only go through WordBoxEdited.
    connect(Edit2, &QComboBox::editTextChanged, this, [this] { ResetPageSearch(); });
    for (QComboBox* box : {Edit3, Edit5, Edit6}) {
        connect(box, &QComboBox::editTextChanged, this, [this, box] { WordBoxEdited(box); });
    }
    // Both shortcuts belong to the word page, so they act only while that tab is showing.
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), wordPage);
    connect(f3, &QShortcut::activated, this, [this] { BCNellaPaginaClick(); });
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), wordPage);
    connect(f4, &QShortcut::activated, this, [this] { EbookSearchClick(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0) Edit1->setFocus();
        else Edit2->setFocus();
    });
    resize(360, 460);
}

TFcerca::~TFcerca() {
    // The word boxes die with the base class, after this part of the window; what they
    // say on the way must not reach it.
    for (QComboBox* box : {Edit2, Edit3, Edit5, Edit6}) disconnect(box, nullptr, this, nullptr);
}

bool TFcerca::event(QEvent* event) {
    // Coming back to the window, or leaving it for the page, makes a completed page search
    // available again.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        ResetPageSearch();
    }
    // Runs at each showing, so the keyword list and the options are taken afresh when the window
    // is reopened. The event still goes on to the base class below.
    if (event->type() == QEvent::Show) {
        FillKeywords();
        ReadStoredOptions();
    }
    return widgets::TForm::event(event);
}

void TFcerca::closeEvent(QCloseEvent* event) {
    WriteStoredOptions();
    widgets::TForm::closeEvent(event);
}

void TFcerca::ReadStoredOptions() {
    bool ok = false;
    const qint64 start = engine::ReadSetting(kFindsKey, QStringLiteral("startFrom")).toLongLong(&ok);
    // A missing or malformed number leaves the value already held.
    if (ok) startFrom_ = start;
    // The present state of the boxes is the fallback: with no stored "ignorecaps", for example,
    // CBcaps1 stays ticked as the constructor left it.
    bool wholeWord = CBcomp1->isChecked();
    bool ignoreCaps = CBcaps1->isChecked();
    readFlag(QStringLiteral("wholeword"), wholeWord);
    readFlag(QStringLiteral("ignorecaps"), ignoreCaps);
    readFlag(QStringLiteral("conf1"), confirmEach_);
    readFlag(QStringLiteral("confAll"), confirmAll_);
    CBcomp1->setChecked(wholeWord);
    CBcaps1->setChecked(ignoreCaps);
}

void TFcerca::WriteStoredOptions() const {
    // Writes the same "1" and "0" that readFlag accepts; any other spelling would be ignored at
    // the next reading.
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    engine::WriteSettingInt(kFindsKey, QStringLiteral("startFrom"), startFrom_);
    engine::WriteSetting(kFindsKey, QStringLiteral("wholeword"), flag(CBcomp1->isChecked()));
    engine::WriteSetting(kFindsKey, QStringLiteral("ignorecaps"), flag(CBcaps1->isChecked()));
    engine::WriteSetting(kFindsKey, QStringLiteral("conf1"), flag(confirmEach_));
    engine::WriteSetting(kFindsKey, QStringLiteral("confAll"), flag(confirmAll_));
}

void TFcerca::ShowKeywordPage() {
    PageControl1->setCurrentIndex(0);
}

void TFcerca::ShowWordPage() {
    PageControl1->setCurrentIndex(1);
}

void TFcerca::RefreshForBook() {
    FillKeywords();
    selectedKeyword_ = -1;
    AEHListViewPag->clear();
    // Without this, a search that ran past the end of the previous book could make the first
    // search in the new one start at page 0 instead of after the current page.
    bookSearch_.Reset();
}

// With no book open the list stays as it was. Names are sorted together with their object numbers,
// because a row in the sorted list says nothing about the number in the set.
void TFcerca::FillKeywords() {
    engine::TAEHset* set = host_.Book();
    if (!set) return;
    QList<QPair<QString, int>> keywords;
    for (int i = 0; i < set->GetObjectCount(KeywordKind); ++i) {
        engine::TAEHoggetto* keyword = set->GetObject(KeywordKind, i);
        // Skipped keywords still count in the numbering: if number 1 of 0, 1 and 2 is deleted, the
        // entries carry 0 and 2.
        if (!keyword || keyword->IsDeleted()) continue;
        const QByteArray name =
            keyword->Record().shortString(engine::layout::keyword::Name, engine::layout::keyword::NameCapacity);
        keywords.append({platform::text::decodeCp1252(name), i});
    }
    std::sort(keywords.begin(), keywords.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    // Rebuilding may change the current row, and each such report would run KeywordChosen on a
    // half-filled list.
    const QSignalBlocker blocker(AEHListViewKW);
    AEHListViewKW->clear();
    for (const auto& [name, index] : keywords) {
        auto* item = new QListWidgetItem(name, AEHListViewKW);
        item->setData(Qt::UserRole, index);
    }
}

// An empty box, or a text that equals no caption, leaves the lists and the selection alone. Of
// captions differing only in case, the first in list order wins.
void TFcerca::BCercaClick() {
    const QString wanted = Edit1->text();
    if (wanted.isEmpty()) return;
    if (AEHListViewKW->count() == 0) {
        host_.ShowStatusText(tr("No keywords defined."));
        return;
    }
    // The whole caption, letter case aside, from the top.
    for (int row = 0; row < AEHListViewKW->count(); ++row) {
        if (AEHListViewKW->item(row)->text().compare(wanted, Qt::CaseInsensitive) == 0) {
            AEHListViewKW->setCurrentRow(row);
            AEHListViewKW->scrollToItem(AEHListViewKW->item(row));
            // setCurrentRow reports nothing when the row is already current, so the direct call is
            // what refills the page list on a repeated lookup.
            KeywordChosen(row);
            return;
        }
    }
}

// Goes through every live page of the book and compares its keyword slots with the number stored
// in the chosen item. Page numbers are collected in ascending order, so the list needs no sorting.
void TFcerca::KeywordChosen(int row) {
    engine::TAEHset* set = host_.Book();
    QListWidgetItem* item = AEHListViewKW->item(row);
    if (!set || !item) return;
    LabelPages->setText(tr("Pages containing \"") + item->text() + QStringLiteral("\""));
    selectedKeyword_ = item->data(Qt::UserRole).toInt();
    QList<int> pages;
    namespace page = engine::layout::page;
    for (int i = 0; i < set->GetObjectCount(0); ++i) {
        engine::TAEHoggetto* object = set->GetObject(0, i);
        if (!object || object->IsDeleted()) continue;
        for (int slot = 0; slot < page::KeywordCount; ++slot) {
            // Slots are 4 bytes apart, and only the low 24 bits hold the number compared: a slot
            // of 0x02000005 gives 5 and matches keyword 5 whatever its top byte.
            if ((object->Record().int32At(page::Keywords + 4 * slot) & 0xFFFFFF) == selectedKeyword_) {
                pages.append(i);
                // One matching slot is enough; going on could list a page twice when two slots
                // name the same keyword.
                break;
            }
        }
    }
    fillPages(AEHListViewPag, *set, pages);
}

SearchWords TFcerca::Words() const {
    using platform::text::encodeCp1252;
    // The order must follow the fields of SearchWords: word, its "and", the "or" word, its "and".
    return {encodeCp1252(Edit2->currentText()), encodeCp1252(Edit3->currentText()),
            encodeCp1252(Edit5->currentText()), encodeCp1252(Edit6->currentText())};
}

bool TFcerca::MatchCase() const {
    // The box says "ignore caps" while the searches ask whether to match them, hence the negation.
    return !CBcaps1->isChecked();
}

bool TFcerca::FindInPage(const QString& word, bool fromSelection) {
    return host_.FindInPage(word, fromSelection, {MatchCase(), CBcomp1->isChecked()});
}

// Comparison is exact, so "Word" and "word" are kept as two entries, while a repeated word is not
// added again. Adding an item can change the box's current entry, so the typed text is put back
// afterwards.
void TFcerca::Remember(QComboBox* box) {
    const QString text = box->currentText();
    if (!text.isEmpty() && box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
        box->addItem(text);
        box->setEditText(text);
    }
}

// Caption and state are changed together because BCNellaPaginaClick reads the enabled state to
// decide whether it may search.
void TFcerca::SetPageSearchCaption(const QString& caption, bool enabled) {
    BCNellaPagina->setText(caption);
    BCNellaPagina->setEnabled(enabled);
}

void TFcerca::ResetPageSearch() {
    SetPageSearchCaption(tr("&Search in page  F3"), true);
}

// Keeps the boxes filled from the front. With Edit2 empty, "cat" pasted into Edit3 moves to Edit2
// and Edit3 is emptied. The blocker keeps the emptying from calling back here, while the change of
// Edit2 is still reported and resets the page search.
void TFcerca::WordBoxEdited(QComboBox* box) {
    const QString text = box->currentText();
    if (text.isEmpty()) return;
    if (Edit2->currentText().isEmpty()) {
        const QSignalBlocker blocker(box);
        box->setEditText({});
        Edit2->setEditText(text);
        // Puts the cursor behind the moved text without selecting it, so further typing there
        // would not replace it.
        Edit2->lineEdit()->end(false);
        return;
    }
    // A second "and" word needs an "or" word to go with, so it moves up to Edit5 when that is
    // empty. The change of Edit5 comes back to this method, but neither case applies to it then.
    if (box == Edit6 && !Edit2->hasFocus() && Edit5->currentText().isEmpty()) {
        const QSignalBlocker blocker(box);
        box->setEditText({});
        Edit5->setEditText(text);
    }
}

void TFcerca::BCNellaPaginaClick() {
    // Enter and F3 arrive here without going through the button, so its disabled state has to be
    // tested by hand.
    if (Edit2->currentText().isEmpty() || !BCNellaPagina->isEnabled()) return;
    BCNellaPagina->setEnabled(false);
    host_.ShowStatusText({});
    Remember(Edit2);
    // Searching on from the selection makes repeated calls step through the page: with the word
    // there twice, and starting before both, two calls select it and the third reports completion.
    if (FindInPage(Edit2->currentText(), true)) {
        SetPageSearchCaption(tr("&Continue in page  F3"), true);
        return;
    }
    // With the caret back at the start, the next search after a reset runs from the top of the
    // page.
    host_.CaretToPageStart();
    host_.ShowStatusText(tr("Page search complete"));
    // Stays disabled until the word or the page changes or the window (de)activates.
    SetPageSearchCaption(tr("Page search complete"), false);
}

void TFcerca::EbookSearchClick() {
    engine::TAEHset* set = host_.Book();
    if (Edit2->currentText().isEmpty() || !set) return;
    EbookButton->setEnabled(false);
    host_.ShowStatusText({});
    for (QComboBox* box : {Edit2, Edit3, Edit5, Edit6}) Remember(box);
    // From main page 7 testing begins at page 8. The hit also tells which word matched, so the
    // right one of Edit2 and Edit5 is looked for in the page.
    const BookSearch::Hit hit = bookSearch_.Next(*set, host_.MainPage(), Words(), MatchCase());
    if (hit.page >= 0) {
        host_.SetMainPage(hit.page);
        FindInPage(platform::text::decodeCp1252(hit.word), false);
    } else {
        // Going to page 0 is part of the wrap: the next search includes page 0 itself only if the
        // reader is still there.
        host_.SetMainPage(0);
        host_.ShowStatusText(tr("Hypertext search complete"));
    }
    SetPageSearchCaption(tr("&Search in page  F3"), true);
    EbookButton->setEnabled(true);
}

// Unlike the book search this does not require Edit2 to be filled. With all four boxes empty no
// page matches, and the list is just cleared.
void TFcerca::SpeedButton1Click() {
    engine::TAEHset* set = host_.Book();
    if (!set) return;
    // Override cursors are stacked, so this needs exactly one restore; a return added in between
    // would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fillPages(AEHListViewPagPar, *set, PagesMeetingCriteria(*set, Words(), MatchCase()));
    QApplication::restoreOverrideCursor();
}

}  // namespace readerapp
