/*
 * Turns calls into log lines and joins them into the one text a test compares. The constructor
 * installs the object as the scene services, and the destructor installs null, not whatever was
 * installed before, so lifetimes of two such objects should not overlap.
 */
#include "support/RecordingSceneServices.h"

#include <cstring>

namespace {

// A message window that logs how it was opened.
class RecordingWindow final : public StoryWindow {
public:
    RecordingWindow(Task* creator, RecordingSceneServices& services) : StoryWindow(creator), services_(services) {}
    void Start(int32_t flags, int32_t mask) override { services_.Log("Start", {flags, mask}); }
    void Reopen() override { services_.Log("Reopen"); }

private:
    RecordingSceneServices& services_;
};

}  // namespace

RecordingSceneServices::RecordingSceneServices() { InstallSceneServices(this); }

RecordingSceneServices::~RecordingSceneServices() { InstallSceneServices(nullptr); }

std::string RecordingSceneServices::Take() {
    std::string out;
    for (const std::string& line : log) out += (out.empty() ? "" : "; ") + line;
    log.clear();
    return out;
}

void RecordingSceneServices::Log(const std::string& what, std::initializer_list<int32_t> numbers,
                                 const std::string& text, std::initializer_list<int32_t> more) {
    std::string line = what;
    for (int32_t n : numbers) line += " " + std::to_string(n);
    // Empty text is left out together with its space, so numbers from both lists then run on: id 5
    // with initial 3 gives "RegisterVarAlias 5 3".
    if (!text.empty()) line += " " + text;
    for (int32_t n : more) line += " " + std::to_string(n);
    log.push_back(line);
}

int32_t RecordingSceneServices::SendToMessageWindow(uint8_t msg, void* data, uint16_t size) {
    int32_t words[5] = {};
    // Only a payload of exactly 20 bytes is copied; for others the five words are logged as zeros,
    // so the line keeps its shape.
    if (data && size == sizeof words) std::memcpy(words, data, sizeof words);
    Log("SendToMessageWindow", {msg, size, words[0], words[1], words[2], words[3], words[4]});
    return 0;
}

StoryWindow* RecordingSceneServices::CreateStoryWindow(Task* creator) {
    Log("CreateStoryWindow");
    // The window keeps a reference to these services, so they must outlive it.
    return makeWindows ? new RecordingWindow(creator, *this) : nullptr;
}
