#pragma once
// Framing of block ciphers: a subclass supplies the block size, the key schedule and the
// enciphering and deciphering of one block in the block buffer; TCrypto cuts the data
// into blocks, applies the chaining mode (ECB, CBC, CFB with full-block feedback) and
// pads a trailing partial block with zero bytes (ECB and CBC).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace engine {

enum class TSourceType { SourceFile, SourceByteArray, SourceString };
enum class TCipherMode { ECBMode, CBCMode, CFBMode };

// A file could not be opened, read or written.
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class TCrypto {
public:
    static constexpr int kChunk = 4096;  // file chunk and byte-array piece
    static constexpr int kMaxBlockSize = 64;

    virtual ~TCrypto();
    TCrypto(const TCrypto&) = delete;
    TCrypto& operator=(const TCrypto&) = delete;

    // The key text; kept only inside the instance and overwritten with zeros when the
    // instance is destroyed or the key replaced.
    void setKey(const QByteArray& key);

    TSourceType InputType = TSourceType::SourceFile;
    QString InputFilePath;
    QString OutputFilePath;  // created or overwritten by a file run
    QByteArray InputString;  // held; a run does not act on it
    // Input bytes of a byte-array run; grows by the padding of ECB and CBC runs, so that
    // afterwards it gives the output length. A file run sets it per chunk.
    int InputLength = 0;
    TCipherMode CipherMode = TCipherMode::ECBMode;
    // Initialisation vector text; a CBC or CFB run that needs it while empty makes a
    // random one of printable characters. Keep it beside the cipher text.
    QByteArray IVector;
    // Byte-array input and output; the output area must hold InputLength rounded up to
    // whole blocks. Output may be the input itself.
    const uint8_t* InputBuffer = nullptr;
    uint8_t* OutputBuffer = nullptr;

    // Deciphers according to InputType. keep = false rebuilds the key schedule and (CBC,
    // CFB) reloads the chaining register from IVector; keep = true continues where the
    // previous run stopped, so a long input may be fed in several runs.
    void Run(bool keep);

    // Encipher or decipher InputLength bytes of InputBuffer into OutputBuffer.
    virtual void EncipherBuffer();
    virtual void DecipherBuffer();

protected:
    explicit TCrypto(int blockSize);

    virtual void EncipherBlock() = 0;  // the block buffer, in place
    virtual void DecipherBlock() = 0;
    virtual void SetupKey() = 0;  // from key()

    const QByteArray& key() const { return key_; }
    // The block to encipher or decipher in place: the block buffer, or (in ECB runs) the
    // block's own place in the output.
    uint8_t* blockBuffer() { return blockAt_; }
    int blockSize() const { return blockSize_; }

private:
    void prepare();
    void loadRegister();
    void processBuffer(bool encipher);
    void processPiece(bool encipher, int length, uint8_t* out);
    void runFile();

    QByteArray key_;
    std::unique_ptr<uint8_t[]> register_;  // chaining register, made on first need
    bool keyReady_ = false;
    uint8_t work_[kChunk + 1] = {};
    uint8_t block_[kMaxBlockSize + 1] = {};
    uint8_t* blockAt_ = block_;
    uint8_t blockSize_;
};

}  // namespace engine
