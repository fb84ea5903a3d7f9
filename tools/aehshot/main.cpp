// aehshot book.aeh out.png [--page N] [--size WxH] [--flat] [--anchor N]
//
// Opens the book, shows one page read-only in an offscreen frame set of the given size
// (1024x768 unless told) and writes what it shows as a PNG: in the frames of the page's
// frame map, or with --flat in one frame. A book that cannot be opened
// or a page that is not there gives a message naming the file, exit code 1 and no PNG.

#include "platform/dialogs/dialogs.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/render/frames/frame_set.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

namespace {

void say(const QString& text) {
    std::fprintf(stderr, "aehshot: %s\n", text.toLocal8Bit().constData());
}

int usage() {
    say(QStringLiteral("usage: aehshot book.aeh out.png [--page N] [--size 1024x768] [--flat] [--anchor N]"));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString book, out;
    int page = 0;
    int anchor = -1;
    bool flat = false;
    QSize size(1024, 768);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--page") && hasValue) {
            page = args[++i].toInt(&ok);
        } else if (a == QLatin1String("--anchor") && hasValue) {
            anchor = args[++i].toInt(&ok);
        } else if (a == QLatin1String("--size") && hasValue) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(args[++i]);
            ok = m.hasMatch() && m.captured(1).toInt() > 0 && m.captured(2).toInt() > 0;
            if (ok) {
                size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
            }
        } else if (a == QLatin1String("--flat")) {
            flat = true;
        } else if (a.startsWith(QLatin1String("--")) || !out.isEmpty()) {
            ok = false;
        } else if (book.isEmpty()) {
            book = a;
        } else {
            out = a;
        }
        if (!ok) {
            return usage();
        }
    }
    if (book.isEmpty() || out.isEmpty()) {
        return usage();
    }

    // Messages of the engine go to standard error, naming the book; prompts are cancelled.
    platform::dialogs::setHandler([&book](const platform::dialogs::Request& request) {
        say(book + QStringLiteral(": ") + request.text);
        return platform::dialogs::Reply{platform::dialogs::Button::Cancel, {}};
    });
    if (!QFile::exists(book)) {
        say(book + QStringLiteral(": no such file"));
        return 1;
    }
    engine::TAEHset set;
    if (!set.LoadEbookFile(book)) {
        say(book + QStringLiteral(": the book could not be opened"));
        return 1;
    }
    engine::TAEHtesto* shown = set.GetPage(page);
    if (!shown || shown->IsDeleted()) {
        say(book + QStringLiteral(": there is no page ") + QString::number(page));
        return 1;
    }
    // The page in a read-only frame set: in the frames of its map, or with --flat in one
    // frame. Links, start-up links and the automatic advance are not acted on.
    render::frames::TInsiemeCornici frames;
    frames.resize(size);
    frames.SetReadOnly(true);
    frames.SetShowNested(!flat);
    frames.SetLinkedAEHset(&set);
    frames.show();
    frames.SetMainPageNumber(page);
    if (anchor >= 0 && !frames.JumpToAnchor(anchor)) {
        say(book + QStringLiteral(": page ") + QString::number(page) + QStringLiteral(" has no anchor ") +
            QString::number(anchor));
    }
    QApplication::processEvents();
    const QImage image = frames.grab().toImage();
    if (!image.save(out, "PNG")) {
        say(out + QStringLiteral(": the picture could not be written"));
        QFile::remove(out);
        return 1;
    }
    return 0;
}
