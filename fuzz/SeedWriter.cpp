// fuzz_seeds OUTDIR: writes the starting corpus of every fuzz target into OUTDIR/<target>/,
// made by the engine's and the data tool's own writers (archives, code files, saves,
// "cfg.cfg", the LZSS codec, Ogg encoding) and by small writers here for the formats the
// project only reads.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "archive/LzssCodec.h"
#include "core/EngineConstants.h"
#include "core/NamedSavable.h"
#include "core/Paths.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveStore.h"
#include "gamestate/Settings.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptStringTable.h"
#include "support/BoneFileWriter.h"
#include "support/OggFixture.h"
#include "support/ScopedProgramFolder.h"
#include "support/VertexShaderReference.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/ArchiveWriter.h"
#include "tsuzuri-tool/Assembler.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string g_out;
int g_failures = 0;

void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::string dir = g_out + "/" + target;
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
        ++g_failures;
    }
    if (f) std::fclose(f);
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void Le16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Le32(Bytes& b, uint32_t v) {
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}
void Be32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void Tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

// --- code files ---

constexpr uint32_t kImm = 34;
std::vector<uint32_t> Words(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
std::vector<uint32_t> MovReg(uint32_t reg, int32_t v) { return {17, (reg + 1) | (kImm << 16), uint32_t(v)}; }
std::vector<uint32_t> MovData(uint32_t at, int32_t v) { return {17, 36 | (kImm << 16), at, uint32_t(v)}; }
std::vector<uint32_t> MovVar(uint32_t index, int32_t v) { return {17, 35 | (kImm << 16), index, uint32_t(v)}; }
std::vector<uint32_t> SetResult(int32_t v) { return {2, kImm, uint32_t(v)}; }
std::vector<uint32_t> Push(int32_t v) { return {33, kImm, uint32_t(v)}; }

Bytes Code(const std::vector<uint32_t>& code, std::vector<std::string> strings, uint32_t dataWords) {
    CodeImage image;
    image.code = code;
    image.strings = std::move(strings);
    image.dataWords = dataWords;
    return WriteCodeFile(image);
}

struct Script {
    const char* name;
    Bytes bytes;
};

std::vector<Script> Scripts() {
    std::vector<Script> s;
    s.push_back({"arith", Code(Words({MovReg(0, 7), MovReg(1, -3), MovData(4, 0x1234), MovVar(2, 9), Push(5), Push(6),
                                      SetResult(1), {0}}),
                               {"text", "\x82\xA0\x82\xA2"}, 4)});
    s.push_back({"call", Code(Words({MovReg(0, 1), {FILE_CALL, 0}, SetResult(2), {0}, {FILE_RETURN}}), {"a.bin"}, 2)});
    s.push_back({"jump", Code(Words({Push(0), {FILE_JUMP_POP}, {FILE_JUMP, 0}, {0}}), {"a.bin"}, 1)});
    s.push_back({"empty", Code({}, {}, 0)});
    // The data tool's own assembler over a small program.
    CodeImage image;
    std::string error;
    if (AssembleSource("end\n.word 0x00220021, 8, 5\n.word 0x00220000, 7\n", "seed.zasm", image, error))
        s.push_back({"assembled", WriteCodeFile(image)});
    else
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
    return s;
}

// --- saves ---

Bytes ImageOf(const SaveStore& store) {
    std::unique_ptr<uint8_t[]> image;
    uint32_t size = 0;
    if (store.BuildImage(image, size) != SAVE_OK) {
        ++g_failures;
        return {};
    }
    return Bytes(image.get(), image.get() + size);
}

Bytes PayloadOf(const NamedSavable& c) {
    Bytes item(c.GetTotalSize());
    c.Save(item.data());
    return Bytes(item.begin() + 8 + c.Name().size(), item.end());
}

// A saved game: a two-file stack with variables and a presentation state with loads,
// log lines and choices.
void WriteSaves(const TempDir& dir) {
    dir.Write("a.bin", Scripts()[1].bytes);
    dir.Write("b.bin", Scripts()[0].bytes);
    NovelFileMgrInfo files;
    files.AllocVars();
    files.PushFile()->SetFile("a.bin");
    files.PushFile()->SetFile("b.bin");
    files.GetVars()[3] = 77;
    AVGZEMManager presentation;
    presentation.RecordLoad(0, 1, "bg01.png");
    presentation.RecordLoad(1, 0, "bgm01.ogg");
    presentation.AddLogEntry(4, 12, 2);
    presentation.AddLogEntry(5, -1, -1);
    presentation.ShowSprite(1);
    presentation.SetSpritePos(1, 100, 200);

    SaveStore store;
    store.SetKey(kKeyRecord1, sizeof kKeyRecord1);
    store.Register(&files, "NovelFileMgrInfo");
    store.Register(&presentation, "AVGZEMManager");
    if (uint8_t* h = store.AllocHeaderBlob(8)) h[0] = 3;
    Put("save_image", "game.sav", ImageOf(store));
    Put("save_dump", "game.sav", ImageOf(store));
    if (uint8_t* p = store.CreateBlob("extra", 5)) std::memcpy(p, "extra", 5);
    Put("save_image", "extra.sav", ImageOf(store));
    // The body of such an image, as the keyed form of the target takes it: count, flag, body.
    {
        Bytes body;
        Le32(body, 2);
        body.push_back(1);
        for (const NamedSavable* c : {static_cast<const NamedSavable*>(&files), static_cast<const NamedSavable*>(&presentation)}) {
            Bytes item(c->GetTotalSize());
            c->Save(item.data());
            body.insert(body.end(), item.begin(), item.end());
        }
        Put("save_image", "body", body);
    }
    Put("file_stack", "two_files", PayloadOf(files));
    Put("avgzem", "state", PayloadOf(presentation));
    AVGZEMManager empty;
    Put("avgzem", "empty", PayloadOf(empty));

    // "cfg.cfg" as the settings store writes it.
    SaveStore& system = GetSystemStore();
    system.SetKey(kKeyRecord1, sizeof kKeyRecord1);
    system.Clear();
    SetFlagSetSizes(256, 64);
    *GetSettingInt("MsgSpeed", 3) = 5;
    *GetSettingInt("BGMVolume", 80) = 70;
    SetReaded(10, 1);
    SetCGShow(2, 1);
    if (WriteSystemFile("cfg.cfg") != SAVE_OK) ++g_failures;
    Put("cfg", "cfg.cfg", dir.Read("cfg.cfg"));
    Put("save_dump", "cfg.cfg", dir.Read("cfg.cfg"));
    system.Clear();
}

// --- pictures ---

uint32_t Crc(const Bytes& b, size_t from) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < b.size(); ++i) {
        c ^= b[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void Chunk(Bytes& png, const char* type, const Bytes& body) {
    Be32(png, uint32_t(body.size()));
    Bytes typed;
    Tag(typed, type);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    Be32(png, Crc(typed, 0));
}

// A zlib stream of stored blocks.
Bytes Stored(const Bytes& raw) {
    Bytes z = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        z.push_back(at + n == raw.size() ? 1 : 0);
        Le16(z, uint32_t(n));
        Le16(z, uint32_t(~n & 0xFFFF));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Be32(z, (b << 16) | a);
    return z;
}

Bytes Png(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType, const Bytes& plte, const Bytes& trns) {
    const int channels = colorType == 2 ? 3 : colorType == 6 ? 4 : colorType == 4 ? 2 : 1;
    const size_t rowBytes = (size_t(w) * channels * depth + 7) / 8;
    Bytes raw;
    for (uint32_t y = 0; y < h; ++y) {
        raw.push_back(uint8_t(y % 5));  // each filter once
        for (size_t x = 0; x < rowBytes; ++x) raw.push_back(uint8_t(x * 37 + y * 11));
    }
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Be32(ihdr, w);
    Be32(ihdr, h);
    ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    if (!plte.empty()) Chunk(png, "PLTE", plte);
    if (!trns.empty()) Chunk(png, "tRNS", trns);
    Chunk(png, "IDAT", Stored(raw));
    Chunk(png, "IEND", {});
    return png;
}

Bytes Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, const Bytes& extra, const Bytes& pixels) {
    Bytes b = {'B', 'M'};
    const uint32_t off = 14 + 40 + uint32_t(extra.size());
    Le32(b, off + uint32_t(pixels.size()));
    Le32(b, 0);
    Le32(b, off);
    Le32(b, 40);
    Le32(b, uint32_t(w));
    Le32(b, uint32_t(h));
    Le16(b, 1);
    Le16(b, bits);
    Le32(b, compression);
    Le32(b, uint32_t(pixels.size()));
    Le32(b, 2835);
    Le32(b, 2835);
    Le32(b, 0);
    Le32(b, 0);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

Bytes Dds(uint32_t w, uint32_t h, uint32_t pfFlags, uint32_t fourCc, uint32_t bits, uint32_t r, uint32_t g,
          uint32_t b, uint32_t a, size_t dataBytes) {
    Bytes d = {'D', 'D', 'S', ' '};
    Le32(d, 124);
    Le32(d, 0x1007);
    Le32(d, h);
    Le32(d, w);
    for (int i = 0; i < 14; ++i) Le32(d, 0);
    Le32(d, 32);
    Le32(d, pfFlags);
    Le32(d, fourCc);
    Le32(d, bits);
    Le32(d, r);
    Le32(d, g);
    Le32(d, b);
    Le32(d, a);
    for (int i = 0; i < 5; ++i) Le32(d, 0);
    for (size_t i = 0; i < dataBytes; ++i) d.push_back(uint8_t(i * 29));
    return d;
}

// Two small baseline JPEGs made by hand: 16 x 8 gray and 16 x 8 colour.
const uint8_t kGrayJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08,
    0x00, 0x10, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x0B, 0xFF, 0xC4, 0x00,
    0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x31, 0xEA, 0x58,
    0x3F, 0xFF, 0xD9,
};
const uint8_t kColorJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xDB, 0x00, 0x43, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xC0,
    0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x10, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
    0x01, 0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC4, 0x00,
    0x16, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x0B, 0x09, 0x0A, 0xFF, 0xC4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x0C, 0x03,
    0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0x17, 0xD2, 0x9D, 0xBF, 0x81, 0x0E, 0x55,
    0x01, 0xAF, 0xBF, 0xFF, 0xD9,
};

void WritePictures() {
    Put("image_png", "rgba", Png(3, 2, 8, 6, {}, {}));
    Put("image_png", "rgb16", Png(2, 2, 16, 2, {}, {}));
    Put("image_png", "gray1", Png(9, 3, 1, 0, {}, {}));
    Put("image_png", "palette", Png(4, 2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}, {0, 128}));
    Put("image_png", "grayalpha", Png(2, 3, 8, 4, {}, {}));
    Put("image_jpeg", "gray", Bytes(kGrayJpeg, kGrayJpeg + sizeof kGrayJpeg));
    Put("image_jpeg", "colour", Bytes(kColorJpeg, kColorJpeg + sizeof kColorJpeg));
    Put("image_bmp", "rgb24", Bmp(2, 2, 24, 0, {}, Bytes(16, 0x40)));
    Put("image_bmp", "bgra32_topdown", Bmp(2, -2, 32, 0, {}, Bytes(16, 0x80)));
    Put("image_bmp", "pal8", Bmp(3, 1, 8, 0, Bytes(8, 0x7F), Bytes(4, 1)));
    Put("image_bmp", "pal4", Bmp(3, 2, 4, 0, Bytes(64, 0x33), Bytes(8, 0x12)));
    Put("image_bmp", "pal1", Bmp(9, 2, 1, 0, Bytes(8, 0xEE), Bytes(8, 0xA5)));
    Put("image_bmp", "rgb565", Bmp(2, 2, 16, 3, {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}, Bytes(8, 0x5A)));
    Put("image_dds", "dxt1", Dds(8, 8, 4, 0x31545844, 0, 0, 0, 0, 0, 4 * 8));
    Put("image_dds", "dxt3", Dds(4, 4, 4, 0x33545844, 0, 0, 0, 0, 0, 16));
    Put("image_dds", "dxt5", Dds(4, 8, 4, 0x35545844, 0, 0, 0, 0, 0, 32));
    Put("image_dds", "argb32", Dds(2, 2, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 16));
    Put("image_dds", "rgb565", Dds(3, 2, 0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0, 12));
}

// --- sound ---

Bytes Wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t frames) {
    Bytes fmt;
    const uint16_t block = uint16_t(channels * bits / 8);
    Le16(fmt, tag);
    Le16(fmt, channels);
    Le32(fmt, rate);
    Le32(fmt, rate * block);
    Le16(fmt, block);
    Le16(fmt, bits);
    Bytes data;
    for (size_t i = 0; i < frames * block; ++i) data.push_back(uint8_t(i * 7));
    Bytes w;
    Tag(w, "RIFF");
    Le32(w, uint32_t(4 + 8 + fmt.size() + 8 + data.size()));
    Tag(w, "WAVE");
    Tag(w, "fmt ");
    Le32(w, uint32_t(fmt.size()));
    w.insert(w.end(), fmt.begin(), fmt.end());
    Tag(w, "data");
    Le32(w, uint32_t(data.size()));
    w.insert(w.end(), data.begin(), data.end());
    return w;
}

void WriteSounds() {
    Put("wav", "stereo16", Wav(1, 2, 22050, 16, 300));
    Put("wav", "mono8", Wav(1, 1, 11025, 8, 100));
    Put("wav", "adpcm", Wav(2, 1, 22050, 4, 64));
    std::vector<int16_t> pcm;
    for (int i = 0; i < 4000; ++i) pcm.push_back(int16_t((i * 97) % 20000 - 10000));
    Put("ogg", "stereo", EncodeOgg(pcm, 2, 22050));
    Put("ogg", "mono", EncodeOgg(std::vector<int16_t>(pcm.begin(), pcm.begin() + 1500), 1, 11025));
}

// --- the rest ---

void WriteOthers(const std::vector<Script>& scripts) {
    for (const Script& s : scripts) {
        Put("script", s.name, s.bytes);
        Put("novel_file", s.name, s.bytes);
        Put("disasm", s.name, s.bytes);
    }

    const std::string text = "The quick brown fox jumps over the lazy dog. The quick brown fox jumps again.";
    for (const Bytes& plain : {Text(text + text + text), Bytes(300, 'a'), Text("short")}) {
        auto codec = std::make_unique<LzssCodec>();
        uint8_t* packed = nullptr;
        uint32_t packedSize = 0;
        Bytes seed;
        Le32(seed, uint32_t(plain.size()));
        if (codec->Encode(plain.data(), uint32_t(plain.size()), &packed, &packedSize, 1) == 0) {
            seed.insert(seed.end(), packed, packed + packedSize);
            delete[] packed;
        } else {
            seed.insert(seed.end(), plain.begin(), plain.end());
        }
        Put("lzss", "seed" + std::to_string(plain.size()), seed);
    }

    const std::vector<ArchiveMember> members = {
        {"BaseSys.bin", scripts[0].bytes},
        {"text.txt", Text(text + text)},
        {"\x95\x5C\x8E\xA6.txt", Text("sjis name")},
        {"empty", {}},
    };
    Put("archive", "plain.adf", BuildArchive(members, {}));
    ArchiveWriteOptions packed;
    packed.packNames = packed.packMembers = true;
    Put("archive", "packed.adf", BuildArchive(members, packed));

    auto cut = [](int32_t count, std::initializer_list<std::vector<int>> records) {
        Bytes b = Text("QUORVEL_TEX_CUT_");
        Le32(b, uint32_t(count));
        for (const auto& r : records)
            for (int v : r) Le16(b, uint32_t(v) & 0xFFFF);
        return b;
    };
    Put("cut_file", "three", cut(3, {{0, 0, 16, 16, 0, 0}, {16, 0, 8, 8, -4, -4}, {0, 16, 64, 16, 2, 3}}));
    Put("cut_file", "none", cut(0, {}));

    const uint32_t shader[] = {0xFFFE0101, 0x00000001, 0x0000FFFF};
    Put("vertex_shader", "vs11", Bytes(reinterpret_cast<const uint8_t*>(shader),
                                       reinterpret_cast<const uint8_t*>(shader) + sizeof shader));

    const char* names[] = {"bg\\bg01.png", "..\\save_000.sav", "\\\\server\\share", "C:\\x", ".\\a\\..\\b",
                           "\x95\x5C..\\x.txt", "/abs/name", "sub/dir/file.ogg", "a..b"};
    int i = 0;
    for (const char* n : names) Put("path", "name" + std::to_string(i++), Text(n));
}

// --- the map attribute file, the bone animation file, the shader translator and the two
// script hosts ---

Bytes MapFile(int32_t w, int32_t h, int32_t layers) {
    Bytes b = Text("QUORVEL_MAP_ATB_");
    Le32(b, uint32_t(w));
    Le32(b, uint32_t(h));
    Le32(b, uint32_t(layers));
    for (int32_t i = 0; i < w * h * layers; ++i) b.push_back(uint8_t(i * 7));
    return b;
}

Bytes Assembled(const std::string& source) {
    Bytes bytes;
    std::string error;
    if (!AssembleToFile(source, "seed.bin", bytes, error)) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        ++g_failures;
    }
    return bytes;
}

void WriteLaterParsers() {
    Put("map_attr", "one_layer", MapFile(4, 3, 1));
    Put("map_attr", "two_layers", MapFile(2, 2, 2));
    Put("map_attr", "no_layers", MapFile(5, 5, 0));

    {
        BoneFile f;
        f.frames = 2, f.bones = 3, f.matrices = 2;
        f.bind = {platform::MatrixIdentity(), platform::MatrixIdentity()};
        f.nodes.resize(3);
        f.nodes[0] = {0, 0, 2, "root"};
        f.nodes[1] = {1, 1, 0, "arm"};
        f.nodes[2] = {2, -1, 0, "tip"};
        for (uint32_t i = 0; i < f.frames * f.bones; ++i) f.keys.push_back(MakeBoneKey(float(i), 1, 2));
        Put("bone_animation", "three_bones", f.Bytes());
        BoneFile one;
        one.frames = 1, one.bones = 1;
        one.nodes = {BoneFileNode{0, -1, 0, "only"}};
        one.keys = {MakeBoneKey(0, 0, 0)};
        Put("bone_animation", "one_bone", one.Bytes());
    }

    {
        using namespace vs11;
        const std::vector<DWORD> declaration = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                                D3DVSD_REG(1, D3DVSDT_D3DCOLOR), D3DVSD_REG(2, D3DVSDT_FLOAT2),
                                                D3DVSD_END()};
        std::vector<DWORD> body;
        Emit(body, M4X4, {Dst(RASTOUT, 0), Src(INPUT, 0), Src(CONST, 2)});
        Emit(body, MOV, {Dst(ATTROUT, 0), Src(INPUT, 1)});
        Emit(body, MOV, {Dst(ADDR, 0, "x"), Src(CONST, 0, "x")});
        Emit(body, MAD, {Dst(TEMP, 0), Src(INPUT, 2, "xyxy"), Src(CONST, 1, "x", false, true), Src(CONST, 1, "w", true)});
        Emit(body, DP3, {Dst(TEMP, 1, "x"), Src(TEMP, 0), Src(CONST, 3)});
        Emit(body, MOV, {Dst(TEXOUT, 0, "xy"), Src(TEMP, 0)});
        auto translatorInput = [&](const std::vector<DWORD>& program) {
            Bytes b = {uint8_t(declaration.size())};
            for (const std::vector<DWORD>* list : {&declaration, &program})
                for (DWORD t : *list) Le32(b, t);
            return b;
        };
        Put("vertex_shader_translator", "transform", translatorInput(Program(body)));
        std::vector<DWORD> math;
        for (Op op : {RCP, RSQ, EXP, LOG, EXPP, LOGP, FRC})
            Emit(math, op, {Dst(TEMP, 2), Src(INPUT, 0, "x")});
        Emit(math, LIT, {Dst(TEMP, 3), Src(TEMP, 2)});
        Emit(math, DST, {Dst(TEMP, 4), Src(TEMP, 2), Src(TEMP, 3)});
        Emit(math, SLT, {Dst(TEMP, 5), Src(TEMP, 4), Src(TEMP, 3)});
        Emit(math, MOV, {Dst(RASTOUT, 0), Src(TEMP, 5)});
        Put("vertex_shader_translator", "math", translatorInput(Program(math)));
    }

    Put("scene_script", "button", Assembled(R"(.host scene
        part 1, 200, 150, button
        setresult 4
        end
clicked: setresult 3
        end
button: .word 0, 65536, 0, 80, 40, 0, 1, 2, clicked
)"));
    Put("scene_script", "fades", Assembled(R"(.host scene
        waitcount 3
        imageon
        image 2
        imagefade 255, 4
        colorfade 1, 9, 3
        color 1, 0x101, 2, 3
        setresult 6
        end
        setresult 7
        end
        setresult 1
        end
)"));
    Put("scene_script", "story", Assembled(R"(.host scene
        sysvalues 2, values
        story "s.bin", 0, -1
        setresult 5
        end
values: .word 10, 20
)"));
    Put("story_script", "lines", Assembled(R"(.host story
        allow 3
        voicebase "v"
        readno 12
        vline "good morning", "Ann", 7
        setresult 7
        end
        line "second line", "Bob"
        setresult 2
        end
        readset 12
        setresult 1
        end
)"));
    Put("story_script", "choices", Assembled(R"(.host story
        choices
        choicepos 100, 100
        choice a, "left"
        choice b, "right"
        setresult 4
        end
a:      waitframes 3
        setresult 3
        end
b:      charload 0, "c.png"
        charshow 0
        charpos 0, 320, 480
        layerfade 128, 4
        shake 4, 2, 2, 10
        setresult 1
        end
)"));
    Put("story_script", "files", Assembled(R"(.host story
        filecall "t.bin"
        textclr
        fileret
        end
)"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 2;
    }
    g_out = argv[1];
    mkdir(g_out.c_str(), 0755);
    fuzz::Setup();
    SetScriptStringKey(kScriptStringKey);
    NovelFileMgrInfo::SetVarCount(512);
    TempDir dir;
    ScopedProgramFolder folder(dir);
    const std::vector<Script> scripts = Scripts();
    WriteSaves(dir);
    WritePictures();
    WriteSounds();
    WriteOthers(scripts);
    WriteLaterParsers();
    SetScriptVarTable(nullptr, 0);
    return g_failures == 0 ? 0 : 1;
}
