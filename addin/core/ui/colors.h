#pragma once
// Stored colours are the original platform's colour values, 0x00BBGGRR: "255" is red.

#include <QColor>
#include <QtGlobal>

namespace addin {

QColor colorFromStored(qint32 value);
qint32 storedFromColor(const QColor& color);

}  // namespace addin
