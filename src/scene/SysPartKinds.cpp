/*
 * Implements the individual kinds of system-screen part on top of SysPart. Init unpacks a kind's
 * type data, which Fits must have accepted first because Init itself checks no length. From then
 * on the bound variable links a part to the script: indicators, numbers and gauges read it at each
 * Draw, while sliders and option groups also write it on a click. The hit tests of those two
 * record which step or item lies under the mouse, and OnHover then uses that record.
 */
#include "scene/SysPartKinds.h"

#include <algorithm>
#include <cmath>

#include "core/InputDevices.h"
#include "graphics/DrawMgr.h"

namespace {

constexpr int kAlpha = 255;
// A clicked button shows its pressed cut this long.
constexpr int32_t kPressedFrames = 8;
// A frame draws at most this many cut sprites; cells past it would draw nothing.
constexpr int64_t kMostCellsDrawn = kCutSpritesPerFrame;

// Cell positions are summed in 64 bits; one far off the screen is pinned to the int range here
// instead of wrapping back into view.
int32_t ClampToInt(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

bool LeftPushed() { return (GetMousePushed() & 1) != 0; }

// Button.

SysButton::SysButton(Task* creator, int32_t partId) : FixedSizePart(creator, partId) {
    clickable = 1;
    SetPhaseHandler(kPhasePressed, &SysButton::PhasePressed);
    SetStateHandler(kStatePressed, &SysButton::StatePressed);
}

void SysButton::Init(const int32_t* d, uint32_t) {
    cuts_[0] = d[0];
    cuts_[1] = d[1];
    cuts_[2] = d[2];
    handler_ = d[3];
}

void SysButton::OnNormal() { currentCut_ = cuts_[0]; }

void SysButton::OnHover() {
    currentCut_ = cuts_[1];
    if (LeftPushed()) {
        NotifyParent(0, handler_, 0, 0, 0);
        // The pressed phase replaces the interactive state, so OnHover is not called again, and no
        // second click is reported, until StatePressed returns to it.
        SetPhase(kPhasePressed);
    }
}

void SysButton::PhasePressed() {
    pressCount_ = kPressedFrames;
    SetState(kStatePressed);
}

void SysButton::StatePressed() {
    currentCut_ = cuts_[2];
    // The counter starts at 8 and is lowered before the test, so the pressed cut is set in eight
    // updates and the eighth asks for the interactive phase.
    if (--pressCount_ <= 0) SetPhase(kPhaseInteractive);
}

void SysButton::Draw() {
    if (visible && currentCut_ != -1) DrawOwnCut(currentCut_, kAlpha);
}

// Indicator.

bool SysIndicator::Fits(const int32_t* d, uint32_t words) {
    // The order of the tests matters: words >= 3 keeps the subtraction from wrapping, and d[2] >=
    // 0 keeps a negative count from turning into a huge unsigned one.
    return words >= 3 && d[2] >= 0 && static_cast<uint32_t>(d[2]) <= words - 3;
}

void SysIndicator::Init(const int32_t* d, uint32_t) {
    BindVar(d[0], d[1]);
    cuts_.assign(d + 3, d + 3 + d[2]);
}

void SysIndicator::Draw() {
    if (!visible) return;
    // As an unsigned number a negative value becomes very large, so the one size test below
    // rejects it too.
    const uint32_t value = static_cast<uint32_t>(GetBoundValue());
    if (value < cuts_.size() && cuts_[value] != -1) DrawOwnCut(cuts_[value], kAlpha);
}

// Number.

void SysNumber::Init(const int32_t* d, uint32_t) {
    BindVar(d[0], d[1]);
    digitCount_ = d[2];
    step_ = d[3];
    std::copy(d + 4, d + 14, digitCuts_);
}

void SysNumber::Draw() {
    if (!visible || digitCount_ <= 0) return;
    int32_t x = 0, y = 0;
    GetDrawPos(x, y);
    // A negative value shows as 0.
    int32_t value = std::max(GetBoundValue(), 0);
    // Digits are drawn from the last one leftwards. With x = 100, a step of 10 and 3 digits, the
    // value 45 puts 5 at 120 and 4 at 110, then stops without a leading zero. The value 1234 shows
    // as 234, since the loop ends after three digits.
    int64_t dx = static_cast<int64_t>(x) + static_cast<int64_t>(step_) * (digitCount_ - 1);
    const float key = GetDrawKey();
    for (int32_t i = 0; i < digitCount_; ++i) {
        drawer_.DrawCell(ClampToInt(dx), y, sheet, static_cast<uint32_t>(digitCuts_[value % 10]), kAlpha, key);
        if (value < 10) break;
        value /= 10;
        dx -= step_;
    }
}

// Image.

void SysImage::Init(const int32_t* d, uint32_t) { cut_ = d[0]; }

void SysImage::Draw() {
    if (visible) DrawOwnCut(cut_, kAlpha);
}

// Slider.

SysSlider::SysSlider(Task* creator, int32_t partId) : FixedSizePart(creator, partId) { clickable = 1; }

void SysSlider::Init(const int32_t* d, uint32_t) {
    BindVar(d[0], d[1]);
    max_ = d[2];
    cellCut_ = d[3];
    baseCut_ = d[4];
    cellW_ = d[5];
    cellH_ = d[6];
    cellDx_ = d[7];
    cellDy_ = d[8];
}

int SysSlider::HitTest(int32_t x, int32_t y) {
    // The steps are measured from the task position, so it must first follow the parent.
    UpdatePosition();
    SetHovered(0);
    if (!IsInteractive()) return 0;
    int64_t lx = 0, ly = 0;
    ToLocal(x, y, lx, ly);
    // The values 0 to max_ make max_ + 1 steps, so a maximum of 10 has 11 of them. Adding in 64
    // bits keeps the largest maximum from overflowing, and a found step is at most max_, so it
    // fits in 32 bits.
    const int64_t step = FirstStepHit(lx, ly, cellDx_, cellDy_, cellW_, cellH_, static_cast<int64_t>(max_) + 1);
    if (step < 0) return 0;
    hoveredStep_ = static_cast<int32_t>(step);
    SetHovered(1);
    return 1;
}

void SysSlider::OnHover() {
    // The hovered step is itself the new value. The scene gets no message and sees the change only
    // in the variable.
    if (LeftPushed()) SetBoundValue(hoveredStep_);
}

void SysSlider::Draw() {
    if (!visible) return;
    int32_t x = 0, y = 0;
    GetDrawPos(x, y);
    const float key = GetDrawKey();
    drawer_.DrawCell(x, y, sheet, static_cast<uint32_t>(baseCut_), kAlpha, key);
    // Step 0 has no cell of its own: a value of 4 draws cells 1 to 4 over the base, and a value of
    // 0 or less draws the base alone. The cap bounds the loop however large the variable is.
    const int64_t n = std::min<int64_t>({GetBoundValue(), max_, kMostCellsDrawn});
    for (int64_t k = 1; k <= n; ++k)
        drawer_.DrawCell(ClampToInt(x + k * cellDx_), ClampToInt(y + k * cellDy_), sheet,
                         static_cast<uint32_t>(cellCut_), kAlpha, key);
}

// Gauge.

void SysGauge::Init(const int32_t* d, uint32_t) {
    BindVar(d[0], d[1]);
    max_ = d[2];
    partialCut_ = d[3];
    fullCut_ = d[4];
    fullWidth_ = d[5];
}

int32_t SysGauge::DrawnWidth(int32_t v) const {
    double width = 0;
    if (max_ == 0) {
        width = v >= 0 ? fullWidth_ : 0;
    } else {
        // The division is done in floating point, as an integer 30 / 120 would be 0; with a full
        // width of 200 this gives 0.25 and so 50 pixels.
        width = std::trunc(static_cast<double>(fullWidth_) * (static_cast<double>(v) / max_));
    }
    if (!(width > 0)) return 0;
    // Converting a double beyond the int range is undefined, so the limit is tested before the
    // cast.
    return width >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(width);
}

void SysGauge::Draw() {
    if (!visible) return;
    const int32_t v = GetBoundValue();
    // With a maximum of 0, a value of 0 or more counts as full.
    const bool full = max_ == 0 ? v >= 0 : v >= max_;
    const uint32_t cut = static_cast<uint32_t>(full ? fullCut_ : partialCut_);
    const int32_t dw = DrawnWidth(v);
    int32_t x = 0, y = 0;
    GetDrawPos(x, y);

    DrawMgr& mgr = GetDrawMgr();
    int index = 0;
    CutSpriteItem* item = mgr.AllocCutSprite(index);
    if (!item) return;
    // A missing cut draws as 16 x 16 from (0, 0), as any sheet cut does.
    int32_t sx = 0, sy = 0, w = 16, h = 16, ox = 0, oy = 0;
    mgr.GetCutPos(sheet, cut, sx, sy);
    mgr.GetCutSize(sheet, cut, w, h);
    mgr.GetCutOffset(sheet, cut, ox, oy);
    const float key = GetDrawKey();
    item->SetBlendMode(BLEND_ALPHA);
    item->SetSheet(sheet);
    // The width dw is used for both the source and the target rectangle, so a partly filled gauge
    // is cropped on the right and not squeezed.
    item->SetRects(sx, sy, dw, h, ClampToInt(static_cast<int64_t>(x) + ox), ClampToInt(static_cast<int64_t>(y) + oy),
                   dw, h, key, 640, 480);
    item->SetColor(255, 255, 255, kAlpha);
    mgr.SubmitCutSprite(DRAWLIST_2D, index, key);
}

// Picture.

void SysPicture::Init(const int32_t* d, uint32_t) {
    pictureSheet_ = d[0];
    cut_ = d[1];
}

void SysPicture::Draw() {
    if (!visible) return;
    int32_t x = 0, y = 0;
    GetDrawPos(x, y);
    // The sheet comes from the type data here, not from the record's own sheet field that the
    // other kinds draw from.
    drawer_.DrawCellQuad(x, y, pictureSheet_, static_cast<uint32_t>(cut_), kAlpha, GetDrawKey());
}

// Option group.

SysOptionGroup::SysOptionGroup(Task* creator, int32_t partId) : SysPart(creator, partId) { clickable = 1; }

bool SysOptionGroup::Fits(const int32_t* d, uint32_t words) {
    // Each item takes 7 words after a head of 4: 18 words leave 14, room for 2 items. Dividing the
    // space, rather than multiplying the count, cannot overflow.
    return words >= 4 && d[2] >= 0 && static_cast<uint32_t>(d[2]) <= (words - 4) / 7;
}

void SysOptionGroup::Init(const int32_t* d, uint32_t) {
    BindVar(d[0], d[1]);
    handler_ = d[3];
    items_.clear();
    items_.reserve(static_cast<size_t>(d[2]));
    for (int32_t i = 0; i < d[2]; ++i) {
        const int32_t* w = d + 4 + 7 * i;
        items_.push_back(Item{w[0], w[1], w[2], w[3], w[4], w[5], w[6]});
    }
}

int SysOptionGroup::HitTest(int32_t x, int32_t y) {
    UpdatePosition();
    SetHovered(0);
    if (!IsInteractive()) return 0;
    int64_t lx = 0, ly = 0;
    ToLocal(x, y, lx, ly);
    // Each item's dx and dy lead to the next item, so an item's place is the sum of the steps
    // before it. Where items overlap, the earlier one wins.
    int64_t ix = 0, iy = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (StrictlyInside(lx, ly, ix, iy, item.w, item.h)) {
            hoveredItem_ = static_cast<int32_t>(i);
            SetHovered(1);
            return 1;
        }
        ix += item.dx;
        iy += item.dy;
    }
    return 0;
}

// A missed hit test leaves the old index in place; clearing it here stops Draw from showing the
// hover cut after the mouse has left.
void SysOptionGroup::OnNormal() { hoveredItem_ = -1; }

void SysOptionGroup::OnHover() {
    if (!LeftPushed()) return;
    NotifyParent(0, handler_, 0, 0, 0);
    SetBoundValue(hoveredItem_);
}

void SysOptionGroup::Draw() {
    if (!visible) return;
    int32_t x = 0, y = 0;
    GetDrawPos(x, y);
    const float key = GetDrawKey();
    // A value that matches no index selects nothing: with 3 items, 7 becomes 3, one past the last,
    // and a negative value stays negative.
    const int64_t selected = std::min<int64_t>(GetBoundValue(), static_cast<int64_t>(items_.size()));
    int64_t ix = x, iy = y;
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        int32_t cut = item.normalCut;
        if (static_cast<int64_t>(i) == selected)
            cut = item.selectedCut;
        else if (static_cast<int32_t>(i) == hoveredItem_)
            cut = item.hoverCut;
        // An item without a cut still advances the position below, which keeps later items in line
        // with HitTest.
        if (cut != -1)
            drawer_.DrawCell(ClampToInt(ix), ClampToInt(iy), sheet, static_cast<uint32_t>(cut), kAlpha, key);
        ix += item.dx;
        iy += item.dy;
    }
}
