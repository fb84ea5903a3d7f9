#pragma once
// Plain text from the text markup: paragraphs on lines, table cells separated by tabs,
// rows on lines, pages of an export apart by an empty line, reference codes for reference
// objects; and text files in as pages.

#include "reader/convert/aeh_conv.h"

namespace convert {

class TAEHtoTxt : public TAEHconv {
public:
    // What stands between two pages of an export: the line break of a new paragraph and
    // an empty line.
    static constexpr const char* PageSeparator = "\r\n\r\n";

    bool ExportStream(const QByteArray& source, QIODevice& target) override;
    bool ExportPages(const QList<qint32>& pages) override;
    bool ExportPage(qint32 page) override;
    qint32 ImportFiles(const QStringList& files) override;
    // Plain text is not read into markup: shows "ko".
    void ImportStream(const QByteArray& source, QIODevice& target) override;

    // The plain text of one text (the current text and index list resolve its marks).
    QByteArray TextOf(const QByteArray& markup);
    // A text file's lines as paragraphs of style 0 (tabs as 8 blanks, markup characters
    // as references).
    static QByteArray MarkupFromLines(const QByteArray& fileBytes);
};

}  // namespace convert
