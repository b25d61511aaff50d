/*
 * Keeps one list of scene opcodes and expands it twice, first into handler declarations and then
 * into the constexpr table kSceneOpcodes, so the code, operand counts and handler of an opcode
 * come from a single row. RunScript in ScriptScene tests a fetched word against the first and last
 * code before it hands the word to ExecSceneOp. A row's place is its code minus 52: 'A' is 65, so
 * CGSET sits at index 13. Inserting, dropping or reordering a row therefore shifts the rows after
 * it, and existing scripts depend on these numbers.
 */
#pragma once

// The 74 scene opcodes '4' (52) to '}' (125) that a script scene executes, one row each:
// mnemonic, inline operand words, the values it pops, and its handler SceneOp_<mnemonic>
// (scene/SceneOpcodes.cpp). ScriptScene::ExecSceneOp indexes the rows by code.

#include <iterator>

#include "script/Opcodes.h"

// What a scene opcode's handler works on: the scene, its script and the services outside it.
struct SceneOpContext;
using SceneOpcodeRow = OpcodeRow<SceneOpContext>;

// code, mnemonic, inline words, values popped
#define TSUZURI_SCENE_OPCODES(OP) \
    OP('4', USESTR, 1, 0)         \
    OP('5', DROPNUM, 0, 1)        \
    OP('6', OPENBGM, 1, 0)        \
    OP('7', PLAYBGM, 0, 0)        \
    OP('8', STOPBGM, 0, 0)        \
    OP('9', NOP9, 1, 0)           \
    OP(':', SEPLAY, 1, 0)         \
    OP(';', RANDOM, 2, 0)         \
    OP('<', CANCEL, 1, 0)         \
    OP('=', READSET, 1, 0)        \
    OP('>', READCLR, 1, 0)        \
    OP('?', JREAD, 2, 0)          \
    OP('@', JNREAD, 2, 0)         \
    OP('A', CGSET, 1, 0)          \
    OP('B', CGCLR, 1, 0)          \
    OP('C', JCG, 2, 0)            \
    OP('D', JNCG, 2, 0)           \
    OP('E', STORY, 3, 0)          \
    OP('F', STORYS, 2, 1)         \
    OP('G', SUBSCENE, 2, 0)       \
    OP('H', PICKCLR, 0, 0)        \
    OP('I', PICK, 2, 0)           \
    OP('J', PICKALLOC, 0, 0)      \
    OP('K', SYSVALUES, 2, 0)      \
    OP('L', WINBUTTON, 6, 0)      \
    OP('M', VARINDEX, 2, 0)       \
    OP('N', WAITCOUNT, 1, 0)      \
    OP('O', MENUNAME, 1, 0)       \
    OP('P', CURSORSHAPE, 3, 0)    \
    OP('Q', MSGSPEED, 1, 0)       \
    OP('R', SCREENMODE, 0, 0)     \
    OP('S', STORYREQ, 5, 0)       \
    OP('T', FONTREFRESH, 0, 0)    \
    OP('U', VOICEEXT, 1, 0)       \
    OP('V', LABELCLR, 1, 0)       \
    OP('W', LABEL, 6, 0)          \
    OP('X', LABELTEXT, 7, 0)      \
    OP('Y', NOPY, 1, 0)           \
    OP('Z', SAVE, 2, 0)           \
    OP('[', LOAD, 2, 0)           \
    OP('\\', SAVESLOT, 2, 0)      \
    OP(']', LOADSLOT, 2, 0)       \
    OP('^', BGPICTURE, 2, 0)      \
    OP('_', PAIRCLR, 0, 0)        \
    OP('`', PAIR, 2, 0)           \
    OP('a', PAIRGROUP, 0, 0)      \
    OP('b', SEFREE, 0, 0)         \
    OP('c', SELOAD, 1, 0)         \
    OP('d', SERELOAD, 2, 0)       \
    OP('e', ALIAS, 3, 0)          \
    OP('f', ALIASCLR, 0, 0)       \
    OP('g', ALIASGET, 1, 0)       \
    OP('h', ALIASSET, 1, 1)       \
    OP('i', FLAGSIZES, 2, 0)      \
    OP('j', IMAGEON, 0, 0)        \
    OP('k', IMAGEOFF, 0, 0)       \
    OP('l', IMAGELOAD, 2, 0)      \
    OP('m', IMAGE, 1, 0)          \
    OP('n', IMAGEALPHA, 1, 0)     \
    OP('o', IMAGEFADE, 2, 0)      \
    OP('p', CROSSFADE, 2, 0)      \
    OP('q', COLORALPHA, 2, 0)     \
    OP('r', COLOR, 4, 0)          \
    OP('s', COLORFADE, 3, 0)      \
    OP('t', PART, 4, 0)           \
    OP('u', PARTSTACK, 0, 4)      \
    OP('v', PARTDESTROY, 1, 0)    \
    OP('w', PARTSHOW, 1, 0)       \
    OP('x', PARTHIDE, 1, 0)       \
    OP('y', PARTENABLE, 1, 0)     \
    OP('z', PARTDISABLE, 1, 0)    \
    OP('{', PARTOFFSET, 3, 0)     \
    OP('|', SHEETLOAD, 2, 0)      \
    OP('}', CUTLOAD, 2, 0)

// The declarations must come before the table, which takes the address of each SceneOp_ function.
// Only the name is used in this expansion. A row whose handler is never defined still compiles
// here and fails at link time.
#define TSUZURI_SCENE_DECLARE(code, name, words, pops) void SceneOp_##name(SceneOpContext& c);
TSUZURI_SCENE_OPCODES(TSUZURI_SCENE_DECLARE)
#undef TSUZURI_SCENE_DECLARE

// The rows of the scene opcodes, in code order.
inline constexpr SceneOpcodeRow kSceneOpcodes[] = {
#define TSUZURI_SCENE_ROW(code, name, words, pops) \
    {{code, #name, OpcodeForm::kInline, words, pops}, &SceneOp_##name},
    TSUZURI_SCENE_OPCODES(TSUZURI_SCENE_ROW)
#undef TSUZURI_SCENE_ROW
};
#undef TSUZURI_SCENE_OPCODES

// The first and last scene opcodes ('4' and '}').
inline constexpr uint32_t kFirstSceneOpcode = 52;
// Inclusive, like the first code: RunScript accepts 52 and 125 themselves. A row added after '}'
// needs this raised by one, otherwise the size check below stops the build.
inline constexpr uint32_t kLastSceneOpcode = 125;
// Ties the bounds to the table at compile time: 125 - 52 + 1 is 74, the number of rows the list
// must expand to. Without the check, a bound that ran past the table would let a script word index
// beyond its end.
static_assert(NumberedFrom(kSceneOpcodes, kFirstSceneOpcode) &&
              std::size(kSceneOpcodes) == kLastSceneOpcode - kFirstSceneOpcode + 1);
