#pragma once

#include <cstdint>

#include "core/Task.h"
#include "graphics/SpriteDrawer.h"

// MSG_CHOICE_EVENT payload: {kind, i}, two signed 32-bit words. The window sends it to its
// children: kChoiceHover each frame the choices show (i: the hovered index, -1 none),
// kChoiceTaken when one is taken.
enum ChoiceEventKind : int32_t {
    kChoiceTaken = 0,
    kChoiceHover = 1,
};
inline constexpr uint16_t kChoiceEventSize = 8;

// Depth keys of a choice: the box (and a graphic choice's picture) behind the text.
inline constexpr float kChoiceBoxDepth = 0.8125f;
inline constexpr float kChoiceTextDepth = 0.75f;

// A text choice: its box picture with one of the message window's choice labels in front,
// a child of the window. The window sends MSG_CHOICE_EVENT {1, i} each frame while the
// choices show (the item with index i is hovered) and {0, 0} when one is taken; the taken
// item and the others then end themselves.
//
// Phases and states:
//   2 shown; its state hands over to 4;       4 shown, waiting;
//   3 shown, not taken: ends in its state;     5 shown, taken: ends in its state;
//   6 hidden (MSG_STORY_CONTROL type 4), back to 4 on type 5.
class AVGChoiceItem : public Task, public SpriteDrawer {
public:
    // Phase 2; not attached.
    explicit AVGChoiceItem(Task* creator);
    ~AVGChoiceItem() override;

    // While visible: the box (entry 0 of the choice box pictures when hovered, else entry
    // 1) at the item's position, and the text label at (+2, +3) from sheet 0's text
    // texture at alpha 255 when hovered, else 128. An item without a label (-1) shows only
    // its box.
    void Draw() override;

    // MSG_STORY_CONTROL {type, a, b, c, d}: kControlHide hides the item (phase 6),
    // kControlShow shows it again (phase 4); anything else is ignored. Returns 0.
    virtual int32_t OnControl(void* data, uint16_t size);
    // MSG_CHOICE_EVENT {kind, i}: kChoiceTaken, phase 5 when this item is hovered, else 3;
    // kChoiceHover, SetHover(i == choice index). Others are ignored. Returns 0.
    virtual int32_t OnChoiceEvent(void* data, uint16_t size);
    // hovered = h.
    virtual void SetHover(int32_t h);

    // The phases and states, each named after its handler.
    static constexpr uint8_t kPhaseShow = 2;
    static constexpr uint8_t kPhaseNotTaken = 3;
    static constexpr uint8_t kPhaseWait = 4;
    static constexpr uint8_t kPhaseTaken = 5;
    static constexpr uint8_t kPhaseHide = 6;
    static constexpr uint8_t kStateShow = 2;
    static constexpr uint8_t kStateNotTaken = 3;
    static constexpr uint8_t kStateWait = 4;
    static constexpr uint8_t kStateTaken = 5;
    static constexpr uint8_t kStateHide = 6;

    virtual void PhaseShow();
    virtual void PhaseNotTaken();
    virtual void PhaseWait();
    virtual void PhaseTaken();
    virtual void PhaseHide();
    virtual void StateShow();
    virtual void StateNotTaken();
    virtual void StateWait() {}
    virtual void StateTaken();
    virtual void StateHide() {}

    // Its index in the choice list and its text label in set 0 (-1 for none).
    void SetIdAndLabel(int32_t index, int32_t labelNumber);

    int32_t visible = 0;
    int32_t choiceIndex = 0;
    int32_t label = -1;
    int32_t hovered = 0;
    int32_t chosen = 0;

protected:
    // The end of a choice: it is killed and, having no children, goes at the end of the
    // frame after its last draw.
    void EndItem() { Kill(); }
};
