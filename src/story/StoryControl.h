#pragma once

#include <cstdint>

// MSG_STORY_CONTROL payload: {type, a, b, c, d}, five signed 32-bit words. Types 0 to 3 go
// to the message window (from the scenes and the window buttons), 4 to 6 from the window to
// its children.
enum StoryControlType : int32_t {
    kControlRequest = 0,         // a: a request of a window-button script (MsgWinRequest)
    kControlMenu = 1,            // a: the number of the menu script to open
    kControlDrawCharacters = 2,  // a: 1 draws the character pictures, anything else not
    kControlSkipGuard = 3,       // a: the skip guard of the presentation state
    kControlHide = 4,
    kControlShow = 5,
    kControlSlideByMask = 6,     // a: the shown-buttons mask of a reopened story
};
inline constexpr uint16_t kStoryControlSize = 20;
