/*
 * Packs or unpacks standard input to standard output with the LZSS codec. The unpacked length is
 * not found from the stream, so decode needs it as an argument. The command line is checked before
 * any input is read, and the whole input and result are held in memory.
 */
#include <cerrno>
#include <cstdlib>

#include "archive/LzssCodec.h"
#include "tsuzuri-tool/ArchiveCommands.h"

namespace {

constexpr const char* kLzssUsage = "lzss encode < IN > OUT | lzss decode LENGTH < IN > OUT";

// What a failed LzssCodec::Decode result means.
const char* DecodeResultText(int code) {
    switch (code) {
        case 1: return "the length is 0";
        case 2: return "the input ends before that many bytes come out";
        case 3: return "no memory for the output";
        default: return "unknown result";
    }
}

// A decimal unsigned 32-bit length; false for anything else.
bool ParseLength(const std::string& text, uint32_t& length) {
    // Ten digits are enough for 4294967295, and the limit keeps the 64-bit sum from overflowing,
    // as it can reach 9999999999 at most. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    // Ten digits can still pass 32 bits: 4294967295 is taken, 4294967296 is refused.
    if (v > 0xFFFFFFFFull) return false;
    length = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

int LzssCommand(const std::vector<std::string>& args, FILE* in, FILE* out, FILE* err) {
    bool encode = args.size() == 1 && args[0] == "encode";
    bool decode = args.size() == 2 && args[0] == "decode";
    uint32_t length = 0;
    // ParseLength runs only for decode and fills length on the way. A length of 0 parses, so it is
    // left to the codec to refuse.
    if ((!encode && !decode) || (decode && !ParseLength(args[1], length))) {
        std::fprintf(err, "usage: tsuzuri-tool %s\n", kLzssUsage);
        return 2;
    }
    std::vector<uint8_t> input;
    if (!toolio::ReadAll(in, input)) {
        std::fprintf(err, "lzss: read error on standard input\n");
        return 1;
    }
    // The codec takes 32-bit sizes. Without this check the casts below would cut a larger input: 4
    // GiB and 5 bytes would become 5.
    if (input.size() > 0xFFFFFFFFull) {
        std::fprintf(err, "lzss: input larger than 4 GiB\n");
        return 1;
    }
    LzssCodec codec;
    uint8_t* result = nullptr;
    uint32_t size = 0;
    int code;
    if (encode) {
        code = codec.Encode(input.data(), static_cast<uint32_t>(input.size()), &result, &size, 1);
        if (code != 0) {
            std::fprintf(err, "lzss: not packed (16 bytes or fewer, or no gain)\n");
            return 1;
        }
    } else {
        code = codec.Decode(input.data(), static_cast<uint32_t>(input.size()), &result, length, 1);
        if (code != 0) {
            std::fprintf(err, "lzss: decode failed: %s (code %d)\n", DecodeResultText(code), code);
            return 1;
        }
        // Decode hands back no size of its own, so the requested length is what gets written.
        size = length;
    }
    bool ok = toolio::WriteAll(out, result, size);
    // The codec's buffer belongs to this function, and it is freed before the write result is
    // tested so that both outcomes release it.
    delete[] result;
    if (!ok) {
        std::fprintf(err, "lzss: write error\n");
        return 1;
    }
    return 0;
}
