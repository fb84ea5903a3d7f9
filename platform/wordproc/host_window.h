#pragma once
// The host program's main window: the active document as formatted text the user can
// type into, under a menu bar that shows the buttons of the application's "Menu Bar"
// command bar, titled with its caption, over a status bar showing the application's
// StatusBar text.

#include <QMainWindow>
#include <QPointer>

class QMenu;
class QPrinter;
class QTextDocument;
class QTextEdit;

namespace platform::wordproc {

class Application;
class Document;

// Fills a text document with the document's paragraphs and character formats: one
// position per character and per paragraph end, as the document counts them; line
// breaks show as line separators, a page break as a blank that ends the page.
void fillTextDocument(QTextDocument& target, const Document& document);
// Prints the document on the printer, laid out as the host window shows it.
void printDocument(const Document& document, QPrinter& printer);
// The application's PrintOut: to the system's default printer, or, when
// $TARN_PRINT_PDF_DIR names a folder, to "<document name>.pdf" there. A printer that
// cannot be opened raises DocumentError naming it.
void installPrinting(Application& application);

// The host window installs printing on the application it shows.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostWindow(Application& application, QWidget* parent = nullptr);
    ~HostWindow() override;

    static QString defaultCaption() { return QStringLiteral("Word Processor"); }

    // The page showing the active document.
    QTextEdit* page() const { return page_; }

signals:
    // The window was closed (File › Exit or its close box): the word processor ends,
    // whatever windows of add-ins are still open.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuildMenuBar();
    // The File menu: new, open, save, close and quit, each raising the application's
    // events; a failure is shown in a box naming the file.
    QMenu* makeFileMenu();
    // Shows the active document as formatted text with the cursor on its selection.
    void showActiveDocument();
    // Typing into the page changes the document; a change the document cannot take (one
    // that joins or splits paragraphs) is undone by showing the document again.
    void pageEdited(int position, int removed, int added);

    Application& application_;
    QTextEdit* page_;
    QMenu* fileMenu_ = nullptr;
    QPointer<Document> shown_;
    bool filling_ = false;
};

}  // namespace platform::wordproc
