/*
 * Shows the application's active document on an editable page, carries edits back into the
 * document, and prints. The document is the master: showActiveDocument refills the page from it,
 * with filling_ raised so that the page's own signals change nothing, and pageEdited takes typing
 * the other way. Both sides count positions alike, so selections and edits pass between them
 * without conversion. The menu bar is built from the application's command bar, whose buttons are
 * in turn located through this window.
 */
#include "platform/wordproc/host_window.h"

#include "platform/dialogs/dialogs.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <QPointer>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

namespace platform::wordproc {

// Expects an empty target, which already has one block: the first paragraph goes into it, and each
// later one starts a new block.
void fillTextDocument(QTextDocument& target, const Document& document) {
    QTextCursor cursor(&target);
    bool first = true;
    for (const auto& paragraph : document.formattedParagraphs()) {
        if (!first) {
            // A fresh format: the paragraph after a page break must not break again.
            cursor.insertBlock(QTextBlockFormat());
        }
        first = false;
        bool pageBreak = false;
        for (const Document::Run& run : paragraph) {
            QTextCharFormat format;
            format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.italic);
            format.setFontUnderline(run.underline);
            // The break mark is shown as a space, so the paragraph has to remember that it held
            // one. Both replacements below swap one character for one; dropping a mark instead
            // would shift every later page position against the document's.
            pageBreak = pageBreak || run.text.contains(QChar('\f'));
            // A line break inside a paragraph shows as one.
            cursor.insertText(QString(run.text).replace(QChar('\v'), QChar(0x2028)).replace(QChar('\f'), QChar(' ')),
                              format);
        }
        if (pageBreak) {
            QTextBlockFormat block = cursor.blockFormat();
            block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
            cursor.setBlockFormat(block);
        }
    }
}

// Page sizes come in twentieths of a point, hence the division: 11906 x 16838 becomes 595.3 x
// 841.9 points. The size has to be set before printing, which lays the text out on the printer's
// page.
void printDocument(const Document& document, QPrinter& printer) {
    // On the paper the document states; without one, on the printer's own.
    if (const std::optional<QSize> paper = document.pageSize())
        printer.setPageSize(QPageSize(QSizeF(*paper) / 20.0, QPageSize::Point));
    QTextDocument text;
    fillTextDocument(text, document);
    text.print(&printer);
}

void installPrinting(Application& application) {
    application.setPrintHandler([](Document& document) {
        QPrinter printer(QPrinter::HighResolution);
        const QString pdfFolder = qEnvironmentVariable("TARN_PRINT_PDF_DIR");
        if (!pdfFolder.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            // Only the last suffix is cut, so "letter.v2.docx" prints to "letter.v2.pdf".
            printer.setOutputFileName(pdfFolder + "/" + QFileInfo(document.name()).completeBaseName() + ".pdf");
        }
        printer.setDocName(document.name());
        // Asked after the switch to PDF, since that output needs no installed printer.
        if (!printer.isValid()) {
            throw DocumentError(
                QStringLiteral("%1: the printer \"%2\" cannot be used").arg(document.name(), printer.printerName()));
        }
        printDocument(document, printer);
    });
}

HostWindow::HostWindow(Application& application, QWidget* parent) : QMainWindow(parent), application_(application) {
    installPrinting(application);
    setObjectName("HostWindow");
    page_ = new QTextEdit(this);
    page_->setObjectName("Document");
    page_->setAcceptRichText(false);
    page_->setEnabled(false);
    setCentralWidget(page_);
    // Queued, so the page is refilled from the event loop and not inside the call that changed the
    // documents.
    connect(&application, &Application::documentsChanged, this, &HostWindow::showActiveDocument, Qt::QueuedConnection);
    connect(page_->document(), &QTextDocument::contentsChange, this, &HostWindow::pageEdited);
    connect(page_, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!filling_ && shown_) {
            const QTextCursor cursor = page_->textCursor();
            shown_->selection().setRange(cursor.selectionStart(), cursor.selectionEnd());
        }
    });
    // Documents opened before this window existed send no further signal, so the first fill is
    // done by hand.
    showActiveDocument();
    resize(760, 520);
    auto applyCaption = [this](const QString& caption) {
        setWindowTitle(caption.isEmpty() ? defaultCaption() : caption);
    };
    applyCaption(application.caption());
    connect(&application, &Application::captionChanged, this, applyCaption);
    connect(&application, &Application::statusBarChanged, this,
            [this](const QString& text) { statusBar()->showMessage(text); });
    // Buttons change in batches; one rebuild after the batch is enough.
    connect(application.menuBar(), &CommandBar::changed, this, &HostWindow::rebuildMenuBar, Qt::QueuedConnection);
    rebuildMenuBar();
    // A button's place on the screen is its action's on this window's menu bar.
    application.menuBar()->setLocator([bar = QPointer<QMenuBar>(menuBar())](const CommandBarButton& control) {
        if (!bar || !bar->isVisible()) return QRect();
        for (QAction* action : bar->actions()) {
            if (action->property("CommandBarButton").value<QObject*>() == &control) {
                const QRect place = bar->actionGeometry(action);
                return place.isEmpty() ? QRect() : QRect(bar->mapToGlobal(place.topLeft()), place.size());
            }
        }
        return QRect();
    });
}

void HostWindow::closeEvent(QCloseEvent* event) {
    // The base class decides whether the close is accepted, so it has to run before closed is
    // emitted.
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

HostWindow::~HostWindow() {
    // The application keeps the locator, which works on this window's menu bar, so it is taken
    // back here. The print handler captures nothing of the window and can stay.
    application_.menuBar()->setLocator(nullptr);
}

void HostWindow::showActiveDocument() {
    Document* document = application_.activeDocument();
    // Raised before the clear: otherwise pageEdited would take the emptied page for a deletion and
    // remove the text of the document still in shown_.
    filling_ = true;
    page_->clear();
    shown_ = document;
    page_->setEnabled(document != nullptr);
    if (document) {
        fillTextDocument(*page_->document(), *document);
        // Both count one position per paragraph end, so document positions are page positions.
        // The page ends before the document's last paragraph end, where no cursor can go.
        const int last = page_->document()->characterCount() - 1;
        QTextCursor selection(page_->document());
        // For a document "ab" plus its paragraph end, the page counts 3 characters and last is 2,
        // so a selection end of 3 is cut to 2. Setting the start first makes it the anchor.
        selection.setPosition(std::min(document->selection().start(), last));
        selection.setPosition(std::min(document->selection().end(), last), QTextCursor::KeepAnchor);
        // filling_ is still raised, so the shortened selection is not written back to the
        // document.
        page_->setTextCursor(selection);
        page_->setFocus();
    }
    filling_ = false;
}

// Runs after the page has changed: the added text can be read from it, but of the removed text
// only the length is known.
void HostWindow::pageEdited(int position, int removed, int added) {
    if (filling_ || !shown_) {
        return;
    }
    // A change that reaches the end of the page counts the page's closing paragraph end in
    // both numbers, which the document does not hold as text.
    const int pageEnd = page_->document()->characterCount() - 1;
    // With "xy" replacing all of a page "ab", the signal may report 3 removed and 3 added at 0.
    // The page ends at 2, so beyond is 1 and both counts become 2.
    if (position + added > pageEnd) {
        const int beyond = position + added - pageEnd;
        added -= beyond;
        removed = std::max(0, removed - beyond);
    }
    QTextCursor typed(page_->document());
    typed.setPosition(position);
    typed.setPosition(position + added, QTextCursor::KeepAnchor);
    QString text = typed.selectedText();  // paragraph ends as U+2029, line breaks as U+2028
    text.replace(QChar(0x2028), QChar('\n'));
    // Each paragraph end typed or pasted ends the document's paragraph there.
    const QStringList pieces = text.split(QChar(0x2029));
    // Pasting "one", a paragraph end and "two" at 5 inserts "one" at 5, splits at 8, inserts "two"
    // at 9 and leaves the cursor at 12. A plain deletion gives one empty piece, so only this first
    // call runs.
    bool taken = shown_->replaceRange({position, position + removed}, pieces.first());
    int at = position + int(pieces.first().size());
    for (qsizetype i = 1; taken && i < pieces.size(); ++i) {
        shown_->splitParagraph(at);
        at += 1;
        taken = shown_->replaceRange({at, at}, pieces[i]);
        at += int(pieces[i].size());
    }
    if (!taken) {
        // The page already shows an edit the document refused, such as a deletion across a
        // paragraph end, so it is refilled from the document. This waits for the event loop
        // because the page's text is still in the middle of its change signal.
        QTimer::singleShot(0, this, &HostWindow::showActiveDocument);
        return;
    }
    shown_->selection().setRange(at, at);
}

QMenu* HostWindow::makeFileMenu() {
    auto* menu = new QMenu(QStringLiteral("&File"), this);
    menu->setObjectName(QStringLiteral("FileMenu"));
    // Qt does not support exceptions leaving a slot, so errors from document actions end here in a
    // message.
    const auto guarded = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& error) {
            dialogs::error(defaultCaption(), QString::fromUtf8(error.what()));
        }
    };
    menu->addAction(QStringLiteral("&New"), this, [this, guarded] { guarded([this] { application_.addDocument(); }); });
    menu->addAction(QStringLiteral("&Open..."), this, [this, guarded] {
        guarded([this] {
            dialogs::Request request;
            request.kind = dialogs::Kind::OpenFile;
            request.caption = QStringLiteral("Open");
            request.fileMustExist = true;
            const dialogs::Reply reply = dialogs::ask(request);
            if (!reply.files.isEmpty()) application_.openDocument(reply.files.first());
        });
    });
    menu->addAction(QStringLiteral("&Save"), this, [this, guarded] {
        guarded([this] {
            if (Document* document = application_.activeDocument()) document->save();
        });
    });
    menu->addAction(QStringLiteral("&Close"), this, [this, guarded] {
        guarded([this] {
            if (Document* document = application_.activeDocument())
                application_.closeDocument(document, Application::PromptToSaveChanges);
        });
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("E&xit"), this, [this] { close(); });
    return menu;
}

void HostWindow::rebuildMenuBar() {
    QMenuBar* bar = menuBar();
    bar->clear();
    // Made once and added again on each rebuild; clearing the bar takes the menu off it without
    // deleting it.
    if (!fileMenu_) fileMenu_ = makeFileMenu();
    bar->addMenu(fileMenu_);
    CommandBar* commands = application_.menuBar();
    // Controls are counted from 1, so the last index is count() itself.
    for (int i = 1; i <= commands->count(); ++i) {
        QPointer<CommandBarButton> button = commands->control(i);
        if (!button || !button->visible()) {
            continue;
        }
        QAction* action = bar->addAction(button->caption());
        action->setObjectName(button->tag());
        // The locator set in the constructor finds a button's action by this property.
        action->setProperty("CommandBarButton", QVariant::fromValue<QObject*>(button.data()));
        action->setEnabled(button->enabled());
        // With the button as context, the connection ends when the button is deleted.
        connect(action, &QAction::triggered, button, [button] {
            if (button) {
                button->execute();
            }
        });
    }
}

}  // namespace platform::wordproc
