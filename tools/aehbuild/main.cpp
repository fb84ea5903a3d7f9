// aehbuild book.json out.aeh: writes an ".aeh" book from its JSON description.
#include "tools/aehbuild/aehbuild.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstdio>
#include <exception>

// Exit code 2 is kept for a wrong argument count; a failure to read, parse, build or write gives
// 1.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: aehbuild book.json out.aeh\n");
        return 2;
    }
    QFile input(args[1]);
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "aehbuild: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &parseError);
    // A syntax error leaves a null document, so this one test catches it as well as a valid file
    // whose top level is an array.
    if (!document.isObject()) {
        std::fprintf(stderr, "aehbuild: %s: %s\n", qPrintable(args[1]), qPrintable(parseError.errorString()));
        return 1;
    }
    QString error;
    // The description's own folder goes along as the base for the files it names, so a contentFile
    // of dot.gif is found beside the JSON whatever the working directory is.
    const std::optional<aehbuild::BookPlan> plan =
        aehbuild::fromJson(document.object(), QFileInfo(args[1]).absolutePath(), &error);
    if (!plan) {
        std::fprintf(stderr, "aehbuild: %s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 1;
    }
    try {
        const aehbuild::Built built = aehbuild::build(*plan);
        // QSaveFile writes to a temporary file and replaces the target in commit(), which the
        // chain of conditions reaches only after a complete write. A failure before that leaves an
        // existing book as it was.
        QSaveFile output(args[2]);
        if (!output.open(QIODevice::WriteOnly) || output.write(built.bytes) != built.bytes.size() || !output.commit()) {
            std::fprintf(stderr, "aehbuild: cannot write %s\n", qPrintable(args[2]));
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "aehbuild: %s: %s\n", qPrintable(args[1]), e.what());
        return 1;
    }
    return 0;
}
