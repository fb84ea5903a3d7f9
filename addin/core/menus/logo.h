#pragma once
// cLogo paints the side bar of the add-in's popup menus into a picture box: a colour
// gradient over the whole height, running from StartColor at the bottom to EndColor at
// the top in bands of height / 255 pixels (at least 1), an optional 16-pixel icon near
// the bottom, and the caption written upwards from the bottom edge in the picture box's
// font, turned by 90 degrees. A painting failure never reaches the caller.

#include <QPointer>
#include <QString>

class QLabel;

namespace addin {

class ImageList;

class cLogo {
public:
    cLogo() = default;
    void setHImageList(const ImageList* images) { images_ = images; }
    void setIconIndex(int index) { iconIndex_ = index; }
    void setCaption(const QString& caption) { caption_ = caption; }
    QString Caption() const { return caption_; }
    void setDrawingObject(QLabel* pictureBox) { box_ = pictureBox; }
    // Stored colours (0x00BBGGRR, or a display element's colour); a changed value
    // repaints at once when there is a picture box.
    qint32 StartColor() const { return start_; }
    void setStartColor(qint32 colour);
    qint32 EndColor() const { return end_; }
    void setEndColor(qint32 colour);
    void Draw();

    int drawCount() const { return draws_; }

private:
    void drawUnguarded();

    const ImageList* images_ = nullptr;
    int iconIndex_ = 0;
    QString caption_;
    QPointer<QLabel> box_;
    qint32 start_ = 0;
    qint32 end_ = qint32(0x8000000F);
    int draws_ = 0;
};

}  // namespace addin
