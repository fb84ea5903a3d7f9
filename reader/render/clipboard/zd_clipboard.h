#pragma once
// The reader's clipboard object. Copies gather their formats between Open and Close and
// reach the system clipboard together at Close, so a paste never sees half a copy.

#include "reader/render/clipboard/clip_formats.h"

#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace render {

class EClipboardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TZdClipboard {
public:
    TZdClipboard();
    ~TZdClipboard();
    TZdClipboard(const TZdClipboard&) = delete;
    TZdClipboard& operator=(const TZdClipboard&) = delete;

    // Opening nests: only the Close that matches the first Open hands the gathered
    // formats over. Opening without a running GUI application throws EClipboardError.
    void Open();
    void Close();
    bool IsOpen() const { return depth_ > 0; }

    // Puts the bytes under a format (an empty stream puts a zero-length block). Putting
    // outside Open..Close throws EClipboardError and changes nothing.
    void PutStream(const QString& format, const QByteArray& bytes);
    void PutText(const QString& text);
    void PutImage(const QImage& image);

    // What the system clipboard holds now.
    bool HasFormat(const QString& format) const;
    QByteArray Stream(const QString& format) const;  // empty when the format is absent
    QString Text() const;

    // A text selection: the objects, the rich text and the plain text in one opening;
    // only the plain text when rich copying is not allowed.
    void CopyText(const QByteArray& objects, const QByteArray& rtf, const QString& plain, bool richAllowed);
    // One zone of an image map.
    void CopyZone(const ZoneClip& zone);
    // One picture object, with the picture itself beside it.
    void CopyPicture(const engine::SerializedObject& picture, const QImage& image);

    // The zone or picture object on the clipboard; none when absent or damaged.
    std::optional<ZoneClip> PastedZone() const;
    std::optional<engine::SerializedObject> PastedPicture() const;

private:
    void requireOpen() const;

    int depth_ = 0;
    std::unique_ptr<QMimeData> pending_;
};

// The one clipboard object of the program, made on first use.
TZdClipboard& Clipboard();

}  // namespace render
