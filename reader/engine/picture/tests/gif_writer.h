#pragma once
// Writes small GIF and JPEG pictures for tests, through giflib and libjpeg.

#include <QByteArray>
#include <QList>
#include <QRect>

namespace engine::testing {

struct GifFrameSpec {
    QRect rect;
    QByteArray pixels;  // palette indices, row by row
    int delayCs = 0;    // hundredths of a second
    int disposal = 0;
    int transparentIndex = -1;
};

// A GIF with a four-colour palette (0 black, 1 red, 2 green, 3 blue); loopCount < 0
// writes no loop block.
QByteArray writeGif(int width, int height, const QList<GifFrameSpec>& frames, int loopCount);
// A JPEG of one colour.
QByteArray writeJpeg(int width, int height, quint8 red, quint8 green, quint8 blue);

}  // namespace engine::testing
