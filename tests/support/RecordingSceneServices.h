/*
 * Turns scene service calls into lines of text, so a test can run scene code and then compare what
 * it asked for, in order, as one string. Calls that need an answer get it from public fields the
 * test sets beforehand, and nothing is saved, loaded, played or drawn by the methods defined here.
 * GameVar and GetSysValue answer without leaving a line, so reads through them can't be seen in
 * the log. System values are the exception to the isolation: with `realSysValues` on, they pass
 * through to the program's own table.
 */
#pragma once

// Scene services that write every call into a log (one line each) and answer from fields
// the test sets. Installed for the life of the object.

#include <string>
#include <vector>

#include "scene/SceneServices.h"
#include "script/ScriptTables.h"

class RecordingSceneServices final : public SceneServices {
public:
    RecordingSceneServices();
    ~RecordingSceneServices() override;
    // A copy would skip the constructor that installs the object, yet its destructor would still
    // undo an installation.
    RecordingSceneServices(const RecordingSceneServices&) = delete;
    RecordingSceneServices& operator=(const RecordingSceneServices&) = delete;

    // The log as one text, lines joined by "; ", and emptied.
    std::string Take();

    // Read it directly to look at single lines without emptying it; Take clears it.
    std::vector<std::string> log;
    // With 7, IsReaded(7) gives 1 and IsReaded(6) gives 0. SetReaded and SetCGShow are only logged
    // and don't change this.
    int readedBit = 7;     // IsReaded and IsCGShow give 1 for this bit only
    int saveResult = 0;    // what every save and load returns
    // GameVar hands out pointers into this array, so what the scene code writes through them can
    // be checked here afterwards.
    int32_t vars[8] = {};  // game variables 0 to 7; others name nothing
    int32_t alias = 42;    // the setting of alias id 5; other ids name nothing
    bool makeWindows = true;
    // Filled by the test alone: SetSysValues does not store its values here.
    int32_t sysValues[64] = {};  // GetSysValue answers these (0 outside)
    bool realSysValues = false;  // use the program's system value table instead

    void OpenBGM(const std::string& name) override { Log("OpenBGM " + name); }
    void PlayBGM() override { Log("PlayBGM"); }
    void StopBGM() override { Log("StopBGM"); }
    void RequestSE(int32_t index) override { Log("RequestSE", {index}); }
    void ReleaseAllSE() override { Log("ReleaseAllSE"); }
    void LoadSE(const std::string& name) override { Log("LoadSE " + name); }
    void ReloadSE(int32_t index, const std::string& name) override { Log("ReloadSE", {index}, name); }
    void SetVolumeScales(int32_t se, int32_t voice, int32_t bgm) override { Log("SetVolumeScales", {se, voice, bgm}); }
    // The answer is fixed so that tests repeat exactly: RandomInt(6) gives 5 each time, and
    // RandomInt(0) gives -1.
    int32_t RandomInt(int32_t n) override {
        Log("RandomInt", {n});
        return n - 1;
    }

    void SetReaded(int32_t bit, int32_t on) override { Log("SetReaded", {bit, on}); }
    int IsReaded(int32_t bit) override {
        Log("IsReaded", {bit});
        return bit == readedBit;
    }
    void SetCGShow(int32_t bit, int32_t on) override { Log("SetCGShow", {bit, on}); }
    int IsCGShow(int32_t bit) override {
        Log("IsCGShow", {bit});
        return bit == readedBit;
    }
    void SetFlagSetSizes(int32_t a, int32_t b) override { Log("SetFlagSetSizes", {a, b}); }

    void ClearSaveVarPicks() override { Log("ClearSaveVarPicks"); }
    void AddSaveVarPick(int32_t kind, int32_t index) override { Log("AddSaveVarPick", {kind, index}); }
    void AllocPickedVars() override { Log("AllocPickedVars"); }
    int SaveCurContext(const std::string& name) override {
        Log("SaveCurContext " + name);
        return saveResult;
    }
    int LoadOtherContext(const std::string& name) override {
        Log("LoadOtherContext " + name);
        return saveResult;
    }
    int SaveCurContextToSlot(int32_t slot) override {
        Log("SaveCurContextToSlot", {slot});
        return saveResult;
    }
    int LoadOtherContextFromSlot(int32_t slot) override {
        Log("LoadOtherContextFromSlot", {slot});
        return saveResult;
    }
    void SwapContext() override { Log("SwapContext"); }
    // Indexes outside 0 to 7 give null, which lets a test reach the caller's path for a variable
    // that doesn't exist.
    int32_t* GameVar(int32_t v) override { return v >= 0 && v < 8 ? &vars[v] : nullptr; }
    void PushStoryScript(const std::string& name) override { Log("PushStoryScript " + name); }

    // Only the count and the first value are logged: 64 values starting with 10 log the numbers 64
    // and 10. A null `values` logs the count alone; a non-null one must hold at least one element,
    // whatever `n` says.
    void SetSysValues(int32_t n, const int32_t* values) override {
        if (values)
            Log("SetSysValues", {n, values[0]});
        else
            Log("SetSysValues", {n});
        // The leading :: picks the program's global function; without it the name would find this
        // member and call itself without end.
        if (realSysValues) ::SetSysValues(n, values);
    }
    int32_t GetSysValue(int32_t i) override {
        if (realSysValues) return ::GetSysValue(i);
        return i >= 0 && i < 64 ? sysValues[i] : 0;
    }
    void RegisterBgPicture(int32_t id, const std::string& name) override { Log("RegisterBgPicture", {id}, name); }
    void ClearPairGroups() override { Log("ClearPairGroups"); }
    void AppendPair(int32_t a, int32_t b) override { Log("AppendPair", {a, b}); }
    void NewPairGroup() override { Log("NewPairGroup"); }
    // The name goes between the numbers, so id 5, name "x" and initial 3 log as "RegisterVarAlias
    // 5 x 3". The initial value is not stored: VarAliasCell(5) still points at `alias`, with
    // whatever the test left there.
    void RegisterVarAlias(int32_t id, const std::string& name, int32_t initial) override {
        Log("RegisterVarAlias", {id}, name, {initial});
    }
    void ClearVarAliases() override { Log("ClearVarAliases"); }
    int32_t* VarAliasCell(int32_t id) override {
        Log("VarAliasCell", {id});
        return id == 5 ? &alias : nullptr;
    }

    void SetCursorShape(int32_t shape, int32_t sheet, int32_t cut) override { Log("SetCursorShape", {shape, sheet, cut}); }
    void SelectCursorShape(int32_t shape) override { Log("SelectCursorShape", {shape}); }
    void ToggleScreenMode() override { Log("ToggleScreenMode"); }
    void LoadSheetPicture(int32_t sheet, const std::string& name) override { Log("LoadSheetPicture", {sheet}, name); }
    void LoadCutFile(int32_t sheet, const std::string& name) override { Log("LoadCutFile", {sheet}, name); }
    void ClearLabels(int32_t set) override { Log("ClearLabels", {set}); }
    void AddLabel(int32_t set, int32_t x, int32_t y, int32_t w, int32_t h, int32_t height) override {
        Log("AddLabel", {set, x, y, w, h, height});
    }
    void SetLabelText(int32_t set, int32_t label, const std::string& text, int r, int g, int b, int italic,
                      int underline, int strikeout) override {
        Log("SetLabelText", {set, label}, text, {r, g, b, italic, underline, strikeout});
    }

    // The scene argument is not logged. The cast is needed because Log takes signed numbers, so an
    // offset of 0xFFFFFFFF appears as -1.
    void CreatePart(ScriptScene&, int32_t id, int32_t x, int32_t y, uint32_t offset) override {
        Log("CreatePart", {id, x, y, static_cast<int32_t>(offset)});
    }

    void AddWindowButtonDef(const std::string& name, int32_t mask, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2) override {
        Log("AddWindowButtonDef " + name, {mask, x1, y1, x2, y2});
    }
    void SetVarIndexEntry(int32_t i, int32_t v) override { Log("SetVarIndexEntry", {i, v}); }
    void AddMenuName(const std::string& name) override { Log("AddMenuName " + name); }
    void AddMsgSpeed(int32_t n) override { Log("AddMsgSpeed", {n}); }
    void RequestFontRefresh() override { Log("RequestFontRefresh"); }
    void SetVoiceExtension(const std::string& ext) override { Log("SetVoiceExtension " + ext); }
    void SetChoiceBoxCut(int32_t i, int32_t sheet, int32_t cut) override { Log("SetChoiceBoxCut", {i, sheet, cut}); }
    void SetBreakerWidth(int32_t chars, int32_t extra) override { Log("SetBreakerWidth", {chars, extra}); }
    int32_t SendToMessageWindow(uint8_t msg, void* data, uint16_t size) override;
    StoryWindow* CreateStoryWindow(Task* creator) override;

    // Appends "what n1 n2 ..." (text, then more numbers, when given).
    void Log(const std::string& what, std::initializer_list<int32_t> numbers = {}, const std::string& text = "",
             std::initializer_list<int32_t> more = {});
};
