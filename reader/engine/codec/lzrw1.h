#pragma once
// The compressed stream: an 8-byte header (format id, uncompressed size) and a body in the
// fast format (LZRW1-KH blocks of 32768 bytes) or the good format (one LZH bit stream).
// Tlzrw1Core frames the data and drives the codecs; it links no widget code, so the
// document engine, the fuzzers and the benchmarks use it alone. The panel Tlzrw1
// (reader/engine/views) shows its progress texts as its caption.

#include "reader/engine/codec/lzh.h"
#include "reader/engine/codec/lzrw1kh.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>

class QIODevice;

namespace engine {

enum class TCompressMode { Good, Fast, Auto };

// Every failure of a compression run; message() is the text shown to the user.
class ELzrw1Exception : public std::runtime_error {
public:
    explicit ELzrw1Exception(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

class Tlzrw1Core {
public:
    static constexpr int32_t kFastId = 0x4C5A5257;  // bytes "WRZL"
    static constexpr int32_t kGoodId = 0x4C5A4821;  // bytes "!HZL"
    static constexpr int kBufferSize = TLZR::kBlockSize + 16;

    Tlzrw1Core();
    ~Tlzrw1Core();
    Tlzrw1Core(const Tlzrw1Core&) = delete;
    Tlzrw1Core& operator=(const Tlzrw1Core&) = delete;

    // True: read InputStream, write OutputStream (from their current positions; the
    // caller owns both). False: read the file InputFile, create the file OutputFile.
    bool UseStream = false;
    QString InputFile;
    QString OutputFile;
    TCompressMode CompressMode = TCompressMode::Good;
    int Threshold = 40;  // percentage Advise compares the sampled fast ratio with
    QIODevice* InputStream = nullptr;
    QIODevice* OutputStream = nullptr;

    // Receives the progress and result texts of a run (the panel sets it while visible).
    std::function<void(const QString&)> ShowText;
    // Called after every physical read and checked write, so a window can keep handling
    // its events during a long run.
    std::function<void()> ProcessMessages;

    // Answer the bytes written (the header included, for Compress) or throw ELzrw1Exception.
    // A run started while another one is in progress on the same component (from an event
    // handled inside ProcessMessages) is refused with ELzrw1Exception; the first goes on.
    int32_t Compress();
    int32_t Decompress();
    // Samples the input and chooses between Fast and Good.
    TCompressMode Advise();

private:
    struct Run;
    friend struct Run;
    class Busy;
    bool running_ = false;
    TLZH lzh_;
    TLZR lzr_;
};

}  // namespace engine
