/*
 * Records an opened book in the desktop's XML list of recent documents by copying the list token
 * by token into memory. An earlier entry for the same address is left out of the copy, but its
 * added time and use count are carried into a new entry written last, just before the root closes.
 * The file on disk is touched only after the whole old list has been parsed without error.
 */
#include "reader/app/recent_documents.h"

#include "reader/app/file_association.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace readerapp {

namespace {

const QString kBookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString kAppName = QStringLiteral("Tarnview");

// Times go out in UTC with milliseconds: noon at two hours ahead of UTC ends in "T10:00:00.000Z".
QString stamp(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODateWithMs);
}

// Writes one complete bookmark element at the writer's current position. An empty `added` means
// there was no earlier time to keep, so the entry counts as added at `when`.
void writeOurs(QXmlStreamWriter& out, const QString& href, const QString& added, const QDateTime& when, int count) {
    out.writeStartElement(QStringLiteral("bookmark"));
    out.writeAttribute(QStringLiteral("href"), href);
    out.writeAttribute(QStringLiteral("added"), added.isEmpty() ? stamp(when) : added);
    out.writeAttribute(QStringLiteral("modified"), stamp(when));
    out.writeAttribute(QStringLiteral("visited"), stamp(when));
    out.writeStartElement(QStringLiteral("info"));
    out.writeStartElement(QStringLiteral("metadata"));
    out.writeAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    // An empty element still accepts attributes until the next element starts, so its attributes
    // must follow it directly.
    out.writeEmptyElement(kMimeNs, QStringLiteral("mime-type"));
    // The type the desktop install registers for books, so that the desktop opens them alike.
    out.writeAttribute(QStringLiteral("type"), TATShell::MimeTypeFor(QStringLiteral(".aeh")));
    out.writeStartElement(kBookmarkNs, QStringLiteral("applications"));
    out.writeEmptyElement(kBookmarkNs, QStringLiteral("application"));
    out.writeAttribute(QStringLiteral("name"), kAppName);
    out.writeAttribute(QStringLiteral("exec"), QStringLiteral("'tarnview %u'"));
    out.writeAttribute(QStringLiteral("modified"), stamp(when));
    out.writeAttribute(QStringLiteral("count"), QString::number(count));
    out.writeEndElement();  // applications
    out.writeEndElement();  // metadata
    out.writeEndElement();  // info
    out.writeEndElement();  // bookmark
}

// Our earlier entry for the document: when it was added and how often we opened it.
void readOurs(QXmlStreamReader& in, QString& added, int& count) {
    added = in.attributes().value(QStringLiteral("added")).toString();
    // The caller has already read the bookmark's start tag, hence depth 1. Reading stops at the
    // matching end tag, so the whole entry is consumed and the caller goes on with whatever
    // follows it.
    int depth = 1;
    while (depth > 0 && !in.atEnd()) {
        const auto token = in.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (in.name() == u"application" && in.attributes().value(QStringLiteral("name")) == kAppName)
                count = in.attributes().value(QStringLiteral("count")).toInt();
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
}

}  // namespace

QString RecentDocumentsPath() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset variable and an empty one both read as empty and take the home directory's default.
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/recently-used.xbel");
}

bool AddToRecentDocuments(const QString& path, const QDateTime& when) {
    const QString href = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    const QString listPath = RecentDocumentsPath();
    QByteArray old;
    if (QFile file(listPath); file.exists()) {
        // A list that exists but cannot be opened must not pass for an empty one, or the save
        // below would replace it.
        if (!file.open(QIODevice::ReadOnly)) return false;
        old = file.readAll();
    }
    QByteArray written;
    QXmlStreamWriter out(&written);
    out.setAutoFormatting(true);
    QString added;
    int count = 0;
    // A missing, empty or blank file has no root to copy, so a new document is built with this
    // book as its first entry.
    if (old.trimmed().isEmpty()) {
        out.writeStartDocument();
        out.writeNamespace(kBookmarkNs, QStringLiteral("bookmark"));
        out.writeNamespace(kMimeNs, QStringLiteral("mime"));
        out.writeStartElement(QStringLiteral("xbel"));
        out.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        writeOurs(out, href, added, when, 1);
        out.writeEndElement();
        out.writeEndDocument();
    } else {
        QXmlStreamReader in(old);
        // Counts the open elements around the current token: 0 outside the root, 1 directly inside
        // it, where bookmarks are recognised.
        int depth = 0;
        bool sawRoot = false;
        while (!in.atEnd()) {
            const auto token = in.readNext();
            if (token == QXmlStreamReader::Invalid) break;
            if (token == QXmlStreamReader::StartElement) {
                if (depth == 0) {
                    if (in.name() != u"xbel") return false;
                    sawRoot = true;
                }
                if (depth == 1 && in.name() == u"bookmark" && in.attributes().value(QStringLiteral("href")) == href) {
                    readOurs(in, added, count);
                    // `readOurs` has consumed the end tag too, so `depth` must stay as it is and
                    // nothing of the old entry reaches the output.
                    continue;
                }
                ++depth;
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
                // Depth 0 here means the root's end tag has been read but not yet copied, so the
                // new entry lands inside the root as its last child. A book without an earlier
                // entry gets count 0 + 1 = 1; one opened four times gets 5.
                if (depth == 0) writeOurs(out, href, added, when, count + 1);
            } else if (token == QXmlStreamReader::Characters && in.isWhitespace()) {
                continue;  // the writer indents afresh
            }
            out.writeCurrentToken(in);
        }
        if (in.hasError() || !sawRoot) return false;  // a damaged list stays as it was
    }
    QDir().mkpath(QFileInfo(listPath).path());
    QSaveFile file(listPath);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(written);
    // A failed write makes the commit fail as well, so this one result covers both.
    return file.commit();
}

}  // namespace readerapp
