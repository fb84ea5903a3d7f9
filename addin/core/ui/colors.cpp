/*
 * Converts between QColor and stored colour numbers through platform::sysinfo, casting between
 * signed values here and unsigned ones there.
 */
#include "addin/core/ui/colors.h"

#include "platform/sysinfo/colors.h"

namespace addin {

QColor colorFromStored(qint32 value) {
    return platform::sysinfo::colorFromStored(quint32(value));
}

qint32 storedFromColor(const QColor& color) {
    return qint32(platform::sysinfo::storedFromColor(color));
}

}  // namespace addin
