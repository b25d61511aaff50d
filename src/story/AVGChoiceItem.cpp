/*
 * Runs one entry of a choice list from its appearance to its end, driven by the window's messages.
 * A message or a state selects a phase; the phase handler sets `visible` and the matching state,
 * which then runs each frame. Hover events keep `hovered` current, and the taken event reads that
 * flag to pick the taken or the not-taken ending, so a hover event must come first. Drawing reads
 * the same two flags.
 */
#include "story/AVGChoiceItem.h"

#include <cstring>

#include "story/StoryControl.h"
#include "story/StorySettings.h"

AVGChoiceItem::AVGChoiceItem(Task* creator) : Task(creator) {
    // The handlers are pointers to virtual methods, so a derived choice's overrides run without
    // being registered again.
    SetMsgHandler(MSG_STORY_CONTROL, &AVGChoiceItem::OnControl);
    SetMsgHandler(MSG_CHOICE_EVENT, &AVGChoiceItem::OnChoiceEvent);
    SetPhaseHandler(kPhaseShow, &AVGChoiceItem::PhaseShow);
    SetPhaseHandler(kPhaseNotTaken, &AVGChoiceItem::PhaseNotTaken);
    SetPhaseHandler(kPhaseWait, &AVGChoiceItem::PhaseWait);
    SetPhaseHandler(kPhaseTaken, &AVGChoiceItem::PhaseTaken);
    SetPhaseHandler(kPhaseHide, &AVGChoiceItem::PhaseHide);
    SetStateHandler(kStateShow, &AVGChoiceItem::StateShow);
    SetStateHandler(kStateNotTaken, &AVGChoiceItem::StateNotTaken);
    SetStateHandler(kStateWait, &AVGChoiceItem::StateWait);
    SetStateHandler(kStateTaken, &AVGChoiceItem::StateTaken);
    SetStateHandler(kStateHide, &AVGChoiceItem::StateHide);
    SetPhase(kPhaseShow);
}

AVGChoiceItem::~AVGChoiceItem() = default;

void AVGChoiceItem::SetIdAndLabel(int32_t index, int32_t labelNumber) {
    choiceIndex = index;
    label = labelNumber;
}

void AVGChoiceItem::SetHover(int32_t h) { hovered = h; }

int32_t AVGChoiceItem::OnControl(void* data, uint16_t size) {
    if (size != kStoryControlSize || !data) return 0;
    int32_t type = 0;
    // The type is the first word of the payload; it is copied out because `data` is an untyped
    // pointer.
    std::memcpy(&type, data, sizeof type);
    if (type == kControlHide)
        SetPhase(kPhaseHide);
    else if (type == kControlShow)
        SetPhase(kPhaseWait);
    return 0;
}

int32_t AVGChoiceItem::OnChoiceEvent(void* data, uint16_t size) {
    if (size != kChoiceEventSize || !data) return 0;
    int32_t words[2];
    std::memcpy(words, data, sizeof words);
    // The second word is not used for a taken choice: the item decides by the flag its last hover
    // event left.
    if (words[0] == kChoiceTaken)
        SetPhase(hovered ? kPhaseTaken : kPhaseNotTaken);
    else if (words[0] == kChoiceHover)
        SetHover(words[1] == choiceIndex ? 1 : 0);
    return 0;
}

void AVGChoiceItem::PhaseShow() {
    visible = 1;
    SetState(kStateShow);
}

void AVGChoiceItem::PhaseNotTaken() {
    visible = 1;
    SetState(kStateNotTaken);
}

void AVGChoiceItem::PhaseWait() {
    visible = 1;
    SetState(kStateWait);
}

void AVGChoiceItem::PhaseTaken() {
    visible = 1;
    SetState(kStateTaken);
}

void AVGChoiceItem::PhaseHide() {
    visible = 0;
    SetState(kStateHide);
}

void AVGChoiceItem::StateShow() { SetPhase(kPhaseWait); }

void AVGChoiceItem::StateNotTaken() { EndItem(); }

void AVGChoiceItem::StateTaken() { EndItem(); }

void AVGChoiceItem::Draw() {
    if (!visible) return;
    int32_t x = 0, y = 0;
    GetPos(x, y);
    // Entry 0 is the hovered picture and entry 1 the plain one, hence the inverted-looking index.
    const ChoiceBoxCut& box = GetStorySettings().ChoiceBox(hovered ? 0 : 1);
    DrawCell(x, y, box.sheet, static_cast<uint32_t>(box.cut), 255, kChoiceBoxDepth);
    // Only the window's eight choice labels exist; a later entry has none to show.
    if (label < 0) return;
    DrawCellQuad(x + 2, y + 3, 0, static_cast<uint32_t>(label), hovered ? 255 : 128, kChoiceTextDepth);
}
