/*
 * Gives the other layers access to the one application without holding it themselves. The state
 * sits in Core().services, so a CoreState must exist before a call here, else Core() stops the
 * program. Requests to close or change mode pass through the registered AppFrame and are dropped
 * when there is none.
 */
#include "core/AppServices.h"

#include <cstring>

#include "core/AppFrame.h"
#include "core/CoreState.h"
#include "core/Helpers.h"

namespace {

AppServiceState& State() { return Core().services; }

struct ResText {
    int id;
    const char* text;
};

// The program's string table; LoadResText hands the texts out in CP932.
const ResText kResTexts[] = {
    {1, "Direct3D8インターフェースの取得に失敗しました"},
    {2, "このソフトは24bitModeでは動作しません。\n設定を変更して、再度実行してください"},
    {3, "デバイスの生成に失敗しました"},
    {8, "現在の画面モードではこのソフトは動作しません。設定を変更して再度起動してください"},
    {9, "DirectInput8オブジェクトの生成に失敗しました。"},
};

}  // namespace

AppFrame* GetApp() { return State().app; }

void SetApp(AppFrame* app) { State().app = app; }

int IsAppRunning() {
    AppFrame* app = State().app;
    return app && app->Running() == 1 ? 1 : 0;
}

const std::string& GetWindowName() { return State().windowName; }

void SetWindowName(const std::string& name) { State().windowName = name; }

void FatalError(const std::string& text, int32_t code) {
    AppServiceState& s = State();
    s.errorText = text;
    s.errorCode = code;
    s.errorFlag = 1;
    // Comes last, so whatever the close request sets off finds text, code and flag already
    // recorded.
    RequestAppClose();
}

int HasFatalError() { return State().errorFlag; }

const std::string& FatalErrorText() { return State().errorText; }

int32_t FatalErrorCode() { return State().errorCode; }

void RequestAppClose() {
    if (AppFrame* app = State().app) app->RequestClose();
}

void RequestDisplayMode(uint8_t mode) {
    if (AppFrame* app = State().app) app->SetPendingDisplayMode(mode);
}

void ToggleScreenMode() {
    AppServiceState& s = State();
    // Relies on the flag being 0 or 1: from 1 it becomes 0 and asks for mode 1, from 0 it becomes
    // 1 and asks for mode 3. The flag flips even when no application takes the request.
    s.windowed = 1 - s.windowed;
    RequestDisplayMode(s.windowed == 1 ? 3 : 1);
}

int IsWindowedFlag() { return State().windowed; }

void SetWindowedFlag(int windowed) { State().windowed = windowed; }

const char* LoadResText(int id) {
    AppServiceState& s = State();
    s.textBuffer[0] = '\0';
    for (const ResText& t : kResTexts) {
        if (t.id == id) {
            std::string sjis = SjisText(t.text);
            // Keeps at most 1023 bytes; strncpy writes no terminator when it cuts a text, hence
            // the explicit one below.
            std::strncpy(s.textBuffer, sjis.c_str(), sizeof(s.textBuffer) - 1);
            s.textBuffer[sizeof(s.textBuffer) - 1] = '\0';
            break;
        }
    }
    return s.textBuffer;
}

