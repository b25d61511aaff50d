#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Task.h"

// Shared by the fuzz targets: a program folder of the process's own, into which each input
// is written as a file so that it reaches the engine through its real file entry points.
namespace fuzz {

// Makes the folder the program folder on first use (it is removed at exit) and sets up
// what every target needs (the string key, the game-variable count).
void Setup();
// Writes `size` bytes as the file `name` (plain ASCII) of that folder.
void WriteFile(const std::string& name, const uint8_t* data, size_t size);
// The folder as an engine path with its trailing '\', and as a host path with '/'.
const std::string& EngineFolder();
const std::string& HostFolder();

// A story script may loop within one frame without ever reaching a word 0: that is the
// script's own loop, not the engine's. Between FramesBegin and FramesEnd, a frame that has
// run for 30 ms of processor time has the top story file's code words all set
// to 0, so that the script yields and the frame ends. A frame that still
// does not end is the engine looping, which the fuzzer's timeout reports.
void FramesBegin();
void NextFrame();
void FramesEnd();
// True once a script was made to yield since FramesBegin: the target then runs no more
// frames of that input.
bool ScriptStopped();

// The top of the task tree: the requests that would leave the program go nowhere.
class Root : public Task {
public:
    Root() : Task(nullptr) {}
    void RequestQuit() override {}
    void RequestCloseStory() override {}
    void RequestReopenStory() override {}
};

// Stops the process the way a sanitizer finding does, with a message first.
[[noreturn]] void Fail(const char* what);

}  // namespace fuzz
