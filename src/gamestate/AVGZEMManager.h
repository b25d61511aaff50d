#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/NamedSavable.h"
#include "gamestate/MapAttr.h"
#include "gamestate/PresentationSinks.h"

// One back-log line.
struct AVGLogEntry {
    int32_t text = 0;   // string index in the story script that added it
    int32_t voice = -1; // voice number, -1 none
    int32_t name = 0;   // string index of the speaker name
};

// One choice or clickable area: word 0 type (0 text or area, 1 graphic), word 1 jump
// target; type 0: word 2 text string index or area code; type 1: words 2-5 box, 6-9
// animation programs, 10-11 draw offset.
struct AVGChoiceEntry {
    int32_t words[12] = {};
};

// One character sprite slot (slot i shows sheet 7 + i).
struct AVGSpriteSlot {
    int32_t shown = 0;
    int32_t x = 0;          // centre
    int32_t y = 0;          // bottom row
    int32_t reserved = 0;
    int32_t alpha = 0;      // 16.16, 0 to 255.0
    int32_t alphaStep = 0;  // added in every drawn frame
    int32_t priority = 0;   // 0 to 1048576
};

// Story-window state saved byte for byte (432 bytes, little-endian).
struct AVGStateBlock {
    int32_t resumeState;
    int32_t choiceX, choiceY;
    int32_t choiceCancelTarget;
    int32_t areaMissTarget;
    int32_t voiceBase;
    int32_t buttonEnable;
    int32_t buttonMask;
    int32_t rightMenuOn;
    int32_t menuName;
    int32_t startFlags;
    int32_t areaSetting;
    int32_t bgmOn;
    int32_t skipGuard;
    int32_t readFlagNo;
    int32_t shownButtons;
    int32_t reserved0;
    int32_t slideX1[16], slideY1[16], slideX2[16], slideY2[16];
    int32_t layerKind;
    int32_t layerAlpha;
    int32_t layerAlphaStep;
    int32_t nextLayerKind;
    int32_t layerFadeFrames;
    int32_t layerTargetAlpha;
    float shakeX, shakeY;
    int32_t shakeFrames;
    float shakeAmpX, shakeAmpY;
    float shakeAmpStepX, shakeAmpStepY;
    int32_t shakeAngle;
    int32_t shakeAngleStep;
    int32_t bgPictureId;
    int32_t bgExtra;
    int32_t overlayAlpha[2];
    int32_t overlayAlphaStep[2];
    uint8_t overlayRed[2];
    uint8_t overlayGreen[2];
    uint8_t overlayBlue[2];
    uint8_t reserved1[2];
    int32_t overlayFrames[2];
    int32_t overlayTargetAlpha[2];
};
static_assert(sizeof(AVGStateBlock) == 432, "the state block is a stored format");
static_assert(offsetof(AVGStateBlock, layerKind) == 324);
static_assert(offsetof(AVGStateBlock, shakeX) == 348);
static_assert(offsetof(AVGStateBlock, bgPictureId) == 384);
static_assert(offsetof(AVGStateBlock, overlayRed) == 408);
static_assert(offsetof(AVGStateBlock, overlayTargetAlpha) == 424);

// A recorded load: kind 0 layer image, 1 sprite picture, 2 background by name,
// 3 background music, 4 map attribute file.
struct AVGLoadEntry {
    int32_t id = 0;
    std::string name;
};
struct AVGLoadGroup {
    int32_t kind = 0;
    std::vector<AVGLoadEntry> entries;
};

// The presentation state of one game context, saved as the component "AVGZEMManager".
class AVGZEMManager : public NamedSavable {
public:
    static constexpr int kSpriteCount = 4;
    static constexpr int kButtonCount = 16;
    static constexpr int kLayerImageCount = 5;  // kind-0 ids, sheets 11 to 15

    AVGZEMManager();
    ~AVGZEMManager() override = default;

    uint8_t* Alloc(uint32_t) override { return nullptr; }
    uint8_t* GetData() override { return nullptr; }
    // 12 + groups (8 + entries of 8 + n) + 12 per log entry + 544 + 48 per choice,
    // saturating at 4 GiB - 1.
    uint32_t GetSavedSize() const override;
    uint8_t* Save(uint8_t* out) const override;
    // Accepts a payload whose counts and name lengths add up exactly to its size.
    int PrepareRestore(const NamedBlob& blob) override;
    void CommitRestore() override;
    void DiscardRestore() override;
    // ReplayLoads: the context has become current.
    void Activate() override { ReplayLoads(); }

    // Where pictures, sprites and music go (the engine's sinks until another is set).
    void SetSinks(PresentationSinks& sinks) { sinks_ = &sinks; }

    // All four sprite slots to zero words; background picture id := -1.
    void ResetSprites();
    // Forgets every recorded load, the log and the choices.
    void ClearAll();
    // Empties the log and the choices.
    void ClearLogAndChoices();
    // Records a successful load: one entry per (kind, id), kept in first-recorded order.
    void RecordLoad(int32_t kind, int32_t id, const std::string& name);
    const std::vector<AVGLoadGroup>& RecordedLoads() const { return loads_; }
    // Performs one load: kind 0 a layer image into sheet 11 + id (id 0 to 4), 1 a sprite
    // picture into sheet 7 + id (id 0 to 3), 2 the background into sheet 6, 3 the music
    // opened (not started) from the program folder, 4 the map attribute file into the grid.
    // 1 loaded; 0 failed, and for another kind, an id out of range or, for kinds 3 and 4, a
    // name that the file reader's loose-name rules refuse.
    int LoadByKind(int32_t kind, int32_t id, const std::string& name);
    // LoadByKind with string `stringIndex` of the current context's top script file, recorded
    // when it loaded. Its result; 0 also when there is no top file or no such string.
    int LoadResource(int32_t kind, int32_t id, int32_t stringIndex);
    // Every recorded load again in recorded order (failures skipped), then the background
    // picture by id, so that it wins over a recorded background by name.
    void ReplayLoads();

    // Sprites (slot i from 0 to 3; any other i is ignored).
    void ShowSprite(int i);
    void HideSprite(int i);
    void SetSpritePos(int i, int32_t x, int32_t y);
    void SetSpritePriority(int i, int32_t priority);
    // alpha given as 0 to 255, step in 16.16 units per frame.
    void SetSpriteFade(int i, int32_t alpha, int32_t step);
    const AVGSpriteSlot& Sprite(int i) const { return sprites_[i & 3]; }
    // Once per drawn frame: each shown slot's fade advances (held to 0 to 255.0, the step
    // then 0), then its sheet's whole picture is queued centred on x with its last row at y,
    // moved by the offset.
    void DrawSprites(float offsetX, float offsetY);

    // Back log.
    void AddLogEntry(int32_t text, int32_t voice, int32_t name);
    int GetLogCount() const { return static_cast<int>(log_.size()); }
    // The three fields of entry i; for no such entry text := -1, the others untouched.
    void GetLogEntry(int i, int32_t& text, int32_t& voice, int32_t& name) const;

    // Choices and clickable areas (i is not an entry when negative or not below the count).
    void ClearChoices() { choices_.clear(); }
    int GetChoiceCount() const { return static_cast<int>(choices_.size()); }
    void AddChoice(int32_t target, int32_t key);
    void AddGraphicChoice(int32_t target, int32_t x, int32_t y, int32_t width, int32_t height,
                          int32_t drawX, int32_t drawY, int32_t program1, int32_t program2,
                          int32_t program3, int32_t program4);
    int32_t GetChoiceType(int i) const;    // -1 for no such entry
    int32_t GetChoiceTarget(int i) const;  // -1 for no such entry
    const int32_t* GetChoiceData(int i) const;  // words 2 to 11, or null
    void GetChoiceTail(int i, int32_t& drawX, int32_t& drawY) const;
    // Word 1 of the first entry whose word 2 equals key, else -1.
    int32_t FindChoiceTarget(int32_t key) const;
    // Layer 0 of the grid at the 16-pixel cell of (x, y) (division truncating toward zero);
    // -1 outside the grid.
    int32_t GetMapAttr(int32_t x, int32_t y) const;
    void SetChoicePos(int32_t x, int32_t y);
    void GetChoicePos(int32_t& x, int32_t& y) const;
    void SetChoiceCancelTarget(int32_t t) { state_.choiceCancelTarget = t; }
    int32_t GetChoiceCancelTarget() const { return state_.choiceCancelTarget; }
    void SetAreaMissTarget(int32_t t) { state_.areaMissTarget = t; }
    int32_t GetAreaMissTarget() const { return state_.areaMissTarget; }

    // Window buttons.
    // on not 0: shown |= bits; on 0: shown &= ~bits.
    void SetShownButtons(int32_t bits, int32_t on);
    int32_t GetShownButtons() const { return state_.shownButtons; }
    void SetButtonEnable(int32_t bits) { state_.buttonEnable = bits; }
    int32_t GetButtonEnable() const { return state_.buttonEnable; }
    void SetButtonMask(int32_t mask) { state_.buttonMask = mask; }
    int32_t GetButtonMask() const { return state_.buttonMask; }
    // Button i from 0 to 15; any other i is ignored (outputs untouched).
    void SetButtonSlide(int i, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetButtonSlide(int i, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const;

    // Story-window state words.
    void SetResumeState(int32_t v) { state_.resumeState = v; }
    int32_t GetResumeState() const { return state_.resumeState; }
    void SetVoiceBase(int32_t v) { state_.voiceBase = v; }
    int32_t GetVoiceBase() const { return state_.voiceBase; }
    void SetRightMenuOn(int32_t v) { state_.rightMenuOn = v; }
    // 1 only when the field is 1 and bit 0 of the start flags is clear.
    int IsRightMenuOn() const;
    void SetMenuName(int32_t v) { state_.menuName = v; }
    int32_t GetMenuName() const { return state_.menuName; }
    void SetStartFlags(int32_t v) { state_.startFlags = v; }
    void SetAreaSetting(int32_t v) { state_.areaSetting = v; }
    void SetBGMOn(int32_t v) { state_.bgmOn = v; }
    int32_t IsBGMOn() const { return state_.bgmOn; }
    void SetSkipGuard(int32_t v) { state_.skipGuard = v; }
    int32_t GetSkipGuard() const { return state_.skipGuard; }
    void SetReadFlagNo(int32_t v) { state_.readFlagNo = v; }
    int32_t GetReadFlagNo() const { return state_.readFlagNo; }
    void SetShakeOffset(float x, float y);
    void GetShakeOffset(float& x, float& y) const;

    // Background picture by id in the background picture table.
    // Loads it when id differs from the current one; the extra value is always stored.
    void SetBackground(int32_t id, int32_t extra);
    // Loads the table's picture of id into sheet 6 and, when that worked, makes id current.
    // The load's result; 0 (nothing changed) when the table has no picture for id.
    int LoadBackground(int32_t id);

    // The fade, shake and overlay fields are read and changed directly by the story window.
    AVGStateBlock& State() { return state_; }
    const AVGStateBlock& State() const { return state_; }

private:
    std::vector<AVGLoadGroup> loads_;
    AVGSpriteSlot sprites_[kSpriteCount];
    std::vector<AVGLogEntry> log_;
    AVGStateBlock state_;
    std::vector<AVGChoiceEntry> choices_;
    // Not saved: refilled by a recorded kind-4 load when the context becomes current.
    MapAttr map_;
    PresentationSinks* sinks_ = &GetEnginePresentationSinks();

    struct Pending {
        bool active = false;
        std::vector<AVGLoadGroup> loads;
        std::vector<AVGLogEntry> log;
        AVGSpriteSlot sprites[kSpriteCount];
        AVGStateBlock state;
        std::vector<AVGChoiceEntry> choices;
    } pending_;
};
