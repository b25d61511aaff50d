#include "graphics/MouseListener.h"

#include <algorithm>
#include <limits>

#include "graphics/GraphicsState.h"

namespace {

MouseListenerRegistry& TheRegistry() { return Graphics().mouse; }

int32_t ClampedSum(int32_t a, int32_t b) {
    int64_t sum = static_cast<int64_t>(a) + b;
    sum = std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(sum);
}

}  // namespace

void HitRectList::Add(int32_t x, int32_t y, int32_t w, int32_t h) {
    rects_.push_back({x, ClampedSum(x, w), y, ClampedSum(y, h)});
}

int HitRectList::HitTest(int32_t x, int32_t y) const {
    for (size_t i = 0; i < rects_.size(); ++i) {
        const Rect& r = rects_[i];
        if (r.left < x && x < r.right && r.top < y && y < r.bottom) return static_cast<int>(i);
    }
    return -1;
}

MouseListener::~MouseListener() { UnregisterMouseListener(*this); }

int MouseListener::HitTest(int32_t, int32_t) {
    hovered = 1;
    return 0;
}

void MouseListener::Reset() { hovered = 0; }

void RegisterMouseListener(MouseListener& listener) {
    MouseListenerRegistry& reg = TheRegistry();
    auto& list = reg.listeners;
    auto found = std::find(list.begin(), list.end(), &listener);
    if (found != list.end()) {
        // Already registered: keep its id and move it to the place its priority gives.
        list.erase(found);
    } else {
        if (!reg.freedIds.empty()) {
            listener.id = reg.freedIds.back();
            reg.freedIds.pop_back();
        } else {
            listener.id = reg.nextId++;
        }
    }
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const MouseListener* l) { return l->priority < listener.priority; });
    list.insert(at, &listener);
}

void UnregisterMouseListener(MouseListener& listener) {
    if (listener.id == -1) return;
    // A listener that outlives its engine has nothing left to leave.
    GraphicsState* graphics = CurrentScope<GraphicsState>::Get();
    if (!graphics) return;
    MouseListenerRegistry& reg = graphics->mouse;
    auto found = std::find(reg.listeners.begin(), reg.listeners.end(), &listener);
    if (found == reg.listeners.end()) return;
    reg.freedIds.push_back(listener.id);
    reg.listeners.erase(found);
    listener.id = -1;
}

// A listener's Reset or HitTest may register, move or unregister listeners (a screen part
// re-registers when its depth changes, and a handler may destroy a part). Each pass walks a
// copy of the list as it stood when the pass began and skips entries that have left since;
// a listener that joins during a pass waits for the next one.
int MouseListenerRegistry::Dispatch(int32_t x, int32_t y) {
    auto stillRegistered = [this](MouseListener* l) {
        return std::find(listeners.begin(), listeners.end(), l) != listeners.end();
    };
    std::vector<MouseListener*> pass = listeners;
    for (MouseListener* l : pass)
        if (stillRegistered(l)) l->Reset();
    pass = listeners;
    for (MouseListener* l : pass)
        if (stillRegistered(l) && l->HitTest(x, y) == 1) return 1;
    return 0;
}

int DispatchMouse(int32_t x, int32_t y) { return TheRegistry().Dispatch(x, y); }

int RegisteredMouseListenerCount() { return static_cast<int>(TheRegistry().listeners.size()); }
