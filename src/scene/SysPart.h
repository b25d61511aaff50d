#pragma once

// The base of the system-screen parts: a small task that a script scene makes from a record
// of its code image, draws itself from a sheet's cuts, takes part in the mouse dispatch
// with its depth and reports clicks to its scene.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/Task.h"
#include "graphics/MouseListener.h"
#include "graphics/SpriteDrawer.h"

class ScriptMachine;

enum PartType : int32_t {
    PART_BUTTON = 0,
    PART_INDICATOR = 1,
    PART_NUMBER = 2,
    PART_IMAGE = 3,
    PART_SLIDER = 4,
    PART_GAUGE = 5,
    PART_SAVE_LIST = 6,
    PART_PICTURE = 7,
    PART_ANIM_BUTTON = 8,
    PART_OPTION_GROUP = 9,
};

// The five words that start every part record; the kind's type data follows.
struct PartRecord {
    int32_t type = 0;
    Fixed16 depth = 0;  // 0 to 16.0: draw priority and listener priority
    int32_t sheet = 0;
    int32_t w = 0;
    int32_t h = 0;
};
inline constexpr uint32_t kPartRecordWords = 5;

class SysPart : public Task {
public:
    // Invisible, disabled, phase 2, its listener not registered.
    SysPart(Task* creator, int32_t partId);
    ~SysPart() override;

    // MSG_PART_COMMAND {target or -1, command, a, b, c, d}: OnCommand when the size is 24
    // and the target is this part or -1. Returns 0.
    virtual int32_t OnCommandMsg(void* data, uint16_t size);
    // Empty: only the animated button reads its scene's code.
    virtual void SetScriptMachine(ScriptMachine* machine);
    // Per frame while not hovered or not enabled.
    virtual void OnNormal() {}
    // Per frame while hovered and enabled.
    virtual void OnHover() {}
    // MSG_PART_CLICKED {part id, a, b, c, d, e} to the parent.
    virtual void NotifyParent(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    // Stores the rectangle (x, y relative to the parent) and moves the task there.
    virtual void SetRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // Reads the kind's type data; `words` of them lie in the code. The factory has checked
    // them with the kind's own size test first.
    virtual void Init(const int32_t* typeData, uint32_t words) = 0;
    // DoCommand, then 0.
    virtual int32_t OnCommand(const int32_t* payload);
    // Executes the command in payload word 1. Returns 1, or 0 for an unknown command.
    virtual int32_t DoCommand(const int32_t* payload);

    // The phase and state of every part. The button, the animated button and the save list
    // add a pressed phase and state (3) of their own.
    static constexpr uint8_t kPhaseInteractive = 2;
    static constexpr uint8_t kStateInteractive = 2;
    virtual void PhaseInteractive();
    virtual void StateInteractive();

    // The listener's hit test: the point strictly inside the rectangle, when interactive.
    virtual int HitTest(int32_t x, int32_t y);
    // Clears hovered and brings the position up to date.
    virtual void ResetListener();

    // Depth and listener priority, then registers the listener (once per part).
    void SetDepth(Fixed16 v);
    // Binds the variable (kind, index); one that names nothing binds a private zero cell.
    void BindVar(int32_t kind, int32_t index);
    int32_t GetBoundValue() const { return *bound_; }
    void SetBoundValue(int32_t v) { *bound_ = v; }
    // Task position = parent's position + (x, y).
    void UpdatePosition();
    void Enable() { enabled = 1; }
    void Disable() { enabled = 0; }
    // enabled AND visible AND clickable.
    int IsInteractive() const { return enabled && visible && clickable; }
    // The task position plus the draw offset.
    void GetDrawPos(int32_t& x, int32_t& y);
    float GetDrawKey() const { return PriorityToDepth(depth); }
    int Hovered() const { return listener_.hovered; }
    MouseListener& Listener() { return listener_; }
    int32_t PartId() const { return partId_; }
    size_t StateStackSize() const { return stateStack_.size(); }

    int32_t clickable = 0;
    int32_t sheet = 0;
    int32_t visible = 0;
    int32_t enabled = 0;
    Fixed16 depth = 0;
    int32_t rectX = 0, rectY = 0, rectW = 0, rectH = 0;
    int32_t offsetX = 0, offsetY = 0;

protected:
    // Where (x, y) lies relative to the task position.
    void ToLocal(int32_t x, int32_t y, int64_t& lx, int64_t& ly);
    void SetHovered(int h) { listener_.hovered = h; }
    // Cut `cut` of the part's sheet at the draw position, with `alpha` (0 to 255).
    void DrawOwnCut(int32_t cut, int alpha);
    // The cell that a variable naming nothing stands for.
    int32_t* ZeroCell() { return &zeroCell_; }
    SpriteDrawer drawer_;

private:
    class PartListener final : public MouseListener {
    public:
        explicit PartListener(SysPart& owner) : owner_(owner) {}
        int HitTest(int32_t x, int32_t y) override { return owner_.HitTest(x, y); }
        void Reset() override { owner_.ResetListener(); }

    private:
        SysPart& owner_;
    };

    PartListener listener_{*this};
    int32_t partId_;
    int32_t zeroCell_ = 0;
    int32_t* bound_ = &zeroCell_;
    std::vector<std::pair<int32_t, int32_t>> stateStack_{{1, 1}};
};

// The base of a kind whose type data has a fixed size: a record is whole when at least
// `kWords` words of it lie in the code.
template <uint32_t kWords>
class FixedSizePart : public SysPart {
public:
    using SysPart::SysPart;
    static bool Fits(const int32_t*, uint32_t words) { return words >= kWords; }
};

// 1 when (lx, ly) lies strictly inside a w x h rectangle at (rx, ry).
inline bool StrictlyInside(int64_t lx, int64_t ly, int64_t rx, int64_t ry, int64_t w, int64_t h) {
    return rx < lx && lx < rx + w && ry < ly && ly < ry + h;
}

// The first of `count` steps, step i a w x h rectangle at (i * dx, i * dy), that strictly
// contains (lx, ly), or -1. Works out the answer without walking every step.
int64_t FirstStepHit(int64_t lx, int64_t ly, int64_t dx, int64_t dy, int64_t w, int64_t h, int64_t count);
