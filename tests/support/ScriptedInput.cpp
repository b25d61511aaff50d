/*
 * Merges scripted input with an optional real driver, to which keyboard and controller calls are
 * forwarded. Without one, fixed answers report a working keyboard and no controllers.
 * ReadMouseButtons advances the script, so it must be called once per frame.
 */
#include "ScriptedInput.h"

#include <cstring>

#include "core/InputDevices.h"

int ScriptedInput::Open() { return real_ ? real_->Open() : 1; }

void ScriptedInput::Close() {
    if (real_) real_->Close();
}

int ScriptedInput::CreateKeyboard() { return real_ ? real_->CreateKeyboard() : 1; }

void ScriptedInput::ReleaseKeyboard() {
    if (real_) real_->ReleaseKeyboard();
}

int ScriptedInput::AcquireKeyboard() { return real_ ? real_->AcquireKeyboard() : platform::kInputOk; }

int ScriptedInput::ReadKeyboard(uint8_t state[256]) {
    std::memset(state, 0, 256);
    const int result = real_ ? real_->ReadKeyboard(state) : platform::kInputOk;
    // Scripted keys are added after the real read, which could otherwise overwrite them.
    for (int key : keys)
        if (key >= 0 && key < kGameKeyCount) state[kGameKeyCodes[key]] = 0x80;
    return result;
}

int ScriptedInput::ReadMouseButtons(uint8_t b[4]) {
    ++frames;
    // Runs before the buttons are copied and the steps are applied, so its changes to either count
    // in this same frame.
    if (everyFrame) everyFrame(*this);
    std::memcpy(b, buttons, 4);
    for (const InputStep& s : steps) {
        if (s.frame != frames) continue;
        cursorX = s.x;
        cursorY = s.y;
        // Sets the caller's copy, not `buttons`, so the click ends with this read.
        if (s.click) b[0] = 0x80;
    }
    if (b[0] & 0x80) ++clicks;
    return platform::kInputOk;
}

int ScriptedInput::OpenControllers(int max) { return real_ ? real_->OpenControllers(max) : 0; }

void ScriptedInput::CloseControllers() {
    if (real_) real_->CloseControllers();
}

int ScriptedInput::AcquireController(int slot) { return real_ ? real_->AcquireController(slot) : platform::kInputOk; }

int ScriptedInput::PollController(int slot) { return real_ ? real_->PollController(slot) : platform::kInputLost; }
