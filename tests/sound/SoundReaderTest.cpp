/*
 * Checks how sound files are parsed, bounded and refused, using small WAV and Ogg files built in
 * memory and written to a temporary program folder. One group of tests opens WaveReader or
 * OggReader directly and compares numeric result codes. The other goes through CreateStaticReader
 * and CreateStreamReader, which also hand back a sound buffer and so run with a DeviceScope in
 * place. Decoded Ogg data is compared with a plain decoder's output for the same bytes, because a
 * lossy codec does not return the samples it was given. The program folder is shared state that
 * names are resolved against, so it has to be set before a reader opens anything.
 */
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cmath>
#include <cstring>

#include "core/Paths.h"
#include "sound/SoundReader.h"
#include "sound/SoundTestSupport.h"
#include "support/OggFixture.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

using namespace soundtest;
using platform::AudioBuffer;

namespace {

// Samples are interleaved, with frame i of channel c at index i * channels + c. The channel number
// is added to the phase in radians, so the two sides of a stereo tone differ and a swapped or
// duplicated channel shows up in a comparison. The peak of 8000 stays well inside 16 bits.
std::vector<int16_t> Tone(size_t frames, int channels, int rate, double hz = 440.0) {
    std::vector<int16_t> s(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate + c));
    return s;
}

// The whole content of a buffer.
std::vector<uint8_t> Contents(AudioBuffer& b, uint32_t bytes) {
    void* p1;
    void* p2;
    uint32_t n1, n2;
    std::vector<uint8_t> out;
    // A failed lock returns an empty vector, so callers compare the size before they compare
    // bytes. The lock starts at offset 0, so the data is taken from the first part alone; the
    // second part is only passed back to Unlock.
    if (b.Lock(0, bytes, &p1, &n1, &p2, &n2, 0) != platform::DS_OK) return out;
    out.assign(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + n1);
    b.Unlock(p1, n1, p2, n2);
    return out;
}

// The file with the granule position (the frame count) of its last page set to `frames`.
std::vector<uint8_t> WithLastGranule(std::vector<uint8_t> file, int64_t frames) {
    // Needs a well-formed file with at least one page, since the patch below is written at the
    // last page found without a further check.
    size_t last = 0, headerLen = 0, bodyLen = 0;
    // Walks page by page. A header is 27 fixed bytes plus one length byte per segment, with the
    // segment count at byte 26, and the body is the sum of those length bytes. The walk ends where
    // fewer than 27 bytes are left or the capture pattern is absent.
    for (size_t at = 0; at + 27 <= file.size() && std::memcmp(&file[at], "OggS", 4) == 0;) {
        size_t segments = file[at + 26];
        size_t body = 0;
        for (size_t k = 0; k < segments; ++k) body += file[at + 27 + k];
        last = at;
        headerLen = 27 + segments;
        bodyLen = body;
        at += headerLen + body;
    }
    // The granule position is a 64-bit little-endian number at bytes 6 to 13 of the page header.
    // For 100000000 (0x05F5E100) the bytes become 00 E1 F5 05 and four zeros.
    for (int i = 0; i < 8; ++i) file[last + 6 + static_cast<size_t>(i)] = static_cast<uint8_t>(frames >> (8 * i));
    ogg_page page;
    // The page points into the vector, so the new checksum lands in the file itself. It covers the
    // header too; with the old one left in, libogg would reject the page and the changed length
    // would not be seen.
    page.header = &file[last];
    page.header_len = static_cast<long>(headerLen);
    page.body = &file[last + headerLen];
    page.body_len = static_cast<long>(bodyLen);
    ogg_page_checksum_set(&page);
    return file;
}

}  // namespace

TEST(SoundReader, ExtensionChoosesTheReader) {
    struct Case {
        const char* name;
        int kind;
    };
    // Only the spellings wav, WAV, ogg and OGG count, so "a.Wav" gives -1. The text after the last
    // dot decides, and a name without a dot is taken whole, which is why "wav" gives 0 and "w"
    // gives -1.
    const Case cases[] = {
        {"se\\a.wav", 0}, {"a.WAV", 0}, {"b.ogg", 1},  {"b.OGG", 1},     {"a.Wav", -1},
        {"a.mp3", -1},    {"a.", -1},   {"w", -1},     {"wav", 0},       {"x.tar.ogg", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SoundReaderKind(c.name), c.kind);
    }
}

TEST(SoundReader, WholeWavParse) {
    // Sixteen bytes are four frames of 16-bit stereo, four bytes each.
    const std::vector<uint8_t> pcm = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0};
    auto fmt16 = Chunk("fmt ", FmtBody(1, 2, 22050, 16));
    auto data = Chunk("data", pcm);
    // The odd body of 7 bytes makes the step to the next chunk depend on RIFF's padding to an even
    // length.
    auto list = Chunk("LIST", {'I', 'N', 'F', 'O', 'x', 'y', 'z'});
    // `want` is the code from OpenWhole; `total` and `cbSize` are compared only where it is 0.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int want;
        uint32_t total;
        uint16_t cbSize;
    };
    std::vector<uint8_t> notRiff = Riff({fmt16, data});
    notRiff[3] = 'X';
    std::vector<uint8_t> aviForm = Riff({fmt16, data});
    std::memcpy(aviForm.data() + 8, "AVI ", 4);
    // The header claims 1000 bytes over the 16 present, and the reader must settle for the 16.
    std::vector<uint8_t> oversized = Riff({fmt16, Chunk("data", pcm, 1000)});
    std::vector<uint8_t> cut = Riff({fmt16, data});
    cut.resize(cut.size() - 3);  // 13 bytes of data left: three whole frames
    // The failure codes follow the order of parsing: 3 for an empty file, 4 for a wrong header, 5
    // when no fmt chunk is reached, 6 when no data chunk follows it. Data placed before fmt
    // therefore gives 6. Sizes are cut down to whole frames, so 7 bytes count as 4.
    const Case cases[] = {
        {"16-byte fmt", Riff({fmt16, data}), 0, 16, 0},
        {"40-byte fmt keeps 18 bytes", Riff({Chunk("fmt ", FmtBody(1, 2, 22050, 16, 40, 22)), data}), 0, 16, 22},
        {"LIST chunks around fmt", Riff({list, fmt16, list, data}), 0, 16, 0},
        {"odd data size in whole frames", Riff({fmt16, Chunk("data", {1, 2, 3, 4, 5, 6, 7})}), 0, 4, 0},
        {"data larger than the file", oversized, 0, 16, 0},
        {"file cut inside the data", cut, 0, 12, 0},
        {"not RIFF", notRiff, 4, 0, 0},
        {"RIFF of another form", aviForm, 4, 0, 0},
        {"no fmt", Riff({list, data}), 5, 0, 0},
        {"chunk running past the end before fmt", Riff({Chunk("LIST", {'I', 'N', 'F', 'O'}, 5000), fmt16, data}), 5, 0, 0},
        {"no data", Riff({fmt16, list}), 6, 0, 0},
        {"data before fmt", Riff({data, fmt16}), 6, 0, 0},
        {"header only", {'R', 'I', 'F', 'F'}, 4, 0, 0},
        {"empty file", {}, 3, 0, 0},
    };
    TempDir dir;
    ScopedProgramFolder folder(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("t.wav", c.file);
        WaveReader reader;
        EXPECT_EQ(reader.OpenWhole("t.wav"), c.want);
        if (c.want != 0) continue;
        EXPECT_EQ(reader.TotalBytes(), c.total);
        EXPECT_EQ(reader.BufferBytes(), c.total);
        EXPECT_EQ(reader.Format().channels, 2);
        EXPECT_EQ(reader.Format().cbSize, c.cbSize);
        // A whole sound does not ask for position notification; a streamed one does, as the next
        // test checks.
        EXPECT_EQ(reader.Desc().flags & platform::DSBCAPS_CTRLPOSITIONNOTIFY, 0u);
    }
    // A file that is not there gives 1, distinct from the 3 of an empty one.
    WaveReader missing;
    EXPECT_EQ(missing.OpenWhole("none.wav"), 1);
}

TEST(SoundReader, WavStreamNeedsPcmAndGetsARingOfAtMostTwoSeconds) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    // 8-bit mono at 1000 Hz: 1000 bytes a second.
    dir.Write("short.wav", Riff({Chunk("fmt ", FmtBody(1, 1, 1000, 8)), Chunk("data", std::vector<uint8_t>(1500, 9))}));
    dir.Write("long.wav", Riff({Chunk("fmt ", FmtBody(1, 1, 1000, 8)), Chunk("data", std::vector<uint8_t>(2500, 9))}));
    dir.Write("adpcm.wav", Riff({Chunk("fmt ", FmtBody(2, 1, 1000, 8)), Chunk("data", std::vector<uint8_t>(100, 9))}));
    WaveReader shortReader, longReader, adpcm, missing;
    ASSERT_EQ(shortReader.OpenStream("short.wav"), 0);
    EXPECT_EQ(shortReader.BufferBytes(), 1500u);
    EXPECT_NE(shortReader.Desc().flags & platform::DSBCAPS_CTRLPOSITIONNOTIFY, 0u);
    ASSERT_EQ(longReader.OpenStream("long.wav"), 0);
    // Two seconds at 1000 bytes a second cap the ring at 2000 bytes, while the total keeps the
    // full 2500. The 1500-byte file above fits, so its ring is just its own size.
    EXPECT_EQ(longReader.BufferBytes(), 2000u);
    EXPECT_EQ(longReader.TotalBytes(), 2500u);
    EXPECT_EQ(longReader.LengthMs(), 2500);
    // 16-bit mono at 11025 Hz: 10 ms is 220.5 bytes; the end point stays on a frame.
    dir.Write("odd.wav", Wav16(1, 11025, std::vector<int16_t>(11025, 1)));
    WaveReader odd;
    ASSERT_EQ(odd.OpenStream("odd.wav"), 0);
    // The plain conversion rounds 220.5 up to 221, which would split a 2-byte frame, so the end
    // point drops to 220.
    EXPECT_EQ(odd.MsToBytes(10), 221);
    odd.SetEndMs(10);
    EXPECT_EQ(odd.EndPoint(), 220u);
    // Format tag 2 is not PCM. OpenStream answers with 5, the code OpenWhole uses for a missing
    // fmt chunk.
    EXPECT_EQ(adpcm.OpenStream("adpcm.wav"), 5);
    EXPECT_EQ(missing.OpenStream("none.wav"), 1);
    EXPECT_EQ(missing.LengthMs(), -1);
}

// Streams read up to their end point and no further, also when the end point moved
// below the position; seeks at or past it are refused.
TEST(SoundReader, StreamReadAndSeekAtTheEnd) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    DeviceScope device;
    ASSERT_EQ(device.Ok(), 1);
    const int rate = 8000;
    std::vector<int16_t> tone = Tone(rate, 1, rate);  // one second, 16000 bytes
    dir.Write("s.wav", Wav16(1, rate, tone));
    dir.Write("s.ogg", EncodeOgg(tone, 1, rate));
    for (const char* name : {"s.wav", "s.ogg"}) {
        SCOPED_TRACE(name);
        SoundBufferTarget ring;
        std::unique_ptr<SoundReader> reader = CreateStreamReader(name, &ring);
        ASSERT_TRUE(reader);
        ASSERT_TRUE(ring);
        EXPECT_EQ(reader->TotalBytes(), 16000u);
        EXPECT_EQ(reader->BufferBytes(), 16000u);
        // The fill value marks bytes that a read has not touched.
        std::vector<uint8_t> buf(20000, 0xEE);

        EXPECT_EQ(reader->SeekBytes(15000), 0);
        // `n` goes in as the bytes wanted and comes back as the bytes delivered. From 15000 only
        // 1000 of the 4000 remain, and the result 1 reports that the end was reached; a full read
        // gives 0.
        uint32_t n = 4000;
        EXPECT_EQ(reader->Read(buf.data(), n), 1);
        EXPECT_EQ(n, 1000u);
        n = 4000;
        EXPECT_EQ(reader->Read(buf.data(), n), 1);
        EXPECT_EQ(n, 0u);

        // The end itself is not a valid position: 16000 of 16000 is refused with 2.
        EXPECT_EQ(reader->SeekBytes(16000), 2);
        EXPECT_EQ(reader->GetPos(), 16000u);  // a refused seek leaves the position
        EXPECT_EQ(reader->SeekBytes(0), 0);
        n = 1000;
        EXPECT_EQ(reader->Read(buf.data(), n), 0);
        EXPECT_EQ(n, 1000u);
        reader->SetEndMs(10);  // byte 160, behind the position
        n = 64;
        // Filled afresh because the earlier reads wrote over the start; buf[0] must still be 0xEE
        // after a read that delivers nothing.
        buf.assign(buf.size(), 0xEE);
        EXPECT_EQ(reader->Read(buf.data(), n), 1);
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(buf[0], 0xEE);
        EXPECT_EQ(reader->SeekBytes(160), 2);
        EXPECT_EQ(reader->GetPos(), 1000u);
        // With the end back at the file's own, byte 160 can be reached again.
        reader->ResetEnd();
        EXPECT_EQ(reader->SeekBytes(160), 0);
    }
}

// Lengths in whole frames of the decoder: a whole decode ends and gives what a plain
// decoder loop gives, for lengths whose time x rate product misses a whole frame.
TEST(SoundReader, WholeOggDecodesEveryFrame) {
    struct Case {
        int channels, rate;
        size_t frames;
    };
    const Case cases[] = {{2, 22050, 8820}, {1, 44100, 44100}, {2, 22050, 66150}, {2, 32000, 12345},
                          {1, 11025, 777},  {2, 22050, 1001},  {2, 44100, 22055}};
    TempDir dir;
    ScopedProgramFolder folder(dir);
    DeviceScope device;
    ASSERT_EQ(device.Ok(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.rate << " Hz " << c.frames << " frames");
        std::vector<uint8_t> ogg = EncodeOgg(Tone(c.frames, c.channels, c.rate), c.channels, c.rate);
        // Decoded from the same encoded bytes, so the comparison can be exact to the bit.
        std::vector<int16_t> reference = DecodeOggReference(ogg);
        ASSERT_FALSE(reference.empty());
        dir.Write("w.ogg", ogg);
        SoundBufferTarget buffer;
        std::unique_ptr<SoundReader> reader = CreateStaticReader("w.ogg", &buffer);
        ASSERT_TRUE(reader);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(reader->TotalBytes() % reader->Format().blockAlign, 0u);
        ASSERT_EQ(reader->TotalBytes(), reference.size() * 2);
        std::vector<uint8_t> got = Contents(*buffer, reader->TotalBytes());
        ASSERT_EQ(got.size(), reference.size() * 2);
        EXPECT_EQ(std::memcmp(got.data(), reference.data(), got.size()), 0);
        // The length is rounded to the nearest millisecond: 12345 frames at 32000 Hz last 385.78
        // ms and give 386.
        EXPECT_EQ(reader->LengthMs(), static_cast<int32_t>(std::lround(1000.0 * c.frames / c.rate)));
    }
}

TEST(SoundReader, DamagedOggEndsCleanly) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    DeviceScope device;
    std::vector<uint8_t> ogg = EncodeOgg(Tone(44100, 2, 44100), 2, 44100);
    std::vector<uint8_t> half(ogg.begin(), ogg.begin() + static_cast<long>(ogg.size() / 2));
    // Starts like an Ogg page but stops after 11 bytes, short of the 27 that a page header needs.
    std::vector<uint8_t> garbage = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 1, 2, 3};
    dir.Write("half.ogg", half);
    dir.Write("garbage.ogg", garbage);
    OggReader cutReader, garbageReader, missingReader;
    // A cut file has no last page to count by; either it is refused or it decodes what it has.
    uint8_t r = cutReader.OpenWhole("half.ogg");
    EXPECT_TRUE(r == 0 || r == 2);
    EXPECT_EQ(garbageReader.OpenWhole("garbage.ogg"), 2);
    EXPECT_EQ(garbageReader.OpenStream("garbage.ogg"), 2);
    EXPECT_EQ(missingReader.OpenWhole("none.ogg"), 1);
    EXPECT_EQ(missingReader.OpenStream("none.ogg"), 1);

    // A length of 100 million stereo frames would decode to 400 MB: refused as no memory.
    // (Several audio pages, so that the first one fixes where the count starts.)
    std::vector<uint8_t> longer = EncodeOgg(Tone(4 * 22050, 2, 22050), 2, 22050);
    dir.Write("huge.ogg", WithLastGranule(longer, 100000000));
    OggReader huge;
    EXPECT_EQ(huge.OpenWhole("huge.ogg"), 3);

    // The in-memory seek stays inside the image.
    OggReader empty;
    // An unopened reader has an image of length 0, so offset 1 lies past its end and -1 before its
    // start. An unknown origin and a null reader are refused as well.
    EXPECT_EQ(OggReader::OggMemSeek(&empty, 1, SEEK_SET), -1);
    EXPECT_EQ(OggReader::OggMemSeek(&empty, -1, SEEK_END), -1);
    EXPECT_EQ(OggReader::OggMemSeek(&empty, 0, 7), -1);
    EXPECT_EQ(OggReader::OggMemSeek(nullptr, 0, SEEK_SET), -1);
    // Unlike SeekBytes, this seek may land exactly on the end.
    EXPECT_EQ(OggReader::OggMemSeek(&empty, 0, SEEK_END), 0);
    EXPECT_EQ(OggReader::OggMemTell(nullptr), -1);
}

TEST(SoundReader, OggStreamRing) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    DeviceScope device;
    dir.Write("long.ogg", EncodeOgg(Tone(3 * 22050, 2, 22050), 2, 22050));
    dir.Write("short.ogg", EncodeOgg(Tone(11025, 2, 22050), 2, 22050));
    SoundBufferTarget a, b;
    auto longReader = CreateStreamReader("long.ogg", &a);
    auto shortReader = CreateStreamReader("short.ogg", &b);
    ASSERT_TRUE(longReader && shortReader);
    // 22050 stereo frames of 4 bytes make 88200 bytes a second. Three seconds of music get a
    // two-second ring, and half a second gets a ring of its own 44100 bytes.
    EXPECT_EQ(longReader->BufferBytes(), 2u * 88200);
    EXPECT_EQ(longReader->TotalBytes(), 3u * 88200);
    EXPECT_EQ(shortReader->BufferBytes(), 44100u);
    EXPECT_EQ(shortReader->LengthMs(), 500);
}

TEST(SoundReader, NamesStayInsideTheProgramFolder) {
    TempDir dir;
    DeviceScope device;
    std::vector<uint8_t> wav = Wav16(1, 8000, Tone(800, 1, 8000));
    // Both files hold the same playable WAV, so the content gives no reason to refuse the outer
    // one.
    dir.Write("outside.wav", wav);
    dir.Write("game/bgm.wav", wav);
    // The program folder outlives the test, so it is put back at the end. The checks in between
    // are EXPECTs, which do not return early and skip that.
    std::string saved = ProgramHostFolder();
    SetProgramHostFolder(dir.HostPath() + "game/");
    SoundBufferTarget t;
    EXPECT_FALSE(CreateStaticReader("..\\outside.wav", &t));
    EXPECT_FALSE(CreateStreamReader("..\\outside.wav", &t));
    EXPECT_FALSE(CreateStreamReader(dir.EnginePath() + "outside.wav", &t));
    // A name joined to the program folder by its caller stays usable.
    EXPECT_TRUE(CreateStreamReader(ProgramFolder() + "bgm.wav", &t));
    EXPECT_TRUE(CreateStaticReader("bgm.wav", &t));
    SetProgramHostFolder(saved);
}

// A sound that does not load plays nothing, and stderr names it once with where it was
// found and why, however often it is asked for (every voiced line, every replay).
TEST(SoundReader, ASoundThatDoesNotLoadIsToldOnceWithItsSourceAndReason) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    DeviceScope device;
    dir.Write("nofmt.wav", Riff({Chunk("data", {1, 0, 2, 0})}));
    dir.Write("text.ogg", "not a sound");
    dir.Write("adpcm.wav", Riff({Chunk("fmt ", FmtBody(2, 1, 22050, 16)), Chunk("data", std::vector<uint8_t>(40))}));
    dir.Write("empty.wav", "");
    const std::string at = " (loose file " + dir.HostPath();
    struct Case {
        const char* name;
        bool stream;
        std::string line;
    };
    // The order matters: the last row expects silence because an earlier row has already reported
    // text.ogg, even though that was for a static sound.
    const Case cases[] = {
        {"gone.wav", false, "tsuzuri: sound gone.wav: not found (in no archive and no loose file)\n"},
        {"voice.mp3", false,
         "tsuzuri: sound voice.mp3: refused: no sound reader takes the extension \"mp3\" (wav, WAV, ogg or OGG)\n"},
        {"nofmt.wav", false, "tsuzuri: sound nofmt.wav" + at + "nofmt.wav): damaged: no fmt chunk\n"},
        {"empty.wav", false, "tsuzuri: sound empty.wav" + at + "empty.wav): damaged: the file is empty\n"},
        {"text.ogg", false, "tsuzuri: sound text.ogg" + at + "text.ogg): damaged: not Ogg Vorbis data\n"},
        {"adpcm.wav", false,
         "tsuzuri: sound adpcm.wav" + at +
             "adpcm.wav): refused: the sound device makes no buffer for it (40 bytes, format tag 2, 1 channel, "
             "22050 Hz, 16 bits)\n"},
        {"gone.ogg", true,
         "tsuzuri: sound gone.ogg: not found (streamed music is always a loose file in the game folder)\n"},
        {"text.ogg", true, ""},  // the same name as above: already told
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundBufferTarget t;
        testing::internal::CaptureStderr();
        // Three attempts must leave exactly one line on stderr, or none for a name already told.
        for (int i = 0; i < 3; ++i) {
            // The music's name comes joined to the program folder.
            EXPECT_FALSE(c.stream ? CreateStreamReader(ProgramFolder() + c.name, &t) : CreateStaticReader(c.name, &t));
            EXPECT_FALSE(t);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    // A streamed WAV must be PCM.
    dir.Write("music.wav", dir.Read("adpcm.wav"));
    SoundBufferTarget t;
    // The bytes are those of adpcm.wav under a new name, since the old name has been reported and
    // would stay silent. Here the reader refuses the format tag itself; as a static sound the file
    // got as far as the device.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CreateStreamReader("music.wav", &t));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tsuzuri: sound music.wav" + at +
                  "music.wav): refused: streamed music must be PCM, and its format tag is 2\n");
}
