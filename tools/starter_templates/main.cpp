// starter_templates: makes the add-in's starter letter templates from readable sources.
//
//   starter_templates OUTPUT_FOLDER SOURCE.txt...
//
// A source holds "TemplateNumber: N" and then one paragraph a line; lines beginning "#"
// are comments and the line "[StartTyping]" becomes an empty paragraph holding the
// bookmark where a new letter's cursor goes. The template N.doc gets the property
// "TemplateNumber" and a "Db " property for each placeholder its text uses, as the
// template editor saves them.

#include "addin/core/state/state.h"
#include "addin/office/templates/documents.h"
#include "addin/office/templates/template_fields.h"
#include "platform/wordproc/application.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

bool build(const QString& source, const QString& folder, QString& error) {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = source + ": " + file.errorString();
        return false;
    }
    int number = 0;
    QString body;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith('#')) {
            continue;
        }
        if (line.startsWith("TemplateNumber:")) {
            number = line.mid(15).trimmed().toInt();
        } else if (line.trimmed() == "[StartTyping]") {
            body += "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"StartTyping\"/><w:bookmarkEnd w:id=\"0\"/></w:p>";
        } else {
            body += "<w:p><w:r><w:t xml:space=\"preserve\">" + escaped(line) + "</w:t></w:r></w:p>";
        }
    }
    if (number <= 0) {
        error = source + ": no \"TemplateNumber:\" line";
        return false;
    }
    const QString target = addin::office::DocumentFileName(folder, QString::number(number));
    platform::wordproc::Document::packageWithBody(body).saveTo(target);
    platform::wordproc::Application word;
    addin::publieken().WordApp = &word;
    platform::wordproc::Document* document = word.openDocument(target);
    document->setCustomProperty(
        {addin::office::kTemplateNumber, platform::wordproc::PropertyType::Number, number, false});
    addin::office::ListTemplateFields();
    document->save();
    word.closeDocument(document);
    addin::publieken().WordApp = nullptr;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() < 3) {
        err << "usage: starter_templates OUTPUT_FOLDER SOURCE.txt...\n";
        return 2;
    }
    for (const QString& source : arguments.mid(2)) {
        QString error;
        try {
            if (!build(source, arguments[1], error)) {
                err << "starter_templates: " << error << "\n";
                return 1;
            }
        } catch (const platform::wordproc::DocumentError& failure) {
            err << "starter_templates: " << failure.message() << "\n";
            return 1;
        }
    }
    return 0;
}
