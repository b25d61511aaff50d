#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedInput.h"
#include "platform/Host.h"

// A picture read back from the back buffer, 0xAARRGGBB per pixel.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
};

// The SDL host (headless under the offscreen and dummy drivers) with a scripted mouse over
// the real keyboard, and no single-instance lock (test programs run side by side). It reads
// the back buffer after each frame named in `shotFrames` (and, with TSUZURI_DEMO_SHOTS set
// to a folder, keeps it there as NAME.ppm), and asks the game to close after `frameLimit`
// frames in case it never quits by itself. The pointer stays where the test puts it: the
// engine's warps do not move it.
class ScriptedHost final : public platform::Host {
public:
    ScriptedHost();
    int AcquireInstanceLock(const std::string&) override { return 1; }
    void ReleaseInstanceLock() override {}
    std::unique_ptr<platform::Window> CreateMainWindow(const platform::WindowDesc& desc) override;
    bool PollEvent(platform::Msg& out) override;
    void WaitEvent() override;
    void ShowMessageBox(const std::string& text, const std::string& caption) override;
    void ShowSystemCursor(bool show) override;
    platform::InputDriver& Input() override { return input; }

private:
    std::unique_ptr<platform::Host> sdl_;  // made first: the input wraps its driver

public:
    ScriptedInput input;
    int frameLimit = 900;
    std::map<int, std::string> shotFrames;  // frame -> name
    std::map<std::string, Shot> shots;
    std::vector<std::string> boxes;  // the message boxes shown

private:
    void TakeShot(const std::string& name);

    int lastFrame_ = 0;
    bool closeSent_ = false;
};
