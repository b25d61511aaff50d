#include "tsuzuri-tool/ScriptHosts.h"

#include "scene/SceneOpcodes.h"
#include "script/FileOpcodes.h"
#include "story/StoryOpcodes.h"

namespace {

constexpr auto kSceneHostOpcodes = OpcodeInfoOf(kSceneOpcodes);
// A story runs on the file stack, which takes the file opcodes; the window takes the rest.
constexpr auto kStoryHostOpcodes = OpcodeInfoOf(kFileOpcodes, kStoryOpcodes);

constexpr OpcodeHost kHosts[] = {
    {"scene", kSceneHostOpcodes},
    {"story", kStoryHostOpcodes},
};

}  // namespace

std::span<const OpcodeHost> EngineScriptHosts() { return kHosts; }
