/*
 * Pins down the bytes AVGZEMManager saves, what it accepts on restore, and how it loads, replays
 * and draws pictures, sprites, music and map files. The first tests write through the setters or
 * State(), read words back from the payload and feed damaged payloads to Restore. The fixture
 * tests give the manager a temporary program folder and recording sinks, so a load shows up as a
 * sheet number and name, and a drawn sprite as its final numbers. Restore only replaces the saved
 * data; Activate then replays the recorded loads. The last test uses the engine's own sinks and
 * the shared draw manager, which it resets before and after.
 */
#include "gamestate/AVGZEMManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "core/Paths.h"
#include "gamestate/SaveSet.h"
#include "graphics/Device.h"
#include "graphics/DrawMgr.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptTables.h"
#include "support/RecordingDevice.h"
#include "support/RecordingPresentationSinks.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"
#include "writers/MapFileWriter.h"
#include "SaveTestUtil.h"

namespace {

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// 556 is 12 bytes of counts (load groups, log entries, choices) plus a fixed 544-byte block. That
// block holds four sprite slots of 28 bytes, 112 in all, and then 432 bytes of state. With empty
// lists the state therefore starts at 12 + 112 = 124, the base added to the state offsets in these
// tests.
TEST(AVGZEMManager, EmptyPayloadIs556Bytes) {
    AVGZEMManager m;
    m.SetName("AVGZEMManager");
    EXPECT_EQ(m.GetSavedSize(), 556u);
    Bytes p = PayloadOf(m);
    ASSERT_EQ(p.size(), 556u);
    EXPECT_EQ(U32At(p, 124 + 384), 0xFFFFFFFFu) << "no background picture: id -1";
}

// Offsets count from the start of the state, after the sprite slots. They are part of the save
// format: moving a field would make existing saves load into the wrong place, even if a round trip
// through the same build still passed.
TEST(AVGZEMManager, EveryStateFieldAtItsOffset) {
    using Set = std::function<void(AVGZEMManager&)>;
    struct Case {
        const char* name;
        size_t offset;
        // Takes the manager by reference and changes one field, or a few that share a word. The
        // setter's other arguments have different values, so swapped parameters show up as a wrong
        // number.
        Set set;
        uint32_t want;
    };
    // The slide coordinates are four separate arrays of 16 words, not 16 records: x1 starts at 68,
    // y1 at 132, x2 at 196 and y2 at 260, so button 15 sits 60 bytes into its array. The
    // shown-buttons case first sets 0x0F and then clears 0x05, which leaves 0x0A; a plain
    // assignment would fail it.
    const Case cases[] = {
        {"resume state", 0, [](AVGZEMManager& m) { m.SetResumeState(11); }, 11},
        {"choice x", 4, [](AVGZEMManager& m) { m.SetChoicePos(12, 13); }, 12},
        {"choice y", 8, [](AVGZEMManager& m) { m.SetChoicePos(12, 13); }, 13},
        {"cancel target", 12, [](AVGZEMManager& m) { m.SetChoiceCancelTarget(-1); }, 0xFFFFFFFF},
        {"area miss target", 16, [](AVGZEMManager& m) { m.SetAreaMissTarget(400); }, 400},
        {"voice base", 20, [](AVGZEMManager& m) { m.SetVoiceBase(21); }, 21},
        {"button enable", 24, [](AVGZEMManager& m) { m.SetButtonEnable(0x55); }, 0x55},
        {"button mask", 28, [](AVGZEMManager& m) { m.SetButtonMask(0x77); }, 0x77},
        {"right menu on", 32, [](AVGZEMManager& m) { m.SetRightMenuOn(1); }, 1},
        {"menu name", 36, [](AVGZEMManager& m) { m.SetMenuName(37); }, 37},
        {"start flags", 40, [](AVGZEMManager& m) { m.SetStartFlags(3); }, 3},
        {"area setting", 44, [](AVGZEMManager& m) { m.SetAreaSetting(45); }, 45},
        {"BGM on", 48, [](AVGZEMManager& m) { m.SetBGMOn(1); }, 1},
        {"skip guard", 52, [](AVGZEMManager& m) { m.SetSkipGuard(1); }, 1},
        {"read-flag number", 56, [](AVGZEMManager& m) { m.SetReadFlagNo(57); }, 57},
        {"shown buttons", 60, [](AVGZEMManager& m) { m.SetShownButtons(0x0F, 1); m.SetShownButtons(0x05, 0); }, 0x0A},
        {"slide x1 of button 0", 68, [](AVGZEMManager& m) { m.SetButtonSlide(0, 1, 2, 3, 4); }, 1},
        {"slide y1 of button 0", 132, [](AVGZEMManager& m) { m.SetButtonSlide(0, 1, 2, 3, 4); }, 2},
        {"slide x2 of button 15", 196 + 60, [](AVGZEMManager& m) { m.SetButtonSlide(15, 5, 6, 7, 8); }, 7},
        {"slide y2 of button 15", 260 + 60, [](AVGZEMManager& m) { m.SetButtonSlide(15, 5, 6, 7, 8); }, 8},
        {"layer kind", 324, [](AVGZEMManager& m) { m.State().layerKind = 2; }, 2},
        {"layer alpha", 328, [](AVGZEMManager& m) { m.State().layerAlpha = 255 << 16; }, 255u << 16},
        {"layer alpha step", 332, [](AVGZEMManager& m) { m.State().layerAlphaStep = -3; }, 0xFFFFFFFD},
        {"next layer kind", 336, [](AVGZEMManager& m) { m.State().nextLayerKind = 3; }, 3},
        {"layer fade frames", 340, [](AVGZEMManager& m) { m.State().layerFadeFrames = 30; }, 30},
        {"layer target alpha", 344, [](AVGZEMManager& m) { m.State().layerTargetAlpha = 345; }, 345},
        {"shake offset x", 348, [](AVGZEMManager& m) { m.SetShakeOffset(1.5f, -2.25f); }, FloatBits(1.5f)},
        {"shake offset y", 352, [](AVGZEMManager& m) { m.SetShakeOffset(1.5f, -2.25f); }, FloatBits(-2.25f)},
        {"shake frames", 356, [](AVGZEMManager& m) { m.State().shakeFrames = 20; }, 20},
        {"shake amplitude x", 360, [](AVGZEMManager& m) { m.State().shakeAmpX = 8.0f; }, FloatBits(8.0f)},
        {"shake amplitude y", 364, [](AVGZEMManager& m) { m.State().shakeAmpY = 4.0f; }, FloatBits(4.0f)},
        {"amplitude step x", 368, [](AVGZEMManager& m) { m.State().shakeAmpStepX = -0.5f; }, FloatBits(-0.5f)},
        {"amplitude step y", 372, [](AVGZEMManager& m) { m.State().shakeAmpStepY = -0.25f; }, FloatBits(-0.25f)},
        {"shake angle", 376, [](AVGZEMManager& m) { m.State().shakeAngle = 90; }, 90},
        {"shake angle step", 380, [](AVGZEMManager& m) { m.State().shakeAngleStep = -7; }, 0xFFFFFFF9},
        {"background id", 384, [](AVGZEMManager& m) { m.State().bgPictureId = 5; }, 5},
        {"background extra", 388, [](AVGZEMManager& m) { m.State().bgExtra = 389; }, 389},
        {"overlay alpha 1", 396, [](AVGZEMManager& m) { m.State().overlayAlpha[1] = 397; }, 397},
        {"overlay alpha step 1", 404, [](AVGZEMManager& m) { m.State().overlayAlphaStep[1] = 405; }, 405},
        {"overlay colours", 408,
         [](AVGZEMManager& m) {
             // Overlay colours take one byte each, with both overlays' reds before both greens.
             // The bytes 11 12 21 22 read as a little-endian word give 0x22211211. The blues
             // follow at 412, and the expected 0x3231 also requires the two bytes after them to be
             // zero.
             m.State().overlayRed[0] = 0x11, m.State().overlayRed[1] = 0x12;
             m.State().overlayGreen[0] = 0x21, m.State().overlayGreen[1] = 0x22;
         },
         0x22211211},
        {"overlay blue", 412, [](AVGZEMManager& m) { m.State().overlayBlue[0] = 0x31, m.State().overlayBlue[1] = 0x32; },
         0x3231},
        {"overlay frames 1", 420, [](AVGZEMManager& m) { m.State().overlayFrames[1] = 421; }, 421},
        {"overlay target alpha 1", 428, [](AVGZEMManager& m) { m.State().overlayTargetAlpha[1] = 429; }, 429},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager per case keeps the lists empty, so the state stays at 124 and no earlier
        // case's value can satisfy this one.
        AVGZEMManager m;
        c.set(m);
        Bytes p = PayloadOf(m);
        ASSERT_EQ(p.size(), 556u);
        EXPECT_EQ(U32At(p, 124 + c.offset), c.want);
    }
}

// A slot is seven words, so slot 1 starts at 12 + 28 = 40. Alpha is passed as a whole number and
// stored in 16.16 fixed point (255 becomes 255 << 16), while the step is already fixed point and
// is stored as given: -65536, or 0xFFFF0000, is minus one alpha level per frame.
TEST(AVGZEMManager, SpriteSlotsAtTheirOffsets) {
    AVGZEMManager m;
    m.ShowSprite(1);
    m.SetSpritePos(1, 320, 479);
    m.SetSpriteFade(1, 255, -65536);
    m.SetSpritePriority(1, 1048576);
    m.ShowSprite(4);  // no such slot
    Bytes p = PayloadOf(m);
    const uint32_t want[7] = {1, 320, 479, 0, 255u << 16, 0xFFFF0000u, 1048576};
    for (int w = 0; w < 7; ++w) EXPECT_EQ(U32At(p, 12 + 28 + 4 * w), want[w]) << w;
    for (int w = 0; w < 7; ++w) EXPECT_EQ(U32At(p, 12 + 4 * w), 0u) << "slot 0 untouched";
}

// A manager with something in every list.
void Fill(AVGZEMManager& m) {
    // Loads are grouped by kind, and within a group an id appears once. These four calls therefore
    // leave two groups: kind 1 with ids 2 and 0, and kind 3 with id 0.
    m.RecordLoad(1, 2, "chara_a.png");
    m.RecordLoad(3, 0, "bgm01.ogg");
    m.RecordLoad(1, 0, "chara_b.png");
    m.RecordLoad(1, 2, "chara_c.png");  // replaces the name in place
    m.AddLogEntry(10, -1, 11);
    m.AddLogEntry(12, 7, 13);
    m.AddChoice(0x40, 5);
    // The arguments are the target, the four box words, the two tail values and four program
    // words. The size check in SizeFormulaAndRoundTrip counts 48 bytes for a graphic choice, the
    // same as for a plain one.
    m.AddGraphicChoice(0x80, 1, 2, 3, 4, 50, 60, 100, 104, 108, 112);
    m.ShowSprite(3);
    m.SetSpriteFade(3, 128, 32768);
    m.SetVoiceBase(9);
    m.SetShakeOffset(0.5f, 0.25f);
}

// Group and entry headers are 8 bytes each, and names are stored without a terminator:
// "chara_c.png" adds exactly 11 bytes. Anything that changes one of these sizes has to change
// GetSavedSize along with the writer and Restore.
TEST(AVGZEMManager, SizeFormulaAndRoundTrip) {
    AVGZEMManager m;
    Fill(m);
    ASSERT_EQ(m.RecordedLoads().size(), 2u);
    ASSERT_EQ(m.RecordedLoads()[0].entries.size(), 2u);
    EXPECT_EQ(m.RecordedLoads()[0].entries[0].name, "chara_c.png");
    // 12 + group 1 (8 + 8 + 11 + 8 + 11) + group 3 (8 + 8 + 9) + 2 log (24) + 544 + 2 choices (96).
    EXPECT_EQ(m.GetSavedSize(), 12u + 46 + 25 + 24 + 544 + 96);
    Bytes p = PayloadOf(m);
    EXPECT_EQ(U32At(p, 0), 2u);
    EXPECT_EQ(U32At(p, 4), 2u);
    EXPECT_EQ(U32At(p, 8), 2u);

    AVGZEMManager back;
    // Gives the target a log entry of its own, so the count of 2 below proves that Restore
    // replaces the lists; appending would give 3.
    back.AddLogEntry(1, 1, 1);
    ASSERT_EQ(back.Restore(*BlobOf(p)), 0);
    EXPECT_EQ(PayloadOf(back), p);
    EXPECT_EQ(back.GetLogCount(), 2);
    EXPECT_EQ(back.GetChoiceType(1), 1);
    int32_t dx = 0, dy = 0;
    back.GetChoiceTail(1, dx, dy);
    EXPECT_EQ(dx, 50);
    EXPECT_EQ(dy, 60);
    // The box fills words 0 to 3 of the choice data, so the first program word is at index 4.
    EXPECT_EQ(back.GetChoiceData(1)[4], 100) << "programs follow the box";
}

// Restore must check the whole payload before it changes anything. A manager left half restored
// would mix two saves, so a refusal has to leave the earlier contents byte for byte.
TEST(AVGZEMManager, MalformedPayloadsChangeNothing) {
    AVGZEMManager src;
    Fill(src);
    const Bytes good = PayloadOf(src);

    AVGZEMManager m;
    m.AddLogEntry(1, 2, 3);
    m.SetVoiceBase(77);
    const Bytes before = PayloadOf(m);
    // Cuts the payload at each length from 1 to one byte short of complete. Length 0 is left out
    // because a blob without data counts as success, tested at the end. The manager is reused
    // throughout, so a change made by one of these cuts would also fail the first comparison in
    // the loop below.
    for (size_t n = 1; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + n);
        EXPECT_NE(m.Restore(*BlobOf(cut)), 0) << "cut at " << n;
    }
    struct Case {
        const char* name;
        size_t at;  // the word to overwrite, or SIZE_MAX for one byte more
        uint32_t value;
    };
    // Offsets 0, 4 and 8 are the three counts; 16 is the entry count of the first group and 24 the
    // name length of its first entry. The large values also catch 32-bit arithmetic: 0x40000000
    // entries times 8 bytes wraps to 0, and 28 + 0xFFFFFFF0 wraps to 12, so both would seem to
    // fit. One log entry less leaves 12 bytes that shift what follows, which must be refused too.
    const Case cases[] = {
        {"a stray byte at the end", SIZE_MAX, 0},
        {"groups past the end", 0, 0x7FFFFFFF},
        {"one log entry more", 4, 3},
        {"one log entry less", 4, 1},
        {"choices past the end", 8, 0x7FFFFFFF},
        {"entries past the end", 16, 0x40000000},
        {"a name past the end", 24, 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        if (c.at == SIZE_MAX) {
            bad.push_back(0);
        } else {
            PutU32At(bad, c.at, c.value);
        }
        EXPECT_NE(m.Restore(*BlobOf(bad)), 0);
        EXPECT_EQ(PayloadOf(m), before);
    }
    NamedBlob empty;
    EXPECT_EQ(m.Restore(empty), 0) << "a blob without data restores nothing";
    EXPECT_EQ(PayloadOf(m), before);
}

TEST(AVGZEMManager, LookupsOutsideTheLists) {
    AVGZEMManager m;
    m.AddChoice(0x10, 3);
    m.AddChoice(0x20, 3);
    EXPECT_EQ(m.GetChoiceType(2), -1);
    EXPECT_EQ(m.GetChoiceTarget(-1), -1);
    EXPECT_EQ(m.GetChoiceData(2), nullptr);
    EXPECT_EQ(m.FindChoiceTarget(3), 0x10) << "the first entry wins";
    EXPECT_EQ(m.FindChoiceTarget(4), -1);

    // For an index outside the log only the text becomes -1; voice and name keep what the caller
    // passed in. Callers can tell a missing entry by the text alone.
    int32_t text = 5, voice = 6, name = 7;
    m.GetLogEntry(0, text, voice, name);
    EXPECT_EQ(text, -1);
    EXPECT_EQ(voice, 6);
    EXPECT_EQ(name, 7);

    int32_t x1 = 1, y1 = 2, x2 = 3, y2 = 4;
    // Button indices run from 0 to 15. Writes outside that range are dropped and reads leave the
    // outputs alone, so the sum stays 1 + 2 + 3 + 4 = 10.
    m.SetButtonSlide(16, 9, 9, 9, 9);
    m.SetButtonSlide(-1, 9, 9, 9, 9);
    m.GetButtonSlide(16, x1, y1, x2, y2);
    EXPECT_EQ(x1 + y1 + x2 + y2, 10);
    // Only the two choices of 48 bytes were added; the failed lookups and slide writes must not
    // grow the payload.
    EXPECT_EQ(PayloadOf(m).size(), 556u + 96);

    m.SetRightMenuOn(1);
    EXPECT_EQ(m.IsRightMenuOn(), 1);
    // Setting the start flags also switches the right menu off, so code that needs both has to set
    // the menu after the flags.
    m.SetStartFlags(3);
    EXPECT_EQ(m.IsRightMenuOn(), 0);

    m.RecordLoad(0, 1, "layer.png");
    m.AddLogEntry(1, 2, 3);
    // Clears the log and the choices but keeps the recorded loads, which a later replay still
    // needs. ClearAll drops those as well.
    m.ClearLogAndChoices();
    EXPECT_EQ(m.GetLogCount() + m.GetChoiceCount(), 0);
    EXPECT_EQ(m.RecordedLoads().size(), 1u);
    m.ClearAll();
    EXPECT_TRUE(m.RecordedLoads().empty());
}

// --- Loads, replay, sprites and the background, with recording sinks ---

using Load = RecordingPresentationSinks::Load;

// A story file with these strings on top of the current context's file stack while it lives.
class ScopedStoryFile {
public:
    // Writes the strings into a minimal code file and makes it the top file, the one LoadResource
    // takes its string indices from. The directory must be the current program folder, because
    // SetFile gets a bare name. The checks are EXPECT because gtest's ASSERT macros cannot be used
    // in a constructor.
    ScopedStoryFile(TempDir& dir, std::vector<std::string> strings) {
        CodeImage image;
        image.code = {0};
        image.strings = std::move(strings);
        dir.Write("story.bin", WriteCodeFile(image));
        NovelFileContext* file = GetCurNovelFileMgrInfo()->PushFile();
        EXPECT_TRUE(file && file->SetFile("story.bin") == 1);
    }
    // Pops whatever is on top, so objects of this class must end in reverse order of creation.
    // Copying is deleted because a copy would pop a second time.
    ~ScopedStoryFile() { GetCurNovelFileMgrInfo()->PopFile(); }
    ScopedStoryFile(const ScopedStoryFile&) = delete;
    ScopedStoryFile& operator=(const ScopedStoryFile&) = delete;
};

// Empties the background picture table when it goes.
struct ScopedBgTable {
    // The table is reached through static calls and outlives a test, so ids registered by one test
    // would otherwise still resolve in the next.
    ~ScopedBgTable() { BgPictureTable::Clear(); }
};

// The member order matters. The folder is set up from dir, and useSinks is declared last because
// it refers to m and sinks: members are destroyed in reverse order, so it goes while both still
// exist.
class AVGZEMManagerLoads : public ::testing::Test {
protected:
    TempDir dir;
    ScopedProgramFolder folder{dir};
    ScopedBgTable bgTable;
    RecordingPresentationSinks sinks;
    AVGZEMManager m;
    ScopedPresentationSinks useSinks{m, sinks};
};

// Pictures are told apart by sheet: the background is 6, sprites 0 to 3 are 7 to 10, and layers 0
// to 4 are 11 to 15. Music is logged as sheet -1 with its full path. An id out of range or a path
// leaving the program folder is refused before the sink is called, while a picture that fails to
// load does reach the sink and then gives 0.
TEST_F(AVGZEMManagerLoads, LoadByKindTargetsAndRefusals) {
    dir.Write("map.atb", writers::MapFile(1, 1, {{7}}));
    const std::string folderPath = ProgramFolder();
    ASSERT_FALSE(folderPath.empty());
    sinks.failing.insert("broken.png");
    struct Case {
        const char* name;
        int32_t kind, id;
        std::string file;
        int want;
        std::vector<Load> calls;
    };
    const Case cases[] = {
        {"layer image 0", 0, 0, "l.png", 1, {{11, "l.png"}}},
        {"layer image 4", 0, 4, "l.png", 1, {{15, "l.png"}}},
        {"layer image 5 names no sheet", 0, 5, "l.png", 0, {}},
        {"layer image -1", 0, -1, "l.png", 0, {}},
        {"sprite 0", 1, 0, "c.png", 1, {{7, "c.png"}}},
        {"sprite 3", 1, 3, "c.png", 1, {{10, "c.png"}}},
        {"sprite 4 names no sheet", 1, 4, "c.png", 0, {}},
        {"sprite -1", 1, -1, "c.png", 0, {}},
        {"background ignores the id", 2, 99, "bg.png", 1, {{6, "bg.png"}}},
        {"a failed picture", 1, 2, "broken.png", 0, {{9, "broken.png"}}},
        {"music by its full path", 3, 0, "bgm\\m01.ogg", 1, {{-1, folderPath + "bgm\\m01.ogg"}}},
        {"music above the folder", 3, 0, "..\\m01.ogg", 0, {}},
        {"music deeper up", 3, 0, "bgm\\..\\..\\m01.ogg", 0, {}},
        {"a leading separator stays in the folder", 3, 0, "\\bgm\\m01.ogg", 1, {{-1, folderPath + "bgm\\m01.ogg"}}},
        {"music on a drive", 3, 0, "c:\\m01.ogg", 0, {}},
        {"map file", 4, 0, "map.atb", 1, {}},
        {"map file above the folder", 4, 0, "..\\map.atb", 0, {}},
        {"unknown kind", 5, 0, "x", 0, {}},
        {"negative kind", -1, 0, "x", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sinks.loads.clear();
        EXPECT_EQ(m.LoadByKind(c.kind, c.id, c.file), c.want);
        EXPECT_EQ(sinks.loads, c.calls);
    }
    EXPECT_TRUE(m.RecordedLoads().empty()) << "LoadByKind records nothing";
    // The 7 comes from the accepted map case; the refused map path after it left that grid in
    // place.
    EXPECT_EQ(m.GetMapAttr(0, 0), 7);
}

// The third argument is an index into the story file's strings, here 0 to 3, so 4 and -1 name
// nothing. Recording only successful loads keeps names that never loaded out of the save. Loading
// sprite 2 twice leaves one entry with the later name, and a replay then loads just "b.png" to
// sheet 9.
TEST_F(AVGZEMManagerLoads, LoadResourceRecordsOnlyWhatLoaded) {
    sinks.failing.insert("bad.png");
    ScopedStoryFile story(dir, {"a.png", "b.png", "bad.png", "bgm.ogg"});
    struct Case {
        const char* name;
        int32_t kind, id, string;
        int want;
    };
    const Case cases[] = {
        {"sprite 2", 1, 2, 0, 1},
        {"music", 3, 0, 3, 1},
        {"sprite 2 again replaces the name", 1, 2, 1, 1},
        {"a failed load", 1, 1, 2, 0},
        {"a sprite id out of range", 1, 7, 0, 0},
        {"a layer id out of range", 0, 5, 0, 0},
        {"no such string", 1, 0, 4, 0},
        {"a negative string index", 1, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.LoadResource(c.kind, c.id, c.string), c.want);
    }
    const std::vector<AVGLoadGroup>& loads = m.RecordedLoads();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].kind, 1);
    ASSERT_EQ(loads[0].entries.size(), 1u);
    EXPECT_EQ(loads[0].entries[0].id, 2);
    EXPECT_EQ(loads[0].entries[0].name, "b.png");
    EXPECT_EQ(loads[1].kind, 3);
    EXPECT_EQ(loads[1].entries[0].name, "bgm.ogg");

    sinks.loads.clear();
    m.ReplayLoads();
    EXPECT_EQ(sinks.loads, (std::vector<Load>{{9, "b.png"}, {-1, ProgramFolder() + "bgm.ogg"}}));
}

// With no file on the stack there is no string table to look in, so the call must return 0 before
// it reaches the sinks or the record.
TEST_F(AVGZEMManagerLoads, LoadResourceWithoutAStoryFile) {
    ASSERT_EQ(GetCurNovelFileMgrInfo()->GetTopFile(), nullptr);
    EXPECT_EQ(m.LoadResource(1, 0, 0), 0);
    EXPECT_TRUE(sinks.loads.empty());
    EXPECT_TRUE(m.RecordedLoads().empty());
}

// Replay goes group by group, in the order in which the kinds were first recorded (1, 3, 0, 2, 4),
// and by insertion within a group. So "c1.png", recorded last, still comes before the music.
// Entries that are refused or fail do not stop the rest. The background by id comes last because
// it shares sheet 6 with the recorded one and must win.
TEST_F(AVGZEMManagerLoads, ReplayInRecordedOrderWithTheBackgroundByIdLast) {
    dir.Write("map.atb", writers::MapFile(2, 2, {{1, 2, 3, 4}}));
    BgPictureTable::Register(7, "bg07.png");
    ASSERT_EQ(m.LoadBackground(7), 1);
    m.RecordLoad(1, 2, "c2.png");
    m.RecordLoad(3, 0, "m.ogg");
    m.RecordLoad(0, 1, "layer1.png");
    m.RecordLoad(1, 0, "c0.png");
    m.RecordLoad(2, 0, "bgname.png");
    m.RecordLoad(4, 0, "map.atb");
    m.RecordLoad(0, 9, "from-a-save.png");      // an id out of range, as a save may hold
    m.RecordLoad(3, 1, "..\\..\\outside.ogg");  // a name above the folder
    m.RecordLoad(1, 3, "missing.png");
    sinks.failing.insert("missing.png");
    m.RecordLoad(1, 1, "c1.png");
    EXPECT_EQ(m.GetMapAttr(16, 16), -1) << "recording loads nothing";

    sinks.loads.clear();
    m.Activate();
    const std::vector<Load> want = {
        {9, "c2.png"},      {7, "c0.png"}, {10, "missing.png"},         {8, "c1.png"},
        {-1, ProgramFolder() + "m.ogg"},    {12, "layer1.png"},          {6, "bgname.png"},
        {6, "bg07.png"},
    };
    EXPECT_EQ(sinks.loads, want);
    EXPECT_EQ(m.GetMapAttr(16, 16), 4) << "the grid is filled again";
    EXPECT_EQ(m.GetMapAttr(31, 0), 2);
}

// Restoring and loading are separate steps: after Restore the old grid still answers 5 and the
// sinks have seen nothing. Only Activate brings in the saved files, after which the same cell
// gives 6.
TEST_F(AVGZEMManagerLoads, RestoreLoadsNothingAndKeepsTheGrid) {
    dir.Write("old.atb", writers::MapFile(1, 1, {{5}}));
    dir.Write("new.atb", writers::MapFile(1, 1, {{6}}));
    AVGZEMManager saved;
    saved.RecordLoad(1, 0, "c.png");
    saved.RecordLoad(4, 0, "new.atb");
    ASSERT_EQ(m.LoadByKind(4, 0, "old.atb"), 1);
    sinks.loads.clear();

    saved.SetName("AVGZEMManager");
    ASSERT_EQ(m.Restore(*BlobOf(PayloadOf(saved))), 0);
    EXPECT_TRUE(sinks.loads.empty());
    EXPECT_EQ(m.GetMapAttr(0, 0), 5);
    m.Activate();
    EXPECT_EQ(sinks.loads, (std::vector<Load>{{7, "c.png"}}));
    EXPECT_EQ(m.GetMapAttr(0, 0), 6);
}

TEST_F(AVGZEMManagerLoads, Background) {
    BgPictureTable::Register(3, "bg03.png");
    BgPictureTable::Register(4, "bg04.png");
    sinks.failing.insert("bg04.png");
    ASSERT_EQ(m.State().bgPictureId, -1);

    // An id missing from the table never reaches the sink, while id 4 does and fails there. In
    // both cases the current id stays -1, so the state never names a picture that did not load.
    EXPECT_EQ(m.LoadBackground(9), 0) << "not in the table";
    EXPECT_EQ(m.LoadBackground(4), 0) << "the picture does not load";
    EXPECT_EQ(m.State().bgPictureId, -1);
    EXPECT_EQ(sinks.loads, (std::vector<Load>{{6, "bg04.png"}}));

    sinks.loads.clear();
    m.SetBackground(3, 10);
    EXPECT_EQ(m.State().bgPictureId, 3);
    EXPECT_EQ(m.State().bgExtra, 10);
    // Passing the current id again does not load the picture again; only the extra value changes.
    // An unknown id keeps the old picture but still stores its extra value. That is why the sink
    // sees a single load for all three calls.
    m.SetBackground(3, 11);
    EXPECT_EQ(m.State().bgExtra, 11) << "the same id stores the extra value";
    m.SetBackground(9, 12);
    EXPECT_EQ(m.State().bgPictureId, 3);
    EXPECT_EQ(m.State().bgExtra, 12);
    EXPECT_EQ(sinks.loads, (std::vector<Load>{{6, "bg03.png"}}));
    EXPECT_TRUE(m.RecordedLoads().empty()) << "a background by id is not a recorded load";
}

// Alpha is 16.16 fixed point, so a step of 32768 is half a level and needs 510 frames to go from 0
// to 255. The step is cleared only when the sum goes past a limit, not when it lands on it: frame
// 510 reaches 255.0 with the step still set, and frame 511 would give 255.5, so it clamps and
// stops. 200 << 16 plus INT32_MAX does not fit in 32 bits and must clamp instead of wrapping.
TEST_F(AVGZEMManagerLoads, SpriteFades) {
    struct Case {
        const char* name;
        int32_t alpha, step;
        int frames;
        int32_t wantAlpha, wantStep;
        int32_t wantDrawn;  // the colour alpha of the last frame
    };
    const Case cases[] = {
        {"half a step, one frame", 0, 32768, 1, 32768, 32768, 0},
        {"half a step, two frames", 0, 32768, 2, 65536, 32768, 1},
        {"fade in reaches 255.0", 0, 32768, 510, 255 << 16, 32768, 255},
        {"and stops one frame later", 0, 32768, 511, 255 << 16, 0, 255},
        {"fade out reaches 0", 255, -65536, 255, 0, -65536, 0},
        {"and stops one frame later", 255, -65536, 256, 0, 0, 0},
        {"a step past the int range", 200, INT32_MAX, 1, 255 << 16, 0, 255},
        {"a step past the int range downward", 10, INT32_MIN, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AVGZEMManager s;
        ScopedPresentationSinks use(s, sinks);
        sinks.sprites.clear();
        s.ShowSprite(0);
        s.SetSpriteFade(0, c.alpha, c.step);
        for (int f = 0; f < c.frames; ++f) {
            sinks.spritesLeft = 1;  // a new frame
            s.DrawSprites(0, 0);
        }
        EXPECT_EQ(s.Sprite(0).alpha, c.wantAlpha);
        EXPECT_EQ(s.Sprite(0).alphaStep, c.wantStep);
        // A sprite that has faded to 0 is still shown and still takes a draw item in each frame;
        // fading out does not hide the slot.
        ASSERT_EQ(sinks.sprites.size(), size_t(c.frames));
        // The drawn alpha is taken after the frame's step and loses its fraction: 0.5 draws as 0,
        // and the next frame's 1.0 as 1.
        EXPECT_EQ(sinks.sprites.back().alpha, c.wantDrawn);
        EXPECT_EQ(s.Sprite(0).shown, 1);
    }
}

// Fades advance inside DrawSprites, so they have to run even when no draw item is free; otherwise
// a crowded frame would slow them down. Three frames at one level each give 3 << 16. Slot 2 has a
// step but is not shown, so its alpha stays 0.
TEST_F(AVGZEMManagerLoads, FadesRunOnlyOnShownSlotsButWithoutItems) {
    m.ShowSprite(1);
    m.SetSpriteFade(1, 0, 65536);
    m.SetSpriteFade(2, 0, 65536);  // not shown
    sinks.spritesLeft = 0;
    for (int f = 0; f < 3; ++f) m.DrawSprites(0, 0);
    EXPECT_TRUE(sinks.sprites.empty());
    EXPECT_EQ(m.Sprite(1).alpha, 3 << 16) << "the fade runs with the pool used up";
    EXPECT_EQ(m.Sprite(2).alpha, 0);

    // One item left: slot 1 takes it, slot 3 gets none but still fades.
    m.ShowSprite(3);
    m.SetSpriteFade(3, 0, 65536);
    sinks.spritesLeft = 1;
    m.DrawSprites(0, 0);
    ASSERT_EQ(sinks.sprites.size(), 1u);
    EXPECT_EQ(sinks.sprites[0].sheet, 8);
    EXPECT_EQ(m.Sprite(3).alpha, 1 << 16);
}

// The position is the middle of the sprite's bottom row: left is x - w / 2 and top is y - h + 1,
// so 101 x 50 at (320, 479) gives 270 and 430. The shake is added before truncating: 270 - 0.75 =
// 269.25 gives 269, where truncating the shake first would give 270. Results beyond the int range
// clamp and NaN gives 0, since converting such floats directly is undefined in C++.
TEST_F(AVGZEMManagerLoads, SpriteDestinations) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        int32_t w, h, x, y;
        float ox, oy;
        int32_t left, top;
    };
    const Case cases[] = {
        {"odd width", 101, 50, 320, 479, 0, 0, 270, 430},
        {"even width", 100, 50, 320, 479, 0, 0, 270, 430},
        {"negative x, odd width", 101, 10, -10, 0, 0, 0, -60, -9},
        {"positive fraction truncated", 100, 10, 320, 100, 0.75f, 0.75f, 270, 91},
        {"negative fraction toward zero", 100, 10, 320, 100, -0.75f, -0.25f, 269, 90},
        {"left of the screen toward zero", 100, 10, -10, 0, 0.5f, -0.5f, -59, -9},
        {"a large shake", 100, 10, 320, 100, 1000.0f, -1000.0f, 1270, -909},
        {"far past the int range", 2, 2, INT32_MIN, INT32_MAX, -1e30f, 1e30f, INT32_MIN, INT32_MAX},
        {"a NaN shake from a save", 100, 10, 320, 100, nan, nan, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AVGZEMManager s;
        ScopedPresentationSinks use(s, sinks);
        sinks.sprites.clear();
        // Slot 2 draws from sheet 9, and the sprite's width and height come from that sheet's
        // size.
        sinks.sheetSizes[9] = {c.w, c.h};
        s.ShowSprite(2);
        s.SetSpritePos(2, c.x, c.y);
        s.SetSpritePriority(2, 786432);
        s.SetSpriteFade(2, 128, 0);
        s.DrawSprites(c.ox, c.oy);
        ASSERT_EQ(sinks.sprites.size(), 1u);
        const PresentationSprite& p = sinks.sprites[0];
        EXPECT_EQ(p.sheet, 9);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.top, c.top);
        EXPECT_EQ(p.alpha, 128);
        // Priority 786432 is three quarters of 1048576 and comes out as key 0.25.
        EXPECT_EQ(p.key, 0.25f);
    }
}

// The entries are chosen so that the expected values follow from the index: targets are 0x10 * (i
// + 1), log fields grow by 3 per entry, and the tail is 0 for the plain choice and 70, 80 for the
// graphic one.
TEST_F(AVGZEMManagerLoads, IndexBounds) {
    m.AddChoice(0x10, 7);
    m.AddGraphicChoice(0x20, 5, 6, 30, 40, 70, 80, 100, 104, 108, 112);
    m.AddLogEntry(1, 2, 3);
    m.AddLogEntry(4, 5, 6);
    struct Case {
        int i;
        bool entry;
    };
    for (const Case c : {Case{-1, false}, Case{0, true}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(m.GetChoiceType(c.i), c.entry ? c.i : -1);
        EXPECT_EQ(m.GetChoiceTarget(c.i), c.entry ? 0x10 * (c.i + 1) : -1);
        EXPECT_EQ(m.GetChoiceData(c.i) != nullptr, c.entry);
        int32_t dx = -7, dy = -7;
        // -7 is a value no entry holds, so finding it afterwards shows that the output was left
        // alone.
        m.GetChoiceTail(c.i, dx, dy);
        EXPECT_EQ(dx, c.entry ? 70 * c.i : -7);
        EXPECT_EQ(dy, c.entry ? 80 * c.i : -7);
        int32_t text = -7, voice = -7, name = -7;
        m.GetLogEntry(c.i, text, voice, name);
        EXPECT_EQ(text, c.entry ? 1 + 3 * c.i : -1);
        EXPECT_EQ(voice, c.entry ? 2 + 3 * c.i : -7);
        EXPECT_EQ(name, c.entry ? 3 + 3 * c.i : -7);
    }
    EXPECT_EQ(m.FindChoiceTarget(5), 0x20) << "a graphic choice's box x is its key word";

    for (int i : {-1, 0, 15, 16}) {
        SCOPED_TRACE(i);
        const bool button = i >= 0 && i < 16;
        m.SetButtonSlide(i, 1, 2, 3, 4);
        int32_t x1 = -7, y1 = -7, x2 = -7, y2 = -7;
        m.GetButtonSlide(i, x1, y1, x2, y2);
        EXPECT_EQ(x1, button ? 1 : -7);
        EXPECT_EQ(y2, button ? 4 : -7);
    }
    // Sprite slots outside 0 to 3 change nothing.
    const Bytes before = PayloadOf(m);
    // Comparing the whole payload, not just the slots, also catches a write that lands in a
    // neighbouring saved field.
    for (int i : {-1, 4}) {
        m.ShowSprite(i);
        m.SetSpritePos(i, 1, 1);
        m.SetSpritePriority(i, 1);
        m.SetSpriteFade(i, 1, 1);
    }
    EXPECT_EQ(PayloadOf(m), before);
}

// A cell is 16 units wide and high, and the division rounds toward zero, so -15 to 15 all fall in
// cell 0: (-5, 20) is column 0, row 1, and gives 3. -16 is the first value to give column -1,
// which is outside, as is 32 / 16 = 2. Rounding down instead would turn the hits just left of or
// above the map into -1.
TEST_F(AVGZEMManagerLoads, MapAttrCellsTruncateTowardZero) {
    // 2 x 2 cells: (0, 0) = 1, (1, 0) = 2, (0, 1) = 3, (1, 1) = 4.
    dir.Write("map.atb", writers::MapFile(2, 2, {{1, 2, 3, 4}}));
    ASSERT_EQ(m.LoadByKind(4, 0, "map.atb"), 1);
    struct Case {
        int32_t x, y, want;
    };
    for (const Case c : {Case{-5, 20, 3}, Case{-16, 20, -1}, Case{15, 15, 1}, Case{16, 0, 2}, Case{31, 31, 4},
                         Case{32, 0, -1}, Case{0, -15, 1}, Case{0, -16, -1}, Case{INT32_MIN, 0, -1}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(m.GetMapAttr(c.x, c.y), c.want);
    }
}

// The engine's sinks put the sprite into the program's draw manager.
TEST(AVGZEMManagerEngineSinks, DrawSpriteQueuesACutSprite) {
    RecordingDevice device;
    ASSERT_EQ(device.CreateResult(), 0);
    DrawMgr& mgr = GetDrawMgr();
    // The draw manager is shared by the whole program. Starting a frame first empties its lists,
    // which the count of 1 below relies on.
    mgr.PrepareFrame();
    PresentationSprite s;
    s.sheet = 8;
    s.width = 120;
    s.height = 200;
    s.left = -30;
    s.top = 281;
    s.alpha = 77;
    s.key = 0.25f;
    ASSERT_TRUE(GetEnginePresentationSinks().DrawSprite(s));
    const DrawList& list = *mgr.GetList(DRAWLIST_2D);
    ASSERT_EQ(list.Count(), 1);
    const DrawList::Entry& e = list.At(list.First());
    EXPECT_EQ(e.kind, ITEM_CUT_SPRITE);
    EXPECT_EQ(e.key, 0.25f);
    const CutSpriteItem* item = mgr.CutSprite(e.poolIndex);
    EXPECT_EQ(item->sheet, 8);
    // The source is the whole sheet from its top left corner, and the destination has the same
    // size, so the sprite is neither cropped nor scaled. The sprite's key serves both as the sort
    // key of the list entry and as the item's z.
    EXPECT_EQ(item->srcX, 0);
    EXPECT_EQ(item->srcY, 0);
    EXPECT_EQ(item->srcW, 120);
    EXPECT_EQ(item->srcH, 200);
    EXPECT_EQ(item->dstX, -30);
    EXPECT_EQ(item->dstY, 281);
    EXPECT_EQ(item->dstW, 120);
    EXPECT_EQ(item->dstH, 200);
    EXPECT_EQ(item->posZ, 0.25f);
    EXPECT_EQ(item->a, 77);
    EXPECT_EQ(item->r, 255);
    EXPECT_EQ(item->blendMode, BLEND_ALPHA);
    int index = 0;
    // Takes cut sprites until none is left, so that the next DrawSprite has to report failure
    // instead of writing to a missing item.
    while (mgr.AllocCutSprite(index)) {
    }
    EXPECT_FALSE(GetEnginePresentationSinks().DrawSprite(s)) << "the frame's items are used up";
    // Starts a new frame so that the used-up pool is not carried over to a later test using the
    // same draw manager.
    mgr.PrepareFrame();
}

}  // namespace
