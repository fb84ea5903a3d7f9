#pragma once
// Rich Text Format from the text markup: a document head (fonts, colours, style sheet,
// document information, paper) and a body of paragraphs, runs, lists, links, notes and
// tables; a whole book as one document with a section per page. Also the reader of RTF
// files into new pages (rtf_import.cpp).

#include "reader/convert/aeh_conv.h"
#include "reader/convert/book_styles.h"
#include "reader/render/styles/text_styles.h"
#include "reader/render/table/table_layout.h"

#include <QDateTime>

#include <functional>

namespace convert {

// The width kinds and stored widths of a table's columns, and what one row writes.
struct RtfRowSpec {
    int cellGapTwips = 0;
    int borderTwips = 0;
    int availableWidth = 0;  // twips: paper less margins less the paragraph's indents
    QList<render::TableColumn> columns;
    QList<int> fixedWidthsTwips;  // per column, used by fixed columns
    // RTF colour numbers of the row's cells; 0: no shading.
    QList<int> cellColours;
};

// "\trowd..." up to and including the blank that ends the definition.
QByteArray RtfRowDefinition(const RtfRowSpec& row);
// The word of a border of this width in twips: "\brdrth\brdrw" n or "\brdrs\brdrw" n.
QByteArray RtfBorderWord(int widthTwips);
// Escaping of names, targets and note texts: control bytes dropped, a carriage return as
// a paragraph, backslash and braces escaped, bytes from 126 as "\'hh"; a '"' as "%22"
// when `inTarget` (it would end a field instruction).
QByteArray RtfEscapeName(const QByteArray& text, bool inTarget = false);
// A help compiler's context id: the title's '.', digits, letters and '_' (at most 20 of
// them), then "_" and the number.
QByteArray RtfContextId(const QByteArray& title, qint64 number);

class TAEHtortf : public TAEHconv {
public:
    TAEHtortf();
    ~TAEHtortf() override;

    // Paper and margins in twips (A4, 2.5 cm margins).
    int PaperWidth = 11905;
    int PaperHeight = 16837;
    int MarginTop = 1417;
    int MarginBottom = 1417;
    int MarginLeft = 1417;
    int MarginRight = 1417;
    // Screen pixels per inch for lengths stored in pixels; the clock of "\revtim"; the
    // user of "\operator".
    double DotsPerInch = 96.0;
    std::function<QDateTime()> Now;
    std::function<QString()> UserName;
    // Pages an export writes beyond this many bytes ask once whether to go on.
    qint64 LargeExportBytes = 5000000;
    // A help compiler's source instead of a word processor's document: pages separated by
    // page breaks, each opened by its context id, title, keyword and browse footnotes;
    // links as double-underlined jumps with hidden targets; no headers, footers or
    // underlining. TitleKeyword puts each page's title first among its keywords.
    bool HelpSource = false;
    bool TitleKeyword = false;

    // --- reading RTF (none of these is set by the reader's windows)
    // ImportFiles: each page read ("\page", "\sect", the paragraph limit) becomes a page
    // of the book chained to the one before; else a file's pages join into one page.
    bool SplitPages = false;
    // The first paragraph makes a contents page listing the pages that headings start.
    bool ContentsPage = false;
    // A contents page is kept across the pages read (else each page read closes it).
    bool KeepContents = false;
    // Headings of this level or above start a new page in contents-page mode.
    int SplitLevel = 1;
    // Most paragraphs per page; 0: no limit.
    int MaxParagraphsPerPage = 0;
    // No font names, sizes, indents or spacing letters are written.
    bool IgnoreFonts = false;
    // Every paragraph takes RTF style 200.
    bool IgnoreStyles = false;
    // What the last ImportFiles made: "(" title ":" number ")...." per page.
    QStringList ImportReport;
    // Files larger than this are refused with the out-of-memory message.
    qint64 LargestImportFile = qint64(512) << 20;

    bool ExportStream(const QByteArray& source, QIODevice& target) override;
    bool ExportPages(const QList<qint32>& pages) override;
    bool ExportPage(qint32 page) override;
    qint32 ImportFiles(const QStringList& files) override;
    void ImportStream(const QByteArray& source, QIODevice& target) override;

    int Twips(int pixels) const;

private:
    struct RunFont {
        QByteArray name;
        int size = 10;
        quint32 colour = 0;
        quint8 style = 0;
        quint8 vert = 0;
        bool operator==(const RunFont&) const = default;
    };
    struct BodyState;

    void convertBody(const QByteArray& text, int mode, QByteArray& out);
    void paragraph(BodyState& st, QByteArray& out);
    void runTag(BodyState& st, QByteArray& out);
    void objectMark(BodyState& st, QByteArray& out);
    void cellEnd(BodyState& st, QByteArray& out);
    void openLink(BodyState& st, engine::TAEHoggetto& link, QByteArray& out);
    void closeLink(BodyState& st, QByteArray& out);
    QByteArray helpJump(const engine::TAEHoggetto& link);
    QByteArray helpFootnotes(qint32 page);
    void writeFontChanges(const RunFont& font, RunFont& written, bool known, QByteArray& out);
    QByteArray paragraphWords(const render::TAEHParaStyle& style, bool withListText);
    void appendParagraphWords(QByteArray& out, const render::TAEHParaStyle& style, bool withListText);
    QByteArray rowDefinition(BodyState& st, int row);
    QByteArray head();
    QByteArray pageBody(qint32 page, int mode);
    QByteArray subTextGroup(qint32 pageOfSubText, int mode);
    qint32 resolvedSubText(qint32 page, int which) const;

    int fontNumber(const QByteArray& name);
    int colourNumber(quint32 colour);
    int styleNumber(int styleIndex);
    void resetTables();

    friend class TRtfPage;
    friend class TRtfImp;

    QList<QByteArray> fonts_;
    QList<quint32> colours_;
    QList<int> styles_;
    int counter_ = 1;
    bool koShown_ = false;
    BookStyles bookStyles_;
};

}  // namespace convert
