/*
 * Queues faxes as pairs of files in a spool folder: a PDF of the document and a .job text that
 * describes it, both named after the job number. connect has to succeed before send, as it makes
 * the folder and records the machine. send then prints, claims a number, writes the description
 * and returns the number. The failures it detects are thrown as FaxError.
 */
#include "platform/fax/fax_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform::fax {

namespace {

QString twoDigits(int n) {
    return QString::number(n).rightJustified(2, '0');
}

// The highest job number in the spool folder.
qint32 lastJob(const QDir& spool) {
    qint32 last = 0;
    // Both endings count, so a number is taken even if only one of its files is left: 12.pdf and
    // 7.job give 12. Names that are not numbers are skipped, and an empty folder gives 0, so the
    // first job is 1.
    for (const QFileInfo& entry : spool.entryInfoList({"*.pdf", "*.job"}, QDir::Files)) {
        bool ok = false;
        const qint32 n = entry.completeBaseName().toInt(&ok);
        if (ok && n > last) last = n;
    }
    return last;
}

}  // namespace

// Keeps a value on one line, since the job file holds one key=value per line and a line break
// would start a new entry. Quotes are dropped and control characters become spaces.
QString jobValue(const QString& text) {
    QString value;
    value.reserve(text.size());
    for (const QChar c : text) {
        if (c == '"') continue;
        value += (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                     ? QChar(' ')
                     : c;
    }
    return value.trimmed();
}

FaxServer::FaxServer(const QString& defaultSpool, PrintToPdf print) : print_(std::move(print)) {
    // The environment variable wins over the default folder; an empty one counts as unset.
    spool_ = qEnvironmentVariable("TARN_FAX_SPOOL");
    if (spool_.isEmpty()) spool_ = defaultSpool;
}

void FaxServer::connect(const QString& machineName) {
    if (!QDir().mkpath(spool_) || !QFileInfo(spool_).isDir())
        throw FaxError("The fax spool folder " + spool_.toStdString() + " cannot be made");
    machine_ = machineName;
    // Set last, so a first connect that throws leaves the server unconnected.
    connected_ = true;
}

FaxDocument::FaxDocument(FaxServer& server, const QString& file) : server_(server), file_(file) {}

qint32 FaxDocument::send() {
    if (!server_.connected_) throw FaxError("The fax service is not connected");
    const QString number = jobValue(number_);
    if (number.isEmpty()) throw FaxError("The fax of " + file_.toStdString() + " has no fax number");
    const QDir spool(server_.spool_);
    // Checked again because the folder may have vanished since connect.
    if (!spool.exists()) throw FaxError("The fax spool folder " + server_.spool_.toStdString() + " is missing");

    // The document printed under a temporary name, then linked to the first free job
    // number (a link never replaces a file, so two senders never share a number).
    const QString temporary = spool.filePath(".print-" + QUuid::createUuid().toString(QUuid::Id128) + ".pdf");
    try {
        server_.print_(file_, temporary);
    } catch (const std::exception& error) {
        QFile::remove(temporary);
        throw FaxError("The document " + file_.toStdString() + " cannot be printed for the fax: " + error.what());
    }
    // Catches a printer that returns without an error but leaves no file.
    if (!QFileInfo(temporary).isFile()) throw FaxError("The document " + file_.toStdString() + " printed nothing");
    // Only a starting point: if 4 is the highest, 5 is tried first, and if another sender links 5
    // meanwhile, EEXIST moves the loop on to 6.
    qint32 job = lastJob(spool);
    QString pdf;
    for (;;) {
        ++job;
        pdf = spool.filePath(QString::number(job) + ".pdf");
        if (::link(QFile::encodeName(temporary).constData(), QFile::encodeName(pdf).constData()) == 0) break;
        if (errno != EEXIST) {
            // Read before the file is removed, as that call may change errno.
            const std::string reason = std::strerror(errno);
            QFile::remove(temporary);
            throw FaxError("The fax job " + pdf.toStdString() + " cannot be written: " + reason);
        }
    }
    // Removes just the temporary name; the data stays reachable under the job number.
    QFile::remove(temporary);

    const QString schedule = schedule_ == ScheduleDiscountRate
                                 ? "discount " + twoDigits(server_.discountStartHour) + ":" +
                                       twoDigits(server_.discountStartMinute) + "-" +
                                       twoDigits(server_.discountEndHour) + ":" + twoDigits(server_.discountEndMinute)
                                 : QStringLiteral("now");
    const QString lines =
        "number=" + number + "\n" + "recipient=" + jobValue(recipient_) + "\n" + "schedule=" + schedule + "\n" +
        "folder=" + jobValue(folder_) + "\n" + "branding=" + (server_.branding_ ? "yes" : "no") + "\n" +
        "machine=" + jobValue(server_.machine_) + "\n" + "document=" + jobValue(QFileInfo(pdf).absoluteFilePath()) +
        "\n" + "queued=" + QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + "\n";
    const QString jobFile = spool.filePath(QString::number(job) + ".job");
    // QSaveFile puts the file in place only on commit, so a .job appears complete and after its
    // PDF.
    QSaveFile out(jobFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(lines.toUtf8()) < 0 || !out.commit()) {
        // Takes the PDF back, so a failed job leaves no document without a description.
        QFile::remove(pdf);
        throw FaxError("The fax job " + jobFile.toStdString() +
                       " cannot be written: " + out.errorString().toStdString());
    }
    return job;
}

}  // namespace platform::fax
