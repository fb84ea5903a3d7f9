// The cipher framing on arbitrary input: the first bytes choose the mode, the key length
// and a split point, the rest is the data. Deciphering what was enciphered gives the data
// back (with the zero padding of ECB and CBC) in one run, in place, or in two runs that
// keep the chain; nothing is written past the padded length.
#include "reader/engine/cipher/blowfish.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Setup {
    engine::TCipherMode mode;
    QByteArray key;
};

void start(engine::TBlowFish& cipher, const Setup& setup) {
    cipher.setKey(setup.key);
    cipher.CipherMode = setup.mode;
    cipher.IVector = "k7!Qz}a%";
    // A string run does no work; it builds the key schedule and loads the register.
    cipher.InputType = engine::TSourceType::SourceString;
    cipher.Run(false);
    cipher.InputType = engine::TSourceType::SourceByteArray;
}

// Passes length bytes of in from offset `from`; the output area holds exactly the padded
// length, so a write beyond it is reported. run: through Run(keep), else EncipherBuffer.
Bytes pass(engine::TBlowFish& cipher, const Bytes& in, size_t from, size_t length, int run, bool keep) {
    Bytes out((length + 7) / 8 * 8);
    cipher.InputBuffer = in.data() + from;
    cipher.OutputBuffer = out.data();
    cipher.InputLength = static_cast<int>(length);
    if (run) {
        cipher.Run(keep);
    } else {
        cipher.EncipherBuffer();
    }
    if (static_cast<size_t>(cipher.InputLength) > out.size()) std::abort();
    out.resize(static_cast<size_t>(cipher.InputLength));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const Setup setup{static_cast<engine::TCipherMode>(data[0] % 3),
                      QByteArray(reinterpret_cast<const char*>(data + 3),
                                 static_cast<qsizetype>(std::min<size_t>(data[1] % 70, size - 3)))};
    const Bytes plain(data + 3 + setup.key.size(), data + size);
    const bool cfb = setup.mode == engine::TCipherMode::CFBMode;

    engine::TBlowFish encipher;
    start(encipher, setup);
    const Bytes cipherText = pass(encipher, plain, 0, plain.size(), 0, true);
    Bytes expected = plain;
    if (!cfb) expected.resize((plain.size() + 7) / 8 * 8, 0);
    if (cipherText.size() != expected.size()) std::abort();

    engine::TBlowFish decipher;
    start(decipher, setup);
    if (pass(decipher, cipherText, 0, cipherText.size(), 1, false) != expected) std::abort();

    // In place: the output area is the input itself.
    Bytes inPlace = cipherText;
    decipher.InputBuffer = inPlace.data();
    decipher.OutputBuffer = inPlace.data();
    decipher.InputLength = static_cast<int>(inPlace.size());
    decipher.Run(false);
    if (inPlace != expected) std::abort();

    // Two runs over whole blocks continue the chain.
    const size_t split = std::min(cipherText.size(), size_t{data[2]} * 8);
    Bytes joined = pass(decipher, cipherText, 0, split, 1, false);
    const Bytes rest = pass(decipher, cipherText, split, cipherText.size() - split, 1, true);
    joined.insert(joined.end(), rest.begin(), rest.end());
    if (joined != expected) std::abort();
    return 0;
}
