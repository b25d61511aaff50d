#pragma once

// The engine's per-subsystem states in the one order they are built in: each one connects
// itself to those before it while it is made and leaves them when it goes, so a set of
// them is made in this order and destroyed in the opposite one. The engine builds them all;
// a test program builds the part of the list that its subsystems need, in the same order.

#include <type_traits>

#include "core/CoreState.h"

class ArchiveState;
class ScriptState;
class GraphicsState;
class SoundState;
class SaveDataState;
class Scene3DState;
class SceneState;
class StoryState;

template <class... T>
struct StateList {};

// The rows, lowest first; the states of one row in the order they depend on each other.
using EngineStateOrder = StateList<CoreState, ArchiveState, ScriptState, GraphicsState, SoundState, SaveDataState,
                                   Scene3DState, SceneState, StoryState>;

namespace engine_states {

// The states of `T...` as members, the first built first and destroyed last.
template <class... T>
struct Chain {
    template <class S>
    static constexpr bool kHolds = false;
};

template <class First, class... Rest>
struct Chain<First, Rest...> {
    template <class S>
    static constexpr bool kHolds = std::is_same_v<S, First> || Chain<Rest...>::template kHolds<S>;

    template <class S>
    S& Get() {
        if constexpr (std::is_same_v<S, First>)
            return first;
        else
            return rest.template Get<S>();
    }

    First first;
    Chain<Rest...> rest;
};

template <class S, class C>
struct Prepend;
template <class S, class... T>
struct Prepend<S, Chain<T...>> {
    using type = Chain<S, T...>;
};

// The chain of those states of `Order` that `Wanted` names, in the order of `Order`.
template <class Order, class Wanted>
struct Pick;
template <class... Wanted>
struct Pick<StateList<>, StateList<Wanted...>> {
    using type = Chain<>;
};
template <class Head, class... Tail, class... Wanted>
struct Pick<StateList<Head, Tail...>, StateList<Wanted...>> {
    using rest = typename Pick<StateList<Tail...>, StateList<Wanted...>>::type;
    using type = std::conditional_t<(std::is_same_v<Head, Wanted> || ...), typename Prepend<Head, rest>::type, rest>;
};

template <class S, class List>
constexpr bool kListed = false;
template <class S, class... T>
constexpr bool kListed<S, StateList<T...>> = (std::is_same_v<S, T> || ...);

}  // namespace engine_states

// The states `Wanted` names, built in engine order whatever order they are named in. Every
// task is deleted before the first state goes: tasks belong to every layer and may still
// reach any of them as they go.
template <class... Wanted>
class EngineStates {
    static_assert((engine_states::kListed<Wanted, EngineStateOrder> && ...), "only engine states");
    static_assert((std::is_same_v<Wanted, CoreState> || ...), "every set of states holds the core state");

public:
    EngineStates() = default;
    ~EngineStates() { Get<CoreState>().tasks.KillAll(); }
    EngineStates(const EngineStates&) = delete;
    EngineStates& operator=(const EngineStates&) = delete;

    // The state of type S, which the set holds.
    template <class S>
    S& Get() {
        static_assert(Chain::template kHolds<S>, "the set does not hold this state");
        return chain_.template Get<S>();
    }

private:
    using Chain = typename engine_states::Pick<EngineStateOrder, StateList<Wanted...>>::type;
    Chain chain_;
};

template <class List>
struct StatesOfList;
template <class... T>
struct StatesOfList<StateList<T...>> {
    using type = EngineStates<T...>;
};

// Every state of the engine.
using AllEngineStates = StatesOfList<EngineStateOrder>::type;
