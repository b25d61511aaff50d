#pragma once

// What the message window decides when the story stops for its choices or its clickable
// areas, apart from the window itself: whether a short list is taken at once, where the
// list stands, where each entry's item and hit box go, which target a pick or an area
// gives, and the items themselves.

#include <cstdint>
#include <vector>

class AVGZEMManager;
class HitRectList;
class ScriptMachine;
class Task;

// The window has eight choice labels in text-label set 0.
inline constexpr int kChoiceLabelCount = 8;

// The layout values the choices use (system values 13-15 and 39-46).
struct ChoiceLayoutValues {
    int32_t textR = 0, textG = 0, textB = 0;  // 13, 14, 15: colour of a choice's text
    int32_t stepX = 0, stepY = 0;              // 39, 40: from one text choice to the next
    int32_t boxW = 0, boxH = 0;                // 41, 42: a text choice's hit box
    int32_t maxX = 0, minX = 0;                // 43, 44: the list's x
    int32_t maxLastY = 0, minY = 0;            // 45, 46: the last choice's y, the first's
};

// The values from the system value table.
ChoiceLayoutValues ReadChoiceLayoutValues();

// Where one choice entry goes.
struct ChoiceSlot {
    int32_t kind = -1;  // 0 text, 1 graphic; any other kind shows nothing
    int32_t x = 0, y = 0;                   // the item's position
    int32_t hitX = 0, hitY = 0, hitW = 0, hitH = 0;  // its hit box; empty for no item
    int32_t label = -1;       // text: its label in set 0; -1 from the ninth entry on
    int32_t textString = 0;   // text: string number in the story's top script file
    uint32_t programs[4] = {};  // graphic: byte offsets of its four programs
    int32_t drawX = 0, drawY = 0;  // graphic: draw offset
};

// The list of choices as it is shown: one slot per entry, in list order.
struct ChoiceLayout {
    std::vector<ChoiceSlot> slots;
};

// With fewer than two entries the list is not shown when auto-pick is on: returns 1 with
// the target (the cancel target for no entry, entry 0's for one; -1 means the script runs
// on where it stopped). Returns 0 (target untouched) for two entries or more.
int GetAutoPickTarget(const AVGZEMManager& state, int32_t& target);

// The list's position held to the layout: x above maxX becomes maxX, else below minX
// becomes minX; y above maxLastY - (count - 1) x stepY (so that the last text choice
// stands at maxLastY) becomes that, else below minY becomes minY. The upper bound is
// tested first, so it wins where the bounds cross.
void ClampChoicePos(int32_t& x, int32_t& y, int32_t count, const ChoiceLayoutValues& v);

// Every entry of the state's choice list from the (clamped) list position (x, y):
// text entry i at (x + i x stepX, y + i x stepY) with a boxW x boxH hit box centred on
// it (the halves truncated toward zero) and choice label i; a graphic entry at its box,
// each coordinate taken as a signed 16-bit value, with the box as its hit box. Sums that
// leave the int range are held to it.
ChoiceLayout LayoutChoices(const AVGZEMManager& state, int32_t x, int32_t y,
                           const int32_t (&choiceLabels)[kChoiceLabelCount], const ChoiceLayoutValues& v);

// One item per slot as a child of the window, from the story's top script file
// (`machine`: the text choices' strings and the graphic choices' programs; null for none),
// each text label filled in its colour, and one hit box per slot in list order, so that
// a hit's index is the entry's index (an entry of another kind gets a box nothing hits).
// Returns the number of items attached.
int AttachChoiceItems(Task& window, const ChoiceLayout& layout, ScriptMachine* machine,
                      const ChoiceLayoutValues& v, HitRectList& hits);

// The jump target of a pick: the cancel target for a click outside every box (-1), else
// the target of that entry; -1 means the pick does nothing.
int32_t GetPickedChoiceTarget(const AVGZEMManager& state, int32_t picked);

// What the mouse at (x, y) over the clickable areas gives: the cursor shape (1 over an
// area, 2 elsewhere) and the target a click jumps to (-1 none). An area is a cell of
// layer 0 of the map grid (16-pixel cells) whose code is above 0 and has a choice entry
// of that code; anywhere else gives the miss target.
struct AreaHover {
    int32_t cursorShape = 2;
    int32_t target = -1;
};
AreaHover HoverArea(const AVGZEMManager& state, int32_t x, int32_t y);
