#pragma once

#include <cstdint>

// The commands of MSG_PART_COMMAND: payload {target part id or -1 for all, command, a, b,
// c, d}, six signed 32-bit words.
enum PartCommand : int32_t {
    PART_DESTROY = 0,
    PART_SHOW = 1,
    PART_HIDE = 2,
    PART_ENABLE = 3,
    PART_DISABLE = 4,
    PART_PUSH_STATE = 5,
    PART_POP_STATE = 6,
    PART_SET_OFFSET = 7,
};
