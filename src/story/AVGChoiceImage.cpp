/*
 * Animates a choice by interpreting word programs in a script's code image. A phase method starts
 * one of the four programs, then lets AVGChoiceItem set the visibility and state. The state
 * methods call StepProgram, which runs the frame's words and then moves the alpha. The program
 * counter, wait and loop fields carry a program from frame to frame, and Draw only reads the
 * sheet, cut and alpha it left.
 */
#include "story/AVGChoiceImage.h"

#include <cstdint>

#include "gamestate/SaveSet.h"
#include "graphics/AlphaRamp.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptMachine.h"

namespace {

// v x 65536 held to the int range: alphas come from the story's code.
Fixed16 ToFixed(int32_t v) {
    // Multiplied in 64 bits: 40000 x 65536 is 2,621,440,000, above INT32_MAX, so that value comes
    // back as INT32_MAX.
    const int64_t f = static_cast<int64_t>(v) * 65536;
    if (f > INT32_MAX) return INT32_MAX;
    if (f < INT32_MIN) return INT32_MIN;
    return static_cast<Fixed16>(f);
}

// a + b held to the int range: draw offsets come from the story's code.
int32_t AddClamped(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(sum);
}

}  // namespace

AVGChoiceImage::AVGChoiceImage(Task* creator) : AVGChoiceItem(creator) {}

AVGChoiceImage::~AVGChoiceImage() = default;

void AVGChoiceImage::SetMachine(ScriptMachine* m) {
    machine = m;
    file = nullptr;
    fileDepth = 0;
    fileFollowed = false;
    NovelFileMgrInfo* files = m ? GetCurNovelFileMgrInfo() : nullptr;
    if (!files) return;
    for (size_t i = 0; i < files->FileCount(); ++i) {
        NovelFileContext* f = files->GetFile(i);
        if (f && &f->GetMachine() == m) {
            // The file's machine is looked up at each use, since a pointer kept here could outlive
            // the file.
            machine = nullptr;
            file = f;
            fileDepth = i;
            fileFollowed = true;
            return;
        }
    }
}

ScriptMachine* AVGChoiceImage::CurrentMachine() const {
    if (!fileFollowed) return machine;
    NovelFileMgrInfo* files = GetCurNovelFileMgrInfo();
    NovelFileContext* f = files ? files->GetFile(fileDepth) : nullptr;
    // Another file now at that depth fails the comparison and gives null.
    return f && f == file ? &f->GetMachine() : nullptr;
}

void AVGChoiceImage::SetPrograms(uint32_t normal, uint32_t hover, uint32_t chosen, uint32_t notChosen) {
    // The code is read in 4-byte words, so byte offset 40 becomes word index 10.
    programs[0] = normal / 4;
    programs[1] = hover / 4;
    programs[2] = chosen / 4;
    programs[3] = notChosen / 4;
}

void AVGChoiceImage::StartProgram(int32_t i) {
    if (i < 0 || i > 3) return;
    // Sheet, cut, alpha and alpha step stay as the last program left them until the new one sets
    // its own.
    pc = programs[i];
    loopCount = 0;
    wait = 0;
}

bool AVGChoiceImage::Fetch(const uint32_t* code, uint32_t words, uint32_t& word) {
    // The counter does not move, so a program that ran off the code stays stopped until
    // StartProgram.
    if (pc >= words) return false;
    word = code[pc++];
    return true;
}

int32_t AVGChoiceImage::RunProgram() {
    // A wait of 3 set this frame skips the next two frames (3 to 2, 2 to 1) and runs on the third.
    if (wait > 0 && --wait > 0) return 0;
    ScriptMachine* m = CurrentMachine();
    if (!m) return 0;
    const uint32_t words = m->CodeWords();
    const uint32_t* code = m->CodePtr(0);
    int32_t result = 0;
    if (!code) return result;
    // Offsets come from the script and from saves: a program that leaves the code stops
    // there, and one that never ends its frame is cut off and goes on in the next one.
    uint32_t budget = kChoiceProgramWordsPerFrame;
    uint32_t op = 0;
    while (budget > 0 && Fetch(code, words, op)) {
        --budget;
        if (op == CHOICE_OP_END_FRAME) break;
        if (op == CHOICE_OP_LOOP_END) {
            // LOOP 3 stores 2: the body runs, jumps back at 2 and at 1, and falls through at 0,
            // three runs in all.
            if (loopCount > 0) {
                --loopCount;
                pc = loopStart;
            }
            continue;
        }
        if (op > CHOICE_OP_ALPHA_STEP) continue;  // unknown: ignored, no operand
        uint32_t operand = 0;
        if (!Fetch(code, words, operand)) break;
        --budget;
        const int32_t v = static_cast<int32_t>(operand);
        switch (op) {
            case CHOICE_OP_SHEET: sheet = v; break;
            case CHOICE_OP_CUT: cut = v; break;
            case CHOICE_OP_WAIT: wait = v; break;
            case CHOICE_OP_JUMP: pc = operand / 4; break;
            // The run goes on after this, so a later result in the same frame replaces it.
            case CHOICE_OP_RESULT: result = v; break;
            case CHOICE_OP_LOOP:
                // Subtracted as unsigned because INT32_MIN - 1 would overflow a signed int.
                loopCount = static_cast<int32_t>(static_cast<uint32_t>(v) - 1u);
                loopStart = pc;
                break;
            case CHOICE_OP_ALPHA: alpha = ToFixed(v); break;
            case CHOICE_OP_ALPHA_STEP: alphaStep = v; break;
            default: break;
        }
    }
    return result;
}

int32_t AVGChoiceImage::StepProgram() {
    const int32_t result = RunProgram();
    // Also done on frames that a wait skips, so a fade goes on while the program stands still.
    alpha = StepAlpha(alpha, alphaStep);
    return result;
}

void AVGChoiceImage::SetHover(int32_t h) {
    // Once chosen, hover events must not replace the chosen program.
    if (!chosen) {
        if (h == 1 && !hovered) StartProgram(CHOICE_PROGRAM_HOVER);
        if (h == 0 && hovered) StartProgram(CHOICE_PROGRAM_NORMAL);
    }
    hovered = h;
}

void AVGChoiceImage::PhaseShow() {
    StartProgram(CHOICE_PROGRAM_NORMAL);
    AVGChoiceItem::PhaseShow();
}

void AVGChoiceImage::PhaseNotTaken() {
    StartProgram(CHOICE_PROGRAM_NOT_CHOSEN);
    AVGChoiceItem::PhaseNotTaken();
}

void AVGChoiceImage::PhaseTaken() {
    chosen = 1;
    StartProgram(CHOICE_PROGRAM_CHOSEN);
    AVGChoiceItem::PhaseTaken();
}

void AVGChoiceImage::StateShow() { StepProgram(); }

void AVGChoiceImage::StateWait() { StepProgram(); }

// A file that has gone can no longer give the result that ends the choice: it ends now.
void AVGChoiceImage::StateNotTaken() {
    if (FileGone() || StepProgram() == 1) EndItem();
}

void AVGChoiceImage::StateTaken() {
    if (FileGone() || StepProgram() == 1) EndItem();
}

void AVGChoiceImage::Draw() {
    if (!visible || sheet < 0) return;
    int32_t x = 0, y = 0;
    GetPos(x, y);
    DrawCell(AddClamped(x, drawOffsetX), AddClamped(y, drawOffsetY), sheet, static_cast<uint32_t>(cut), alpha >> 16, kChoiceBoxDepth);
}
