// aehconvert book.aeh out.rtf|out.txt [--pages 3,4,7] [--help-source]
// aehconvert --read file.rtf|file.txt
// aehconvert --help
//
// The first form exports pages of a book (every page unless --pages names them) as one RTF
// document or as plain text, by the output's extension; --help-source writes the RTF
// as a help compiler's source. The second reads an RTF or text
// file as an import would and prints the markup it makes. A book that cannot be opened, a
// page that is not there or a file that cannot be read or written gives a message naming
// it and exit code 1; --help prints the usage on standard output (exit 0), wrong
// arguments print it on standard error (exit 2).

#include "platform/dialogs/dialogs.h"
#include "reader/convert/aeh_to_rtf.h"
#include "reader/convert/aeh_to_txt.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/render/markup/formatted_text.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

void say(const QString& text) {
    std::fprintf(stderr, "aehconvert: %s\n", text.toLocal8Bit().constData());
}

const char* const UsageText =
    "usage: aehconvert book.aeh out.rtf|out.txt [--pages 3,4,7] [--help-source]\n"
    "       aehconvert --read file.rtf|file.txt\n"
    "       aehconvert --help\n"
    "\n"
    "Exports the pages of a book (all of them, or those --pages names, in that order) as one\n"
    "RTF document or as plain text, chosen by the output's extension; --help-source writes\n"
    "the RTF as a help compiler's source. In plain text each paragraph is a line and an\n"
    "empty line stands between two pages.\n"
    "--read prints the markup that importing an RTF or text file makes.\n"
    "\n"
    "A picture placed inside a page's text is not exported: each one left out is reported\n"
    "as \"ko\" with that explanation.\n";

int usage() {
    std::fputs("aehconvert: ", stderr);
    std::fputs(UsageText, stderr);
    return 2;
}

// The converters report a picture placed in a text that they leave out with a bare "ko".
QString explained(const QString& message) {
    if (message == QStringLiteral("ko")) {
        return QStringLiteral("ko: a picture placed in the text was left out (pictures are not exported)");
    }
    return message;
}

int readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    engine::TAEHset set;
    QByteArray markup;
    if (path.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive)) {
        convert::TAEHtortf conv;
        conv.LinkedAEHset = &set;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        conv.ImportStream(bytes, out);
        QByteArray stream = out.data();
        QBuffer in(&stream);
        in.open(QIODevice::ReadOnly);
        render::FormattedText text;
        render::ReadFormattedText(in, text);
        markup = text.markup;
    } else {
        markup = convert::TAEHtoTxt::MarkupFromLines(bytes);
    }
    std::fwrite(markup.constData(), 1, static_cast<size_t>(markup.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // Messages go to standard error; questions answer Yes, so a large export runs to its end.
    platform::dialogs::setHandler([](const platform::dialogs::Request& request) {
        say(explained(request.text));
        return platform::dialogs::Reply{request.kind == platform::dialogs::Kind::Question
                                            ? platform::dialogs::Button::Yes
                                            : platform::dialogs::Button::Ok,
                                        {}};
    });
    QStringList args = app.arguments().mid(1);
    if (args.size() == 1 && (args[0] == QStringLiteral("--help") || args[0] == QStringLiteral("-h"))) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    if (args.size() == 2 && args[0] == QStringLiteral("--read")) {
        return readFile(args[1]);
    }
    const bool helpSource = args.size() >= 3 && args.last() == QStringLiteral("--help-source");
    if (helpSource) {
        args.removeLast();
    }
    if (args.size() != 2 && args.size() != 4) {
        return usage();
    }
    const QString bookPath = args[0];
    const QString outPath = args[1];
    if (!QFileInfo::exists(bookPath)) {
        say(QStringLiteral("no such book: %1").arg(bookPath));
        return 1;
    }
    engine::TAEHset set;
    if (!set.LoadEbookFile(bookPath)) {
        say(QStringLiteral("cannot open %1").arg(bookPath));
        return 1;
    }
    QList<qint32> pages;
    if (args.size() == 4) {
        if (args[2] != QStringLiteral("--pages")) {
            return usage();
        }
        for (const QString& part : args[3].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint32 page = part.trimmed().toInt(&ok);
            engine::TAEHtesto* text = ok ? set.GetPage(page) : nullptr;
            if (!text || text->IsDeleted()) {
                say(QStringLiteral("%1 has no page %2").arg(bookPath, part.trimmed()));
                return 1;
            }
            pages << page;
        }
    } else {
        for (int i = 0; i < set.GetObjectCount(0); ++i) {
            engine::TAEHtesto* text = set.GetPage(i);
            if (text && !text->IsDeleted()) {
                pages << i;
            }
        }
    }
    std::unique_ptr<convert::TAEHconv> conv;
    if (outPath.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive)) {
        auto rtf = std::make_unique<convert::TAEHtortf>();
        rtf->HelpSource = helpSource;
        conv = std::move(rtf);
    } else {
        conv = std::make_unique<convert::TAEHtoTxt>();
    }
    conv->LinkedAEHset = &set;
    conv->ExportFileName = outPath;
    return conv->ExportPages(pages) ? 0 : 1;
}
