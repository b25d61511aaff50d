/*
 * Wraps the SDL host and uses the scripted mouse's read count as its frame clock. PollEvent drives
 * the rest: it takes any shot due for the frame just counted, may issue the close request, and
 * otherwise passes on SDL's events.
 */
#include "ScriptedHost.h"

#include <cstdlib>
#include <fstream>
#include <utility>

#include "graphics/Device.h"
#include "platform/Messages.h"

ScriptedHost::ScriptedHost() : sdl_(platform::CreateSdlHost()), input(sdl_->Input()) { input.followsWarps = false; }

std::unique_ptr<platform::Window> ScriptedHost::CreateMainWindow(const platform::WindowDesc& desc) {
    return sdl_->CreateMainWindow(desc);
}

bool ScriptedHost::PollEvent(platform::Msg& out) {
    // Messages are polled between frames: the frame last counted has just been drawn.
    if (input.frames != lastFrame_) {
        lastFrame_ = input.frames;
        // Each new count is looked up once, so repeated polls in a frame take one shot. Frame 0
        // never gets one, as lastFrame_ starts there.
        auto shot = shotFrames.find(lastFrame_);
        if (shot != shotFrames.end()) TakeShot(shot->second);
    }
    // With a limit of 900 this fires once 901 reads are counted, ahead of queued SDL events;
    // closeSent_ keeps it to one request.
    if (input.frames > frameLimit && !closeSent_) {
        closeSent_ = true;
        out = platform::Msg();
        out.message = platform::WM_APP_CLOSE_REQUEST;
        return true;
    }
    return sdl_->PollEvent(out);
}

void ScriptedHost::WaitEvent() { sdl_->WaitEvent(); }

void ScriptedHost::ShowMessageBox(const std::string& text, const std::string& caption) {
    boxes.push_back(text);
    sdl_->ShowMessageBox(text, caption);
}

void ScriptedHost::ShowSystemCursor(bool show) { sdl_->ShowSystemCursor(show); }

void ScriptedHost::TakeShot(const std::string& name) {
    Shot shot;
    if (ReadBackBuffer(&shot.pixels, &shot.w, &shot.h) != 0) return;
    if (const char* folder = std::getenv("TSUZURI_DEMO_SHOTS")) {
        std::ofstream ppm(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
        ppm << "P6\n" << shot.w << " " << shot.h << "\n255\n";
        for (uint32_t p : shot.pixels) {
            // The shifts drop alpha: 0xFF102030 is written as bytes 10 20 30.
            const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
            ppm.write(rgb, 3);
        }
    }
    shots[name] = std::move(shot);
}
