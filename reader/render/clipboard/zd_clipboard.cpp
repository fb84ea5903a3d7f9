/*
 * Gathers the formats of one copy in a pending QMimeData and hands them to the system clipboard in
 * a single step. Open and Close count nesting in depth_; the Put methods write to pending_ and
 * throw when nothing is open. Reading methods bypass pending_ and ask the system clipboard, so
 * they don't see a copy before its outermost Close. The Copy and Pasted methods add the private
 * byte forms on top of these.
 */
#include "reader/render/clipboard/zd_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace render {

namespace {

QClipboard* systemClipboard() {
    // The cast gives null both without an application object and with a plain QCoreApplication,
    // neither of which has a clipboard.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

const QMimeData* currentData() {
    QClipboard* clipboard = systemClipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
}

// Closes the clipboard when a copy leaves early by an exception.
class OpenClipboard {
public:
    // If Open throws, the object was never constructed and its destructor doesn't run, so no
    // unmatched Close follows.
    explicit OpenClipboard(TZdClipboard& clipboard) : clipboard_(clipboard) { clipboard_.Open(); }
    ~OpenClipboard() { clipboard_.Close(); }
    OpenClipboard(const OpenClipboard&) = delete;
    OpenClipboard& operator=(const OpenClipboard&) = delete;

private:
    TZdClipboard& clipboard_;
};

}  // namespace

TZdClipboard::TZdClipboard() = default;
TZdClipboard::~TZdClipboard() = default;

void TZdClipboard::Open() {
    if (depth_ == 0) {
        if (!systemClipboard()) {
            throw EClipboardError("Cannot open clipboard");
        }
        pending_ = std::make_unique<QMimeData>();
    }
    // Raised only after the step that can throw, so a failed Open leaves the depth at 0 and needs
    // no Close.
    ++depth_;
}

void TZdClipboard::Close() {
    if (depth_ == 0) {
        return;
    }
    if (--depth_ > 0) {
        return;
    }
    // Moving pending_ out first means the object is already closed when the system clipboard
    // announces the change, so code reacting to it can open again.
    std::unique_ptr<QMimeData> data = std::move(pending_);
    QClipboard* clipboard = systemClipboard();
    // An opening that put nothing leaves the previous clipboard content alone; the unused data is
    // freed on return.
    if (clipboard && data && !data->formats().isEmpty()) {
        clipboard->setMimeData(data.release());  // the clipboard owns it now
    }
}

void TZdClipboard::requireOpen() const {
    if (depth_ == 0 || !pending_) {
        throw EClipboardError("Clipboard is not open");
    }
}

void TZdClipboard::PutStream(const QString& format, const QByteArray& bytes) {
    requireOpen();
    pending_->setData(format, bytes);
}

void TZdClipboard::PutText(const QString& text) {
    requireOpen();
    pending_->setText(text);
}

void TZdClipboard::PutImage(const QImage& image) {
    requireOpen();
    pending_->setImageData(image);
}

bool TZdClipboard::HasFormat(const QString& format) const {
    // The data belongs to the system clipboard and may be replaced at any change, so it is fetched
    // anew for each call and not kept.
    const QMimeData* data = currentData();
    return data && data->hasFormat(format);
}

QByteArray TZdClipboard::Stream(const QString& format) const {
    const QMimeData* data = currentData();
    return data ? data->data(format) : QByteArray();
}

QString TZdClipboard::Text() const {
    const QMimeData* data = currentData();
    return data ? data->text() : QString();
}

void TZdClipboard::CopyText(const QByteArray& objects, const QByteArray& rtf, const QString& plain, bool richAllowed) {
    // Called inside an outer Open, this only nests: the formats join those already gathered and go
    // out at the outer Close.
    OpenClipboard open(*this);
    if (richAllowed) {
        PutStream(QString::fromLatin1(ObjectsFormat), objects);
        PutStream(QString::fromLatin1(RichTextFormat), rtf);
        PutStream(QString::fromLatin1(RichTextMimeType), rtf);
    }
    PutText(plain);
}

void TZdClipboard::CopyZone(const ZoneClip& zone) {
    OpenClipboard open(*this);
    PutStream(QString::fromLatin1(ZoneFormat), EncodeZoneClip(zone));
}

void TZdClipboard::CopyPicture(const engine::SerializedObject& picture, const QImage& image) {
    OpenClipboard open(*this);
    PutStream(QString::fromLatin1(PictureFormat), EncodePictureClip(picture));
    // A null image is left out, so the picture object can be copied alone.
    if (!image.isNull()) {
        PutImage(image);
    }
}

std::optional<ZoneClip> TZdClipboard::PastedZone() const {
    const QString format = QString::fromLatin1(ZoneFormat);
    return HasFormat(format) ? DecodeZoneClip(Stream(format)) : std::nullopt;
}

std::optional<engine::SerializedObject> TZdClipboard::PastedPicture() const {
    const QString format = QString::fromLatin1(PictureFormat);
    return HasFormat(format) ? DecodePictureClip(Stream(format)) : std::nullopt;
}

TZdClipboard& Clipboard() {
    static TZdClipboard clipboard;
    return clipboard;
}

}  // namespace render
