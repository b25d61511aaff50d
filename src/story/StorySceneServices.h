#pragma once

#include "scene/SceneServices.h"

// The scene's services with the story screen behind them: the story-screen settings, the
// line breaker, the choice box pictures and the message window.
class StorySceneServices : public EngineSceneServices {
public:
    void AddWindowButtonDef(const std::string& name, int32_t mask, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2) override;
    void SetVarIndexEntry(int32_t i, int32_t v) override;
    void AddMenuName(const std::string& name) override;
    void AddMsgSpeed(int32_t n) override;
    void RequestFontRefresh() override;
    void SetVoiceExtension(const std::string& ext) override;
    void SetChoiceBoxCut(int32_t i, int32_t sheet, int32_t cut) override;
    void SetBreakerWidth(int32_t chars, int32_t extra) override;
    int32_t SendToMessageWindow(uint8_t msg, void* data, uint16_t size) override;
    StoryWindow* CreateStoryWindow(Task* creator) override;
};
