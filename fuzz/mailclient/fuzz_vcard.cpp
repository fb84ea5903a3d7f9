// Reads any bytes as a vCard file, then checks that writing is stable and that every
// contact field set on the card reads back as set.

#include "platform/mailclient/contact_fields.h"
#include "platform/mailclient/vcard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace platform::mailclient;

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::abort();
    }
}

constexpr ContactField kFields[] = {
    ContactField::FirstName,
    ContactField::MiddleName,
    ContactField::LastName,
    ContactField::FullName,
    ContactField::JobTitle,
    ContactField::Department,
    ContactField::HomeTelephoneNumber,
    ContactField::MobileTelephoneNumber,
    ContactField::HomeFaxNumber,
    ContactField::Email1Address,
    ContactField::User1,
    ContactField::User2,
    ContactField::User3,
    ContactField::User4,
    ContactField::CompanyName,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<VCard> card = VCard::parse(input);
    if (!card) return 0;
    for (ContactField field : kFields) (void)detail::readField(*card, field);
    (void)detail::cardItemClass(*card);

    // Writing what was read, and reading it again, gives the same bytes.
    const QByteArray written = card->serialize();
    std::optional<VCard> again = VCard::parse(written);
    check(again.has_value(), "re-reading the written card");
    check(again->serialize() == written, "writing the re-read card again");

    // Each field set from a piece of the input reads back unchanged after a rewrite.
    QString piece = QString::fromLatin1(input.left(24));
    piece.remove(QChar('\r'));
    int i = 0;
    for (ContactField field : kFields) detail::writeField(*again, field, piece + QString::number(i++));
    std::optional<VCard> reread = VCard::parse(again->serialize());
    check(reread.has_value(), "re-reading the card with its fields set");
    i = 0;
    for (ContactField field : kFields) {
        const QString value = detail::readField(*reread, field);
        if (value != piece + QString::number(i)) std::fprintf(stderr, "field %d: %s\n", i, qPrintable(value));
        check(value == piece + QString::number(i++), "a field read back after setting it");
    }
    return 0;
}
