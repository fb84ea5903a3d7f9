/*
 * Opens pages whose protection byte says they are enciphered, working on the content held in
 * memory. DecodifIfNeeded drives the rest: it gets a password from the book's password file or
 * from the user, passes a copy of the content to DecodeContent, and writes the result and a
 * changed protection byte back to the object. What lasts from one call to the next is the password
 * file: a typed password enters it after a page has opened, and one whose content fails to decode
 * is replaced by an empty entry.
 */
#include "reader/engine/docset/content_password.h"

#include "platform/dialogs/dialogs.h"
#include "reader/engine/cipher/blowfish.h"
#include "reader/engine/codec/lzrw1.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/ini_text.h"
#include "reader/engine/util/messages.h"

#include <QBuffer>
#include <QFileInfo>
#include <QtEndian>

namespace engine {
namespace {

const QByteArray KeyPad = "7305916284fbdcea";
constexpr int KeyLength = 16;
const QString Section = QStringLiteral("globalpasswords");

QString passwordKey(int number) {
    return QStringLiteral("pass") + QString::number(number);
}

}  // namespace

int PasswordNumber(int protection) {
    if (protection < 1 || protection > 254) {
        return -1;
    }
    // Adding 128 marks a page as deciphered without losing its number: 5 and 133 both give
    // password 5, and 128 gives 0.
    return protection < 128 ? protection : protection - 128;
}

QString EbookPasswordFile(const QString& bookPath) {
    const QFileInfo info(bookPath);
    const QString folder = info.path();
    // completeBaseName drops just the last suffix, so "/books/my.guide.xyz" gives
    // "/books/my.guide.erp".
    return folder + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".erp");
}

QByteArray ContentKey(const QString& password) {
    // The pad is as long as the key, so there are always 16 characters to take: a six-letter
    // password is followed by the first ten of the pad. Case is lost, and characters past the
    // sixteenth do not count.
    return (password.toLower().toLatin1() + KeyPad).left(KeyLength);
}

QString GetContentPassword(int p, const TAEHset& set, bool* asked) {
    if (asked) {
        *asked = false;
    }
    const int number = PasswordNumber(p);
    if (number < 0) {
        return {};
    }
    const QString file = EbookPasswordFile(set.AEHFileName());
    QString password = IniText::Load(file).Value(Section, passwordKey(number));
    // A stored empty password counts as missing, which is what makes ForgetContentPassword work.
    if (password.isEmpty()) {
        const std::optional<QString> typed = platform::dialogs::promptPassword(
            QStringLiteral("Scrivolt"), QStringLiteral("Please insert password #") + QString::number(number));
        password = typed.value_or(QString());
        if (asked) {
            *asked = true;
        }
    }
    return password;
}

void StoreContentPassword(int p, const TAEHset& set, const QString& password) {
    const int number = PasswordNumber(p);
    if (number < 0 || set.AEHFileName().isEmpty()) {
        return;
    }
    const QString file = EbookPasswordFile(set.AEHFileName());
    IniText ini = IniText::Load(file);
    ini.SetValue(Section, passwordKey(number), password);
    ini.Save(file);
}

void ForgetContentPassword(int p, const TAEHset& set) {
    StoreContentPassword(p, set, QString());
}

bool DecodeContent(QByteArray& content, const QString& password) {
    if (content.size() < 4) {
        return false;
    }
    // The last four bytes are the length, not ciphertext: 24 bytes of content leave 20 to
    // decipher, padded to 24, and a length above 24 is refused because the deciphered area could
    // not supply it.
    const qsizetype cipherLength = content.size() - 4;
    const qint32 packedLength = qFromLittleEndian<qint32>(content.constData() + cipherLength);
    // The deciphered area holds the ciphertext rounded up to whole blocks.
    const qsizetype padded = (cipherLength + 7) / 8 * 8;
    if (packedLength < 0 || packedLength > padded || cipherLength > INT_MAX - 8) {
        return false;
    }
    QByteArray plain(padded, '\0');
    {
        TBlowFish cipher;
        cipher.setKey(ContentKey(password));
        cipher.CipherMode = TCipherMode::ECBMode;
        cipher.InputType = TSourceType::SourceByteArray;
        cipher.InputBuffer = reinterpret_cast<const uint8_t*>(content.constData());
        cipher.InputLength = static_cast<int>(cipherLength);
        cipher.OutputBuffer = reinterpret_cast<uint8_t*>(plain.data());
        cipher.Run(false);
    }
    plain.truncate(packedLength);

    QBuffer input(&plain);
    QByteArray text;
    QBuffer output(&text);
    input.open(QIODevice::ReadOnly);
    output.open(QIODevice::WriteOnly);
    Tlzrw1Core core;
    core.UseStream = true;
    core.InputStream = &input;
    core.OutputStream = &output;
    try {
        core.Decompress();
    } catch (const ELzrw1Exception&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
    content = text;
    return true;
}

bool DecodifIfNeeded(TAEHoggetto& object) {
    const int p = object.Record().byteAt(layout::page::Protection);
    if (p == 0 || p > 128) {
        return true;
    }
    if (!object.ContentInMemory()) {
        ShowError(QStringLiteral("Illegal call in DecodifIfNeeded"));
        return true;
    }
    TAEHset* set = object.Set();
    if (!set) {
        return false;
    }
    bool asked = false;
    const QString password = GetContentPassword(p, *set, &asked);
    if (password.isEmpty()) {
        return false;
    }
    // Decoding works on a copy, so a failure leaves the object's own bytes for another try.
    QByteArray decoded = object.MemoryContent();
    if (!DecodeContent(decoded, password)) {
        // This password cannot open the page: forget it so that the next view asks again.
        ForgetContentPassword(p, *set);
        ShowError(QStringLiteral(
            "Password KO. Please exit from the application without saving, correct the problem, then restart it."));
        return false;
    }
    if (decoded.size() >= 4 && !decoded.startsWith("<Z S")) {
        // Deciphered with a wrong key that still decompressed: nothing is kept.
        return false;
    }
    // Only a password that opened the page is remembered.
    if (asked) {
        StoreContentPassword(p, *set, password);
    }
    object.MemoryContent() = decoded;
    // 5 becomes 133, so the next call returns at the first test; the mask turns 128 + 128 into 0,
    // the plain value, which returns there too.
    object.Record().setByte(layout::page::Protection, static_cast<quint8>((p + 128) & 0xFF));
    return true;
}

}  // namespace engine
