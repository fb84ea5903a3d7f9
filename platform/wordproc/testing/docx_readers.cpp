/*
 * Runs Python and LibreOffice as separate processes and turns what they leave behind into Qt
 * values. The two Python scripts print one JSON object to standard output; a shared runner starts
 * the interpreter, waits and parses that output, and the callers pick fields out of it. Conversion
 * works through files instead, so its success is judged by the files found in the output folder.
 * Failures are passed on as text, not as exceptions.
 */
#include "platform/wordproc/testing/docx_readers.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace platform::wordproc::testing {

namespace {

// Paragraphs are those directly in the body, while bookmark starts are taken at every depth. A
// custom property's value is the text of its first child element, so a number 42 arrives as "42".
const char* kReadDocx = R"(
import json, sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
out = {"paragraphs": [p.text for p in d.paragraphs],
       "bookmarks": [b.get(qn("w:name")) for b in d.element.body.iter(qn("w:bookmarkStart"))],
       "properties": {},
       "page": [round(v.mm, 1) if v is not None else 0
                for v in (d.sections[-1].page_width, d.sections[-1].page_height)] if len(d.sections) else [0, 0]}
for part in d.part.package.iter_parts():
    if str(part.partname) == "/docProps/custom.xml":
        from lxml import etree
        root = etree.fromstring(part.blob)
        for prop in root:
            out["properties"][prop.get("name")] = prop[0].text or ""
print(json.dumps(out))
)";

const char* kReadOdfMeta = R"(
import json, sys, zipfile
from xml.etree import ElementTree as ET
ns = "{urn:oasis:names:tc:opendocument:xmlns:meta:1.0}"
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read("meta.xml"))
print(json.dumps({e.get(ns + "name"): e.text or "" for e in root.iter(ns + "user-defined")}))
)";

// Writes to error only on failure and then returns an empty object, so the caller hands in an
// empty text.
QJsonObject runPython(const char* script, const QString& argument, QString& error) {
    QProcess python;
    python.start("/usr/bin/python3", {"-c", QString::fromUtf8(script), argument});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        error =
            QStringLiteral("python3 failed on %1: %2").arg(argument, QString::fromUtf8(python.readAllStandardError()));
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

}  // namespace

DocxReading readWithPythonDocx(const QString& path) {
    DocxReading reading;
    const QJsonObject result = runPython(kReadDocx, path, reading.error);
    for (const QJsonValue& p : result.value("paragraphs").toArray()) {
        reading.paragraphs.append(p.toString());
    }
    for (const QJsonValue& b : result.value("bookmarks").toArray()) {
        reading.bookmarks.append(b.toString());
    }
    // After a failed run the array is empty and both reads give 0, the same as for a section that
    // states no size.
    const QJsonArray page = result.value("page").toArray();
    reading.pageWidthMm = page.at(0).toDouble();
    reading.pageHeightMm = page.at(1).toDouble();
    const QJsonObject properties = result.value("properties").toObject();
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        reading.properties.insert(it.key(), it.value().toString());
    }
    return reading;
}

QString convertWithLibreOffice(const QStringList& files, const QString& format, const QString& outDir) {
    // A profile folder of its own keeps this run apart from a LibreOffice already open for the
    // same user; it is deleted when the function returns.
    QTemporaryDir profile;
    QProcess office;
    QStringList arguments = {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
                             "--headless",
                             "--norestore",
                             "--convert-to",
                             format,
                             "--outdir",
                             outDir};
    arguments += files;
    office.start("soffice", arguments);
    if (!office.waitForStarted(10000)) {
        return QStringLiteral("soffice cannot be started: %1").arg(office.errorString());
    }
    if (!office.waitForFinished(180000)) {
        office.kill();
        office.waitForFinished();
        return QStringLiteral("soffice did not finish within three minutes");
    }
    // The exit code is not consulted: each input must have its output file. For "a.b.doc" and the
    // format "txt:Text" that is "a.b.txt" in outDir.
    for (const QString& file : files) {
        const QString base = QFileInfo(file).completeBaseName();
        const QString extension = format.section(':', 0, 0);
        if (!QFileInfo::exists(outDir + "/" + base + "." + extension)) {
            return QStringLiteral("soffice made no %1 of %2: %3")
                .arg(extension, file, QString::fromUtf8(office.readAllStandardError()));
        }
    }
    return {};
}

QMap<QString, QString> odfUserProperties(const QString& path) {
    QString error;
    const QJsonObject result = runPython(kReadOdfMeta, path, error);
    QMap<QString, QString> properties;
    for (auto it = result.begin(); it != result.end(); ++it) {
        properties.insert(it.key(), it.value().toString());
    }
    return properties;
}

}  // namespace platform::wordproc::testing
