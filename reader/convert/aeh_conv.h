#pragma once
// Converters between a book's text markup and foreign formats. `TAEHconv` is their
// common base: the book they work on, the export file, progress reports, the working
// state of one conversion (the text whose marks are being resolved and its control
// index list) and the making of new pages for an import. `TAEHtoTxt` writes and reads
// plain text, `TAEHtortf` Rich Text Format.

#include "reader/engine/docset/aeh_object.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace engine {
class TAEHset;
}

namespace convert {

class TAEHconv {
public:
    // pag: the 0-based place in the list; tot: the list's length; phase: 1 export and
    // text import, 2 RTF file import, 4 RTF stream import.
    using ProgressEvent = std::function<void(TAEHconv& sender, int pag, int tot, int phase)>;

    TAEHconv();
    virtual ~TAEHconv();
    TAEHconv(const TAEHconv&) = delete;
    TAEHconv& operator=(const TAEHconv&) = delete;

    // The book whose objects are converted (not owned).
    engine::TAEHset* LinkedAEHset = nullptr;
    // The file ExportPage and ExportPages write (default: the temporary folder + "temp").
    QString ExportFileName;
    QString ExportPath;
    int Language = 0;
    ProgressEvent OnExpProgress;
    // Called after each page or file so that the window can repaint; the program answers
    // it without user input, so that nothing runs against pages being converted.
    std::function<void()> ProcessEvents;

    // --- working state of one conversion
    // The text whose local link marks (kind byte 0x6F) are resolved, or none.
    engine::TAEHtesto* CurrentText = nullptr;
    // The control index list that embedded-object marks (kind byte 0xFF) name, or none.
    const std::vector<std::unique_ptr<engine::TAEHoggetto>>* CurrentIndexList = nullptr;
    // Set by ExportStream and ImportStream: no document information, link fields or link
    // macros are written.
    bool StreamMode = false;
    // The background colour of pages an import makes (0x00BBGGRR).
    quint32 ImportPageColour = 0xFFFFFF;

    // One formatted text (markup) to a stream, followed by one zero byte.
    virtual bool ExportStream(const QByteArray& source, QIODevice& target) = 0;
    // The pages the list names, in list order, to ExportFileName.
    virtual bool ExportPages(const QList<qint32>& pages) = 0;
    // One page to ExportFileName.
    virtual bool ExportPage(qint32 page) = 0;
    // Each file becomes new pages; answers the number of the first new page, 0 when none.
    virtual qint32 ImportFiles(const QStringList& files) = 0;
    // A foreign stream to markup.
    virtual void ImportStream(const QByteArray& source, QIODevice& target) = 0;

    // A new page (kind 0 with its defaults) registered in the first free slot of the
    // book's page list, with the import page colour. Owned by the book.
    engine::TAEHtesto* CreateImportPage();

    // The object an object or link mark names: kind byte 0x6F an object of the current
    // text, 0xFF the current control index list, any other a book object. None when
    // nothing is there.
    engine::TAEHoggetto* ResolveMark(quint32 value) const;

protected:
    void reportProgress(int pag, int tot, int phase);
    void processEvents();
    // The page to convert: a working copy with protected content opened, older text
    // upgraded and embedded objects in its own control index list. None when the page
    // does not exist.
    std::unique_ptr<engine::TAEHtesto> workingCopyOfPage(qint32 page);
    // Makes the copy current (text and control index list); none clears both.
    void setCurrent(engine::TAEHtesto* text);
};

// The cells (rows times columns) and columns of a table object, read from its record once.
struct TableGrid {
    int cells = 0;
    int columns = 0;
};
TableGrid TableGridOf(const engine::TAEHoggetto& table);

}  // namespace convert
