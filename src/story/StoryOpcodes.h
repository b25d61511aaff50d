#pragma once

// The story opcodes 57 to 129 that the message window executes on the story's top file, one
// row each: mnemonic, inline operand words, the values it pops, and its handler
// StoryOp_<mnemonic> (story/AVGMessageWindowOps.cpp). The file opcodes 52 to 56 before them
// are the file stack's (script/FileOpcodes.h).

#include <iterator>

#include "script/Opcodes.h"

// What a story opcode's handler works on: the window, the presentation state, the file stack.
struct StoryOpContext;
using StoryOpcodeRow = OpcodeRow<StoryOpContext>;

// code, mnemonic, inline words, values popped
#define TSUZURI_STORY_OPCODES(OP) \
    OP(57, USESTR, 1, 0)          \
    OP(58, DROPNUM, 0, 1)         \
    OP(59, OPENBGM, 1, 0)         \
    OP(60, PLAYBGM, 0, 0)         \
    OP(61, STOPBGM, 0, 0)         \
    OP(62, FADEBGM, 1, 0)         \
    OP(63, SEPLAY, 1, 0)          \
    OP(64, RANDOM, 2, 0)          \
    OP(65, VOICEBASE, 1, 0)       \
    OP(66, BUTTONON, 1, 0)        \
    OP(67, BUTTONOFF, 1, 0)       \
    OP(68, RMENUON, 0, 0)         \
    OP(69, RMENUOFF, 0, 0)        \
    OP(70, MENUNAME, 1, 0)        \
    OP(71, CLAMP, 2, 1)           \
    OP(72, SKIPGUARD, 1, 0)       \
    OP(73, READNO, 1, 0)          \
    OP(74, LINE, 2, 0)            \
    OP(75, VLINE, 3, 0)           \
    OP(76, BGPAIR, 2, 0)          \
    OP(77, BGLOAD, 1, 0)          \
    OP(78, NAME, 1, 0)            \
    OP(79, TEXTCLR, 0, 0)         \
    OP(80, BUTTONIN, 1, 0)        \
    OP(81, BUTTONOUT, 1, 0)       \
    OP(82, BUTTONCMD, 6, 0)       \
    OP(83, LAYERLOAD, 2, 0)       \
    OP(84, LAYER, 1, 0)           \
    OP(85, LAYEROFF, 0, 0)        \
    OP(86, LAYERALPHA, 1, 0)      \
    OP(87, LAYERFADE, 2, 0)       \
    OP(88, CROSSFADE, 2, 0)       \
    OP(89, OFFSET, 2, 0)          \
    OP(90, SHAKE, 4, 0)           \
    OP(91, SPARELOAD, 1, 0)       \
    OP(92, SPAREFADE, 1, 0)       \
    OP(93, COLORALPHA, 2, 0)      \
    OP(94, COLOR, 4, 0)           \
    OP(95, COLORFADE, 3, 0)       \
    OP(96, CHARLOAD, 2, 0)        \
    OP(97, CHARSHOW, 1, 0)        \
    OP(98, CHARHIDE, 1, 0)        \
    OP(99, CHARPOS, 3, 0)         \
    OP(100, CHARPRIO, 2, 0)       \
    OP(101, CHARFADE, 3, 0)       \
    OP(102, CHOICES, 0, 0)        \
    OP(103, CHOICEWARP, 1, 0)     \
    OP(104, CHOICEPOS, 2, 0)      \
    OP(105, CHOICECANCEL, 1, 0)   \
    OP(106, CHOICEATMOUSE, 0, 0)  \
    OP(107, CHOICE, 2, 0)         \
    OP(108, CHOICEPIC, 11, 0)     \
    OP(109, NOP109, 0, 0)         \
    OP(110, AUTOPICK, 0, 0)       \
    OP(111, AREAMAP, 1, 0)        \
    OP(112, AREASET, 1, 0)        \
    OP(113, AREAS, 0, 0)          \
    OP(114, AREAMISS, 1, 0)       \
    OP(115, AREA, 2, 0)           \
    OP(116, NOP116, 0, 0)         \
    OP(117, MENUSCRIPT, 1, 0)     \
    OP(118, ALLOW, 1, 0)          \
    OP(119, WAITFRAMES, 1, 0)     \
    OP(120, READSET, 1, 0)        \
    OP(121, READCLR, 1, 0)        \
    OP(122, JREAD, 2, 0)          \
    OP(123, JNREAD, 2, 0)         \
    OP(124, CGSET, 1, 0)          \
    OP(125, CGCLR, 1, 0)          \
    OP(126, JCG, 2, 0)            \
    OP(127, JNCG, 2, 0)           \
    OP(128, ALIASGET, 1, 0)       \
    OP(129, ALIASSET, 1, 1)

#define TSUZURI_STORY_DECLARE(code, name, words, pops) void StoryOp_##name(StoryOpContext& c);
TSUZURI_STORY_OPCODES(TSUZURI_STORY_DECLARE)
#undef TSUZURI_STORY_DECLARE

// The rows of the story opcodes, in code order.
inline constexpr StoryOpcodeRow kStoryOpcodes[] = {
#define TSUZURI_STORY_ROW(code, name, words, pops) \
    {{code, #name, OpcodeForm::kInline, words, pops}, &StoryOp_##name},
    TSUZURI_STORY_OPCODES(TSUZURI_STORY_ROW)
#undef TSUZURI_STORY_ROW
};
#undef TSUZURI_STORY_OPCODES

// The story opcodes that the window executes itself.
inline constexpr uint32_t kFirstStoryOpcode = 57;
inline constexpr uint32_t kLastStoryOpcode = 129;
static_assert(NumberedFrom(kStoryOpcodes, kFirstStoryOpcode) &&
              std::size(kStoryOpcodes) == kLastStoryOpcode - kFirstStoryOpcode + 1);
