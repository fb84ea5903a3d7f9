// aehshot book.aeh out.png [--page N] [--size WxH] [--flat] [--anchor N]
//
// Opens the book, shows one page read-only in an offscreen page window of the given size
// (1024x768 unless told) and writes what it shows as a PNG: in the frames of the page's
// frame map, or with --flat in one page window. A book that cannot be opened
// or a page that is not there gives a message naming the file, exit code 1 and no PNG.

#include "platform/dialogs/dialogs.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/render/frames/frame_set.h"
#include "reader/render/page/page_window.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

void say(const QString& text) {
    std::fprintf(stderr, "aehshot: %s\n", text.toLocal8Bit().constData());
}

int usage() {
    say(QStringLiteral("usage: aehshot book.aeh out.png [--page N] [--size 1024x768] [--flat] [--anchor N]"));
    return 2;
}

// The flat path: one page window filling the shot, read-only, nothing previewed.
class ShotFrameSet : public QWidget, public render::PageFrameSet {
public:
    explicit ShotFrameSet(engine::TAEHset* set) : set_(set) {}
    engine::TAEHset* DocumentSet() const override { return set_; }
    engine::TAEHundoIndiciList& PageRegistry() override { return pages_; }
    int FrameSetNumber() const override { return 0; }
    quint64 FrameSetId() const override { return 1; }
    void FollowLink(QWidget*, engine::TAEHoggetto*) override {}
    void QueueFollowLink(const render::FollowLinkRequest&) override {}
    void SelectionChanged(quint64) override {}
    void Clicked(quint64) override {}
    void OpenDroppedBook(const QString&) override {}
    void FilesDropped(const QStringList&, quint64) override {}
    void OpenExternal(const QString&) override {}

private:
    engine::TAEHset* set_;
    engine::TAEHundoIndiciList pages_;
};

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
    std::unique_ptr<QWidget> shot;
    render::TAEHpage* window = nullptr;
    if (flat) {
        auto frameSet = std::make_unique<ShotFrameSet>(&set);
        frameSet->resize(size);
        window = new render::TAEHpage(frameSet.get());
        window->setGeometry(0, 0, size.width(), size.height());
        window->SetReadOnly(true);
        window->SetScrollMode(0);
        frameSet->show();
        window->LoadPage(shown);
        shot = std::move(frameSet);
    } else {
        auto frames = std::make_unique<render::frames::TInsiemeCornici>();
        frames->resize(size);
        frames->SetReadOnly(true);
        frames->SetLinkedAEHset(&set);
        frames->show();
        frames->SetMainPageNumber(page);
        // The anchor is looked for in the frame that shows the page itself.
        for (render::TAEHpage* leaf : frames->PageWindows()) {
            if (!window || leaf->PageNumber() == page) {
                window = leaf;
            }
        }
        shot = std::move(frames);
    }
    if (anchor >= 0 && !(window && window->JumpToAnchor(anchor))) {
        say(book + QStringLiteral(": page ") + QString::number(page) + QStringLiteral(" has no anchor ") +
            QString::number(anchor));
    }
    QApplication::processEvents();
    const QImage image = shot->grab().toImage();
    if (!image.save(out, "PNG")) {
        say(out + QStringLiteral(": the picture could not be written"));
        QFile::remove(out);
        return 1;
    }
    return 0;
}
