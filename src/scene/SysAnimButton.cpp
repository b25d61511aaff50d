/*
 * Drives a button's look with a small interpreter over words of the scene's code. The interactive
 * state inherited from SysPart calls OnNormal or OnHover, which select program 0 or 1 and advance
 * it by one step; a click leads to the pressed phase, where program 2 runs instead. The programs
 * leave their outcome in the cut and the alpha, which Draw reads. Without a script machine the
 * first fetch fails and the program stops.
 */
#include "scene/SysAnimButton.h"

#include <climits>

#include "graphics/AlphaRamp.h"
#include "scene/SysPartKinds.h"
#include "script/ScriptMachine.h"

SysAnimButton::SysAnimButton(Task* creator, int32_t partId) : FixedSizePart(creator, partId) {
    clickable = 1;
    SetPhaseHandler(kPhasePressed, &SysAnimButton::PhasePressed);
    SetStateHandler(kStatePressed, &SysAnimButton::StatePressed);
}

void SysAnimButton::SetScriptMachine(ScriptMachine* machine) { machine_ = machine; }

void SysAnimButton::Init(const int32_t* d, uint32_t) {
    // The record gives byte offsets while the program counter counts 32-bit words, so an offset of
    // 40 becomes word 10.
    for (int i = 0; i < 3; ++i) starts_[i] = static_cast<uint32_t>(d[i]) / 4;
    handler_ = d[3];
    StartProgram(0);
}

void SysAnimButton::StartProgram(int n) {
    if (n < 0 || n > 2) return;
    program_ = n;
    halted_ = false;
    pc_ = starts_[n];
    wait_ = 0;
    loopCount_ = 0;
    alphaStep_ = 0;
    // The raw 255 is 255 / 65536, which draws as alpha 0: a program that is to be seen
    // sets its alpha itself.
    alpha_ = 255;
}

void SysAnimButton::OnNormal() {
    // Starting the program again in every frame would reset its waits and loops, so it restarts
    // only when another one was current.
    if (program_ != 0) StartProgram(0);
    RunProgram();
}

void SysAnimButton::OnHover() {
    if (program_ != 1) StartProgram(1);
    if (LeftPushed()) {
        NotifyParent(0, handler_, 0, 0, 0);
        SetPhase(kPhasePressed);
    }
    RunProgram();
}

void SysAnimButton::PhasePressed() {
    SetState(kStatePressed);
    StartProgram(2);
}

void SysAnimButton::StatePressed() {
    if (RunProgram() == 1) SetPhase(kPhaseInteractive);
}

bool SysAnimButton::Fetch(int32_t& word) {
    const uint32_t* cell = machine_ && pc_ < machine_->CodeWords() ? machine_->CodePtr(pc_ * 4) : nullptr;
    if (!cell) return false;
    word = static_cast<int32_t>(*cell);
    ++pc_;
    return true;
}

void SysAnimButton::Stop() {
    halted_ = true;
    cut_ = -1;
}

int32_t SysAnimButton::RunProgram() {
    if (program_ == -1 || halted_) return 0;
    // A wait of 3 skips the next two frames (3 to 2, 2 to 1) and lets the third run. The alpha
    // ramp still advances in the skipped frames.
    if (wait_ > 0 && --wait_ > 0) {
        ApplyAlphaStep();
        return 0;
    }
    int32_t result = 0;
    for (int ops = 0;; ++ops) {
        // A step that runs this long without its end is cut off; the program goes on from
        // here in the next frame, so a long loop only takes its time.
        if (ops >= kMaxOpsPerStep) break;
        int32_t op = 0;
        if (!Fetch(op)) {
            Stop();
            return 0;
        }
        if (op == 3) break;
        if (op < 0 || op > 8 || op == 6) {
            // Opcode 6 closes the loop opened by opcode 5. The count holds the jumps still to
            // make: an argument of 3 stores 2, so the body runs three times. One counter and one
            // start position serve the whole program, so loops cannot nest.
            if (op == 6 && loopCount_ > 0) {
                --loopCount_;
                pc_ = loopStart_;
            }
            continue;  // any other opcode word is skipped alone
        }
        int32_t arg = 0;
        if (!Fetch(arg)) {
            Stop();
            return 0;
        }
        switch (op) {
            case 0: cut_ = arg; break;
            case 1: wait_ = arg; break;
            case 2: pc_ = static_cast<uint32_t>(arg) / 4; break;
            case 4: result = arg; break;
            case 5:
                loopCount_ = arg == INT32_MIN ? INT32_MIN : arg - 1;
                loopStart_ = pc_;
                break;
            case 7: alpha_ = arg; break;
            case 8: alphaStep_ = arg; break;
            default: break;
        }
    }
    ApplyAlphaStep();
    return result;
}

void SysAnimButton::ApplyAlphaStep() { alpha_ = StepAlpha(alpha_, alphaStep_); }

void SysAnimButton::Draw() {
    if (visible && cut_ != -1) DrawOwnCut(cut_, alpha_ >> 16);
}
