#pragma once

// The part kinds that only show a value or a picture, and the plain clickable ones: button,
// indicator, number, image, slider, gauge, picture and option group. Each one's Fits tells
// whether `words` of type data (those that lie in the code) hold a whole record of it; the
// kinds of a fixed size take it from FixedSizePart.

#include <cstdint>
#include <vector>

#include "scene/SysPart.h"

// Normal, hover and pressed cuts; a click sends its handler and shows the pressed cut for
// 8 frames, during which the button is deaf.
class SysButton : public FixedSizePart<4> {
public:
    SysButton(Task* creator, int32_t partId);
    void Init(const int32_t* typeData, uint32_t words) override;
    void OnNormal() override;
    void OnHover() override;
    void Draw() override;
    static constexpr uint8_t kPhasePressed = 3;
    static constexpr uint8_t kStatePressed = 3;
    virtual void PhasePressed();
    virtual void StatePressed();

    int32_t CurrentCut() const { return currentCut_; }

private:
    int32_t cuts_[3] = {};  // normal, hover, pressed
    int32_t handler_ = 0;
    int32_t currentCut_ = -1;
    int32_t pressCount_ = 0;
};

// One cut per value of the bound variable (-1: nothing).
class SysIndicator : public SysPart {
public:
    using SysPart::SysPart;
    static bool Fits(const int32_t* data, uint32_t words);
    void Init(const int32_t* typeData, uint32_t words) override;
    void Draw() override;

private:
    std::vector<int32_t> cuts_;
};

// The bound value right-aligned in a fixed number of digits, without leading zeros.
class SysNumber : public FixedSizePart<14> {
public:
    using FixedSizePart::FixedSizePart;
    void Init(const int32_t* typeData, uint32_t words) override;
    void Draw() override;

private:
    int32_t digitCount_ = 0;
    int32_t step_ = 0;
    int32_t digitCuts_[10] = {};
};

class SysImage : public FixedSizePart<1> {
public:
    using FixedSizePart::FixedSizePart;
    void Init(const int32_t* typeData, uint32_t words) override;
    void Draw() override;

private:
    int32_t cut_ = 0;
};

// A row of max + 1 steps; a click on a step writes its number into the bound variable.
class SysSlider : public FixedSizePart<9> {
public:
    SysSlider(Task* creator, int32_t partId);
    void Init(const int32_t* typeData, uint32_t words) override;
    int HitTest(int32_t x, int32_t y) override;
    void OnHover() override;
    void Draw() override;

    int32_t HoveredStep() const { return hoveredStep_; }

private:
    int32_t max_ = 0;
    int32_t cellCut_ = 0, baseCut_ = 0;
    int32_t cellW_ = 0, cellH_ = 0, cellDx_ = 0, cellDy_ = 0;
    int32_t hoveredStep_ = 0;
};

// The left part of a cut, as wide as the bound value's share of the maximum.
class SysGauge : public FixedSizePart<6> {
public:
    using FixedSizePart::FixedSizePart;
    void Init(const int32_t* typeData, uint32_t words) override;
    void Draw() override;
    // The width drawn for a value: never negative; full width at or above 0 when the
    // maximum is 0.
    int32_t DrawnWidth(int32_t v) const;

private:
    int32_t max_ = 0;
    int32_t partialCut_ = 0, fullCut_ = 0;
    int32_t fullWidth_ = 0;
};

// A cut of a sheet's text texture (a text label) as one screen quad.
class SysPicture : public FixedSizePart<2> {
public:
    using FixedSizePart::FixedSizePart;
    void Init(const int32_t* typeData, uint32_t words) override;
    void Draw() override;

private:
    int32_t pictureSheet_ = 0;
    int32_t cut_ = 0;
};

// A group of items of which the bound variable selects one; a click sends the handler,
// then writes the item's number.
class SysOptionGroup : public SysPart {
public:
    struct Item {
        int32_t normalCut, hoverCut, selectedCut, w, h, dx, dy;
    };

    SysOptionGroup(Task* creator, int32_t partId);
    static bool Fits(const int32_t* data, uint32_t words);
    void Init(const int32_t* typeData, uint32_t words) override;
    int HitTest(int32_t x, int32_t y) override;
    void OnNormal() override;
    void OnHover() override;
    void Draw() override;

    int32_t HoveredItem() const { return hoveredItem_; }

private:
    int32_t handler_ = 0;
    int32_t hoveredItem_ = -1;
    std::vector<Item> items_;
};

// 1 when the left button went down in this frame.
bool LeftPushed();
