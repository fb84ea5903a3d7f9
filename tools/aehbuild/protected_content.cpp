// Protected page content for fixtures: packed with the compressed stream, enciphered
// with Blowfish (ECB) under the key made from the password, then the packed length.

#include "reader/engine/cipher/blowfish.h"
#include "reader/engine/codec/lzrw1.h"
#include "tools/aehbuild/aehbuild.h"

#include <QBuffer>
#include <QtEndian>

namespace aehbuild {

QByteArray protectContent(const QByteArray& plain, const QByteArray& password, bool fastFormat) {
    QByteArray input = plain;
    QBuffer in(&input);
    QByteArray packed;
    QBuffer out(&packed);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    engine::Tlzrw1Core core;
    core.UseStream = true;
    core.InputStream = &in;
    core.OutputStream = &out;
    core.CompressMode = fastFormat ? engine::TCompressMode::Fast : engine::TCompressMode::Good;
    core.Compress();

    // The key: the password in lower case, padded with a fixed text, 16 characters.
    const QByteArray key = (password.toLower() + "7305916284fbdcea").left(16);
    QByteArray cipherText((packed.size() + 7) / 8 * 8, '\0');
    engine::TBlowFish cipher;
    cipher.setKey(key);
    cipher.CipherMode = engine::TCipherMode::ECBMode;
    cipher.InputBuffer = reinterpret_cast<const uint8_t*>(packed.constData());
    cipher.InputLength = static_cast<int>(packed.size());
    cipher.OutputBuffer = reinterpret_cast<uint8_t*>(cipherText.data());
    cipher.EncipherBuffer();

    char length[4];
    qToLittleEndian(static_cast<qint32>(packed.size()), length);
    return cipherText + QByteArray(length, 4);
}

}  // namespace aehbuild
