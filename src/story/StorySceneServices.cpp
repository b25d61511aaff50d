/*
 * Passes the scene's story calls on to the settings functions, the line breaker and the message
 * window, and keeps no state of its own.
 */
#include "story/StorySceneServices.h"

#include <new>

#include "story/AVGMessageWindow.h"
#include "story/KinsokuBreaker.h"
#include "story/StorySettings.h"

// The leading :: selects the free function; without it the name would resolve to this member and
// call itself endlessly. The same holds for the other forwarders below.
void StorySceneServices::AddWindowButtonDef(const std::string& name, int32_t mask, int32_t x1, int32_t y1,
                                            int32_t x2, int32_t y2) {
    ::AddWindowButtonDef(name, mask, x1, y1, x2, y2);
}
void StorySceneServices::SetVarIndexEntry(int32_t i, int32_t v) { ::SetVarIndexEntry(i, v); }
void StorySceneServices::AddMenuName(const std::string& name) { ::AddMenuName(name); }
void StorySceneServices::AddMsgSpeed(int32_t n) { ::AddMsgSpeed(n); }
void StorySceneServices::RequestFontRefresh() { ::RequestFontRefresh(); }
void StorySceneServices::SetVoiceExtension(const std::string& ext) { ::SetVoiceExtension(ext); }
void StorySceneServices::SetChoiceBoxCut(int32_t i, int32_t sheet, int32_t cut) { ::SetChoiceBoxCut(i, sheet, cut); }
void StorySceneServices::SetBreakerWidth(int32_t chars, int32_t extra) {
    // Without a breaker the width is dropped.
    if (KinsokuBreaker* breaker = GetKinsokuBreaker()) breaker->SetWidth(chars, extra);
}
int32_t StorySceneServices::SendToMessageWindow(uint8_t msg, void* data, uint16_t size) {
    return ::SendToMessageWindow(msg, data, size);
}
StoryWindow* StorySceneServices::CreateStoryWindow(Task* creator) {
    // Gives null when memory runs out, so the caller must check the result.
    return new (std::nothrow) AVGMessageWindow(creator);
}
