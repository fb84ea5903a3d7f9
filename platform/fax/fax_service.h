#pragma once
// Fax-service stand-in: the server object the add-in connects to, its cheap-rate window,
// and fax documents made on a word-processor file and sent as jobs.
//
// On disk the service is a spool folder that a fax sender drains: each job is
// "<job>.pdf" (the document printed) and "<job>.job", key=value lines (number, recipient,
// schedule, folder, time queued, and "document", the job's own PDF by its full path: the
// file the caller printed from is often a temporary one, gone before a sender reads the
// job). Both are written under temporary names and renamed
// into place, the PDF first: a ".job" file never exists without its PDF, and a job that
// cannot be written completely leaves neither.
//
// Failures (a spool folder that cannot be made or written, a document that cannot be
// printed) throw FaxError naming the file or folder.

#include <QString>

#include <functional>
#include <stdexcept>

namespace platform::fax {

class FaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prints a word-processor file into a PDF file; throws on failure.
using PrintToPdf = std::function<void(const QString& documentFile, const QString& pdfFile)>;

// Schedule values of a fax document: now, or at the next cheap-rate window.
enum ScheduleType : int { ScheduleNow = -1, ScheduleDiscountRate = 2 };

class FaxServer {
public:
    // The spool folder is $TARN_FAX_SPOOL when set, else `defaultSpool`.
    FaxServer(const QString& defaultSpool, PrintToPdf print);

    QString spoolFolder() const { return spool_; }

    // Connects to the fax service of a machine: makes the spool folder when missing.
    void connect(const QString& machineName);
    bool connected() const { return connected_; }
    QString machineName() const { return machine_; }

    // Put on each page a header line with the sender and the time (the service's
    // branding); recorded in each job.
    bool branding() const { return branding_; }
    void setBranding(bool on) { branding_ = on; }

    // The cheap-rate window, hours 0-23 and minutes 0-59.
    int discountStartHour = 19;
    int discountStartMinute = 0;
    int discountEndHour = 6;
    int discountEndMinute = 59;

private:
    friend class FaxDocument;
    QString spool_;
    PrintToPdf print_;
    QString machine_;
    bool connected_ = false;
    bool branding_ = false;
};

// A fax of one document file to one recipient.
class FaxDocument {
public:
    FaxDocument(FaxServer& server, const QString& file);

    QString fileName() const { return file_; }
    int scheduleType() const { return schedule_; }
    void setScheduleType(int type) { schedule_ = type; }
    // The folder the service keeps a copy of the sent fax in.
    QString folder() const { return folder_; }
    void setFolder(const QString& folder) { folder_ = folder; }
    QString recipientName() const { return recipient_; }
    void setRecipientName(const QString& name) { recipient_ = name; }
    QString faxNumber() const { return number_; }
    void setFaxNumber(const QString& number) { number_ = number; }

    // Queues the job in the spool folder and returns its number (1, 2, ...). Throws
    // FaxError on a server that is not connected, an empty number, or a failed write;
    // nothing is left in the spool then.
    qint32 send();

private:
    FaxServer& server_;
    QString file_;
    int schedule_ = ScheduleNow;
    QString folder_;
    QString recipient_;
    QString number_;
};

// A value as one line of a job file: quotes dropped, line breaks and other control
// characters made blanks.
QString jobValue(const QString& text);

}  // namespace platform::fax
