#pragma once

#include <cstdint>
#include <vector>

// Rectangles {left, right, top, bottom} tested with strict edges, in order of addition.
class HitRectList {
public:
    struct Rect {
        int32_t left, right, top, bottom;
    };

    virtual ~HitRectList() = default;
    void Clear() { rects_.clear(); }
    // Appends {x, x + w, y, y + h}; sums past the int range are clamped to it.
    void Add(int32_t x, int32_t y, int32_t w, int32_t h);
    // The index of the first rectangle with left < x < right and top < y < bottom, or -1.
    int HitTest(int32_t x, int32_t y) const;
    int Count() const { return static_cast<int>(rects_.size()); }

private:
    std::vector<Rect> rects_;
};

// Takes part in the per-frame mouse dispatch; a larger priority is tested first. The
// owner sets the priority, then registers; the destructor unregisters.
class MouseListener {
public:
    MouseListener() = default;
    virtual ~MouseListener();
    MouseListener(const MouseListener&) = delete;
    MouseListener& operator=(const MouseListener&) = delete;

    // Base: marks hovered and never captures (returns 0). Overrides set hovered to the
    // hit and return 1 when the point is theirs.
    virtual int HitTest(int32_t x, int32_t y);
    // Base: clears hovered. Overrides must clear it too.
    virtual void Reset();

    int32_t id = -1;
    int32_t priority = 0;
    int hovered = 0;
};

// The registered listeners in descending priority, with the ids they were given. The
// registry does not own them.
class MouseListenerRegistry {
public:
    // See RegisterMouseListener, UnregisterMouseListener and DispatchMouse.
    void Register(MouseListener& listener);
    void Unregister(MouseListener& listener);
    int Dispatch(int32_t x, int32_t y);
    int Count() const { return static_cast<int>(listeners_.size()); }

private:
    bool IsRegistered(const MouseListener* listener) const;

    std::vector<MouseListener*> listeners_;
    int32_t nextId_ = 0;
    std::vector<int32_t> freedIds_;
};

// The running engine's registry.
MouseListenerRegistry& GetMouseListenerRegistry();
// The same, or null once its engine is gone.
MouseListenerRegistry* FindMouseListenerRegistry();

// Gives the listener an id (the last freed first) and inserts it after every listener of
// equal or higher priority. A listener already registered is moved to its new place.
void RegisterMouseListener(MouseListener& listener);
// Removes a registered listener and frees its id; others are left alone.
void UnregisterMouseListener(MouseListener& listener);
// Resets every listener, then hit-tests them by descending priority until one captures.
// Returns 1 when one captured, else 0. A listener may register, move or unregister
// listeners from its Reset or HitTest: one that left is not called again, and one that
// joined takes part from the next pass.
int DispatchMouse(int32_t x, int32_t y);
// The number of registered listeners.
int RegisteredMouseListenerCount();
