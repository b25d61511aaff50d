// Ogg Vorbis files, whole and streamed.
#include "SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadSound<OggReader>("t.ogg", data, size);
    return 0;
}
