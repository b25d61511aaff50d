/*
 * Forwards the presentation state's picture, sprite and music requests to the draw manager and
 * sound controller. Both are looked up again on each call, so the one shared object stays valid
 * when the current engine changes.
 */
#include "gamestate/PresentationSinks.h"

#include "graphics/DrawItem.h"
#include "graphics/DrawMgr.h"
#include "sound/SoundController.h"

namespace {

constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;

class EngineSinks final : public PresentationSinks {
public:
    int LoadSheetPicture(int sheet, const char* name) override {
        return GetDrawMgr().LoadSheetPicture(sheet, name);
    }
    void GetSheetSize(int sheet, int32_t& width, int32_t& height) override {
        GetDrawMgr().GetSheetSize(sheet, width, height);
    }
    bool DrawSprite(const PresentationSprite& s) override {
        DrawMgr& mgr = GetDrawMgr();
        int index = 0;
        // The call also fills in index, which the submit below uses to name this item.
        CutSpriteItem* item = mgr.AllocCutSprite(index);
        if (!item) return false;
        item->SetBlendMode(BLEND_ALPHA);
        item->SetSheet(s.sheet);
        // Source and destination get the same width and height, so the picture is not scaled.
        item->SetRects(0, 0, s.width, s.height, s.left, s.top, s.width, s.height, s.key, kScreenWidth,
                       kScreenHeight);
        item->SetColor(255, 255, 255, s.alpha);
        mgr.SubmitCutSprite(DRAWLIST_2D, index, s.key);
        return true;
    }
    int OpenBGM(const std::string& path) override {
        SoundController* controller = GetSoundController();
        // Without a sound controller, opening music counts as failed.
        return controller ? controller->OpenBGM(path) : 0;
    }
};

}  // namespace

PresentationSinks& GetEnginePresentationSinks() {
    // Holds no state of its own: it only forwards to the current engine's parts.
    static EngineSinks sinks;
    return sinks;
}
