/*
 * Turns the open merge document into a queued fax job. FaxMergeDocument saves it under a temporary
 * name, closes it and hands the file to queueFax, which fills in a job on the one fax server kept
 * in the shared state. That server is given PrintDocumentToPdf as its printing function, which
 * works from the file path alone. Afterwards the temporary file is removed and the document opened
 * again, whether or not the fax was queued.
 */
#include "addin/office/sending/send_fax.h"

#include "addin/core/state/state.h"
#include "addin/office/help/help_link.h"
#include "platform/fax/fax_service.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"
#include "platform/wordproc/host_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QUuid>

namespace duruduz {

namespace {

platform::fax::FaxServer& faxServer() {
    auto& state = addin::publieken();
    if (!state.FaxServer) {
        auto server =
            std::make_shared<platform::fax::FaxServer>(addin::addinFolder() + "/FaxSpool", &PrintDocumentToPdf);
        server->connect(state.MachineName);
        server->setBranding(true);
        // Stored only after connect has returned, so if connecting throws, the state stays empty
        // and the next fax tries again.
        state.FaxServer = std::move(server);
    }
    return *state.FaxServer;
}

QString recipientName(const SendEntry& entry) {
    return entry.fullName.isEmpty() ? entry.companyName : entry.fullName + ", " + entry.companyName;
}

// A prefix of blanks counts as none. Otherwise it is used untrimmed: prefix "0" and number
// "123456" give "0,123456".
QString dialledNumber(const SendEntry& entry) {
    const QString prefix = addin::modRegistry().FaxPrefix;
    return prefix.trimmed().isEmpty() ? entry.faxNumber : prefix + "," + entry.faxNumber;
}

qint32 queueFax(const QString& file, const SendEntry& entry, bool atDiscountRate, bool inRootFolder) {
    platform::fax::FaxServer& server = faxServer();
    const addin::FaxWindowTimes& window = addin::modRegistry().FaxWindow;
    // Copied for every fax because the server outlives the call; a changed window thus applies
    // from the next fax on.
    server.discountStartHour = window.StartHour;
    server.discountStartMinute = window.StartMinute;
    server.discountEndHour = window.EndHour;
    server.discountEndMinute = window.EndMinute;

    platform::fax::FaxDocument fax(server, file);
    fax.setScheduleType(atDiscountRate ? platform::fax::ScheduleDiscountRate : platform::fax::ScheduleNow);
    fax.setFolder(inRootFolder ? QDir::rootPath() : QDir::tempPath());
    fax.setRecipientName(recipientName(entry));
    fax.setFaxNumber(dialledNumber(entry));
    return fax.send();
}

}  // namespace

void PrintDocumentToPdf(const QString& documentFile, const QString& pdfFile) {
    std::unique_ptr<platform::wordproc::Document> document = platform::wordproc::Document::open(documentFile);
    // The fax is the letter as the word processor prints it (its line and page breaks
    // among it), on the paper the letter states, else on A4.
    {
        // The inner block destroys the printer before the size is read below, so the PDF has been
        // finished and closed by then.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile);
        printer.setPageSize(QPageSize(QPageSize::A4));  // printDocument takes the letter's own
        printer.setDocName(document->name());
        printer.setCreator(QStringLiteral("Duruduz"));
        platform::wordproc::printDocument(*document, printer);
    }
    // The size is 0 for a missing file as well as for an empty one, so both are reported here.
    if (QFileInfo(pdfFile).size() == 0)
        throw platform::fax::FaxError("The fax of " + documentFile.toStdString() + " cannot be printed into " +
                                      pdfFile.toStdString());
}

qint32 FaxMergeDocument(const SendEntry& entry, bool atDiscountRate, bool inRootFolder) {
    auto& state = addin::publieken();
    platform::wordproc::Application* app = state.WordApp.data();
    platform::wordproc::Document* document = app ? app->activeDocument() : nullptr;
    if (!document) throw platform::wordproc::DocumentError("No document is open to be faxed");
    // Taken before saveAs, so that it names the document's own file and not the temporary one.
    const QString reopen = entry.documentPath.isEmpty() ? document->fullName() : entry.documentPath;
    // Twelve hexadecimal digits of a fresh UUID keep the names of successive faxes apart.
    const QString temporary =
        QDir::tempPath() + "/~fax" + QUuid::createUuid().toString(QUuid::Id128).left(12) + ".tmp.DOC";
    document->saveAs(temporary);
    // From here on the work goes by path; the document pointer must not be used after the close.
    app->closeDocument(document);
    qint32 job = 0;
    try {
        job = queueFax(temporary, entry, atDiscountRate, inRootFolder);
    } catch (...) {
        // A failed fax leaves the run where it was: the merge document open, no file left.
        QFile::remove(temporary);
        try {
            app->openDocument(reopen);
        } catch (const std::exception&) {
            // The fax's own failure is the one the caller hears of.
        }
        // Rethrows the fax's exception, since the inner handler has already finished with any
        // failure to reopen.
        throw;
    }
    // Deleted as soon as queueFax returns, so the service must be done with this file by the end
    // of send.
    QFile::remove(temporary);
    app->openDocument(reopen);
    return job;
}

bool FaxProgramRunning() {
    return addin::office::FindWindowByCaption(QStringLiteral("BITWARE")) > 0;
}

}  // namespace duruduz
