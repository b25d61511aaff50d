// RIFF WAVE files, whole and streamed.
#include "SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadSound<WaveReader>("t.wav", data, size);
    return 0;
}
