/*
 * Holds the behaviour that the part kinds share: commands from the scene, hit testing, hover
 * handling, placement and variable binding. HitTest, reached through the listener, sets the
 * hovered flag, and StateInteractive reads it at each update to choose between OnHover and
 * OnNormal. SetDepth has to be called before the listener is registered with the mouse dispatch.
 * FirstStepHit serves kinds made of evenly spaced cells.
 */
#include "scene/SysPart.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "scene/PartCommand.h"
#include "script/VarRef.h"

namespace {

// C++ division rounds towards zero; the interval bounds need rounding down, so -7 / 4 must give -2
// and not -1.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The steps i (as an interval lo..hi) whose span i * d .. i * d + size strictly contains l.
void StepsContaining(int64_t l, int64_t d, int64_t size, int64_t& lo, int64_t& hi) {
    // With no spacing the steps all lie on the same spot, so either every step contains l or none
    // does; 1..0 is the empty interval.
    if (d == 0) {
        if (0 < l && l < size) {
            lo = INT64_MIN;
            hi = INT64_MAX;
        } else {
            lo = 1;
            hi = 0;
        }
    } else if (d > 0) {
        // For l = 25, d = 10 and size = 12 both bounds come out as 2: step 2 spans 20 to 32, while
        // step 1 ends at 22 and step 3 starts at 30. The - 1 in the upper bound keeps a point on a
        // step's starting edge out.
        lo = FloorDiv(l - size, d) + 1;
        hi = FloorDiv(l - 1, d);
    } else {
        // The same test for steps that run backwards: l = -15, d = -10 and size = 12 give 2..2, as
        // step 2 spans -20 to -8.
        const int64_t e = -d;
        lo = FloorDiv(-l, e) + 1;
        hi = FloorDiv(size - l - 1, e);
    }
}

}  // namespace

int64_t FirstStepHit(int64_t lx, int64_t ly, int64_t dx, int64_t dy, int64_t w, int64_t h, int64_t count) {
    if (count <= 0) return -1;
    int64_t xlo = 0, xhi = 0, ylo = 0, yhi = 0;
    StepsContaining(lx, dx, w, xlo, xhi);
    StepsContaining(ly, dy, h, ylo, yhi);
    // A step is hit when it lies in both intervals and in 0 to count - 1; the lower end of that
    // overlap is the first such step.
    const int64_t first = std::max<int64_t>({xlo, ylo, 0});
    const int64_t last = std::min<int64_t>({xhi, yhi, count - 1});
    return first <= last ? first : -1;
}

SysPart::SysPart(Task* creator, int32_t partId) : Task(creator), partId_(partId) {
    SetPhaseHandler(kPhaseInteractive, &SysPart::PhaseInteractive);
    SetStateHandler(kStateInteractive, &SysPart::StateInteractive);
    SetMsgHandler(MSG_PART_COMMAND, &SysPart::OnCommandMsg);
    SetPhase(kPhaseInteractive);
}

// The listener is a member of the part, so it must leave the dispatch before its memory goes.
SysPart::~SysPart() { UnregisterMouseListener(listener_); }

int32_t SysPart::OnCommandMsg(void* data, uint16_t size) {
    if (size != 24 || !data) return 0;
    int32_t payload[6];
    std::memcpy(payload, data, sizeof payload);
    if (payload[0] != partId_ && payload[0] != -1) return 0;
    return OnCommand(payload);
}

void SysPart::SetScriptMachine(ScriptMachine*) {}

void SysPart::NotifyParent(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    Task* parent = Parent();
    if (!parent) return;
    int32_t payload[6] = {partId_, a, b, c, d, e};
    parent->Send(MSG_PART_CLICKED, payload, sizeof payload);
}

void SysPart::SetRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    rectX = x;
    rectY = y;
    rectW = w;
    rectH = h;
    UpdatePosition();
}

int32_t SysPart::OnCommand(const int32_t* payload) {
    DoCommand(payload);
    return 0;
}

int32_t SysPart::DoCommand(const int32_t* payload) {
    switch (payload[1]) {
        case PART_DESTROY: Kill(); break;
        case PART_SHOW: visible = 1; break;
        case PART_HIDE: visible = 0; break;
        case PART_ENABLE: enabled = 1; break;
        case PART_DISABLE: enabled = 0; break;
        case PART_PUSH_STATE:
            // Pushes nest: each saves the current pair and then hides and disables the part, and
            // each pop restores the latest pair. The stack starts with one {1, 1} entry, so a pop
            // without a push before it shows and enables the part.
            stateStack_.emplace_back(visible, enabled);
            visible = 0;
            enabled = 0;
            break;
        case PART_POP_STATE:
            if (!stateStack_.empty()) {
                visible = stateStack_.back().first;
                enabled = stateStack_.back().second;
                stateStack_.pop_back();
            }
            break;
        case PART_SET_OFFSET:
            offsetX = payload[2];
            offsetY = payload[3];
            break;
        default: return 0;
    }
    return 1;
}

void SysPart::PhaseInteractive() { SetState(kStateInteractive); }

void SysPart::StateInteractive() {
    if (listener_.hovered == 1 && enabled == 1)
        OnHover();
    else
        OnNormal();
}

void SysPart::ToLocal(int32_t x, int32_t y, int64_t& lx, int64_t& ly) {
    int32_t px = 0, py = 0;
    GetPos(px, py);
    // Widened before the subtraction, so that distant coordinates cannot overflow.
    lx = static_cast<int64_t>(x) - px;
    ly = static_cast<int64_t>(y) - py;
}

int SysPart::HitTest(int32_t x, int32_t y) {
    // Cleared first, so that each early return leaves the part not hovered.
    listener_.hovered = 0;
    if (!IsInteractive()) return 0;
    int64_t lx = 0, ly = 0;
    ToLocal(x, y, lx, ly);
    if (!StrictlyInside(lx, ly, 0, 0, rectW, rectH)) return 0;
    listener_.hovered = 1;
    return 1;
}

void SysPart::ResetListener() {
    listener_.hovered = 0;
    UpdatePosition();
}

void SysPart::SetDepth(Fixed16 v) {
    depth = v;
    listener_.priority = v;
    if (listener_.id == -1) RegisterMouseListener(listener_);
}

void SysPart::BindVar(int32_t kind, int32_t index) {
    int32_t* cell = GetVarPtr(kind, index);
    // The pointer is never null, so the bound value can be read and written without a check.
    bound_ = cell ? cell : &zeroCell_;
}

void SysPart::UpdatePosition() {
    int32_t px = 0, py = 0;
    if (Task* parent = Parent()) parent->GetPos(px, py);
    // SetPos keeps the low 16 bits of each, as every task position does.
    SetPos(static_cast<int32_t>(static_cast<uint32_t>(px) + static_cast<uint32_t>(rectX)),
           static_cast<int32_t>(static_cast<uint32_t>(py) + static_cast<uint32_t>(rectY)));
}

// The offset shifts only what is drawn; ToLocal measures from the task position without it.
void SysPart::GetDrawPos(int32_t& x, int32_t& y) {
    GetPos(x, y);
    x = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(offsetX));
    y = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(offsetY));
}

void SysPart::DrawOwnCut(int32_t cut, int alpha) {
    int32_t x = 0, y = 0;
    GetDrawPos(x, y);
    drawer_.DrawCell(x, y, sheet, static_cast<uint32_t>(cut), alpha, GetDrawKey());
}
