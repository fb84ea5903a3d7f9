/*
 * Frames data for two codecs and moves it between files or caller-owned streams. A run resolves
 * its input and output devices, pushes blocks or single bytes through the chosen codec by way of
 * two I/O buffers, and counts the bytes on both sides. Those counters drive the progress text, the
 * final ratio and the size check that ends decompression. The component's methods take the busy
 * flag first and then build the run state, so the buffers and files are gone before the flag is
 * cleared.
 */
#include "reader/engine/codec/lzrw1.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <cstring>
#include <memory>
#include <new>

namespace engine {

// The base class keeps a UTF-8 copy for what(), while message_ keeps the QString for display
// without a conversion back.
ELzrw1Exception::ELzrw1Exception(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

constexpr int kChunk = TLZR::kBlockSize;
// A stored block is one flag byte followed by up to 32768 raw bytes, so 32769 is the largest
// length CompressBlock can answer.
constexpr int kMaxStoredLength = TLZR::kBlockSize + 1;
// 98304 bytes. From this size on, both samples taken by advise are full blocks that do not
// overlap.
constexpr int64_t kSmallInput = 3 * int64_t{kChunk};

// What a run actually uses once the mode is settled; there is no counterpart to Auto here.
enum class Format { Fast, Good };

// Writes the lowest byte first, whatever the byte order of the machine: 0x4C5A4821 becomes 21 48
// 5A 4C. The shifts work on an unsigned copy so that negative values need no special care.
void putInt32(uint8_t* at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Inverse of putInt32: starts at the highest byte and shifts it up as the lower ones follow. A
// field whose top bit is set comes back negative, which decompress refuses when it is the size.
int32_t getInt32(const uint8_t* at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
    return static_cast<int32_t>(v);
}

// Ratio in percent; an empty input shows 0 rather than dividing by zero.
qint64 percent(qint64 part, qint64 whole) {
    // Multiplies before dividing, since part / whole alone would be 0 for nearly every shrunken
    // input; the result is cut, not rounded, so 1 of 3 gives 33.
    return whole > 0 ? part * 100 / whole : 0;
}

}  // namespace

// The state of one Compress, Decompress or Advise: buffers, files, counters. Files and
// buffers are released by the destructor on every exit path; a failed run in file mode
// leaves no output file behind and an earlier file of that name as it was.
struct Tlzrw1Core::Run {
    Tlzrw1Core& c;
    std::unique_ptr<uint8_t[]> in;
    // Must hold the two length bytes plus the target space CompressBlock requires: 2 + 32768 + 8 =
    // 32778, within the 32784 bytes of kBufferSize.
    std::unique_ptr<uint8_t[]> out;
    QFile inFile;
    // The output file replaces an existing one only when the run succeeds.
    QSaveFile outFile;
    // Neither pointer owns its device: they point at the caller's streams or at inFile and outFile
    // above, so the reading and writing code below is the same for both modes.
    QIODevice* input = nullptr;
    QIODevice* output = nullptr;
    Format format = Format::Fast;
    // Compression counts the source bytes here; decompression counts the compressed bytes, header
    // included.
    qint64 bytesIn = 0;
    // Grows only when writeAll succeeds, so bytes still waiting in the output buffer are not
    // counted yet.
    qint64 bytesOut = 0;
    // Buffered reader and writer of the good format (0-based here).
    int fill = 0;
    // The unread input is in[readPos..fill); out[0..writePos) waits to be written.
    int readPos = 0;
    int writePos = 0;

    explicit Run(Tlzrw1Core& core) : c(core) {}

    // After a successful commit the file is closed and this does nothing. If it is still open, the
    // run failed, and cancelling drops the temporary data.
    ~Run() {
        if (outFile.isOpen()) outFile.cancelWriting();
    }

    bool allocate() {
        // The nothrow form turns an allocation failure into a null pointer, which the callers
        // report with their own message text.
        in.reset(new (std::nothrow) uint8_t[kBufferSize]);
        out.reset(new (std::nothrow) uint8_t[kBufferSize]);
        return in && out;
    }

    [[noreturn]] void fail(const QString& message) { throw ELzrw1Exception(message); }

    QString readError() const {
        return c.UseStream ? QStringLiteral("Lzrw1 : Error reading from input stream !")
                           : QStringLiteral("Lzrw1 : Error reading from input file : ") + c.InputFile;
    }
    QString writeError() const {
        return c.UseStream ? QStringLiteral("Lzrw1 : Error writing to output stream !")
                           : QStringLiteral("Lzrw1 : Error writing to output file : ") + c.OutputFile;
    }
    QString sizeError() const {
        return format == Format::Fast
                   ? QStringLiteral("Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !")
                   : QStringLiteral("Lzrw1 (LZH decompression) : Original and compressed sizes do not match !");
    }
    QString headerError() const {
        return c.UseStream ? QStringLiteral("Lzrw1 decompression : input stream contains no valid header !")
                           : c.InputFile + QStringLiteral(" : Lzrw1 decompression : this file has no valid header !");
    }

    void show(const QString& text) {
        if (c.ShowText) c.ShowText(text);
    }
    void processMessages() {
        if (c.ProcessMessages) c.ProcessMessages();
    }
    void progress() {
        // Leaves before the text is built, so a run without a listener does not pay for string
        // work per block.
        if (!c.ShowText) return;
        show((format == Format::Fast ? QStringLiteral("(LZRW1/KH) Bytes in : ") : QStringLiteral("(LZH) Bytes in : ")) +
             QString::number(bytesIn) + QStringLiteral(" Bytes out : ") + QString::number(bytesOut));
    }

    // Seeking to the current position moves nothing but fails on a sequential device such as a
    // socket, which is therefore refused.
    static bool usable(QIODevice* device) { return device && device->isOpen() && device->seek(device->pos()); }

    void openInput() {
        if (c.UseStream) {
            if (!usable(c.InputStream))
                fail(QStringLiteral("Lzrw1 (de)compression : Failed to initialize input stream !"));
            input = c.InputStream;
        } else {
            inFile.setFileName(c.InputFile);
            if (!inFile.open(QIODevice::ReadOnly))
                fail(QStringLiteral("Lzrw1 (de)compression : Failed to open input file : ") + c.InputFile);
            input = &inFile;
        }
    }

    void openOutput() {
        if (c.UseStream) {
            if (!usable(c.OutputStream))
                fail(QStringLiteral("Lzrw1 (de)compression : Failed to initialize output stream !"));
            output = c.OutputStream;
        } else {
            outFile.setFileName(c.OutputFile);
            if (!outFile.open(QIODevice::WriteOnly))
                fail(QStringLiteral("Lzrw1 (de)compression : Failed to open output file : ") + c.OutputFile);
            output = &outFile;
        }
    }

    // Reads until count bytes or the end of the input; answers -1 on a read error.
    qint64 readUpTo(uint8_t* to, qint64 count) {
        qint64 got = 0;
        while (got < count) {
            // A device may give fewer bytes than asked for before its end, so the loop goes on
            // until a read gives 0. The fast format depends on this: a short block marks the end
            // of its body.
            const qint64 n = input->read(reinterpret_cast<char*>(to) + got, count - got);
            if (n < 0) return -1;
            if (n == 0) break;
            got += n;
        }
        processMessages();
        return got;
    }

    // Reads exactly count bytes of the compressed data: a read that fails or gives fewer
    // bytes (the input ends early) is a read error, not a size mismatch.
    void readExactly(uint8_t* to, qint64 count) {
        // The -1 of a failed read differs from count too, so one comparison covers both cases.
        if (readUpTo(to, count) != count) fail(readError());
        bytesIn += count;
    }

    // Whether the input still holds count bytes; reads them (into the input buffer, one
    // buffer at a time) to find out.
    bool holdsBytes(qint64 count) {
        // Overwrites the input buffer and consumes the input, which is acceptable because its
        // caller ends the run whatever the answer. A length of 65535 is read as 32784 and then
        // 32751 bytes.
        while (count > 0) {
            const qint64 piece = qMin<qint64>(count, kBufferSize);
            if (readUpTo(in.get(), piece) != piece) return false;
            count -= piece;
        }
        return true;
    }

    void writeAll(const uint8_t* from, qint64 count) {
        if (count == 0) return;
        if (output->write(reinterpret_cast<const char*>(from), count) != count) fail(writeError());
        bytesOut += count;
        processMessages();
    }

    // The good format's byte-transfer routines over the I/O buffers.
    static int lzhRead(void* context, uint8_t* buffer, int count) {
        auto& run = *static_cast<Run*>(context);
        // Refills only when the buffer is used up, so the codec's single-byte calls cost one
        // device read per 32768 bytes. An exception thrown here passes through the codec to the
        // caller of the run.
        if (run.readPos >= run.fill) {
            const qint64 n = run.readUpTo(run.in.get(), kChunk);
            if (n < 0)
                run.fail(run.c.UseStream ? QStringLiteral("Lzrw1 : Error reading from input stream ! (LZH)")
                                         : QStringLiteral("Lzrw1 : Error reading from input file : ") +
                                               run.c.InputFile + QStringLiteral(" (LZH)"));
            run.fill = static_cast<int>(n);
            run.readPos = 0;
            run.bytesIn += n;
            // At the end of the input nothing was loaded, so this must return before the buffer is
            // indexed. fill and readPos are both 0 then, and a further call tries the device
            // again.
            if (n == 0) return 0;
            run.progress();
        }
        *buffer = run.in[run.readPos++];
        return count;
    }

    static int lzhWrite(void* context, uint8_t* buffer, int count) {
        auto& run = *static_cast<Run*>(context);
        // With 32768 bytes waiting, one more would pass the chunk, so the buffer is emptied first
        // and the new byte lands at index 0.
        if (run.writePos + count > kChunk) run.flushWriter();
        run.out[run.writePos++] = *buffer;
        return count;
    }

    // Also has to be called once after the codec returns, because lzhWrite leaves the last, partly
    // filled buffer waiting.
    void flushWriter() {
        writeAll(out.get(), writePos);
        writePos = 0;
        progress();
    }

    // The size goes into the header ahead of the body, so it must be known before anything is
    // written. The answer counts the 8 header bytes.
    int32_t compress(TCompressMode mode) {
        format = mode == TCompressMode::Fast ? Format::Fast : Format::Good;
        if (!allocate()) fail(QStringLiteral("Lzrw1 (de)compression : Failed to get memory for I/O buffers !"));
        qint64 size = -1;
        if (c.UseStream) {
            // The body holds what follows the current position, so that is the size recorded.
            if (c.InputStream) size = c.InputStream->size() - c.InputStream->pos();
            // A null stream leaves size at -1 and ends here as well. For a stream of 1000 bytes
            // standing at position 200, the recorded size is 800.
            if (size < 0) fail(QStringLiteral("Lzrw1 compression : Failed to obtain the size of the input stream !"));
            openInput();
        } else {
            openInput();
            size = inFile.size();
            if (size < 0) fail(QStringLiteral("Lzrw1 compression : Failed to obtain the size of : ") + c.InputFile);
        }
        openOutput();

        uint8_t header[8];
        putInt32(header, format == Format::Fast ? kFastId : kGoodId);
        putInt32(header + 4, static_cast<int32_t>(size));
        writeAll(header, 8);
        bytesIn = 0;

        if (format == Format::Fast) {
            qint64 n = 0;
            // Runs at least once, and again after each full block, so the body ends with a block
            // of fewer than 32768 bytes. An input of exactly 32768 bytes gets a second, empty
            // block: length 1, holding just the stored flag.
            do {
                n = readUpTo(in.get(), kChunk);
                if (n < 0)
                    fail(c.UseStream ? QStringLiteral("Lzrw1 : Error reading from input stream ! (LZRW1/KH)")
                                     : QStringLiteral("Lzrw1 : Error reading from input file : ") + c.InputFile +
                                           QStringLiteral(" (LZRW1/KH)"));
                bytesIn += n;
                progress();
                // The block is coded two bytes into the buffer so that its length can be put in
                // front and both written in one call.
                const int length = c.lzr_.CompressBlock(in.get(), static_cast<int>(n), out.get() + 2);
                // Low byte first; the largest length, 32769, is stored as 01 80.
                out[0] = static_cast<uint8_t>(length);
                out[1] = static_cast<uint8_t>(length >> 8);
                writeAll(out.get(), length + 2);
                progress();
            } while (n == kChunk);
        } else {
            fill = readPos = writePos = 0;
            c.lzh_.Encode(&Run::lzhRead, &Run::lzhWrite, this);
            flushWriter();
        }
        finish(false);
        return static_cast<int32_t>(bytesOut);
    }

    // The output is opened before the header is checked: in file mode an existing file stays
    // untouched until finish commits. In stream mode, blocks written before a failure remain in
    // the caller's stream.
    int32_t decompress() {
        if (!allocate()) fail(QStringLiteral("Lzrw1 (de)compression : Failed to get memory for I/O buffers !"));
        openInput();
        openOutput();

        uint8_t header[4];
        readExactly(header, 4);
        const int32_t id = getInt32(header);
        if (id != kFastId && id != kGoodId) fail(headerError());
        // Set before the size is checked, because sizeError picks its text by format.
        format = id == kFastId ? Format::Fast : Format::Good;
        bytesOut = 0;
        readExactly(header, 4);
        const int32_t size = getInt32(header);
        if (size < 0) fail(sizeError());

        if (format == Format::Fast) {
            int n = 0;
            do {
                uint8_t stored[2];
                readExactly(stored, 2);
                // Two bytes can express up to 65535, more than the input buffer holds, so the
                // limit below must be tested before the block is read.
                const int length = stored[0] | (stored[1] << 8);
                // A length the format never stores is damage; when its bytes are not
                // even there, the input ended early, like any other short read.
                if (length > kMaxStoredLength) fail(holdsBytes(length) ? sizeError() : readError());
                readExactly(in.get(), length);
                progress();
                n = TLZR::DecompressBlock(in.get(), length, out.get(), kChunk);
                // A damaged block, or one that would pass the recorded size, ends the run
                // before anything of it is written.
                if (n < 0 || bytesOut + n > size) fail(sizeError());
                writeAll(out.get(), n);
                progress();
            } while (n == kChunk);
        } else {
            // Decode pulls bytes through lzhRead from just behind the header, which was read
            // directly from the device and not through this buffer.
            fill = readPos = writePos = 0;
            c.lzh_.Decode(size, &Run::lzhRead, &Run::lzhWrite, this);
            flushWriter();
        }
        // Has to follow flushWriter, which brings bytesOut up to date, and precede finish, so that
        // output of the wrong size is not committed. It catches a body that ended early as well as
        // a last match that ran past the size.
        if (bytesOut != size) fail(sizeError());
        finish(true);
        return static_cast<int32_t>(bytesOut);
    }

    void finish(bool decompressed) {
        // The commit comes before the success text because it can still fail; only then does the
        // new file take the place of an old one.
        if (outFile.isOpen() && !outFile.commit()) fail(writeError());
        if (inFile.isOpen()) inFile.close();
        // Output over input in both directions: 10000 bytes packed into 4000 report 40%, and
        // unpacking them reports 250%.
        const QString result = (decompressed ? QStringLiteral("successfully decompressed at ")
                                             : QStringLiteral("successfully compressed at ")) +
                               QString::number(percent(bytesOut, bytesIn)) + QStringLiteral("%");
        if (!c.UseStream) {
            show(c.InputFile + QStringLiteral(" : Lzrw1 : ") + result);
        } else if (decompressed) {
            show(QStringLiteral("LZrw1 : inputstream ") + result);
        } else {
            show(QStringLiteral("Lzrw1 : inputstream ") + result);
        }
    }

    // Runs two sample blocks through the fast codec and recommends Fast if they shrink below
    // Threshold percent, otherwise Good. No output device is opened.
    TCompressMode advise() {
        if (c.UseStream) {
            show(QStringLiteral("Guessing the best compression mode for the inputstream"));
        } else {
            show(QStringLiteral("Guessing the best compression mode for : ") + c.InputFile);
        }
        if (!allocate()) fail(QStringLiteral("Lzrw1 advise : Error getting I/O buffers"));
        qint64 size = -1;
        qint64 streamPosition = 0;
        if (c.UseStream) {
            if (c.InputStream && c.InputStream->isOpen()) size = c.InputStream->size();
            if (size < 0) fail(QStringLiteral("Lzrw1 advise : can not get size of inputstream !"));
            streamPosition = c.InputStream->pos();
            // Sampling offsets count from the start of the stream, not from the caller's position,
            // which was saved just above.
            if (!c.InputStream->seek(0)) fail(QStringLiteral("Lzrw1 edvise : can not initialize the input stream!"));
            input = c.InputStream;
        } else {
            const QFileInfo info(c.InputFile);
            if (!info.isFile()) fail(QStringLiteral("Lzrw1 advise : can not get the size of : ") + c.InputFile);
            size = info.size();
            inFile.setFileName(c.InputFile);
            if (!inFile.open(QIODevice::ReadOnly))
                fail(QStringLiteral("Lzrw1 advise : can open input file : ") + c.InputFile);
            input = &inFile;
        }
        // Puts the caller's stream back on return and on an exception alike. Compress relies on
        // this in Auto mode, since it codes from the current position. In file mode the run's own
        // file needs no restoring.
        struct Restore {
            Run& run;
            qint64 position;
            ~Restore() {
                if (run.c.UseStream) run.c.InputStream->seek(position);
            }
        } restore{*this, streamPosition};

        if (size < kSmallInput) {
            // Replaces an Auto setting too, so a later Compress goes straight to Good unless the
            // caller sets the mode again.
            c.CompressMode = TCompressMode::Good;
            show(QStringLiteral("Lzrw1 recommends GOOD compression :  small file !!"));
            return TCompressMode::Good;
        }
        qint64 compressed = 0;
        qint64 sampled = 0;
        // One block from about a third and one from about two thirds of the input, rounded down to
        // a block boundary: a size of 100000 gives offsets 32768 and 65536.
        for (const qint64 offset : {size / 3 / kChunk * kChunk, size * 2 / 3 / kChunk * kChunk}) {
            const qint64 n = input->seek(offset) ? readUpTo(in.get(), kChunk) : -1;
            if (n < 0)
                fail(c.UseStream ? QStringLiteral("Lzrw1 advise : input stream read error !")
                                 : QStringLiteral("Lzrw1 advise : read error on input file : ") + c.InputFile);
            sampled += n;
            // The coded bytes are thrown away and only the length counts. It is at most n + 1, so
            // data that does not shrink comes out at about 100%.
            compressed += c.lzr_.CompressBlock(in.get(), static_cast<int>(n), out.get());
        }
        const qint64 ratio = percent(compressed, sampled);
        // Compares byte counts, not the cut percentage. For 65536 sampled bytes and a threshold of
        // 40 the limit is 26214: 26213 gives Fast, while 26214 gives Good although the text then
        // shows 39%.
        if (compressed < sampled * c.Threshold / 100) {
            show(QStringLiteral("Lzrw1 recommends FAST compression : ") + QString::number(ratio) +
                 QStringLiteral("%."));
            return TCompressMode::Fast;
        }
        show(QStringLiteral("Lzrw1 recommends GOOD compression : ") + QString::number(ratio) + QStringLiteral("%."));
        return TCompressMode::Good;
    }
};

// Marks the component busy for one run: the codecs' tables and the buffers belong to that
// run, so a second one started from inside it would pull them away underneath it.
class Tlzrw1Core::Busy {
public:
    explicit Busy(Tlzrw1Core& core) : core_(core) {
        // Throwing before the flag is set matters: the destructor of a half-built object does not
        // run, so a refused call leaves the first run's flag in place.
        if (core_.running_)
            throw ELzrw1Exception(QStringLiteral("Lzrw1 (de)compression : a run is already in progress !"));
        core_.running_ = true;
    }
    ~Busy() { core_.running_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    Tlzrw1Core& core_;
};

Tlzrw1Core::Tlzrw1Core() = default;
Tlzrw1Core::~Tlzrw1Core() = default;

int32_t Tlzrw1Core::Compress() {
    // Advise takes the busy flag itself, so it must finish before this method takes it; the other
    // way round, Auto would be refused as a second run.
    const TCompressMode mode = CompressMode == TCompressMode::Auto ? Advise() : CompressMode;
    const Busy busy(*this);
    // Declared after busy and so destroyed before it: the flag stays set until files and buffers
    // are released.
    Run run(*this);
    return run.compress(mode);
}

// The format comes from the header of the input, so CompressMode plays no part here.
int32_t Tlzrw1Core::Decompress() {
    const Busy busy(*this);
    Run run(*this);
    return run.decompress();
}

// Uses a run of its own, so in Auto mode Compress opens the input and allocates the buffers a
// second time.
TCompressMode Tlzrw1Core::Advise() {
    const Busy busy(*this);
    Run run(*this);
    return run.advise();
}

}  // namespace engine
