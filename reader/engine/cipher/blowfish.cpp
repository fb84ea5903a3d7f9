#include "reader/engine/cipher/blowfish.h"

// The BF_* block functions are deprecated in OpenSSL 3 but remain the library's Blowfish.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/crypto.h>

namespace engine {

struct TBlowFish::Schedule {
    BF_KEY key{};
};

TBlowFish::TBlowFish() : TCrypto(BF_BLOCK), schedule_(std::make_unique<Schedule>()) {}

TBlowFish::~TBlowFish() {
    OPENSSL_cleanse(&schedule_->key, sizeof schedule_->key);
}

void TBlowFish::EncipherBlock() {
    BF_ecb_encrypt(blockBuffer(), blockBuffer(), &schedule_->key, BF_ENCRYPT);
}

void TBlowFish::DecipherBlock() {
    BF_ecb_encrypt(blockBuffer(), blockBuffer(), &schedule_->key, BF_DECRYPT);
}

void TBlowFish::SetupKey() {
    const QByteArray& text = key();
    if (text.size() >= 8 && text.size() <= 65) {
        BF_set_key(&schedule_->key, static_cast<int>(text.size()),
                   reinterpret_cast<const unsigned char*>(text.constData()));
    } else {
        // An empty key XORs nothing into the initial subkeys, and neither does a single zero
        // byte; the schedule is then built from them as for any key.
        static const unsigned char zero = 0;
        BF_set_key(&schedule_->key, 1, &zero);
    }
}

}  // namespace engine
