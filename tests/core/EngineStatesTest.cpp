#include "core/EngineStates.h"

#include <type_traits>

namespace {

using engine_states::Chain;
template <class... Named>
using Built = typename engine_states::Pick<EngineStateOrder, StateList<Named...>>::type;

// Checked as the file compiles: a set is built in the engine's order, whatever order its
// states are named in.
static_assert(std::is_same_v<Built<CoreState>, Chain<CoreState>>);
static_assert(std::is_same_v<Built<ArchiveState, CoreState>, Chain<CoreState, ArchiveState>>);
static_assert(std::is_same_v<Built<StoryState, SoundState, CoreState, GraphicsState>,
                             Chain<CoreState, GraphicsState, SoundState, StoryState>>);
static_assert(std::is_same_v<Built<SaveDataState, Scene3DState, ScriptState, CoreState>,
                             Chain<CoreState, ScriptState, SaveDataState, Scene3DState>>);

}  // namespace
