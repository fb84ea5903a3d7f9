// Opens the input as a book through the document set, then asks every object for what
// the reader asks when it shows, searches and describes a book: the working copy of every
// page (with its embedded objects and sub-texts), titles, link hints, neighbour pages,
// pictures, the clipboard stream of image placements, and a decode of every page content as if it were protected.
// Before that, the input is also read in small pieces and must read as it does whole.

#include "platform/dialogs/dialogs.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/content_password.h"
#include "reader/engine/format/aeh_book.h"
#include "reader/engine/picture/picture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

namespace {

engine::TAEHset& set() {
    static engine::TAEHset* instance = [] {
        // Every box is answered at once: Cancel for prompts, OK for messages.
        platform::dialogs::setHandler([](const platform::dialogs::Request& request) {
            const bool prompt = request.kind == platform::dialogs::Kind::PasswordPrompt ||
                                request.kind == platform::dialogs::Kind::TextPrompt ||
                                request.kind == platform::dialogs::Kind::FolderPrompt;
            return platform::dialogs::Reply{prompt ? platform::dialogs::Button::Cancel : platform::dialogs::Button::Ok,
                                            {}};
        });
        return new engine::TAEHset;
    }();
    return *instance;
}

QString bookPath() {
    static const QString path =
        QDir::tempPath() + QStringLiteral("/docset_fuzz_%1.aeh").arg(QCoreApplication::applicationPid());
    return path;
}

// Reading the input in small pieces (a size taken from its length, so that records and
// field blocks are cut at many places) must end as reading it whole does: the same status,
// the same bytes and the same objects left unbuilt.
void piecewiseReadAgrees(const QByteArray& input) {
    const auto ignore = [](engine::StoredObject&) { return true; };
    const auto names = [] { return 1u; };
    engine::AehBook whole;
    engine::LeftMarks wholeLeft;
    const engine::ReadStatus expected =
        engine::readEbookObjects(input, bookPath(), whole, ignore, names, &wholeLeft);
    QBuffer file;
    file.setData(input);
    file.open(QIODevice::ReadOnly);
    QByteArray bytes;
    engine::AehBook pieces;
    engine::LeftMarks piecesLeft;
    const engine::ReadStatus got = engine::readEbookFile(file, bookPath(), bytes, pieces, ignore, names, &piecesLeft,
                                                         static_cast<qint64>(input.size() % 61) + 1);
    if (got != expected || (got == engine::ReadStatus::Ok && (bytes != input || piecesLeft != wholeLeft))) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile file(bookPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    engine::TAEHset& books = set();
    piecewiseReadAgrees(QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    books.LoadEbookFile(bookPath());
    const int pages = books.GetObjectCount(0);
    for (int i = 0; i < pages; ++i) {
        engine::TAEHtesto* page = books.GetPage(i);
        if (!page) {
            continue;
        }
        QByteArray content = page->ContentBytes();
        engine::DecodeContent(content, QStringLiteral("fuzz"));
        auto copy = page->MakeDisplayCopy(false, nullptr, nullptr);
        for (const auto& embedded : copy->EmbeddedObjects()) {
            embedded->GetTitle();
            embedded->GetLinkDescription(copy.get());
            embedded->GetPicture();
            if (embedded->Kind() == 16) {
                QBuffer clip;
                clip.open(QIODevice::WriteOnly);
                embedded->WriteImageCopy(clip);
            }
        }
        for (engine::TAEHoggetto* local : copy->LocalObjects()) {
            local->GetLinkDescription(copy.get());
        }
        page->PreviousPageIndex();
        page->NextPageIndex();
        page->SearchText("a", "", "", "", 0);
    }
    for (int kind = 1; kind < engine::FirstUnreachableKind; ++kind) {
        const int count = books.GetObjectCount(kind);
        for (int i = 0; i < count && i < 64; ++i) {
            if (engine::TAEHoggetto* object = books.GetObject(kind, i)) {
                object->GetTitle();
                object->GetLinkDescription();
                object->GetFields();
                object->ObjectSize();
                if (kind == 5) {
                    object->GetPicture();
                }
            }
        }
    }
    return 0;
}
