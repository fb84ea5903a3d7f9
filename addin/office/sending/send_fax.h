#pragma once
// The faxes of a mailing go out through the fax service: each merge document is printed
// into the service's spool as one job for its recipient.

#include "addin/office/sending/send_mail.h"

#include <QString>

namespace duruduz {

// Faxes the active merge document to entry.faxNumber. The document is saved under a
// temporary "….tmp.DOC" name (which the close event passes over) and closed; the fax
// service, made and connected on first use, queues it with the personal cheap-rate
// window; the schedule is the cheap-rate window when atDiscountRate, else now; the
// service keeps its copy in the root folder when inRootFolder, else in the temporary
// folder. The recipient is "full name, company name", or the company name alone; the
// number is "prefix,number" when the personal fax prefix is set. The temporary file is
// deleted and entry.documentPath opened again, also when the fax failed. Returns the
// job number; failures throw (platform::fax::FaxError names the spool or the file).
qint32 FaxMergeDocument(const SendEntry& entry, bool atDiscountRate, bool inRootFolder);

// The outside fax program is running (a window captioned "BITWARE").
bool FaxProgramRunning();

// Prints a word-processor file into a PDF file, laid out as the word processor prints it,
// on A4 pages. Throws platform::fax::FaxError naming the file that failed.
void PrintDocumentToPdf(const QString& documentFile, const QString& pdfFile);

}  // namespace duruduz
