#pragma once

#include <cstdint>

class ScriptScene;
class SysPart;

// Makes the system-screen part of the record at a byte offset of the scene's code image
// as a child of the scene, with the given id at (x, y) relative to the scene. Null when
// the record names no part kind or lies outside the code.
SysPart* CreateSysPart(ScriptScene& scene, int32_t partId, int32_t x, int32_t y, uint32_t recordOffset);
