/*
 * Runs one choice of a story menu as a state machine driven by messages. The constructor ties two
 * messages, phases 2 to 6 and states 2 to 6 to methods, and each phase method sets the visibility
 * and enters the state of its own number. Hover events keep hovered up to date, and a taken event
 * reads it to pick phase 5 or 3, whose states here end the item when they run.
 */
#include "story/AVGChoiceItem.h"

#include <cstring>

#include "story/StorySettings.h"

namespace {

constexpr uint16_t kControlSize = 20;
constexpr uint16_t kChoiceEventSize = 8;
constexpr int32_t kControlHide = 4;
constexpr int32_t kControlShow = 5;
constexpr int32_t kEventTaken = 0;
constexpr int32_t kEventHover = 1;

}  // namespace

AVGChoiceItem::AVGChoiceItem(Task* creator) : Task(creator) {
    SetMsgHandler(MSG_STORY_CONTROL, &AVGChoiceItem::OnControl);
    SetMsgHandler(MSG_CHOICE_EVENT, &AVGChoiceItem::OnChoiceEvent);
    // Member pointers to virtual methods dispatch on the object's real type, so overrides in a
    // derived class run without being bound again.
    SetPhaseHandler(2, &AVGChoiceItem::PhaseShow);
    SetPhaseHandler(3, &AVGChoiceItem::PhaseNotTaken);
    SetPhaseHandler(4, &AVGChoiceItem::PhaseWait);
    SetPhaseHandler(5, &AVGChoiceItem::PhaseTaken);
    SetPhaseHandler(6, &AVGChoiceItem::PhaseHide);
    SetStateHandler(2, &AVGChoiceItem::StateShow);
    SetStateHandler(3, &AVGChoiceItem::StateNotTaken);
    SetStateHandler(4, &AVGChoiceItem::StateWait);
    SetStateHandler(5, &AVGChoiceItem::StateTaken);
    SetStateHandler(6, &AVGChoiceItem::StateHide);
    SetPhase(2);
}

AVGChoiceItem::~AVGChoiceItem() = default;

void AVGChoiceItem::SetIdAndLabel(int32_t index, int32_t labelNumber) {
    choiceIndex = index;
    label = labelNumber;
}

void AVGChoiceItem::SetHover(int32_t h) { hovered = h; }

int32_t AVGChoiceItem::OnControl(void* data, uint16_t size) {
    if (size != kControlSize || !data) return 0;
    int32_t type = 0;
    std::memcpy(&type, data, sizeof type);
    if (type == kControlHide)
        SetPhase(6);
    else if (type == kControlShow)
        SetPhase(4);
    return 0;
}

int32_t AVGChoiceItem::OnChoiceEvent(void* data, uint16_t size) {
    if (size != kChoiceEventSize || !data) return 0;
    int32_t words[2];
    // Copied out, so the message data needs no particular alignment.
    std::memcpy(words, data, sizeof words);
    // The index is not looked at for a taken event: the last hover event decides, so it has to
    // arrive first. After a hover event for 2, the item with index 2 goes to phase 5 and one with
    // index 1 to phase 3.
    if (words[0] == kEventTaken)
        SetPhase(hovered ? 5 : 3);
    else if (words[0] == kEventHover)
        SetHover(words[1] == choiceIndex ? 1 : 0);
    return 0;
}

void AVGChoiceItem::PhaseShow() {
    visible = 1;
    SetState(2);
}

void AVGChoiceItem::PhaseNotTaken() {
    visible = 1;
    SetState(3);
}

void AVGChoiceItem::PhaseWait() {
    visible = 1;
    SetState(4);
}

void AVGChoiceItem::PhaseTaken() {
    visible = 1;
    SetState(5);
}

void AVGChoiceItem::PhaseHide() {
    visible = 0;
    SetState(6);
}

void AVGChoiceItem::StateShow() { SetPhase(4); }

void AVGChoiceItem::StateNotTaken() { EndItem(); }

void AVGChoiceItem::StateTaken() { EndItem(); }

void AVGChoiceItem::Draw() {
    if (!visible) return;
    int32_t x = 0, y = 0;
    GetPos(x, y);
    // Cut 0 is the hovered box, cut 1 the plain one.
    const ChoiceBoxCut& box = GetStorySettings().choiceBoxCuts[hovered ? 0 : 1];
    DrawCell(x, y, box.sheet, static_cast<uint32_t>(box.cut), 255, kChoiceBoxDepth);
    // Only the window's eight choice labels exist; a later entry has none to show.
    if (label < 0) return;
    DrawCellQuad(x + 2, y + 3, 0, static_cast<uint32_t>(label), hovered ? 255 : 128, kChoiceTextDepth);
}
