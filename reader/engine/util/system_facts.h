#pragma once
// Facts about the machine that pictures and start-up consult.

namespace engine {

// Percent of free system resources of the given kind; the platform has no such limits
// and always answers 75.
int QueryFreeResources(int kind);
int FreeGdiResources();
// True when the screen shows 8 bits per pixel or less; computed once, on first use.
bool DisplayIsLowColour();
// The screen's pixels per inch used by length conversions.
int ScreenPixelsPerInch();

}  // namespace engine
