// fuzz_seeds OUTDIR: writes the starting corpus of every fuzz target into OUTDIR/<target>/,
// made by the engine's and the data tool's own writers (archives, code files, saves,
// "cfg.cfg", the LZSS codec, Ogg encoding), the shared writers of the picture, map, cut
// and bone animation files, and small writers here for the other formats.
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
#include "support/OggFixture.h"
#include "support/ScopedProgramFolder.h"
#include "support/VertexShaderReference.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/ArchiveWriter.h"
#include "tsuzuri-tool/Assembler.h"
#include "writers/BoneFileWriter.h"
#include "writers/CutFileWriter.h"
#include "writers/MapFileWriter.h"
#include "writers/PictureWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Set once by main before the first Put. Put joins the target folder to it with "/".
std::string g_out;
// Counts seeds that could not be written or built, so that one failure does not stop the others.
// main turns a nonzero count into exit code 1.
int g_failures = 0;

// The result of mkdir is ignored because the folder already exists from a target's second seed on;
// a folder that really could not be made shows up when fopen fails. mkdir makes one level only, so
// g_out itself must exist first. A seed of the same name is overwritten.
void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::string dir = g_out + "/" + target;
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    // The order of the tests matters: fwrite must not get a null file, and an empty seed skips it
    // and still leaves an empty file. With an element size of 1 the return value is a byte count,
    // so a short write is caught.
    if (!f || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
        ++g_failures;
    }
    if (f) std::fclose(f);
}

// Copies the characters without a terminating zero, so the seed is exactly as long as the string.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

using writers::PutLe16;
using writers::PutLe32;
using writers::PutText;

// --- code files ---

constexpr uint32_t kImm = 34;
// Joins instructions of differing lengths into one code array. The script fuzz loops count a
// fetched word 0 as the end of a run, which is why the programs built below place {0} as an
// instruction of its own.
std::vector<uint32_t> Words(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
// The second word packs both operand kinds, destination in the low half and source in the high
// half. A register's number is part of its kind, so it takes no further word: MovReg(0, 7) gives
// 17, 0x00220001, 7.
std::vector<uint32_t> MovReg(uint32_t reg, int32_t v) { return {17, (reg + 1) | (kImm << 16), uint32_t(v)}; }
// Unlike a register, this destination needs a word for its index, and that word comes before the
// immediate: MovData(4, 0x1234) gives 17, 0x00220024, 4, 0x1234.
std::vector<uint32_t> MovData(uint32_t at, int32_t v) { return {17, 36 | (kImm << 16), at, uint32_t(v)}; }
std::vector<uint32_t> MovVar(uint32_t index, int32_t v) { return {17, 35 | (kImm << 16), index, uint32_t(v)}; }
// With a single operand the kind word holds just kImm in its low half, so SetResult(1) is 2, 34,
// 1. A negative value wraps to its two's complement word.
std::vector<uint32_t> SetResult(int32_t v) { return {2, kImm, uint32_t(v)}; }
std::vector<uint32_t> Push(int32_t v) { return {33, kImm, uint32_t(v)}; }

Bytes Code(const std::vector<uint32_t>& code, std::vector<std::string> strings, uint32_t dataWords) {
    CodeImage image;
    image.code = code;
    image.strings = std::move(strings);
    image.dataWords = dataWords;
    return WriteCodeFile(image);
}

// The name becomes the seed's file name under three targets, so it must be unique in the list. It
// is a bare pointer, which string literals keep valid.
struct Script {
    const char* name;
    Bytes bytes;
};

// Callers pick entries by position: WriteSaves uses 0 and 1, WriteOthers packs 0 into an archive.
// Add new scripts at the end. The assembled one comes last, so its absence after an assembly error
// shifts nothing.
std::vector<Script> Scripts() {
    std::vector<Script> s;
    s.push_back({"arith", Code(Words({MovReg(0, 7), MovReg(1, -3), MovData(4, 0x1234), MovVar(2, 9), Push(5), Push(6),
                                      SetResult(1), {0}}),
                               {"text", "\x82\xA0\x82\xA2"}, 4)});
    // NovelFileFuzz stores its input as "a.bin", so this script calls itself there, and the jump
    // script below likewise loads itself again.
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
    // A failed build gives an empty seed, which Put still writes; the failure count is what makes
    // the run report it.
    std::unique_ptr<uint8_t[]> image;
    uint32_t size = 0;
    if (store.BuildImage(image, size) != SAVE_OK) {
        ++g_failures;
        return {};
    }
    return Bytes(image.get(), image.get() + size);
}

// Cuts the item header off: 8 fixed bytes plus the name, so 21 bytes for a 13-character name.
// BlobOfPayload puts a nameless header in front of its input, so a seed that kept its own would
// have it read as payload.
Bytes PayloadOf(const NamedSavable& c) {
    Bytes item(c.GetTotalSize());
    c.Save(item.data());
    return Bytes(item.begin() + 8 + c.Name().size(), item.end());
}

// A saved game: a two-file stack with variables and a presentation state with loads,
// log lines and choices.
void WriteSaves(const TempDir& dir) {
    // Both files must be in the program folder, which main points at dir, before SetFile loads
    // them by name. The call script ends up at the bottom of the stack and the arithmetic one on
    // top.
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

    // Declared after the two components, so it is destroyed before them; Register is given their
    // addresses.
    SaveStore store;
    // The same key that SaveImageFuzz gives its own store, which reads this seed raw.
    store.SetKey(kKeyRecord1, sizeof kKeyRecord1);
    store.Register(&files, "NovelFileMgrInfo");
    store.Register(&presentation, "AVGZEMManager");
    if (uint8_t* h = store.AllocHeaderBlob(8)) h[0] = 3;
    Put("save_image", "game.sav", ImageOf(store));
    Put("save_dump", "game.sav", ImageOf(store));
    // Added only after game.sav is written, so that extra.sav alone carries an item for which
    // SaveImageFuzz registers no component.
    if (uint8_t* p = store.CreateBlob("extra", 5)) std::memcpy(p, "extra", 5);
    Put("save_image", "extra.sav", ImageOf(store));
    // The body of such an image, as the keyed form of the target takes it: count, flag, body.
    {
        // SaveImageFuzz copies the first 4 bytes into the image header as item count, tests bit 0
        // of the fifth to decide on packing, and scrambles the rest itself. The body is therefore
        // left plain, and the count of 2 must match the items appended below.
        Bytes body;
        PutLe32(body, 2);
        body.push_back(1);
        // The casts give both pointers one type, without which the braced list has no common
        // element type. Whole items go in here, header and name included, because the image body
        // is a run of such items.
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
    // This store is shared by the whole process, so it is cleared before use to keep other entries
    // out of the seed, and again at the end to leave nothing behind.
    system.SetKey(kKeyRecord1, sizeof kKeyRecord1);
    system.Clear();
    // The sizes come before the flags are set; the indexes 10 and 2 used below lie under both
    // sizes.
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

Bytes Png(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType, const Bytes& plte, const Bytes& trns) {
    // Samples per pixel by PNG colour type: 3 for RGB, 4 for RGBA, 2 for gray with alpha, 1 for
    // gray and palette.
    const int channels = colorType == 2 ? 3 : colorType == 6 ? 4 : colorType == 4 ? 2 : 1;
    // Rows start on a byte boundary, so the bit count is rounded up: 9 pixels of 1 bit take (9 +
    // 7) / 8 = 2 bytes.
    const size_t rowBytes = (size_t(w) * channels * depth + 7) / 8;
    Bytes raw;
    for (uint32_t y = 0; y < h; ++y) {
        // PNG numbers its filter types 0 to 4, so the remainder is valid for a picture of any
        // height.
        raw.push_back(uint8_t(y % 5));  // each filter once
        for (size_t x = 0; x < rowBytes; ++x) raw.push_back(uint8_t(x * 37 + y * 11));
    }
    return writers::PngFile(w, h, depth, colorType, raw, plte, trns);
}

// The data length is not derived from the size or format, so each caller must work it out.
Bytes Dds(uint32_t w, uint32_t h, uint32_t pfFlags, uint32_t fourCc, uint32_t bits, uint32_t r, uint32_t g,
          uint32_t b, uint32_t a, size_t dataBytes) {
    Bytes d = writers::DdsHeader(w, h, pfFlags, fourCc, bits, r, g, b, a);
    for (size_t i = 0; i < dataBytes; ++i) d.push_back(uint8_t(i * 29));
    return d;
}

void WritePictures() {
    Put("image_png", "rgba", Png(3, 2, 8, 6, {}, {}));
    Put("image_png", "rgb16", Png(2, 2, 16, 2, {}, {}));
    Put("image_png", "gray1", Png(9, 3, 1, 0, {}, {}));
    Put("image_png", "palette", Png(4, 2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}, {0, 128}));
    Put("image_png", "grayalpha", Png(2, 3, 8, 4, {}, {}));
    Put("image_jpeg", "gray", writers::GrayJpeg16x8());
    Put("image_jpeg", "colour", writers::ColorJpeg16x8());
    // BMP rows are padded to 4 bytes: 2 pixels of 3 bytes take 6, padded to 8, and two rows make
    // the 16 bytes given. The other bitmaps follow the same rule.
    Put("image_bmp", "rgb24", writers::BmpFile(2, 2, 24, 0, {}, Bytes(16, 0x40)));
    // A negative height marks the rows as stored from the top down.
    Put("image_bmp", "bgra32_topdown", writers::BmpFile(2, -2, 32, 0, {}, Bytes(16, 0x80)));
    Put("image_bmp", "pal8", writers::BmpFile(3, 1, 8, 0, Bytes(8, 0x7F), Bytes(4, 1)));
    Put("image_bmp", "pal4", writers::BmpFile(3, 2, 4, 0, Bytes(64, 0x33), Bytes(8, 0x12)));
    Put("image_bmp", "pal1", writers::BmpFile(9, 2, 1, 0, Bytes(8, 0xEE), Bytes(8, 0xA5)));
    // Compression 3 means the channel masks follow the header, as three little-endian words:
    // 0xF800, 0x07E0 and 0x001F.
    Put("image_bmp", "rgb565", writers::BmpFile(2, 2, 16, 3, {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}, Bytes(8, 0x5A)));
    // Block formats store 4x4 pixel blocks. 8x8 pixels are 4 blocks, at 8 bytes each for DXT1;
    // DXT3 and DXT5 take 16 per block.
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
    PutLe16(fmt, tag);
    PutLe16(fmt, channels);
    PutLe32(fmt, rate);
    PutLe32(fmt, rate * block);
    PutLe16(fmt, block);
    PutLe16(fmt, bits);
    Bytes data;
    for (size_t i = 0; i < frames * block; ++i) data.push_back(uint8_t(i * 7));
    Bytes w;
    PutText(w, "RIFF");
    // The RIFF size counts everything after itself: "WAVE", two 8-byte chunk headers and both
    // chunk bodies. For stereo16 that is 4 + 8 + 16 + 8 + 1200 = 1236.
    PutLe32(w, uint32_t(4 + 8 + fmt.size() + 8 + data.size()));
    PutText(w, "WAVE");
    PutText(w, "fmt ");
    PutLe32(w, uint32_t(fmt.size()));
    w.insert(w.end(), fmt.begin(), fmt.end());
    PutText(w, "data");
    PutLe32(w, uint32_t(data.size()));
    w.insert(w.end(), data.begin(), data.end());
    return w;
}

void WriteSounds() {
    Put("wav", "stereo16", Wav(1, 2, 22050, 16, 300));
    Put("wav", "mono8", Wav(1, 1, 11025, 8, 100));
    Put("wav", "adpcm", Wav(2, 1, 22050, 4, 64));
    std::vector<int16_t> pcm;
    // The remainder runs from 0 to 19999, so samples stay within -10000 to 9999 and fit 16 bits.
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
    // Repeated text, one long run and a very short input. The seed name is built from the length,
    // so two inputs of equal length would overwrite each other.
    for (const Bytes& plain : {Text(text + text + text), Bytes(300, 'a'), Text("short")}) {
        auto codec = std::make_unique<LzssCodec>();
        uint8_t* packed = nullptr;
        uint32_t packedSize = 0;
        Bytes seed;
        PutLe32(seed, uint32_t(plain.size()));
        // On success the codec hands over an array that must be freed with delete[]. Otherwise the
        // plain bytes stand in for the stream, behind the same length word.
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

    Put("cut_file", "three", writers::CutFile({{0, 0, 16, 16, 0, 0}, {16, 0, 8, 8, -4, -4}, {0, 16, 64, 16, 2, 3}}));
    Put("cut_file", "none", writers::CutFile({}));

    const uint32_t shader[] = {0xFFFE0101, 0x00000001, 0x0000FFFF};
    Put("vertex_shader", "vs11", Bytes(reinterpret_cast<const uint8_t*>(shader),
                                       reinterpret_cast<const uint8_t*>(shader) + sizeof shader));

    // Covers parent steps, a share, a drive and an absolute path. In "\x95\x5C..\\x.txt" the 0x5C
    // is the second byte of a Shift-JIS character, so the component is that character plus two
    // dots; a bytewise split would see "..". "a..b" has dots but no ".." component.
    const char* names[] = {"bg\\bg01.png", "..\\save_000.sav", "\\\\server\\share", "C:\\x", ".\\a\\..\\b",
                           "\x95\x5C..\\x.txt", "/abs/name", "sub/dir/file.ogg", "a..b"};
    int i = 0;
    for (const char* n : names) Put("path", "name" + std::to_string(i++), Text(n));
}

// --- the map attribute file, the bone animation file, the shader translator and the two
// script hosts ---

Bytes MapFile(int32_t w, int32_t h, int32_t layers) {
    Bytes cells;
    // One byte per cell and layer; zero layers give an empty cell list.
    for (int32_t i = 0; i < w * h * layers; ++i) cells.push_back(uint8_t(i * 7));
    return writers::MapFile(w, h, layers, cells);
}

// On an error the bytes are still returned and written as a seed, but the failure is counted, so
// the run ends with exit code 1.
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
        writers::BoneFile f;
        // The counts must agree with the lists filled below: 2 bind matrices, 3 nodes, and one key
        // per frame and bone, so 6.
        f.frames = 2, f.bones = 3, f.matrices = 2;
        f.bind = {writers::kBoneFileIdentity, writers::kBoneFileIdentity};
        f.nodes.resize(3);
        f.nodes[0] = {0, 0, 2, "root"};
        f.nodes[1] = {1, 1, 0, "arm"};
        f.nodes[2] = {2, -1, 0, "tip"};
        for (uint32_t i = 0; i < f.frames * f.bones; ++i) f.keys.push_back(writers::KeyAt(float(i), 1, 2));
        Put("bone_animation", "three_bones", f.Bytes());
        writers::BoneFile one;
        one.frames = 1, one.bones = 1;
        one.nodes = {writers::BoneFileNode{0, -1, 0, "only"}};
        one.keys = {writers::KeyAt(0, 0, 0)};
        Put("bone_animation", "one_bone", one.Bytes());
    }

    {
        using namespace vs11;
        const std::vector<DWORD> declaration = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                                D3DVSD_REG(1, D3DVSDT_D3DCOLOR), D3DVSD_REG(2, D3DVSDT_FLOAT2),
                                                D3DVSD_END()};
        std::vector<DWORD> body;
        // m4x4 reads four constants in a row, here c2 to c5.
        Emit(body, M4X4, {Dst(RASTOUT, 0), Src(INPUT, 0), Src(CONST, 2)});
        Emit(body, MOV, {Dst(ATTROUT, 0), Src(INPUT, 1)});
        Emit(body, MOV, {Dst(ADDR, 0, "x"), Src(CONST, 0, "x")});
        Emit(body, MAD, {Dst(TEMP, 0), Src(INPUT, 2, "xyxy"), Src(CONST, 1, "x", false, true), Src(CONST, 1, "w", true)});
        Emit(body, DP3, {Dst(TEMP, 1, "x"), Src(TEMP, 0), Src(CONST, 3)});
        Emit(body, MOV, {Dst(TEXOUT, 0, "xy"), Src(TEMP, 0)});
        auto translatorInput = [&](const std::vector<DWORD>& program) {
            // A leading byte tells how many declaration tokens follow, since both lists are plain
            // 32-bit words. With 5 tokens the program starts at offset 1 + 5 * 4 = 21. The byte
            // limits a declaration to 255 tokens.
            Bytes b = {uint8_t(declaration.size())};
            for (const std::vector<DWORD>* list : {&declaration, &program})
                for (DWORD t : *list) PutLe32(b, t);
            return b;
        };
        Put("vertex_shader_translator", "transform", translatorInput(Program(body)));
        std::vector<DWORD> math;
        // Each of these overwrites the same register, so the LIT below reads the result of the
        // last one, FRC. From there the results feed onward to the position output.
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
    // BoundedScene clears the result at the start of each frame and passes it to OnExitCode at the
    // end word, so each stop sets its own result first.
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
    // SceneScriptFuzz stores its input as "s.bin", so the scene opens this very file as the story.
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
    // The code under a and b lies behind an end and is reached through the choices that name those
    // labels.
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
    // The file calls itself once; the called copy shows a picture choice under the
    // pointer, and its branch returns from the file while the picture's program still runs.
    Put("story_script", "picture_choice_return", Assembled(R"(.host story
        allow 3
        cmp var[0], 0
        jnz shown
        mov var[0], 1
        filecall "t.bin"
        line "back", "n"
        setresult 7
        end
shown:  choices
        choicepic pick, 0, 0, 640, 480, normal, normal, chosen, chosen, 0, 0
        setresult 4
        end
pick:   fileret
        end
normal: .word 2, 5, 1, 3, 4, normal
chosen: .word 2, 6, 3, 9, 0, 2, 7, 5, 1, 0
)"));
}

}  // namespace

// Returns 2 for wrong arguments, 1 when any failure was counted and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 2;
    }
    g_out = argv[1];
    mkdir(g_out.c_str(), 0755);
    fuzz::Setup();
    // The key and the variable count are set before the first code file is written and the first
    // file stack allocates its variables.
    SetScriptStringKey(kScriptStringKey);
    NovelFileMgrInfo::SetVarCount(512);
    // The directory is declared before the folder scope, so it outlives it. WriteSaves needs both,
    // as it loads scripts and writes "cfg.cfg" there.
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
