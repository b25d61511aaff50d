#pragma once

#include <cstdint>
#include <vector>

#include "scene/SysPart.h"

// The save and load slot list: a page of rows, one per save slot, each with the slot
// number and, for a slot that holds a save, its date and time and chosen values from the
// save's header. A click writes the slot and whether it holds a save into two game
// variables and sends the handler; in load mode an empty slot takes no click. After a
// click the list stays as it is, the clicked row highlighted.
class SysSaveList : public SysPart {
public:
    // Slots looked at, at most: system value 0 is held to 0 to this.
    static constexpr int32_t kMaxSlots = 1000;
    // Type data words before the user-field entries, and the words of one entry.
    static constexpr uint32_t kFixedWords = 57;
    static constexpr uint32_t kFieldWords = 12;

    struct Pos {
        int32_t x = 0, y = 0;
    };
    struct Slot {
        int32_t used = 0;
        int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        std::vector<int32_t> userValues;
    };
    struct UserField {
        int32_t digits = 0;  // 0 to 5
        Pos pos[5];
    };

    SysSaveList(Task* creator, int32_t partId);
    static bool Fits(const int32_t* data, uint32_t words);
    void Init(const int32_t* typeData, uint32_t words) override;
    void Draw() override;
    void OnNormal() override;
    void OnHover() override;
    int HitTest(int32_t x, int32_t y) override;
    static constexpr uint8_t kPhasePressed = 3;
    static constexpr uint8_t kStatePressed = 3;
    virtual void PhasePressed();
    virtual void StatePressed() {}

    // Reads the header of every slot's save file.
    void Scan();
    // `count` digits of value (a negative one as 0), ones first, at (x, y) + positions[j].
    void DrawDigits(int32_t x, int32_t y, int32_t value, int32_t count, const Pos* positions, float key);

    const std::vector<Slot>& Slots() const { return slots_; }
    const std::vector<UserField>& Fields() const { return fields_; }
    int32_t HoveredRow() const { return hoveredRow_; }

private:
    // The row whose rectangle strictly contains (x, y), or -1.
    int32_t RowAt(int32_t x, int32_t y);
    const Slot* SlotAt(int64_t s) const;

    int32_t first_ = 0;
    int32_t hoveredRow_ = -1;
    int32_t frozen_ = 0;
    // The result variables; one that names nothing is a private cell.
    int32_t spare_[2] = {};
    int32_t* chosenVar_ = &spare_[0];
    int32_t* usedVar_ = &spare_[1];
    int32_t rows_ = 0;
    int32_t handler_ = 0;
    int32_t flags_ = 0;
    int32_t rowW_ = 0, rowH_ = 0, rowDx_ = 0, rowDy_ = 0;
    int32_t rowCuts_[4] = {};
    int32_t digitCuts_[10] = {};
    Pos numberPos_[2];
    Pos yearPos_[4];
    Pos timePos_[5][2];  // month, day, hour, minute, second
    std::vector<UserField> fields_;
    std::vector<Slot> slots_;
};
