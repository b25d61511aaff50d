/*
 * Turns the choice entries held in the presentation state into positions, hit boxes and tasks
 * created on the window, and finds the target that a pick, a hover or a list too short to choose
 * from leads to. The layout values are read into one struct, which clamping, layout and attaching
 * take as a parameter. LayoutChoices computes slots without creating anything; AttachChoiceItems
 * then builds the items from them. The entry index ties the steps together: slot i, hit box i and
 * item id i mean entry i, so an entry of another kind keeps its place in the list.
 */
#include "story/ChoiceLayout.h"

#include <new>
#include <string>

#include "gamestate/AVGZEMManager.h"
#include "graphics/DrawMgr.h"
#include "graphics/MouseListener.h"
#include "scene/SysValueIndex.h"
#include "script/ScriptMachine.h"
#include "script/ScriptTables.h"
#include "story/AVGChoiceImage.h"
#include "story/AVGChoiceItem.h"

namespace {

constexpr int32_t kTextChoice = 0;
constexpr int32_t kGraphicChoice = 1;

// Layout values and list positions come from scripts and saves: sums are held to the int
// range instead of overflowing.
int32_t Clamp32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Keeps the low 16 bits as a signed number: 70000 becomes 4464 and 65535 becomes -1.
int32_t Low16(int32_t v) { return static_cast<int16_t>(v); }

}  // namespace

ChoiceLayoutValues ReadChoiceLayoutValues() {
    ChoiceLayoutValues v;
    v.textR = GetSysValue(kSysChoiceTextColour);
    v.textG = GetSysValue(kSysChoiceTextColour + 1);
    v.textB = GetSysValue(kSysChoiceTextColour + 2);
    v.stepX = GetSysValue(kSysChoiceStepX);
    v.stepY = GetSysValue(kSysChoiceStepY);
    v.boxW = GetSysValue(kSysChoiceHitW);
    v.boxH = GetSysValue(kSysChoiceHitH);
    v.maxX = GetSysValue(kSysChoiceMaxX);
    v.minX = GetSysValue(kSysChoiceMinX);
    v.maxLastY = GetSysValue(kSysChoiceMaxLastY);
    v.minY = GetSysValue(kSysChoiceMinY);
    return v;
}

// With two or more entries it returns 0 and leaves target untouched, so the caller may read target
// only after a 1. A single entry picks itself; an empty list takes the cancel target.
int GetAutoPickTarget(const AVGZEMManager& state, int32_t& target) {
    const int n = state.GetChoiceCount();
    if (n >= 2) return 0;
    target = n == 0 ? state.GetChoiceCancelTarget() : state.GetChoiceTarget(0);
    return 1;
}

void ClampChoicePos(int32_t& x, int32_t& y, int32_t count, const ChoiceLayoutValues& v) {
    if (x > v.maxX)
        x = v.maxX;
    else if (x < v.minX)
        x = v.minX;
    // The limit applies to the last entry, so the first must stay count - 1 steps above it: with
    // maxLastY 400, stepY 50 and 3 entries, y may be at most 300. The product is taken in 64 bits,
    // where two 32-bit factors cannot overflow.
    const int32_t maxY = Clamp32(static_cast<int64_t>(v.maxLastY) - (static_cast<int64_t>(count) - 1) * v.stepY);
    if (y > maxY)
        y = maxY;
    else if (y < v.minY)
        y = v.minY;
}

ChoiceLayout LayoutChoices(const AVGZEMManager& state, int32_t x, int32_t y,
                           const int32_t (&choiceLabels)[kChoiceLabelCount], const ChoiceLayoutValues& v) {
    ChoiceLayout layout;
    const int n = state.GetChoiceCount();
    layout.slots.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        ChoiceSlot slot;
        slot.kind = state.GetChoiceType(i);
        const int32_t* data = state.GetChoiceData(i);
        if (slot.kind == kTextChoice) {
            slot.x = Clamp32(x + static_cast<int64_t>(i) * v.stepX);
            slot.y = Clamp32(y + static_cast<int64_t>(i) * v.stepY);
            // The slot position is the centre of the hit box: x 320 with boxW 200 gives a left
            // edge of 220.
            slot.hitX = Clamp32(static_cast<int64_t>(slot.x) - v.boxW / 2);
            slot.hitY = Clamp32(static_cast<int64_t>(slot.y) - v.boxH / 2);
            slot.hitW = v.boxW;
            slot.hitH = v.boxH;
            // Only eight labels exist; later entries get none rather than a stray number.
            slot.label = i < kChoiceLabelCount ? choiceLabels[i] : -1;
            slot.textString = data[0];
        } else if (slot.kind == kGraphicChoice) {
            // The position takes the low 16 bits of the first two words, while the hit box below
            // takes the same words whole.
            slot.x = Low16(data[0]);
            slot.y = Low16(data[1]);
            slot.hitX = data[0];
            slot.hitY = data[1];
            slot.hitW = data[2];
            slot.hitH = data[3];
            slot.label = i < kChoiceLabelCount ? choiceLabels[i] : -1;
            // Words 0 to 3 are the box and words 4 to 7 the programs, so a graphic entry needs at
            // least eight data words.
            for (int p = 0; p < 4; ++p) slot.programs[p] = static_cast<uint32_t>(data[4 + p]);
            state.GetChoiceTail(i, slot.drawX, slot.drawY);
        }
        // Pushed for an unknown kind too; skipping it would shift the index of each later entry.
        layout.slots.push_back(slot);
    }
    return layout;
}

// Returns how many items joined the window, which can be fewer than the slots. Nothing clears hits
// here, so it must come in empty for its indexes to match the entries.
int AttachChoiceItems(Task& window, const ChoiceLayout& layout, ScriptMachine* machine,
                      const ChoiceLayoutValues& v, HitRectList& hits) {
    int attached = 0;
    for (size_t i = 0; i < layout.slots.size(); ++i) {
        const ChoiceSlot& slot = layout.slots[i];
        const int32_t index = static_cast<int32_t>(i);
        // Every entry keeps a box, so that hit indexes stay entry indexes.
        if (slot.kind != kTextChoice && slot.kind != kGraphicChoice) {
            hits.Add(0, 0, 0, 0);
            continue;
        }
        // Added before the item is created, so a failed allocation or attach still leaves this
        // entry's box in the list.
        hits.Add(slot.hitX, slot.hitY, slot.hitW, slot.hitH);
        AVGChoiceItem* item = nullptr;
        if (slot.kind == kTextChoice) {
            item = new (std::nothrow) AVGChoiceItem(&window);
        } else {
            AVGChoiceImage* image = new (std::nothrow) AVGChoiceImage(&window);
            if (image) {
                image->SetPrograms(slot.programs[0], slot.programs[1], slot.programs[2], slot.programs[3]);
                image->SetMachine(machine);
                image->SetDrawOffset(slot.drawX, slot.drawY);
            }
            item = image;
        }
        if (!item) continue;
        if (!item->Attach()) {
            // An item that did not attach is still owned here; an attached one is not deleted by
            // this function.
            delete item;
            continue;
        }
        ++attached;
        item->SetIdAndLabel(index, slot.label);
        item->SetPos(slot.x, slot.y);
        // An entry past the eighth has label -1: its item is attached and counted, but no label
        // text is set.
        if (slot.kind == kTextChoice && slot.label >= 0) {
            const std::string empty;
            const std::string& text = machine ? machine->GetString(slot.textString) : empty;
            GetDrawMgr().SetLabelText(0, slot.label, text.c_str(), {v.textR, v.textG, v.textB});
        }
    }
    return attached;
}

// Only -1 means cancel; any other value is passed on as an entry index without a range check here.
int32_t GetPickedChoiceTarget(const AVGZEMManager& state, int32_t picked) {
    return picked == -1 ? state.GetChoiceCancelTarget() : state.GetChoiceTarget(picked);
}

AreaHover HoverArea(const AVGZEMManager& state, int32_t x, int32_t y) {
    AreaHover hover;
    const int32_t code = state.GetMapAttr(x, y);
    // A code of 0 or below skips the lookup. Since -1 also stands for no match, both cases end in
    // the miss branch with cursor shape 2.
    const int32_t target = code > 0 ? state.FindChoiceTarget(code) : -1;
    if (target != -1) {
        hover.cursorShape = 1;
        hover.target = target;
    } else {
        hover.cursorShape = 2;
        hover.target = state.GetAreaMissTarget();
    }
    return hover;
}
