#include "reader/engine/cipher/crypto.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include <openssl/crypto.h>

namespace engine {

namespace {

void clear(QByteArray& text) {
    if (!text.isEmpty()) OPENSSL_cleanse(text.data(), static_cast<size_t>(text.size()));
}

}  // namespace

TCrypto::TCrypto(int blockSize) : blockSize_(static_cast<uint8_t>(blockSize)) {}

TCrypto::~TCrypto() {
    register_.reset();
    clear(key_);
    OPENSSL_cleanse(work_, sizeof work_);
    OPENSSL_cleanse(block_, sizeof block_);
}

void TCrypto::setKey(const QByteArray& key) {
    clear(key_);
    key_ = QByteArray(key.constData(), key.size());  // a private copy, never shared
    keyReady_ = false;
}

void TCrypto::loadRegister() {
    if (IVector.isEmpty()) {
        // 93 printable characters, "!" to "}".
        std::mt19937 random(
            static_cast<uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
        std::uniform_int_distribution<int> printable(33, 125);
        for (int i = 0; i < blockSize_; ++i) IVector.append(static_cast<char>(printable(random)));
    }
    if (!register_) register_.reset(new uint8_t[blockSize_]);
    // A shorter vector fills the rest of the register with zeros.
    std::memset(register_.get(), 0, blockSize_);
    std::memcpy(register_.get(), IVector.constData(), std::min<size_t>(blockSize_, IVector.size()));
}

void TCrypto::prepare() {
    if (!keyReady_) {
        SetupKey();
        keyReady_ = true;
    }
    if (CipherMode != TCipherMode::ECBMode && !register_) loadRegister();
}

void TCrypto::Run(bool keep) {
    if (!keep) {
        SetupKey();
        keyReady_ = true;
        if (CipherMode != TCipherMode::ECBMode) loadRegister();
    }
    switch (InputType) {
        case TSourceType::SourceFile:
            runFile();
            break;
        case TSourceType::SourceByteArray:
            DecipherBuffer();
            break;
        case TSourceType::SourceString:
            break;
    }
}

void TCrypto::EncipherBuffer() {
    processBuffer(true);
}

void TCrypto::DecipherBuffer() {
    processBuffer(false);
}

// Passes InputLength bytes through the work buffer in pieces of kChunk bytes (a multiple
// of every block size) with the register carried over; only the last piece is padded,
// and the padding is added in the work buffer (ECB: in the output area), never beyond
// the padded length and never in a separate input.
void TCrypto::processBuffer(bool encipher) {
    const int total = std::max(InputLength, 0);
    if (total == 0) {
        InputLength = 0;
        return;
    }
    prepare();
    int produced = 0;
    for (int offset = 0; offset < total; offset += kChunk) {
        int length = std::min(kChunk, total - offset);
        if (CipherMode == TCipherMode::ECBMode) {
            // Blocks are independent: each is worked on in place at its own place in the
            // output, which holds the padded length.
            uint8_t* const out = OutputBuffer + offset;
            if (InputBuffer + offset != out) std::memmove(out, InputBuffer + offset, static_cast<size_t>(length));
            while (length % blockSize_ != 0) out[length++] = 0;
            for (int k = 0; k < length; k += blockSize_) {
                blockAt_ = out + k;
                encipher ? EncipherBlock() : DecipherBlock();
            }
            blockAt_ = block_;
            produced = offset + length;
            continue;
        }
        if (InputBuffer + offset != work_) std::memmove(work_, InputBuffer + offset, static_cast<size_t>(length));
        if (CipherMode != TCipherMode::CFBMode) {
            while (length % blockSize_ != 0) work_[length++] = 0;
        }
        processPiece(encipher, length, OutputBuffer + offset);
        produced = offset + length;
    }
    InputLength = produced;
}

void TCrypto::processPiece(bool encipher, int length, uint8_t* out) {
    const int bs = blockSize_;
    uint8_t* const reg = register_.get();
    switch (CipherMode) {
        case TCipherMode::ECBMode:  // worked on in place by processBuffer
            break;
        case TCipherMode::CBCMode:
            for (int k = 0; k < length; k += bs) {
                if (encipher) {
                    for (int i = 0; i < bs; ++i) block_[i] = work_[k + i] ^ reg[i];
                    EncipherBlock();
                    std::memcpy(reg, block_, static_cast<size_t>(bs));
                } else {
                    std::memcpy(block_, work_ + k, static_cast<size_t>(bs));
                    DecipherBlock();
                    for (int i = 0; i < bs; ++i) block_[i] ^= reg[i];
                    std::memcpy(reg, work_ + k, static_cast<size_t>(bs));  // before out may overwrite it
                }
                std::memcpy(out + k, block_, static_cast<size_t>(bs));
            }
            break;
        case TCipherMode::CFBMode:
            for (int k = 0; k < length; k += bs) {
                const int segment = std::min(bs, length - k);
                std::memcpy(block_, reg, static_cast<size_t>(bs));
                EncipherBlock();
                if (!encipher && segment == bs) std::memcpy(reg, work_ + k, static_cast<size_t>(bs));
                for (int i = 0; i < segment; ++i) out[k + i] = work_[k + i] ^ block_[i];
                if (encipher && segment == bs) std::memcpy(reg, out + k, static_cast<size_t>(bs));
            }
            break;
    }
}

// Deciphers InputFilePath into OutputFilePath in chunks of kChunk bytes; the register
// carries over, so the result equals one pass and only the last chunk is padded.
void TCrypto::runFile() {
    QFile input(InputFilePath);
    if (!input.open(QIODevice::ReadOnly)) throw EInOutError(input.errorString() + QStringLiteral(": ") + InputFilePath);
    QFile output(OutputFilePath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(output.errorString() + QStringLiteral(": ") + OutputFilePath);
    const uint8_t* const callerInput = InputBuffer;
    uint8_t* const callerOutput = OutputBuffer;
    struct RestorePointers {
        TCrypto& c;
        const uint8_t* in;
        uint8_t* out;
        ~RestorePointers() {
            c.InputBuffer = in;
            c.OutputBuffer = out;
        }
    } restore{*this, callerInput, callerOutput};
    qint64 got = 0;
    do {
        got = input.read(reinterpret_cast<char*>(work_), kChunk);
        if (got < 0) throw EInOutError(input.errorString() + QStringLiteral(": ") + InputFilePath);
        InputLength = static_cast<int>(got);
        InputBuffer = work_;
        OutputBuffer = work_;
        DecipherBuffer();
        if (output.write(reinterpret_cast<const char*>(work_), InputLength) != InputLength)
            throw EInOutError(output.errorString() + QStringLiteral(": ") + OutputFilePath);
    } while (got == kChunk);
    if (!output.flush()) throw EInOutError(output.errorString() + QStringLiteral(": ") + OutputFilePath);
}

}  // namespace engine
