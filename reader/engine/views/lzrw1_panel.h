#pragma once
// Tlzrw1: the compression component as a panel. Its caption shows the progress and result
// texts of a run while it is visible; the work itself is done by Tlzrw1Core.

#include "reader/engine/codec/lzrw1.h"

#include <QFrame>
#include <QString>

class QIODevice;

namespace engine {

class Tlzrw1 : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool UseStream READ UseStream WRITE setUseStream)
    Q_PROPERTY(QString InputFile READ InputFile WRITE setInputFile)
    Q_PROPERTY(QString OutputFile READ OutputFile WRITE setOutputFile)
    Q_PROPERTY(Mode CompressMode READ compressModeValue WRITE setCompressModeValue)
    Q_PROPERTY(int Threshold READ Threshold WRITE setThreshold)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    // The published form of TCompressMode.
    enum Mode { Good, Fast, Auto };
    Q_ENUM(Mode)

    static constexpr const char* kDesignCaption = "LZRW1/KH Compressor / Decompressor";

    explicit Tlzrw1(QWidget* parent = nullptr);
    ~Tlzrw1() override;

    bool UseStream() const { return core_.UseStream; }
    void setUseStream(bool on) { core_.UseStream = on; }
    QString InputFile() const { return core_.InputFile; }
    void setInputFile(const QString& name) { core_.InputFile = name; }
    QString OutputFile() const { return core_.OutputFile; }
    void setOutputFile(const QString& name) { core_.OutputFile = name; }
    TCompressMode CompressMode() const { return core_.CompressMode; }
    void setCompressMode(TCompressMode mode) { core_.CompressMode = mode; }
    int Threshold() const { return core_.Threshold; }
    void setThreshold(int percent) { core_.Threshold = percent; }
    // Streams the caller owns; the component never frees them.
    QIODevice* InputStream() const { return core_.InputStream; }
    void setInputStream(QIODevice* stream) { core_.InputStream = stream; }
    QIODevice* OutputStream() const { return core_.OutputStream; }
    void setOutputStream(QIODevice* stream) { core_.OutputStream = stream; }

    QString Caption() const { return caption_; }
    void setCaption(const QString& text);

    // Called once the component's properties were loaded from a form: the caption names
    // the component while a form is designed and is empty when the program runs.
    void Loaded(bool designMode);

    // As Tlzrw1Core; failures raise ELzrw1Exception. While the panel is visible each
    // progress text is painted at once, and pending events are handled between reads
    // and writes so the window stays responsive.
    int32_t Compress();
    int32_t Decompress();
    TCompressMode Advise();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Mode compressModeValue() const { return static_cast<Mode>(core_.CompressMode); }
    void setCompressModeValue(Mode mode) { core_.CompressMode = static_cast<TCompressMode>(mode); }

    Tlzrw1Core core_;
    QString caption_;
};

}  // namespace engine
