#pragma once

#include "DataFiles.h"

namespace demogen {

// The looping background music (Ogg Vorbis, the one loose file), the effects (WAV) and
// the voice lines (Ogg Vorbis), all at 22050 Hz.
void MakeSounds(OutDir& out);

}  // namespace demogen
