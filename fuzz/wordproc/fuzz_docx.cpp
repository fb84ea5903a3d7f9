// Word-processing packages from arbitrary bytes: opening either works or raises
// DocumentError; a placeholder replaced in what opened, saved and opened again gives the
// same main text, and nothing of the replaced text is left to find.
#include "platform/wordproc/document.h"

#include <cstdlib>

using platform::wordproc::Document;
using platform::wordproc::DocumentError;
using platform::wordproc::Find;
using platform::wordproc::Package;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<Document> document;
    try {
        document = Document::fromPackage(
            Package::fromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), "fuzz"), "fuzz.docx");
    } catch (const DocumentError&) {
        return 0;
    }
    Find options;
    options.matchCase = true;
    const QString key = QStringLiteral("\u00ABlName\u00BB");
    document->replaceAll(key, QStringLiteral("a\u00ABb\nc&"), options, document->contentRange());
    (void)document->bookmarkNames();
    for (const QString& name : document->bookmarkNames()) {
        const auto range = document->bookmarkRange(name);
        if (!range || range->start < 0 || range->end > document->length() || range->start > range->end) {
            std::abort();
        }
    }
    document->setCustomProperty({"Db Filed", platform::wordproc::PropertyType::String, "No", false});
    const QString text = document->content();
    std::unique_ptr<Document> again;
    try {
        again = Document::fromPackage(Package::fromBytes(document->package().toBytes(), "again"), "again.docx");
    } catch (const DocumentError&) {
        std::abort();  // what we wrote must open
    }
    if (again->content() != text || again->find(key, options, again->contentRange()).has_value() ||
        again->customPropertyValue("Db Filed").toString() != "No") {
        std::abort();
    }
    return 0;
}
