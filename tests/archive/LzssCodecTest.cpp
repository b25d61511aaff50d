#include "archive/LzssCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Packs with an allocated output; the result code goes to `code`.
Bytes Pack(const Bytes& in, int& code) {
    auto codec = std::make_unique<LzssCodec>();
    uint8_t* out = nullptr;
    uint32_t size = 0;
    code = codec->Encode(in.data(), static_cast<uint32_t>(in.size()), &out, &size, 1);
    if (code != 0) {
        EXPECT_EQ(out, nullptr);
        return {};
    }
    Bytes packed(out, out + size);
    delete[] out;
    return packed;
}

// Unpacks into a caller buffer with a sentinel after it, which must survive.
Bytes UnpackInto(const Bytes& packed, uint32_t length, int& code) {
    auto codec = std::make_unique<LzssCodec>();
    Bytes buffer(length + 1, 0xA5);
    uint8_t* out = buffer.data();
    code = codec->Decode(packed.data(), static_cast<uint32_t>(packed.size()), &out, length, 0);
    EXPECT_EQ(buffer[length], 0xA5) << "write past the unpacked length";
    buffer.resize(length);
    return buffer;
}

// Unpacks into a new buffer; on failure the output pointer must be left as it was.
Bytes UnpackAlloc(const Bytes& packed, uint32_t length, int& code) {
    auto codec = std::make_unique<LzssCodec>();
    uint8_t marker = 0;
    uint8_t* out = &marker;
    code = codec->Decode(packed.data(), static_cast<uint32_t>(packed.size()), &out, length, 1);
    if (code != 0) {
        EXPECT_EQ(out, &marker);
        return {};
    }
    Bytes result(out, out + length);
    delete[] out;
    return result;
}

Bytes Digits40() {
    Bytes in;
    for (int k = 0; k < 4; ++k)
        for (char c = '0'; c <= '9'; ++c) in.push_back(static_cast<uint8_t>(c));
    return in;
}

// The packed form of Digits40: eight literals, two literals, a reference to position 4078
// of length 18, a reference to position 0 of length 12.
const Bytes kDigitsPacked = {0xFF, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36,
                             0x37, 0x03, 0x38, 0x39, 0xEE, 0xFF, 0x00, 0x09};

TEST(LzssCodec, KnownVectorsPackAndUnpack) {
    struct Case {
        const char* name;
        Bytes in;
        Bytes packed;
    };
    const Case cases[] = {
        {"17 zeros: one reference of 17", Bytes(17, 0), {0x00, 0xDC, 0xFE}},
        {"20 zeros: reference of 18, two literals", Bytes(20, 0), {0x06, 0xDC, 0xFF, 0x00, 0x00}},
        {"40 digits", Digits40(), kDigitsPacked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int code = -1;
        EXPECT_EQ(Pack(c.in, code), c.packed);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(UnpackInto(c.packed, static_cast<uint32_t>(c.in.size()), code), c.in);
        EXPECT_EQ(code, 0);
    }
}

// Deterministic data of several kinds, so that round trips cover literals, short and long
// references, overlapping runs and the ring wrapping many times.
Bytes Sample(int kind, size_t size) {
    Bytes out(size);
    uint32_t state = 12345u + static_cast<uint32_t>(kind);
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    const std::string words[] = {"the ", "engine ", "reads ", "archives ", "and ", "scripts ", "\n"};
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        switch (kind) {
            case 0: out[i] = 0; break;
            case 1: out[i] = static_cast<uint8_t>('a' + next() % 2); break;
            case 2:
                if (text.size() <= i) text += words[next() % 7];
                out[i] = static_cast<uint8_t>(text[i]);
                break;
            case 3: out[i] = static_cast<uint8_t>((i / 64) * 3 + (next() % 4)); break;  // gradients
            default: out[i] = static_cast<uint8_t>(next()); break;                       // noise
        }
    }
    return out;
}

TEST(LzssCodec, RoundTripsOverSizesAndAlphabets) {
    const char* kinds[] = {"zeros", "two letters", "words", "picture-like", "noise"};
    const size_t sizes[] = {17, 18, 19, 35, 144, 145, 4095, 4096, 4097, 4114, 9000, 70001};
    for (int kind = 0; kind < 5; ++kind) {
        for (size_t size : sizes) {
            SCOPED_TRACE(std::string(kinds[kind]) + " " + std::to_string(size));
            Bytes in = Sample(kind, size);
            int code = -1;
            Bytes packed = Pack(in, code);
            if (kind == 4) {
                EXPECT_EQ(code, 1);  // noise never gains
                continue;
            }
            if (code != 0) {
                // Only the shortest inputs may fail to gain.
                EXPECT_LT(size, 40u);
                continue;
            }
            EXPECT_LT(packed.size(), size - 8);
            EXPECT_EQ(UnpackInto(packed, static_cast<uint32_t>(size), code), in);
            EXPECT_EQ(code, 0);
            EXPECT_EQ(UnpackAlloc(packed, static_cast<uint32_t>(size), code), in);
            EXPECT_EQ(code, 0);
        }
    }
}

TEST(LzssCodec, EncodeRefusesShortInputAndNoGain) {
    auto codec = std::make_unique<LzssCodec>();
    Bytes sixteen(16, 0);
    uint8_t marker = 0;
    uint8_t* out = &marker;
    uint32_t size = 777;
    EXPECT_EQ(codec->Encode(sixteen.data(), 16, &out, &size, 1), 1);
    EXPECT_EQ(out, &marker);
    EXPECT_EQ(size, 777u);

    // 16 distinct literals (two full groups, 18 bytes) and a run of zeros that one
    // reference covers (3 bytes): 21 packed bytes whatever the run's length.
    Bytes in;
    for (uint8_t b = 1; b <= 16; ++b) in.push_back(b);
    Bytes exact = in;
    exact.resize(29, 0);  // 29 - 8 = 21: reaching the limit is failure
    int code = -1;
    Pack(exact, code);
    EXPECT_EQ(code, 1);
    Bytes oneMore = in;
    oneMore.resize(30, 0);
    Bytes packed = Pack(oneMore, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(packed.size(), 21u);

    // The size-only mode gives the same answers without output.
    size = 0;
    EXPECT_EQ(codec->Encode(exact.data(), 29, nullptr, &size, 0), 1);
    EXPECT_EQ(codec->Encode(oneMore.data(), 30, nullptr, &size, 0), 0);
    EXPECT_EQ(size, 21u);
}

TEST(LzssCodec, DecodeStopsAtTheUnpackedLength) {
    struct Case {
        const char* name;
        Bytes packed;
        uint32_t length;
        Bytes want;
    };
    const Bytes digits = Digits40();
    const Case cases[] = {
        {"inside a zero reference", {0x00, 0xDC, 0xFF}, 5, Bytes(5, 0)},
        {"inside a copying reference", kDigitsPacked, 25, Bytes(digits.begin(), digits.begin() + 25)},
        {"later input ignored", {0xFF, 'A', 'B', 0xFF, 0xFF}, 2, {'A', 'B'}},
        {"overlapping run", {0x01, 'A', 0xEE, 0xF0}, 4, {'A', 'A', 'A', 'A'}},
        {"ring not yet reached reads zero", {0x02, 0x10, 0x00, 'Z'}, 4, {0, 0, 0, 'Z'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int code = -1;
        EXPECT_EQ(UnpackInto(c.packed, c.length, code), c.want);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(UnpackAlloc(c.packed, c.length, code), c.want);
        EXPECT_EQ(code, 0);
    }
}

TEST(LzssCodec, DecodeFailsOnZeroLengthAndTruncatedInput) {
    int code = -1;
    UnpackAlloc({0xFF, 'A'}, 0, code);
    EXPECT_EQ(code, 1);

    struct Case {
        const char* name;
        Bytes packed;
        uint32_t length;
    };
    Bytes shortDigits(kDigitsPacked.begin(), kDigitsPacked.end() - 1);
    Bytes bigShort(400, 0xFF);  // literal groups only, long enough for the fast path
    const Case cases[] = {
        {"empty input", {}, 1},
        {"flag byte only", {0xFF}, 1},
        {"half a reference", {0x00, 0xDC}, 3},
        {"last byte missing", shortDigits, 40},
        {"runs out after many groups", bigShort, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnpackAlloc(c.packed, c.length, code);
        EXPECT_NE(code, 0);
        EXPECT_NE(code, 1);
        UnpackInto(c.packed, c.length, code);
        EXPECT_NE(code, 0);
        EXPECT_NE(code, 1);
    }
}

}  // namespace
