#pragma once

#include <cstdio>
#include <cstdlib>

// The one current instance of a per-engine state class. The state object makes itself
// current for its lifetime through a CurrentScope member declared first, so that it is
// current while its other members are built and destroyed; a nested one (a test's second
// engine) is current until it goes, and then the outer one is again.
template <class T>
class CurrentScope {
public:
    explicit CurrentScope(T* self) : previous_(current_) { current_ = self; }
    ~CurrentScope() { current_ = previous_; }
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

    // The current instance, or null.
    static T* Get() { return current_; }
    // The current instance; without one the program stops (a caller ran before the engine
    // was made: our own mistake, never the data's).
    static T& Require(const char* what) {
        if (!current_) {
            std::fprintf(stderr, "tsuzuri: no %s exists (the engine object was not made)\n", what);
            std::abort();
        }
        return *current_;
    }

private:
    static inline T* current_ = nullptr;
    T* previous_;
};
