#pragma once

#include <cstddef>
#include <cstdint>

#include "story/AVGChoiceItem.h"

class NovelFileContext;
class ScriptMachine;

// Program numbers of a graphic choice.
enum ChoiceProgram : int32_t {
    CHOICE_PROGRAM_NORMAL = 0,
    CHOICE_PROGRAM_HOVER = 1,
    CHOICE_PROGRAM_CHOSEN = 2,
    CHOICE_PROGRAM_NOT_CHOSEN = 3,
};

// Opcodes of a graphic choice's program, each followed by the operand words listed.
enum ChoiceProgramOp : uint32_t {
    CHOICE_OP_END_FRAME = 0,  // this frame's run ends; the next continues after it
    CHOICE_OP_SHEET = 1,      // s: the sheet drawn
    CHOICE_OP_CUT = 2,        // c: the cut drawn
    CHOICE_OP_WAIT = 3,       // n: the program runs again n frames later
    CHOICE_OP_JUMP = 4,       // a: go on at byte offset a of the code image
    CHOICE_OP_RESULT = 5,     // r: this frame's result (1 ends a taken or not-taken choice)
    CHOICE_OP_LOOP = 6,       // n: the words after it run n times (one level)
    CHOICE_OP_LOOP_END = 7,   // back to the loop's start while repetitions are left
    CHOICE_OP_ALPHA = 8,      // a: alpha 0 to 255
    CHOICE_OP_ALPHA_STEP = 9, // s: added to the alpha each frame, 16.16
};

// At most this many program words run in one frame; a program that loops without an end
// of frame goes on from where it stopped in the next one.
inline constexpr uint32_t kChoiceProgramWordsPerFrame = 4096;

// A graphic choice: a sheet cut animated by four small programs in the code image of the
// story's top script file (normal, hovered, chosen, not chosen). Phase 2 starts the normal
// program, phase 3 the not-chosen one and phase 5 the chosen one; states 2 and 4 step the
// program every frame, states 3 and 5 too and end the item on a result of 1, and state 6
// (hidden) holds the program still. It draws nothing until its program sets a sheet.
//
// The programs belong to the file that showed the choice; a taken or not-taken choice goes
// on while the story runs, and the story may return from that file. So the image finds its
// file on the story's file stack every frame: once the file has left the stack the program
// runs no more, and a taken or not-taken choice ends.
class AVGChoiceImage : public AVGChoiceItem {
public:
    // Phase 2; sheet -1, cut 0, alpha 0, step 0; no machine.
    explicit AVGChoiceImage(Task* creator);
    ~AVGChoiceImage() override;

    // While visible and a sheet is set: the cut at the position plus the draw offset, at
    // the alpha's integer part.
    void Draw() override;
    // When not chosen: hovering starts the hover program, leaving the normal one; on no
    // change nothing restarts. hovered = h in any case.
    void SetHover(int32_t h) override;

    void PhaseShow() override;
    void PhaseNotTaken() override;
    void PhaseTaken() override;
    void StateShow() override;
    void StateNotTaken() override;
    void StateWait() override;
    void StateTaken() override;

    // The four programs' starts as byte offsets of the code image.
    void SetPrograms(uint32_t normal, uint32_t hover, uint32_t chosen, uint32_t notChosen);
    // Program i (0 to 3; another i is ignored) from its start: loop and wait cleared.
    void StartProgram(int32_t i);
    // This frame's run of the program: its result (0 unless opcode 5 gave one). A program
    // counter outside the code, or no machine, runs nothing.
    int32_t RunProgram();
    // RunProgram, then the alpha steps, held to 0 to 255.0 (a clamp stops the step).
    // Returns the run's result.
    int32_t StepProgram();
    // The machine whose code image holds the programs (null: none). The machine of a file
    // on the current story's file stack is followed through the stack (see above); any
    // other machine is used as it stands, and its owner keeps it alive.
    void SetMachine(ScriptMachine* m);
    // The machine to run on now: the followed file's while that file is still on the
    // stack at its place, else the machine set; null when there is none.
    ScriptMachine* CurrentMachine() const;
    void SetDrawOffset(int32_t x, int32_t y) {
        drawOffsetX = x;
        drawOffsetY = y;
    }

    ScriptMachine* machine = nullptr;
    uint32_t programs[4] = {};  // word indexes
    uint32_t pc = 0;            // word index
    int32_t cut = 0;
    int32_t sheet = -1;
    int32_t wait = 0;
    uint32_t loopStart = 0;
    int32_t loopCount = 0;
    Fixed16 alpha = 0;
    Fixed16 alphaStep = 0;
    int32_t drawOffsetX = 0, drawOffsetY = 0;
    // The followed file and its place on the stack; the pointer is only compared with the
    // stack's entry at that place, never read through.
    const NovelFileContext* file = nullptr;
    size_t fileDepth = 0;
    bool fileFollowed = false;

private:
    // True when the image follows a file of the stack and that file has gone.
    bool FileGone() const { return fileFollowed && !CurrentMachine(); }
    // The next program word into `word`; false at the end of the code.
    bool Fetch(const uint32_t* code, uint32_t words, uint32_t& word);
};
