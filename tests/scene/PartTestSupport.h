#pragma once

// System-screen parts on a scene whose script is zasm source: records are found by a
// marker word put in front of them, the mouse comes from a driver below the input layer,
// and each frame's cut sprites are read back from the draw manager.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "SceneTestSupport.h"
#include "core/InputDevices.h"
#include "graphics/DrawMgr.h"
#include "scene/SysPart.h"
#include "scene/SysPartFactory.h"
#include "script/NovelFileMgrInfo.h"
#include "gamestate/SaveSet.h"
#include "support/ScriptedInput.h"

// What one cut sprite of a frame showed.
struct Drawn {
    int cut;   // the cut index, from the source height the fixture's cuts carry
    int w;     // the source width
    int x, y;  // where it went
    int a;
    float key;
};

inline constexpr int kPartSheet = 2;
inline constexpr int kCutCount = 40;
// Cut i of the part sheet lies at (0, 0) and says its index in its size: (100 + i) x (10 + i).
inline int CutOfHeight(int h) { return h - 10; }

class PartTest : public SceneTest {
protected:
    PartTest() {
        EXPECT_EQ(InputSystem::Init(driver, nullptr), 1);
        InputSystem::Mouse().Create(nullptr);
        NovelFileMgrInfo::SetVarCount(64);
        GetCurNovelFileMgrInfo()->AllocVars();
        DrawMgr& mgr = GetDrawMgr();
        for (int i = 0; i < kCutCount; ++i) mgr.SetCut(kPartSheet, i, 0, 0, 100 + i, 10 + i, 0, 0);
        mgr.PrepareFrame();
    }
    ~PartTest() override {
        list.KillAll();
        InputSystem::Shutdown();
    }

    // The scene of the script: "setresult 5 / end" first, then `source` (handlers and
    // records). It idles until a click sends it to a handler.
    ScriptScene* Load(const std::string& source) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(AssembleSource(".host scene\nsetresult 5\nend\n" + source, "p.zasm", image_, error)) << error;
        dir_.Write("p.bin", WriteCodeFile(image_));
        scene = AddScene("p.bin");
        return scene;
    }
    // The byte offset of the word after the first `marker` word of the code.
    uint32_t After(uint32_t marker) {
        auto it = std::find(image_.code.begin(), image_.code.end(), marker);
        EXPECT_NE(it, image_.code.end()) << "no marker " << marker;
        return static_cast<uint32_t>((it - image_.code.begin() + 1) * 4);
    }
    SysPart* Make(int32_t id, int32_t x, int32_t y, uint32_t marker) {
        return CreateSysPart(*scene, id, x, y, After(marker));
    }
    // One frame: the mouse read through the input layer (which hit-tests the parts), the
    // tasks, then what they drew, in the order they drew it.
    std::vector<Drawn> Frame(int x, int y, bool left = false) {
        driver.cursorX = x;
        driver.cursorY = y;
        driver.buttons[0] = left ? 0x80 : 0;
        GetDrawMgr().PrepareFrame();
        PollInput();
        list.RunAll();
        return DrawnThisFrame();
    }
    // Only the cuts of the frame's cut sprites.
    std::vector<int> Cuts(int x, int y, bool left = false) {
        std::vector<int> out;
        for (const Drawn& d : Frame(x, y, left)) out.push_back(d.cut);
        return out;
    }
    static std::vector<Drawn> DrawnThisFrame() {
        DrawMgr& mgr = GetDrawMgr();
        const DrawList& drawList = *mgr.GetList(0);
        std::vector<std::pair<int, float>> pool;
        for (int e = drawList.First(); e != DrawList::kTail; e = drawList.At(e).next)
            if (drawList.At(e).kind == ITEM_CUT_SPRITE) pool.push_back({drawList.At(e).poolIndex, drawList.At(e).key});
        std::sort(pool.begin(), pool.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<Drawn> out;
        for (auto [i, key] : pool) {
            const CutSpriteItem& item = *mgr.CutSprite(i);
            out.push_back({CutOfHeight(item.srcH), item.srcW, item.dstX, item.dstY, item.a, key});
        }
        return out;
    }
    int32_t& Var(int i) { return GetCurNovelFileMgrInfo()->GetVars()[i]; }

    ScriptedInput driver;
    CodeImage image_;
    ScriptScene* scene = nullptr;
};
