#pragma once

#include <cstdint>

class ScriptScene;
class SysPart;

// Makes the system-screen part of the record at a byte offset of the scene's code image
// (its two low bits ignored) as a child of the scene, with the given id at (x, y) relative
// to the scene: visible, disabled and in phase 2, so that it runs in this frame. Null when
// the record names no part kind, or it or its type data does not lie whole in the code.
SysPart* CreateSysPart(ScriptScene& scene, int32_t partId, int32_t x, int32_t y, uint32_t recordOffset);
