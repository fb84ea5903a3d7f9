#pragma once
// Blowfish (8-byte blocks) in the cipher framing; the block operations are libcrypto's.

#include "reader/engine/cipher/crypto.h"

#include <memory>

namespace engine {

class TBlowFish final : public TCrypto {
public:
    TBlowFish();
    ~TBlowFish() override;

protected:
    void EncipherBlock() override;
    void DecipherBlock() override;
    // Keys of 8 to 65 characters key the cipher; any other length counts as an empty key.
    void SetupKey() override;

private:
    struct Schedule;
    std::unique_ptr<Schedule> schedule_;
};

}  // namespace engine
