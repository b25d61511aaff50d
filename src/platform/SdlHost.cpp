#include <SDL.h>

#include "platform/Host.h"
#include "platform/MessageBox.h"
#include "platform/SdlInternal.h"
#include "platform/Signals.h"
#include "platform/SingleInstance.h"
#include "platform/X11EventProbe.h"

namespace platform {
namespace {

// The window-message form of a key press, for the window's key listeners: letters and
// digits as their upper-case characters, and the few named keys the listeners know.
uintptr_t VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uintptr_t>(key - SDLK_a + 'A');
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uintptr_t>(key);
    switch (key) {
        case SDLK_RETURN: return 0x0D;
        case SDLK_ESCAPE: return 0x1B;
        case SDLK_SPACE: return 0x20;
        default: return 0;
    }
}

bool Translate(const SDL_Event& e, Msg& out) {
    out = Msg();
    switch (e.type) {
        case SDL_QUIT:
            out.message = WM_APP_CLOSE_REQUEST;
            return true;
        case SDL_KEYDOWN: {
            uintptr_t vk = VirtualKeyOf(e.key.keysym.sym);
            if (!vk) return false;
            out.message = WM_KEYDOWN;
            out.wParam = vk;
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    out.message = WM_APP_CLOSE_REQUEST;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out.message = WM_ACTIVATEAPP;
                    out.wParam = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0;
                    return true;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    out.message = WM_SIZE;
                    out.wParam = SIZE_MINIMIZED;
                    return true;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    out.message = WM_SIZE;
                    out.wParam = SIZE_RESTORED;
                    return true;
                case SDL_WINDOWEVENT_MAXIMIZED:
                    out.message = WM_SIZE;
                    out.wParam = SIZE_MAXIMIZED;
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

class SdlHost final : public Host {
public:
    SdlHost() : input_(CreateSdlInputDriver(windowId_)) {
        // The termination signals are ours: they close the game the way its quit does.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        InstallCloseSignals();
    }
    // Video stays up until the process ends: quitting it unloads the GL driver, whose
    // caches would then show up as leaks without a name to suppress them by.
    ~SdlHost() override = default;

    int AcquireInstanceLock(const std::string& nameUtf8) override { return lock_.Acquire(nameUtf8); }
    void ReleaseInstanceLock() override { lock_.Release(); }

    std::unique_ptr<Window> CreateMainWindow(const WindowDesc& desc) override {
        std::unique_ptr<Window> window = CreateAppWindow(desc);
        windowId_ = window ? SDL_GetWindowID(SdlWindowOf(*window)) : 0;
        return window;
    }

    bool PollEvent(Msg& out) override {
        if (TakeCloseSignal()) {
            out = Msg();
            out.message = WM_APP_CLOSE_REQUEST;
            return true;
        }
        if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
        // Once SDL_PollEvent has given an event, it is called until it gives none: only
        // then has it taken the mark that ends one pump's events.
        if (!draining_ && NothingToPump()) return false;
        SDL_Event e;
        while ((draining_ = SDL_PollEvent(&e) != 0)) {
            if (Translate(e, out)) return true;
        }
        return false;
    }

    void WaitEvent() override {
        // Short waits, so that a termination signal is noticed soon.
        if (SDL_WasInit(SDL_INIT_EVENTS)) {
            SDL_WaitEventTimeout(nullptr, 50);
        } else {
            SDL_Delay(10);
        }
    }

    void ShowMessageBox(const std::string& textCp932, const std::string& captionCp932) override {
        ShowErrorBox(textCp932, captionCp932);
    }

    void ShowSystemCursor(bool show) override {
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    }

    InputDriver& Input() override { return *input_; }

private:
    // Even with nothing to read, SDL's pump runs at this many calls at the latest, for
    // what it does by time (a focus change it holds back, the screen saver).
    static constexpr int kPumpAtLeastEvery = 15;

    // True when SDL's queue is empty and the window system's connection has nothing for it;
    // only known on X11, and never kPumpAtLeastEvery times in a row.
    bool NothingToPump() {
        probe_.Attach(windowId_ ? SDL_GetWindowFromID(windowId_) : nullptr);
        if (!probe_.Active() || ++quietPolls_ >= kPumpAtLeastEvery ||
            SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || probe_.MayHaveEvents()) {
            quietPolls_ = 0;
            return false;
        }
        return true;
    }

    X11EventProbe probe_;
    int quietPolls_ = 0;
    bool draining_ = false;
    uint32_t windowId_ = 0;
    InstanceLock lock_;
    std::unique_ptr<InputDriver> input_;
};

}  // namespace

std::unique_ptr<Host> CreateSdlHost() { return std::make_unique<SdlHost>(); }

}  // namespace platform
