// Opens arbitrary bytes as an ".aeh" book: header, kind table, records with their
// upgrades, contents and field blocks.
#include "fuzz/format/fuzz_quiet.h"
#include "reader/engine/format/aeh_book.h"
#include "reader/engine/format/field_block.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzQuietDialogs();
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    engine::AehBook book;
    quint32 counter = 0;
    const engine::ReadStatus status =
        engine::readEbook(file, QStringLiteral("fuzz.aeh"), book, [&] { return ++counter; });
    if (status != engine::ReadStatus::Ok) return 0;
    // Reading the book in place (records checked on their stored bytes, objects left to
    // be built) counts the same objects whose blocks the file does not hold.
    {
        engine::AehBook inPlace;
        engine::LeftMarks left;
        quint32 names = 0;
        const engine::ReadStatus again = engine::readEbookObjects(
            bytes, QStringLiteral("fuzz.aeh"), inPlace, [](engine::StoredObject&) { return true; },
            [&] { return ++names; }, &left);
        if (again == engine::ReadStatus::Ok && inPlace.unreadObjects != book.unreadObjects) std::abort();
    }
    qint64 stored = 0;
    for (const auto& kind : book.objects) stored += kind.size();
    if (book.unreadObjects < 0 || book.unreadObjects > stored) std::abort();
    for (const auto& kind : book.objects) {
        for (const engine::StoredObject& object : kind) {
            if (object.filePosition >= 0) {
                const QByteArray content = engine::readFileContent(file, object);
                // A content left in the file lies inside it.
                if (object.filePosition + content.size() > bytes.size()) std::abort();
            }
            if (object.hasFieldBlock) {
                engine::parseFields(engine::fieldText(object.fieldBlock));
                engine::getField(object.fieldBlock, "allfields");
            }
            // Every stored object is found by its id, except those of the kinds no id
            // reaches (a version-1 book's kinds 2 and 6 were moved and are empty).
            const engine::StoredObject* found = book.objectById(object.id());
            if (found != (object.kind < engine::FirstUnreachableKind ? &object : nullptr)) std::abort();
        }
    }
    return 0;
}
