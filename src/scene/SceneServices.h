#pragma once

// Everything outside the scene that the scene opcodes and the script scene call: sound,
// flags, saves, script tables, cursor, draw manager and the story screen, behind one
// interface so that the story screen (which sits above the scene) can supply its part and
// a test can record the calls.

#include <cstdint>
#include <string>

#include "core/Task.h"

class ScriptScene;

// The story screen's message window as the system scene sees it.
class StoryWindow : public Task {
public:
    explicit StoryWindow(Task* creator) : Task(creator) {}
    // First opening: the story flags and the window-button mask.
    virtual void Start(int32_t flags, int32_t buttonMask) = 0;
    // Opening again after a load, from the loaded presentation state.
    virtual void Reopen() = 0;
};

class SceneServices {
public:
    virtual ~SceneServices() = default;

    // Sound (results are not used by the scene).
    virtual void OpenBGM(const std::string& name) = 0;
    virtual void PlayBGM() = 0;
    virtual void StopBGM() = 0;
    virtual void RequestSE(int32_t index) = 0;
    virtual void ReleaseAllSE() = 0;
    virtual void LoadSE(const std::string& name) = 0;
    virtual void ReloadSE(int32_t index, const std::string& name) = 0;
    virtual void SetVolumeScales(int32_t se, int32_t voice, int32_t bgm) = 0;
    // 0 to n - 1 for n of 1 or more.
    virtual int32_t RandomInt(int32_t n) = 0;

    // Read and shown flags, 1 or 0.
    virtual void SetReaded(int32_t bit, int32_t on) = 0;
    virtual int IsReaded(int32_t bit) = 0;
    virtual void SetCGShow(int32_t bit, int32_t on) = 0;
    virtual int IsCGShow(int32_t bit) = 0;
    virtual void SetFlagSetSizes(int32_t readBits, int32_t shownBits) = 0;

    // Saves: each save or load returns 0 or the code of its failing step.
    virtual void ClearSaveVarPicks() = 0;
    virtual void AddSaveVarPick(int32_t kind, int32_t index) = 0;
    virtual void AllocPickedVars() = 0;
    virtual int SaveCurContext(const std::string& name) = 0;
    virtual int LoadOtherContext(const std::string& name) = 0;
    virtual int SaveCurContextToSlot(int32_t slot) = 0;
    virtual int LoadOtherContextFromSlot(int32_t slot) = 0;
    virtual void SwapContext() = 0;
    // Game variable v of the current context, or null.
    virtual int32_t* GameVar(int32_t v) = 0;
    // Pushes a new script file on the current context and loads the named story into it.
    virtual void PushStoryScript(const std::string& name) = 0;

    // Script tables and system values.
    virtual void SetSysValues(int32_t n, const int32_t* values) = 0;
    virtual int32_t GetSysValue(int32_t i) = 0;
    virtual void RegisterBgPicture(int32_t id, const std::string& name) = 0;
    virtual void ClearPairGroups() = 0;
    virtual void AppendPair(int32_t a, int32_t b) = 0;
    virtual void NewPairGroup() = 0;
    virtual void RegisterVarAlias(int32_t id, const std::string& name, int32_t initial) = 0;
    virtual void ClearVarAliases() = 0;
    // The setting of an alias id, or null.
    virtual int32_t* VarAliasCell(int32_t id) = 0;

    // Cursor, screen mode, pictures and labels.
    virtual void SetCursorShape(int32_t shape, int32_t sheet, int32_t cut) = 0;
    virtual void SelectCursorShape(int32_t shape) = 0;
    virtual void ToggleScreenMode() = 0;
    virtual void LoadSheetPicture(int32_t sheet, const std::string& name) = 0;
    virtual void LoadCutFile(int32_t sheet, const std::string& name) = 0;
    virtual void ClearLabels(int32_t set) = 0;
    virtual void AddLabel(int32_t set, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fontHeight) = 0;
    virtual void SetLabelText(int32_t set, int32_t label, const std::string& text, int r, int g, int b, int italic,
                              int underline, int strikeout) = 0;

    // System-screen parts.
    virtual void CreatePart(ScriptScene& scene, int32_t id, int32_t x, int32_t y, uint32_t recordOffset) = 0;

    // The story screen.
    virtual void AddWindowButtonDef(const std::string& name, int32_t mask, int32_t x1, int32_t y1, int32_t x2,
                                    int32_t y2) = 0;
    virtual void SetVarIndexEntry(int32_t i, int32_t v) = 0;
    virtual void AddMenuName(const std::string& name) = 0;
    virtual void AddMsgSpeed(int32_t n) = 0;
    virtual void RequestFontRefresh() = 0;
    virtual void SetVoiceExtension(const std::string& ext) = 0;
    virtual void SetChoiceBoxCut(int32_t i, int32_t sheet, int32_t cut) = 0;
    virtual void SetBreakerWidth(int32_t chars, int32_t extra) = 0;
    // What the open message window answers; 0 when none is open.
    virtual int32_t SendToMessageWindow(uint8_t msg, void* data, uint16_t size) = 0;
    // A new message window with `creator`, not yet attached; null when there is none to make.
    virtual StoryWindow* CreateStoryWindow(Task* creator) = 0;
};

// The engine's own services. The story-screen calls do what they do without a story
// screen: nothing, 0 or null.
class EngineSceneServices : public SceneServices {
public:
    void OpenBGM(const std::string& name) override;
    void PlayBGM() override;
    void StopBGM() override;
    void RequestSE(int32_t index) override;
    void ReleaseAllSE() override;
    void LoadSE(const std::string& name) override;
    void ReloadSE(int32_t index, const std::string& name) override;
    void SetVolumeScales(int32_t se, int32_t voice, int32_t bgm) override;
    int32_t RandomInt(int32_t n) override;

    void SetReaded(int32_t bit, int32_t on) override;
    int IsReaded(int32_t bit) override;
    void SetCGShow(int32_t bit, int32_t on) override;
    int IsCGShow(int32_t bit) override;
    void SetFlagSetSizes(int32_t readBits, int32_t shownBits) override;

    void ClearSaveVarPicks() override;
    void AddSaveVarPick(int32_t kind, int32_t index) override;
    void AllocPickedVars() override;
    int SaveCurContext(const std::string& name) override;
    int LoadOtherContext(const std::string& name) override;
    int SaveCurContextToSlot(int32_t slot) override;
    int LoadOtherContextFromSlot(int32_t slot) override;
    void SwapContext() override;
    int32_t* GameVar(int32_t v) override;
    void PushStoryScript(const std::string& name) override;

    void SetSysValues(int32_t n, const int32_t* values) override;
    int32_t GetSysValue(int32_t i) override;
    void RegisterBgPicture(int32_t id, const std::string& name) override;
    void ClearPairGroups() override;
    void AppendPair(int32_t a, int32_t b) override;
    void NewPairGroup() override;
    void RegisterVarAlias(int32_t id, const std::string& name, int32_t initial) override;
    void ClearVarAliases() override;
    int32_t* VarAliasCell(int32_t id) override;

    void SetCursorShape(int32_t shape, int32_t sheet, int32_t cut) override;
    void SelectCursorShape(int32_t shape) override;
    void ToggleScreenMode() override;
    void LoadSheetPicture(int32_t sheet, const std::string& name) override;
    void LoadCutFile(int32_t sheet, const std::string& name) override;
    void ClearLabels(int32_t set) override;
    void AddLabel(int32_t set, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fontHeight) override;
    void SetLabelText(int32_t set, int32_t label, const std::string& text, int r, int g, int b, int italic,
                      int underline, int strikeout) override;

    void CreatePart(ScriptScene& scene, int32_t id, int32_t x, int32_t y, uint32_t recordOffset) override;

    void AddWindowButtonDef(const std::string&, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void SetVarIndexEntry(int32_t, int32_t) override {}
    void AddMenuName(const std::string&) override {}
    void AddMsgSpeed(int32_t) override {}
    void RequestFontRefresh() override {}
    void SetVoiceExtension(const std::string&) override {}
    void SetChoiceBoxCut(int32_t, int32_t, int32_t) override {}
    void SetBreakerWidth(int32_t, int32_t) override {}
    int32_t SendToMessageWindow(uint8_t, void*, uint16_t) override { return 0; }
    StoryWindow* CreateStoryWindow(Task*) override { return nullptr; }
};

// The installed services, or the engine's own when none is installed.
SceneServices& GetSceneServices();
// Installs services (null: back to the engine's own); the caller keeps them alive while
// installed.
void InstallSceneServices(SceneServices* services);
