/*
 * Backs the free functions with the current engine's AppServices object. FatalError stores the
 * record first and then asks the application to close, and the application reads the record back
 * when its window closes. Requests to the application are dropped while none is registered, but an
 * error record is kept even then.
 */
#include "core/AppServices.h"

#include <cstring>

#include "core/AppFrame.h"
#include "core/Helpers.h"

namespace {

// The ids have gaps, so a text is found by search and not by index.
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

// The display modes that ToggleScreenMode alternates between (the graphics device's
// window and full screen without vertical sync).
constexpr uint8_t kDisplayWindow = 3;
constexpr uint8_t kDisplayFullScreenNoVsync = 1;

}  // namespace

void AppServices::RecordFatalError(const std::string& text, int32_t code) {
    errorText_ = text;
    errorCode_ = code;
    errorFlag_ = 1;
}

const char* AppServices::LoadResText(int id) {
    // Emptied first, so an id outside the table, such as 4, yields "" and not the previous text.
    textBuffer_[0] = '\0';
    for (const ResText& t : kResTexts) {
        if (t.id == id) {
            std::string sjis = SjisText(t.text);
            std::strncpy(textBuffer_, sjis.c_str(), sizeof(textBuffer_) - 1);
            // strncpy writes no terminator when the text fills all 1023 bytes.
            textBuffer_[sizeof(textBuffer_) - 1] = '\0';
            break;
        }
    }
    return textBuffer_;
}

AppFrame* GetApp() { return GetAppServices().App(); }

void SetApp(AppFrame* app) { GetAppServices().SetApp(app); }

int IsAppRunning() {
    AppFrame* app = GetApp();
    // Gives 0 before Init and again from the close request on.
    return app && app->Running() == 1 ? 1 : 0;
}

const std::string& GetWindowName() { return GetAppServices().WindowName(); }

void SetWindowName(const std::string& name) { GetAppServices().SetWindowName(name); }

void FatalError(const std::string& text, int32_t code) {
    GetAppServices().RecordFatalError(text, code);
    RequestAppClose();
}

int HasFatalError() { return GetAppServices().HasFatalError(); }

const std::string& FatalErrorText() { return GetAppServices().FatalErrorText(); }

int32_t FatalErrorCode() { return GetAppServices().FatalErrorCode(); }

void RequestAppClose() {
    if (AppFrame* app = GetApp()) app->RequestClose();
}

void RequestDisplayMode(uint8_t mode) {
    // Only one mode is held, so the last request before the loop applies it wins.
    if (AppFrame* app = GetApp()) app->SetPendingDisplayMode(mode);
}

void ToggleScreenMode() {
    AppServices& s = GetAppServices();
    // Swaps 1 and 0: from the initial 1 the first call gives 0 and requests mode 1, the second
    // gives 1 and requests mode 3.
    s.SetWindowed(1 - s.Windowed());
    RequestDisplayMode(s.Windowed() == 1 ? kDisplayWindow : kDisplayFullScreenNoVsync);
}

int IsWindowedFlag() { return GetAppServices().Windowed(); }

void SetWindowedFlag(int windowed) { GetAppServices().SetWindowed(windowed); }

const char* LoadResText(int id) { return GetAppServices().LoadResText(id); }
