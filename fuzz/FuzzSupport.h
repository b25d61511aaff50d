#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Stops the process the way a sanitizer finding does, with a message first.
[[noreturn]] void Fail(const char* what);

}  // namespace fuzz
