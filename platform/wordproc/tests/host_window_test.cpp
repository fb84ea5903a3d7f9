// The host window shows the active document as formatted text with the cursor on its
// selection, and typing into it changes the document.
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"
#include "platform/wordproc/host_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

using namespace platform::wordproc;

TEST(HostWindowDocument, ShowsTheActiveDocumentAndTakesTyping) {
    const QString path = testsupport::scratchDir() + "/shown.doc";
    Document::fromPackage(
        Document::packageWithBody(
            "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Dear </w:t></w:r><w:r><w:t>Ann,</w:t></w:r>"
            "</w:p><w:p><w:r><w:t>line</w:t><w:br/><w:t>next</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"S\"/>"
            "<w:bookmarkEnd w:id=\"1\"/></w:p>"),
        path)
        ->saveAs(path);
    Application app;
    HostWindow window(app);
    window.show();
    Document* document = app.openDocument(path);
    document->selection().setRange(5, 8);
    QApplication::processEvents();
    QApplication::processEvents();
    QTextEdit* page = window.page();
    EXPECT_EQ(page->toPlainText(), "Dear Ann,\nline\nnext");
    EXPECT_TRUE(page->document()->firstBlock().begin().fragment().charFormat().fontWeight() == QFont::Bold);
    EXPECT_EQ(page->textCursor().selectionStart(), 5);
    EXPECT_EQ(page->textCursor().selectionEnd(), 8);

    // Typing over the selection, then at the end of the second paragraph.
    QTest::keyClicks(page, "Bo");
    QApplication::processEvents();
    EXPECT_EQ(document->content(), "Dear Bo,\rline\vnext\r");
    QTextCursor end = page->textCursor();
    end.movePosition(QTextCursor::End);
    page->setTextCursor(end);
    QTest::keyClicks(page, "!");
    QApplication::processEvents();
    EXPECT_EQ(document->content(), "Dear Bo,\rline\vnext!\r");
    EXPECT_FALSE(document->saved());
    // The cursor stays at the end of the page once the document is shown again (the
    // page has no place after its last paragraph end).
    QApplication::processEvents();
    EXPECT_EQ(page->textCursor().position(), page->document()->characterCount() - 1);
    // Enter at the end starts a new paragraph, and typing goes on there; Enter inside a
    // paragraph splits it at the cursor.
    QTest::keyClick(page, Qt::Key_Return);
    QApplication::processEvents();
    QTest::keyClicks(page, "PS");
    QApplication::processEvents();
    EXPECT_EQ(document->content(), "Dear Bo,\rline\vnext!\rPS\r");
    QTextCursor inside = page->textCursor();
    inside.setPosition(4);
    page->setTextCursor(inside);
    QTest::keyClick(page, Qt::Key_Return);
    QApplication::processEvents();
    QTest::keyClicks(page, "x");
    QApplication::processEvents();
    EXPECT_EQ(document->content(), "Dear\rx Bo,\rline\vnext!\rPS\r");
    EXPECT_EQ(page->toPlainText(), "Dear\nx Bo,\nline\nnext!\nPS");
    EXPECT_EQ(page->textCursor().position(), 6);
    // A paste of two lines puts the clipboard's text at the cursor as two paragraphs.
    QApplication::clipboard()->setText("one\ntwo");
    QTextCursor end2 = page->textCursor();
    end2.movePosition(QTextCursor::End);
    page->setTextCursor(end2);
    page->paste();
    QApplication::processEvents();
    EXPECT_EQ(document->content(), "Dear\rx Bo,\rline\vnext!\rPSone\rtwo\r");
    EXPECT_EQ(page->textCursor().position(), page->document()->characterCount() - 1);

    document->save();
    EXPECT_EQ(Document::open(path)->content(), "Dear\rx Bo,\rline\vnext!\rPSone\rtwo\r");
    if (qEnvironmentVariableIsSet("TARN_TEST_SHOTS")) {
        window.grab().save(qEnvironmentVariable("TARN_TEST_SHOTS") + "/host_window.png");
    }
}

TEST(HostWindowMenuBar, ADisabledButtonShowsGreyAndItsClickDoesNothing) {
    Application app;
    HostWindow window(app);
    CommandBarButton* button = app.menuBar()->add(CommandBarButton::kTypeButton, 0, true);
    button->setCaption("&Cardora");
    button->setTag("Cardora");
    int clicks = 0;
    QObject::connect(button, &CommandBarButton::clicked, [&] { ++clicks; });
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        button->setEnabled(enabled);
        QApplication::processEvents();
        QAction* shown = nullptr;
        for (QAction* action : window.menuBar()->actions()) {
            if (action->objectName() == "Cardora") shown = action;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->isEnabled(), enabled);
        button->execute();
        EXPECT_EQ(clicks, enabled ? 1 : 0);
    }
}

// PrintOut lays the document out as the window shows it; a page break starts a new page.
TEST(HostWindowPrinting, PrintOutWritesThePagesOfTheDocument) {
    const QString dir = testsupport::scratchDir();
    Application app;
    EXPECT_THROW(app.printOut(), DocumentError);  // nothing open
    Document::fromPackage(Document::packageWithBody("<w:p><w:r><w:t>Page one</w:t></w:r></w:p>"
                                                    "<w:p><w:r><w:t>Page two</w:t></w:r></w:p>"),
                          dir + "/printed.doc")
        ->saveAs(dir + "/printed.doc");
    Document* document = app.openDocument(dir + "/printed.doc");
    EXPECT_THROW(app.printOut(), DocumentError);  // no printer set up
    HostWindow window(app);
    document->selection().goToLine(Selection::GoToLast);
    document->insertPageBreak(document->selection().start());
    qputenv("TARN_PRINT_PDF_DIR", dir.toUtf8());
    app.printOut();
    qunsetenv("TARN_PRINT_PDF_DIR");
    const QString pdf = dir + "/printed.pdf";
    ASSERT_TRUE(QFileInfo::exists(pdf));
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2) << pages.join("<FF>").toStdString();  // no blank page after the last
    EXPECT_TRUE(pages[0].contains("Page one")) << pages.join("<FF>").toStdString();
    EXPECT_FALSE(pages[0].contains("Page two"));
    EXPECT_TRUE(pages[1].contains("Page two"));
}
