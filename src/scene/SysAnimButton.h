#pragma once

#include <cstdint>

#include "scene/SysPart.h"

class ScriptMachine;

// A button whose look is three small programs in its scene's code: one while normal, one
// while hovered and one while pressed, each setting the cut, waits, loops and an alpha ramp.
// A click sends its handler; the pressed state lasts until the pressed program sets result 1.
class SysAnimButton : public FixedSizePart<4> {
public:
    // Opcodes run in one frame at most; a step that has not ended by then goes on from
    // where it stopped in the next frame.
    static constexpr int kMaxOpsPerStep = 4096;

    SysAnimButton(Task* creator, int32_t partId);
    void SetScriptMachine(ScriptMachine* machine) override;
    void Init(const int32_t* typeData, uint32_t words) override;
    void OnNormal() override;
    void OnHover() override;
    void Draw() override;
    static constexpr uint8_t kPhasePressed = 3;
    static constexpr uint8_t kStatePressed = 3;
    virtual void PhasePressed();
    virtual void StatePressed();

    // Program n (0 normal, 1 hover, 2 pressed) from its start; the alpha becomes the raw 255.
    void StartProgram(int n);
    // One frame of the current program: the result its step set (0 if none). A program
    // that leaves the code stops and the button shows no cut.
    int32_t RunProgram();
    // alpha += step, kept within 0 to 255.0; a clamp ends the ramp.
    void ApplyAlphaStep();

    int32_t CurrentProgram() const { return program_; }
    int32_t CurrentCut() const { return cut_; }
    Fixed16 Alpha() const { return alpha_; }

private:
    // The code word at the program counter, which then moves on; false outside the code.
    bool Fetch(int32_t& word);
    void Stop();

    ScriptMachine* machine_ = nullptr;
    uint32_t starts_[3] = {};
    int32_t handler_ = 0;
    int32_t program_ = -1;
    bool halted_ = false;  // the current program stopped until another one starts
    uint32_t pc_ = 0;
    int32_t wait_ = 0;
    int32_t loopCount_ = 0;
    uint32_t loopStart_ = 0;
    int32_t cut_ = -1;
    Fixed16 alpha_ = 0;
    Fixed16 alphaStep_ = 0;
};
