#pragma once
// The media device of the program: Qt Multimedia's player with an audio output and a
// video widget. A missing media back end reports the "not properly working" error.

#include "reader/render/objects/media_device.h"

namespace render {

std::unique_ptr<MediaDevice> MakeQtMediaDevice();
// Registers MakeQtMediaDevice as the media device of multimedia controls.
void UseQtMediaDevice();

}  // namespace render
