/*
 * Builds the rows of save slots and handles the mouse over them. Init reads the layout from the
 * type data and ends with Scan, which copies what the save files' headers say into slots_; drawing
 * and clicking work from that copy, so a file changed later shows only after another Scan. Rows
 * count from 0 on the page, and adding first_, reread from the bound variable by OnNormal and
 * OnHover, turns a row into a slot.
 */
#include "scene/SysSaveList.h"

#include <algorithm>
#include <cstring>

#include "core/EngineConstants.h"
#include "core/InputDevices.h"
#include "gamestate/SaveSet.h"
#include "gamestate/SaveStore.h"
#include "platform/HostFileTime.h"
#include "platform/HostPath.h"
#include "scene/SceneServices.h"
#include "scene/SysPartKinds.h"
#include "scene/SysValueIndex.h"
#include "script/VarRef.h"

namespace {

constexpr int kAlpha = 255;
// The digits lie this much in front of their row's cut.
constexpr float kDigitLift = 0.01f;

// Positions are summed in 64 bits and held to the int32_t range here, so 3000000000 becomes
// 2147483647 instead of wrapping to a negative coordinate.
int32_t ClampToInt(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The caller must make sure that d holds 2 * n words and out has room for n positions.
void ReadPairs(const int32_t* d, SysSaveList::Pos* out, int n) {
    for (int i = 0; i < n; ++i) {
        out[i].x = d[2 * i];
        out[i].y = d[2 * i + 1];
    }
}

// The user fields whose words lie in the record, at most `count` of them.
std::vector<SysSaveList::UserField> ReadFields(const int32_t* d, uint32_t words, int32_t count) {
    std::vector<SysSaveList::UserField> fields;
    for (int32_t k = 0; k < count; ++k) {
        // With 57 fixed words and 12 per entry, entry 1 starts at word 69; with 3 digits it needs
        // words up to 77. The product is taken in 64 bits so that a huge count cannot wrap it.
        const uint64_t at = SysSaveList::kFixedWords + static_cast<uint64_t>(k) * SysSaveList::kFieldWords;
        if (at + 2 > words) break;
        SysSaveList::UserField field;
        // UserField::pos has five places, so a larger digit count would make ReadPairs write past
        // it.
        field.digits = std::clamp(d[at + 1], 0, 5);
        if (at + 2 + 2 * static_cast<uint64_t>(field.digits) > words) break;
        ReadPairs(d + at + 2, field.pos, field.digits);
        fields.push_back(field);
    }
    return fields;
}

}  // namespace

SysSaveList::SysSaveList(Task* creator, int32_t partId) : SysPart(creator, partId) {
    clickable = 1;
    SetPhaseHandler(kPhasePressed, &SysSaveList::PhasePressed);
    SetStateHandler(kStatePressed, &SysSaveList::StatePressed);
}

// Only the fixed words are required, as Init reads up to d[56] unchecked; ReadFields checks the
// entries after them itself.
bool SysSaveList::Fits(const int32_t*, uint32_t words) { return words >= kFixedWords; }

void SysSaveList::Init(const int32_t* d, uint32_t words) {
    BindVar(1, d[0]);
    // When GetVarPtr gives null, the pointer stays on its spare cell, so OnHover can write through
    // it without a check.
    if (int32_t* cell = GetVarPtr(1, d[1])) chosenVar_ = cell;
    if (int32_t* cell = GetVarPtr(1, d[2])) usedVar_ = cell;
    // Rows past the most slots there can be would only ever show empty slots.
    rows_ = std::clamp(d[3], 0, kMaxSlots);
    handler_ = d[4];
    flags_ = d[5];
    rowW_ = d[6];
    rowH_ = d[7];
    rowDx_ = d[8];
    rowDy_ = d[9];
    std::copy(d + 10, d + 14, rowCuts_);
    std::copy(d + 14, d + 24, digitCuts_);
    ReadPairs(d + 24, numberPos_, 2);
    ReadPairs(d + 28, yearPos_, 4);
    // Each time part takes four words: the last, f = 4, uses words 52 to 55, just before the field
    // count in word 56.
    for (int f = 0; f < 5; ++f) ReadPairs(d + 36 + 4 * f, timePos_[f], 2);
    fields_ = ReadFields(d, words, d[56]);

    const int32_t slotCount = std::clamp(GetSceneServices().GetSysValue(kSysSaveSlotCount), 0, kMaxSlots);
    slots_.assign(static_cast<size_t>(slotCount), Slot{});
    // Needs fields_ to be read already: Draw indexes userValues by field number, so both must have
    // the same length.
    for (Slot& slot : slots_) slot.userValues.assign(fields_.size(), 0);
    first_ = GetBoundValue();
    Scan();
}

void SysSaveList::Scan() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        // Cleared first, so that each continue below leaves the slot marked as empty.
        slot.used = 0;
        const std::string path = GetSaveFilePath(static_cast<int32_t>(i));
        if (!platform::IsRegularHostFile(path)) continue;
        platform::LocalFileTime time;
        if (!platform::GetHostFileLocalTime(path, time)) continue;
        SaveStore store;
        store.SetKey(kKeyRecord2, sizeof kKeyRecord2);
        if (store.ReadHeaderFromFile(path) != 0) continue;
        slot.used = 1;
        slot.year = time.year;
        slot.month = time.month;
        slot.day = time.day;
        slot.hour = time.hour;
        slot.minute = time.minute;
        slot.second = time.second;
        // A blob shorter than the fields leaves the rest at 0.
        std::fill(slot.userValues.begin(), slot.userValues.end(), 0);
        // Copies no more than the fields hold: with 3 fields, a 20-byte blob gives 12 bytes.
        const size_t bytes = std::min<size_t>(store.HeaderBlobSize(), slot.userValues.size() * sizeof(int32_t));
        if (bytes && store.HeaderBlob()) std::memcpy(slot.userValues.data(), store.HeaderBlob(), bytes);
    }
}

// Takes 64 bits so that first_ plus a row cannot overflow; a negative first_ or a page past the
// end gives null.
const SysSaveList::Slot* SysSaveList::SlotAt(int64_t s) const {
    if (s < 0 || s >= static_cast<int64_t>(slots_.size())) return nullptr;
    return &slots_[static_cast<size_t>(s)];
}

// Digits beyond count are dropped and missing ones drawn as 0: with count 2, 123 draws 3 then 2,
// and 7 draws 7 then 0.
void SysSaveList::DrawDigits(int32_t x, int32_t y, int32_t value, int32_t count, const Pos* positions, float key) {
    int32_t v = std::max(value, 0);
    for (int32_t j = 0; j < count; ++j) {
        drawer_.DrawCell(ClampToInt(static_cast<int64_t>(x) + positions[j].x),
                         ClampToInt(static_cast<int64_t>(y) + positions[j].y), sheet,
                         static_cast<uint32_t>(digitCuts_[v % 10]), kAlpha, key);
        v /= 10;
    }
}

void SysSaveList::Draw() {
    if (!visible) return;
    int32_t x = 0, y = 0;
    GetDrawPos(x, y);
    const float key = GetDrawKey();
    const float digitKey = key - kDigitLift;
    int64_t rx = x, ry = y;
    for (int32_t r = 0; r < rows_; ++r) {
        const int64_t s = static_cast<int64_t>(first_) + r;
        const Slot* slot = SlotAt(s);
        const int32_t px = ClampToInt(rx), py = ClampToInt(ry);
        const bool used = slot && slot->used;
        if (used) {
            DrawDigits(px, py, slot->year, 4, yearPos_, digitKey);
            const int32_t parts[5] = {slot->month, slot->day, slot->hour, slot->minute, slot->second};
            for (int f = 0; f < 5; ++f) DrawDigits(px, py, parts[f], 2, timePos_[f], digitKey);
            for (size_t k = 0; k < fields_.size(); ++k)
                DrawDigits(px, py, slot->userValues[k], fields_[k].digits, fields_[k].pos, digitKey);
        }
        // The number is drawn for rows without a slot too; a negative s shows as 00.
        DrawDigits(px, py, ClampToInt(s), 2, numberPos_, digitKey);
        // Cuts 0 and 1 are a used row, plain and hovered; 2 and 3 an empty one. A hovered empty
        // row gives 2 + 1 = 3.
        const int cutIndex = (used ? 0 : 2) + (r == hoveredRow_ ? 1 : 0);
        drawer_.DrawCell(px, py, sheet, static_cast<uint32_t>(rowCuts_[cutIndex]), kAlpha, key);
        rx += rowDx_;
        ry += rowDy_;
    }
}

// Uses the same steps and row count as Draw, so the row found is the row seen. The result is a row
// of the page, not a slot number.
int32_t SysSaveList::RowAt(int32_t x, int32_t y) {
    int64_t lx = 0, ly = 0;
    ToLocal(x, y, lx, ly);
    return static_cast<int32_t>(FirstStepHit(lx, ly, rowDx_, rowDy_, rowW_, rowH_, rows_));
}

int SysSaveList::HitTest(int32_t x, int32_t y) {
    UpdatePosition();
    // Cleared before the tests, so both early returns leave the part not hovered.
    SetHovered(0);
    if (!IsInteractive()) return 0;
    const int32_t row = RowAt(x, y);
    if (row < 0) return 0;
    // After a click the highlighted row stays the clicked one.
    if (!frozen_) hoveredRow_ = row;
    SetHovered(1);
    return 1;
}

void SysSaveList::OnNormal() {
    first_ = GetBoundValue();
    hoveredRow_ = -1;
}

void SysSaveList::OnHover() {
    first_ = GetBoundValue();
    if (!visible) return;
    int32_t mx = 0, my = 0;
    GetMousePos(mx, my);
    hoveredRow_ = RowAt(mx, my);
    if (!LeftPushed() || hoveredRow_ < 0) return;
    const int64_t s = static_cast<int64_t>(first_) + hoveredRow_;
    const Slot* slot = SlotAt(s);
    // A row past the slots holds nothing to save into or load from.
    if (!slot) return;
    // Bit 0 of flags_ is the load mode; without it an empty slot can be chosen.
    if ((flags_ & 1) && !slot->used) return;
    *chosenVar_ = static_cast<int32_t>(s);
    *usedVar_ = slot->used ? 1 : 0;
    // Frozen from here: the next frame's hit test must not move the highlight.
    frozen_ = 1;
    // The two variables are written before this call, so they already hold the choice when the
    // parent is notified.
    NotifyParent(0, handler_, 0, 0, 0);
    SetPhase(kPhasePressed);
}

// The pressed state's handler does nothing, and frozen_ is not set back to 0 in this class.
void SysSaveList::PhasePressed() { SetState(kStatePressed); }
