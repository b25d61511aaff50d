#pragma once

#include <cstdint>

// What each entry of the system value table means: the layout and tuning values that the
// system script passes with the scene opcode 'K' and that the scenes and the story screen
// read by index. A colour is three entries (red, green, blue), a box four (x, y, width,
// height); the constant names the first.
enum SysValueIndex : int32_t {
    kSysSaveSlotCount = 0,     // save-file slots the save and load list covers
    kSysLineColour = 1,        // the line text
    kSysLogLineColour = 4,     // the line text in the back-log view
    kSysNameColour = 7,        // the speaker name
    kSysLogNameColour = 10,    // the speaker name in the back-log view
    kSysChoiceTextColour = 13, // the choice texts
    kSysLineLabelBox = 16,     // the line label
    kSysNameLabelBox = 20,     // the speaker label
    // The choice labels: origin x, y and cell width, height of a grid of two columns.
    kSysChoiceLabelGrid = 24,
    kSysBreakerWidth = 28,        // line width of the line breaker, in full-width characters
    kSysBreakerHang = 29,         // hang allowance of the line breaker, in full-width characters
    kSysLineFontHeight = 30,      // font size of the line label
    kSysNameFontHeight = 31,      // font size of the speaker label
    kSysChoiceFontHeight = 32,    // font size of the choice labels
    kSysChoiceBoxHoverSheet = 33, // sheet and cut of the choice box under the mouse
    kSysChoiceBoxHoverCut = 34,
    kSysChoiceBoxSheet = 35,      // sheet and cut of the choice box not under the mouse
    kSysChoiceBoxCut = 36,
    kSysChoicePosX = 37,          // the choice position that a new choice list starts from
    kSysChoicePosY = 38,
    kSysChoiceStepX = 39,         // from one choice to the next
    kSysChoiceStepY = 40,
    kSysChoiceHitW = 41,          // a choice's hit box, centred on its position
    kSysChoiceHitH = 42,
    kSysChoiceMaxX = 43,          // largest and smallest x of the first choice
    kSysChoiceMinX = 44,
    kSysChoiceMaxLastY = 45,      // largest y of the last choice
    kSysChoiceMinY = 46,          // smallest y of the first choice
    kSysAlwaysSkipAlias = 47,     // alias id of the setting that lets every line be skipped
    kSysSeVolumeScale = 48,       // volume scales of the sound effects, the voice and the BGM
    kSysVoiceVolumeScale = 49,
    kSysBgmVolumeScale = 50,
    kSysAutoWaitFrames = 51,      // frames auto mode waits after the voice
    kSysVoiceExtString = 52,      // string number of the voice file extension in the system script
    kSysWaitingVar = 53,          // game variable that receives the waiting-for-click flag
};
