#include "gamestate/AVGZEMManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "SaveTestUtil.h"

namespace {

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(AVGZEMManager, EmptyPayloadIs556Bytes) {
    AVGZEMManager m;
    m.SetName("AVGZEMManager");
    EXPECT_EQ(m.GetSavedSize(), 556u);
    Bytes p = PayloadOf(m);
    ASSERT_EQ(p.size(), 556u);
    EXPECT_EQ(U32At(p, 124 + 384), 0xFFFFFFFFu) << "no background picture: id -1";
}

TEST(AVGZEMManager, EveryStateFieldAtItsOffset) {
    using Set = std::function<void(AVGZEMManager&)>;
    struct Case {
        const char* name;
        size_t offset;
        Set set;
        uint32_t want;
    };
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
        AVGZEMManager m;
        c.set(m);
        Bytes p = PayloadOf(m);
        ASSERT_EQ(p.size(), 556u);
        EXPECT_EQ(U32At(p, 124 + c.offset), c.want);
    }
}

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
    m.RecordLoad(1, 2, "chara_a.png");
    m.RecordLoad(3, 0, "bgm01.ogg");
    m.RecordLoad(1, 0, "chara_b.png");
    m.RecordLoad(1, 2, "chara_c.png");  // replaces the name in place
    m.AddLogEntry(10, -1, 11);
    m.AddLogEntry(12, 7, 13);
    m.AddChoice(0x40, 5);
    m.AddGraphicChoice(0x80, 1, 2, 3, 4, 50, 60, 100, 104, 108, 112);
    m.ShowSprite(3);
    m.SetSpriteFade(3, 128, 32768);
    m.SetVoiceBase(9);
    m.SetShakeOffset(0.5f, 0.25f);
}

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
    back.AddLogEntry(1, 1, 1);
    ASSERT_EQ(back.Restore(*BlobOf(p)), 0);
    EXPECT_EQ(PayloadOf(back), p);
    EXPECT_EQ(back.GetLogCount(), 2);
    EXPECT_EQ(back.GetChoiceType(1), 1);
    int32_t dx = 0, dy = 0;
    back.GetChoiceTail(1, dx, dy);
    EXPECT_EQ(dx, 50);
    EXPECT_EQ(dy, 60);
    EXPECT_EQ(back.GetChoiceData(1)[4], 100) << "programs follow the box";
}

TEST(AVGZEMManager, MalformedPayloadsChangeNothing) {
    AVGZEMManager src;
    Fill(src);
    const Bytes good = PayloadOf(src);

    AVGZEMManager m;
    m.AddLogEntry(1, 2, 3);
    m.SetVoiceBase(77);
    const Bytes before = PayloadOf(m);
    for (size_t n = 1; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + n);
        EXPECT_NE(m.Restore(*BlobOf(cut)), 0) << "cut at " << n;
    }
    struct Case {
        const char* name;
        size_t at;  // the word to overwrite, or SIZE_MAX for one byte more
        uint32_t value;
    };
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

    int32_t text = 5, voice = 6, name = 7;
    m.GetLogEntry(0, text, voice, name);
    EXPECT_EQ(text, -1);
    EXPECT_EQ(voice, 6);
    EXPECT_EQ(name, 7);

    int32_t x1 = 1, y1 = 2, x2 = 3, y2 = 4;
    m.SetButtonSlide(16, 9, 9, 9, 9);
    m.SetButtonSlide(-1, 9, 9, 9, 9);
    m.GetButtonSlide(16, x1, y1, x2, y2);
    EXPECT_EQ(x1 + y1 + x2 + y2, 10);
    EXPECT_EQ(PayloadOf(m).size(), 556u + 96);

    m.SetRightMenuOn(1);
    EXPECT_EQ(m.IsRightMenuOn(), 1);
    m.SetStartFlags(3);
    EXPECT_EQ(m.IsRightMenuOn(), 0);

    m.RecordLoad(0, 1, "layer.png");
    m.AddLogEntry(1, 2, 3);
    m.ClearLogAndChoices();
    EXPECT_EQ(m.GetLogCount() + m.GetChoiceCount(), 0);
    EXPECT_EQ(m.RecordedLoads().size(), 1u);
    m.ClearAll();
    EXPECT_TRUE(m.RecordedLoads().empty());
}

}  // namespace
