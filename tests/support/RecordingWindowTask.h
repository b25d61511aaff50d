#pragma once

// A plain task standing where the message window would be: it records the story requests
// its children send it and, while `hover` is set, sends its children the hover event of
// the choices each frame, as the window does while they show.

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Task.h"

class RecordingWindowTask : public Task {
public:
    static constexpr int32_t kNoHover = -2;

    RecordingWindowTask() : Task(nullptr) {
        SetMsgHandler(MSG_STORY_CONTROL, &RecordingWindowTask::OnControl);
        SetStateHandler(2, &RecordingWindowTask::StateHover);
        SetState(2);
    }

    // Each MSG_STORY_CONTROL received: its size word and its first five words.
    struct Request {
        uint16_t size;
        int32_t words[5];
    };
    std::vector<Request> requests;
    // The choice index sent as {1, i} to the children each frame; kNoHover sends nothing.
    int32_t hover = kNoHover;
    int32_t answer = 0;

    void SendToKids(uint8_t msg, std::vector<int32_t> words) {
        SendToChildren(msg, words.data(), static_cast<uint16_t>(words.size() * sizeof(int32_t)));
    }

private:
    int32_t OnControl(void* data, uint16_t size) {
        Request r{size, {}};
        if (data) std::memcpy(r.words, data, size < sizeof r.words ? size : sizeof r.words);
        requests.push_back(r);
        return answer;
    }
    void StateHover() {
        if (hover != kNoHover) SendToKids(MSG_CHOICE_EVENT, {1, hover});
    }
};
