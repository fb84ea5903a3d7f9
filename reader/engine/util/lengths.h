#pragma once
// Length units of styles, settings, export and printing.

namespace engine {

enum LengthUnit : int { UnitCm = 0, UnitMm = 1, UnitIn = 2, UnitPt = 3, UnitPc = 4, UnitPx = 5 };

// Converts a length between the unit codes above. Pixels use the screen's pixels per
// inch. The intermediate millimetres and points are held in single precision, so results
// carry single-precision rounding (1 in is 25.3999996 mm). An unknown unit code leaves
// the value as it is.
double ConvertLength(double value, int from, int to);

}  // namespace engine
