#include "graphics/MouseListener.h"

#include <algorithm>
#include <limits>

namespace {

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

void MouseListenerRegistry::Register(MouseListener& listener) {
    auto found = std::find(listeners_.begin(), listeners_.end(), &listener);
    if (found != listeners_.end()) {
        // Already registered: keep its id and move it to the place its priority gives.
        listeners_.erase(found);
    } else {
        if (!freedIds_.empty()) {
            listener.id = freedIds_.back();
            freedIds_.pop_back();
        } else {
            listener.id = nextId_++;
        }
    }
    auto at = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const MouseListener* l) { return l->priority < listener.priority; });
    listeners_.insert(at, &listener);
}

void MouseListenerRegistry::Unregister(MouseListener& listener) {
    if (listener.id == -1) return;
    auto found = std::find(listeners_.begin(), listeners_.end(), &listener);
    if (found == listeners_.end()) return;
    freedIds_.push_back(listener.id);
    listeners_.erase(found);
    listener.id = -1;
}

bool MouseListenerRegistry::IsRegistered(const MouseListener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

// A listener's Reset or HitTest may register, move or unregister listeners (a screen part
// re-registers when its depth changes, and a handler may destroy a part). Each pass walks a
// copy of the list as it stood when the pass began and skips entries that have left since;
// a listener that joins during a pass waits for the next one.
int MouseListenerRegistry::Dispatch(int32_t x, int32_t y) {
    std::vector<MouseListener*> pass = listeners_;
    for (MouseListener* l : pass)
        if (IsRegistered(l)) l->Reset();
    pass = listeners_;
    for (MouseListener* l : pass)
        if (IsRegistered(l) && l->HitTest(x, y) == 1) return 1;
    return 0;
}

void RegisterMouseListener(MouseListener& listener) { GetMouseListenerRegistry().Register(listener); }

void UnregisterMouseListener(MouseListener& listener) {
    if (listener.id == -1) return;
    // A listener that outlives its engine has nothing left to leave.
    if (MouseListenerRegistry* registry = FindMouseListenerRegistry()) registry->Unregister(listener);
}

int DispatchMouse(int32_t x, int32_t y) { return GetMouseListenerRegistry().Dispatch(x, y); }

int RegisteredMouseListenerCount() { return GetMouseListenerRegistry().Count(); }
