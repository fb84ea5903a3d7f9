/*
 * Converts lengths by way of a single-precision intermediate. Metric input is held in millimetres
 * and typographic input in points, and one helper per source family then produces the target unit.
 * Pixel input stays in double precision until a physical unit is asked for. The rounding to float
 * is part of the results, so merging the helpers or widening the intermediates would change them.
 */
#include "reader/engine/util/lengths.h"

#include "platform/sysinfo/sysinfo.h"

namespace engine {
namespace {

constexpr double InchesPerMm = 0.039370078740157480314;

// Relies on the unit codes being consecutive, from UnitCm = 0 to UnitPx = 5.
bool knownUnit(int unit) {
    return unit >= UnitCm && unit <= UnitPx;
}

double fromMetric(float mm, int to, double ppi) {
    const double inches = mm * InchesPerMm;
    // Inches are also derived from these rounded points, so they carry the float rounding twice:
    // once from mm and once from here.
    const float points = static_cast<float>(inches * 72.0);
    switch (to) {
        case UnitCm:
            return mm * 0.1;
        case UnitMm:
            return mm;
        case UnitIn:
            return points / 72.0;
        case UnitPt:
            return points;
        case UnitPc:
            return points / 6.0;
        // ConvertLength has checked the unit, so only pixels are left here.
        default:
            return inches * ppi;
    }
}

double fromTypographic(float points, int to, double ppi) {
    const double inches = points / 72.0;
    const float mm = static_cast<float>(inches * 25.4);
    switch (to) {
        case UnitCm:
            return mm * 0.1;
        case UnitMm:
            return mm;
        case UnitIn:
            return inches;
        case UnitPt:
            return points;
        case UnitPc:
            return points / 6.0;
        default:
            return inches * ppi;
    }
}

// At 96 pixels per inch, 96 px give 72 points or 25.4 mm, each rounded to float. Pixels to pixels
// return the value untouched.
double fromPixels(double px, int to, double ppi) {
    switch (to) {
        case UnitCm:
        case UnitMm: {
            const float mm = static_cast<float>(px / ppi * 25.4);
            return to == UnitCm ? mm * 0.1 : mm;
        }
        case UnitPx:
            return px;
        default: {
            const float points = static_cast<float>(px / ppi * 72.0);
            return to == UnitPt ? points : to == UnitPc ? points / 6.0 : points / 72.0;
        }
    }
}

}  // namespace

double ConvertLength(double value, int from, int to) {
    // Both codes are checked before the switches, whose default branches depend on it.
    if (!knownUnit(from) || !knownUnit(to)) {
        return value;
    }
    const double ppi = platform::sysinfo::screenPixelsPerInch();
    switch (from) {
        case UnitCm:
            return fromMetric(static_cast<float>(value * 10.0), to, ppi);
        case UnitMm:
            // Even millimetres to millimetres pass through float, so 0.1 comes back as the nearest
            // float.
            return fromMetric(static_cast<float>(value), to, ppi);
        case UnitIn:
            return fromTypographic(static_cast<float>(value * 72.0), to, ppi);
        case UnitPt:
            return fromTypographic(static_cast<float>(value), to, ppi);
        case UnitPc:
            return fromTypographic(static_cast<float>(value * 6.0), to, ppi);
        default:
            return fromPixels(value, to, ppi);
    }
}

}  // namespace engine
