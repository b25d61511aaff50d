#pragma once

#include <cstdint>
#include <string>

#include "sound/SoundReader.h"
#include "FuzzSupport.h"

namespace fuzz {

// Opens the file whole, then as a stream read to its end (bounded), seeks and reads again.
template <class Reader>
void ReadSound(const char* name, const uint8_t* data, size_t size) {
    Setup();
    WriteFile(name, data, size);
    {
        Reader whole;
        whole.OpenWhole(name);
        whole.LengthMs();
        whole.Close();
    }
    Reader stream;
    if (stream.OpenStream(name) != 0) return;
    static uint8_t buffer[16384];
    for (int i = 0; i < 2000; ++i) {
        uint32_t count = sizeof buffer;
        if (stream.Read(buffer, count) != 0) break;
        if (count > sizeof buffer) Fail("a read delivered more than was asked");
    }
    stream.SeekBytes(stream.TotalBytes() / 2);
    uint32_t count = sizeof buffer;
    stream.Read(buffer, count);
    stream.SetEndMs(10);
    stream.SeekBytes(0);
    count = sizeof buffer;
    stream.Read(buffer, count);
    stream.Close();
}

}  // namespace fuzz
