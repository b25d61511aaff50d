/*
 * Replaces the platform layer with objects a test can steer and inspect. FakeHost hands out a
 * FakeWindow and a FakeInputDriver, and all three append to the one log the host owns, so the
 * order of calls across them can be compared as a single list. A test sets result fields, queued
 * events and hooks before the application runs, then reads the log, boxes and counters.
 */
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Host.h"

// A host without a window system: events come from a queue the test fills, the box and
// every call of interest go into a shared log.
class FakeWindow final : public platform::Window {
public:
    // Without a log the window still records Hide in `hidden`.
    explicit FakeWindow(std::vector<std::string>* log = nullptr) : log_(log) {}
    void GetDrawableSize(int& width, int& height) const override { width = 640, height = 480; }
    void GetClientSize(int& width, int& height) const override { width = 640, height = 480; }
    void Hide() override {
        hidden = true;
        if (log_) log_->push_back("window hidden");
    }
    bool hidden = false;

private:
    std::vector<std::string>* log_;
};

class FakeInputDriver final : public platform::InputDriver {
public:
    explicit FakeInputDriver(std::vector<std::string>& log) : log_(log) {}
    int Open() override { return openResult; }
    void Close() override { log_.push_back("input closed"); }
    int CreateKeyboard() override { return 1; }
    int CreateMouse() override { return 1; }
    void ReleaseKeyboard() override {}
    void ReleaseMouse() override {}
    int AcquireKeyboard() override {
        // Keyboard and mouse share this counter, so acquiring both once adds 2.
        ++acquires;
        return platform::kInputOk;
    }
    int AcquireMouse() override {
        ++acquires;
        return platform::kInputOk;
    }
    int ReadKeyboard(uint8_t state[256]) override {
        for (int i = 0; i < 256; ++i) state[i] = 0;
        return platform::kInputOk;
    }
    int ReadMouseButtons(uint8_t buttons[4]) override {
        for (int i = 0; i < 4; ++i) buttons[i] = 0;
        return platform::kInputOk;
    }
    void GetCursorPos(int& x, int& y) override {
        // The cursor read is the driver's mark for a frame's input step; tests look for "input" to
        // find where a frame starts.
        log_.push_back("input");
        x = 320, y = 240;
    }
    void SetCursorPos(int, int) override {}
    int OpenControllers(int) override { return 0; }
    void CloseControllers() override {}
    int AcquireController(int) override { return platform::kInputFailed; }
    int PollController(int) override { return platform::kInputFailed; }

    int openResult = 1;
    int acquires = 0;

private:
    std::vector<std::string>& log_;
};

class FakeHost final : public platform::Host {
public:
    // `log` is declared before `input`, so it is built first and destroyed last, and the driver's
    // reference stays valid throughout.
    FakeHost() : input(log) {}

    int AcquireInstanceLock(const std::string& name) override {
        lockName = name;
        return lockResult;
    }
    void ReleaseInstanceLock() override { log.push_back("unlock"); }
    std::unique_ptr<platform::Window> CreateMainWindow(const platform::WindowDesc& desc) override {
        title = desc.titleUtf8;
        ++windowsMade;
        if (!windowWorks) return nullptr;
        // The window keeps a pointer into this host, so the host must outlive it.
        return std::make_unique<FakeWindow>(&log);
    }
    bool PollEvent(platform::Msg& out) override {
        if (events.empty()) return false;
        out = events.front();
        events.pop_front();
        return true;
    }
    void WaitEvent() override {
        log.push_back("wait");
        // Runs after the log entry; a test can queue here the event that ends the wait.
        if (onWait) onWait();
    }
    void ShowMessageBox(const std::string& text, const std::string& caption) override {
        log.push_back("box");
        boxes.push_back({text, caption});
        // Called while the box counts as showing: whatever the hook causes is logged after "box".
        if (onBox) onBox();
    }
    void ShowSystemCursor(bool show) override { log.push_back(show ? "cursor on" : "cursor off"); }
    platform::InputDriver& Input() override { return input; }

    void Event(uint32_t message, uintptr_t wParam = 0) {
        platform::Msg msg;
        msg.message = message;
        msg.wParam = wParam;
        events.push_back(msg);
    }

    struct Box {
        std::string text, caption;
    };
    std::vector<std::string> log;
    FakeInputDriver input;
    std::deque<platform::Msg> events;
    std::vector<Box> boxes;
    std::function<void()> onWait;
    std::function<void()> onBox;
    std::string lockName, title;
    int lockResult = 1;
    bool windowWorks = true;
    // Counts attempts, including those that fail because `windowWorks` is false.
    int windowsMade = 0;
};
