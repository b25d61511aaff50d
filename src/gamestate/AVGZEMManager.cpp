/*
 * Holds the pictures, sprite slots, back log, choices and window state of one game context, and
 * turns them into a saved payload and back. Loads made through LoadResource are recorded by kind
 * and id, because a save keeps names and not pixels; ReplayLoads later performs them again through
 * the sinks. Restoring takes two steps: PrepareRestore parses everything into pending_, and
 * CommitRestore swaps it into the live members. Pictures and the map grid only catch up when
 * Activate runs the replay. GetSavedSize, Save and PrepareRestore describe the same byte layout,
 * so a change to one must be made in all three.
 */
#include "gamestate/AVGZEMManager.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "archive/ArchiveFile.h"
#include "core/Paths.h"
#include "gamestate/SaveSet.h"
#include "graphics/SpriteDrawer.h"
#include "platform/ByteReader.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptTables.h"

// The state block is copied byte for byte as the little-endian stored form.
static_assert(std::endian::native == std::endian::little);

namespace {

// Stored sizes, counted in the 4-byte words that Save writes: 7 for a sprite slot, 3 for a log
// line, 12 for a choice.
constexpr uint32_t kSpriteBytes = 28;
constexpr uint32_t kLogBytes = 12;
constexpr uint32_t kChoiceBytes = 48;
// The part present in every save: three count words, four sprite slots and the state block, 12 +
// 112 + 432 = 556 bytes.
constexpr uint32_t kFixedBytes = 12 + AVGZEMManager::kSpriteCount * kSpriteBytes + sizeof(AVGStateBlock);

constexpr int kBackgroundSheet = 6;
// Slots 0 to 3 use sheets 7 to 10 and the layer images start right behind at 11, so a fifth sprite
// slot would share a sheet with layer image 0.
constexpr int kFirstSpriteSheet = 7;
constexpr int kFirstLayerSheet = 11;
constexpr int32_t kFullAlpha = 255 << 16;
constexpr int32_t kCellSize = 16;

bool ValidSlot(int i) { return i >= 0 && i < AVGZEMManager::kSpriteCount; }

// A float screen position truncated to an int; NaN gives 0 and values past the int range
// are held to it (shake offsets come from save files).
int32_t TruncToInt(float v) {
    if (std::isnan(v)) return 0;
    // As a float this limit rounds up to 2147483648, the first value that a cast to int32_t cannot
    // hold, hence >= and not >. NaN has to be sorted out before, since it fails both comparisons
    // and would reach the cast.
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

uint8_t* PutWord(uint8_t* out, int32_t v) {
    WriteLe32(out, static_cast<uint32_t>(v));
    return out + 4;
}

}  // namespace

AVGZEMManager::AVGZEMManager() {
    // The block has no initializers of its own. It is zeroed before ResetSprites, which sets the
    // background id to -1; the other way round the id would end up as 0.
    std::memset(&state_, 0, sizeof(state_));
    ResetSprites();
}

void AVGZEMManager::ResetSprites() {
    for (AVGSpriteSlot& s : sprites_) s = AVGSpriteSlot{};
    // With no current picture, the next SetBackground with an id other than -1 loads even if it
    // names the picture used before.
    state_.bgPictureId = -1;
}

void AVGZEMManager::ClearAll() {
    // Sprites, the state block and the map grid keep their contents.
    loads_.clear();
    ClearLogAndChoices();
}

void AVGZEMManager::ClearLogAndChoices() {
    log_.clear();
    choices_.clear();
}

// Groups and entries are searched in order, so a repeated (kind, id) changes its name in place:
// kind 1, id 2 loaded as "a" and then as "b" leaves one entry, "b", where "a" stood.
void AVGZEMManager::RecordLoad(int32_t kind, int32_t id, const std::string& name) {
    AVGLoadGroup* group = nullptr;
    for (AVGLoadGroup& g : loads_) {
        if (g.kind == kind) {
            group = &g;
            break;
        }
    }
    if (!group) {
        loads_.push_back(AVGLoadGroup{kind, {}});
        // Taken after push_back, which may move the groups to new storage.
        group = &loads_.back();
    }
    for (AVGLoadEntry& e : group->entries) {
        if (e.id == id) {
            e.name = name;
            return;
        }
    }
    group->entries.push_back(AVGLoadEntry{id, name});
}

int AVGZEMManager::LoadByKind(int32_t kind, int32_t id, const std::string& name) {
    switch (kind) {
    case 0:
        if (id < 0 || id >= kLayerImageCount) return 0;
        return sinks_->LoadSheetPicture(kFirstLayerSheet + id, name.c_str());
    case 1:
        if (!ValidSlot(id)) return 0;
        return sinks_->LoadSheetPicture(kFirstSpriteSheet + id, name.c_str());
    case 2:
        // The id plays no part in choosing the sheet here, nor in kinds 3 and 4; it only tells
        // recorded entries apart.
        return sinks_->LoadSheetPicture(kBackgroundSheet, name.c_str());
    case 3:
        // Recorded names come back from save files: only a name of the program folder may
        // be joined to it (without a folder the join would start at the top of the disk).
        if (ProgramFolder().empty() || !IsSafeLooseName(name)) return 0;
        return sinks_->OpenBGM(JoinPath(ProgramFolder(), name));
    case 4:
        if (!IsSafeLooseName(name)) return 0;
        return map_.Load(name);
    default:
        return 0;
    }
}

// The string index means something only within the script file now on top, so the name itself is
// recorded; a replay then works whichever script is running.
int AVGZEMManager::LoadResource(int32_t kind, int32_t id, int32_t stringIndex) {
    const NovelFileContext* top = GetCurNovelFileMgrInfo()->GetTopFile();
    if (!top) return 0;
    if (stringIndex < 0 || static_cast<size_t>(stringIndex) >= top->GetMachine().Strings().Count()) return 0;
    const std::string name = top->GetString(stringIndex);
    const int result = LoadByKind(kind, id, name);
    if (result == 1) RecordLoad(kind, id, name);
    return result;
}

void AVGZEMManager::ReplayLoads() {
    // LoadByKind does not record, so loads_ stays unchanged while it is being walked.
    for (const AVGLoadGroup& g : loads_)
        for (const AVGLoadEntry& e : g.entries) LoadByKind(g.kind, e.id, e.name);
    // Goes straight to the sink instead of through SetBackground, which would skip the load
    // because the id is already current.
    if (const char* name = BgPictureTable::NameOf(state_.bgPictureId))
        sinks_->LoadSheetPicture(kBackgroundSheet, name);
}

uint32_t AVGZEMManager::GetSavedSize() const {
    // Summed in 64 bits so that the total cannot wrap before it is held to the 32-bit limit. One
    // group with one 4-letter name, one log line and one choice give 556 + 8 + 12 + 12 + 48 = 636.
    uint64_t total = kFixedBytes;
    for (const AVGLoadGroup& g : loads_) {
        total += 8;
        for (const AVGLoadEntry& e : g.entries) total += 8 + e.name.size();
    }
    total += uint64_t(log_.size()) * kLogBytes + uint64_t(choices_.size()) * kChoiceBytes;
    return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

// The buffer needs room for what SaveHeader writes and for GetSavedSize bytes after it; nothing
// here checks the space. Returns the position behind the last byte written.
uint8_t* AVGZEMManager::Save(uint8_t* out) const {
    out = SaveHeader(out);
    // The three counts come first, so that the reader knows the length of each list before
    // reaching it.
    out = PutWord(out, static_cast<int32_t>(loads_.size()));
    out = PutWord(out, static_cast<int32_t>(log_.size()));
    out = PutWord(out, static_cast<int32_t>(choices_.size()));
    for (const AVGLoadGroup& g : loads_) {
        out = PutWord(out, g.kind);
        out = PutWord(out, static_cast<int32_t>(g.entries.size()));
        for (const AVGLoadEntry& e : g.entries) {
            out = PutWord(out, e.id);
            // Names are stored as a length and their bytes, without a terminator.
            out = PutWord(out, static_cast<int32_t>(e.name.size()));
            if (!e.name.empty()) std::memcpy(out, e.name.data(), e.name.size());
            out += e.name.size();
        }
    }
    for (const AVGLogEntry& e : log_) {
        out = PutWord(out, e.text);
        out = PutWord(out, e.voice);
        out = PutWord(out, e.name);
    }
    for (const AVGSpriteSlot& s : sprites_) {
        const int32_t words[7] = {s.shown, s.x, s.y, s.reserved, s.alpha, s.alphaStep, s.priority};
        for (int32_t w : words) out = PutWord(out, w);
    }
    std::memcpy(out, &state_, sizeof(state_));
    out += sizeof(state_);
    for (const AVGChoiceEntry& c : choices_)
        for (int32_t w : c.words) out = PutWord(out, w);
    return out;
}

// Returns 0 when the payload was accepted or there is none, and 4 when it is malformed. Parsing
// fills a local Pending, so a failure halfway leaves the live state untouched and nothing to
// commit.
int AVGZEMManager::PrepareRestore(const NamedBlob& blob) {
    DiscardRestore();
    const uint8_t* data = blob.GetData();
    if (!data || blob.DataSize() == 0) return 0;
    platform::ByteReader in(data, blob.DataSize());
    uint32_t groups, logCount, choiceCount;
    if (!in.ReadU32(groups) || !in.ReadU32(logCount) || !in.ReadU32(choiceCount)) return 4;

    Pending p;
    // The group count needs no check in advance: each pass reads at least 8 bytes, so a count that
    // is too large soon fails on a read.
    for (uint32_t g = 0; g < groups; ++g) {
        AVGLoadGroup group;
        uint32_t entries;
        if (!in.ReadI32(group.kind) || !in.ReadU32(entries)) return 4;
        // Each entry takes 8 bytes at least: a count past the rest cannot add up.
        if (!in.Has(uint64_t(entries) * 8)) return 4;
        group.entries.reserve(entries);
        for (uint32_t e = 0; e < entries; ++e) {
            AVGLoadEntry entry;
            uint32_t length;
            if (!in.ReadI32(entry.id) || !in.ReadU32(length) || !in.Has(length)) return 4;
            entry.name.assign(reinterpret_cast<const char*>(in.Here()), length);
            in.Skip(length);
            group.entries.push_back(std::move(entry));
        }
        p.loads.push_back(std::move(group));
    }
    // Checked before resize, so a false count cannot ask for a huge allocation. It also guarantees
    // the reads below, which is why their results are not tested; the choices work the same way.
    if (!in.Has(uint64_t(logCount) * kLogBytes)) return 4;
    p.log.resize(logCount);
    for (AVGLogEntry& e : p.log) {
        in.ReadI32(e.text);
        in.ReadI32(e.voice);
        in.ReadI32(e.name);
    }
    for (AVGSpriteSlot& s : p.sprites) {
        if (!in.ReadI32(s.shown) || !in.ReadI32(s.x) || !in.ReadI32(s.y) || !in.ReadI32(s.reserved) ||
            !in.ReadI32(s.alpha) || !in.ReadI32(s.alphaStep) || !in.ReadI32(s.priority))
            return 4;
    }
    if (!in.ReadBytes(&p.state, sizeof(p.state))) return 4;
    if (!in.Has(uint64_t(choiceCount) * kChoiceBytes)) return 4;
    p.choices.resize(choiceCount);
    for (AVGChoiceEntry& c : p.choices)
        for (int32_t& w : c.words) in.ReadI32(w);
    // Leftover bytes mean that the counts and the data disagree, so the payload is refused.
    if (!in.AtEnd()) return 4;

    p.active = true;
    pending_ = std::move(p);
    return 0;
}

void AVGZEMManager::CommitRestore() {
    // Also the case after an empty payload: PrepareRestore returned 0 but left nothing pending,
    // and the current state stays.
    if (!pending_.active) return;
    loads_ = std::move(pending_.loads);
    log_ = std::move(pending_.log);
    // Slots are plain words, so a byte copy is enough; both arrays have kSpriteCount elements.
    std::memcpy(sprites_, pending_.sprites, sizeof(sprites_));
    state_ = pending_.state;
    choices_ = std::move(pending_.choices);
    DiscardRestore();
}

void AVGZEMManager::DiscardRestore() { pending_ = Pending{}; }

void AVGZEMManager::ShowSprite(int i) {
    if (ValidSlot(i)) sprites_[i].shown = 1;
}

void AVGZEMManager::HideSprite(int i) {
    if (ValidSlot(i)) sprites_[i].shown = 0;
}

void AVGZEMManager::SetSpritePos(int i, int32_t x, int32_t y) {
    if (!ValidSlot(i)) return;
    sprites_[i].x = x;
    sprites_[i].y = y;
}

void AVGZEMManager::SetSpritePriority(int i, int32_t priority) {
    if (ValidSlot(i)) sprites_[i].priority = priority;
}

void AVGZEMManager::SetSpriteFade(int i, int32_t alpha, int32_t step) {
    if (!ValidSlot(i)) return;
    // Moves the value into the integer part of 16.16: 255 becomes 16711680. A value such as 256 is
    // held to 255.0 by the next draw of the slot.
    sprites_[i].alpha = static_cast<int32_t>(static_cast<uint32_t>(alpha) << 16);
    sprites_[i].alphaStep = step;
}

void AVGZEMManager::DrawSprites(float offsetX, float offsetY) {
    for (int i = 0; i < kSpriteCount; ++i) {
        AVGSpriteSlot& s = sprites_[i];
        // A hidden slot is skipped before its fade advances, so the fade stands still until the
        // slot is shown again.
        if (s.shown == 0) continue;
        // Alpha and step may come from a save: add them without overflow, then hold.
        const int64_t alpha = int64_t(s.alpha) + s.alphaStep;
        // The step is applied before drawing and cleared once a limit is passed. From alpha 0 with
        // step 524288 (8.0), the 31st draw shows 248; the 32nd would reach 256 and is held to 255.
        if (alpha < 0) {
            s.alpha = 0;
            s.alphaStep = 0;
        } else if (alpha > kFullAlpha) {
            s.alpha = kFullAlpha;
            s.alphaStep = 0;
        } else {
            s.alpha = static_cast<int32_t>(alpha);
        }

        PresentationSprite sprite;
        sprite.sheet = kFirstSpriteSheet + i;
        sprite.key = PriorityToDepth(s.priority);
        // The sheet's size must be known before the position can be worked out from it.
        sinks_->GetSheetSize(sprite.sheet, sprite.width, sprite.height);
        // Centred on x with its last row at y; int64 because x and y come from scripts.
        const int64_t left = int64_t(s.x) - sprite.width / 2;
        // The + 1 puts the last row on y itself: y 479 with height 480 gives top 0, covering rows
        // 0 to 479.
        const int64_t top = int64_t(s.y) - sprite.height + 1;
        sprite.left = TruncToInt(static_cast<float>(left) + offsetX);
        sprite.top = TruncToInt(static_cast<float>(top) + offsetY);
        sprite.alpha = s.alpha >> 16;
        sinks_->DrawSprite(sprite);
    }
}

void AVGZEMManager::AddLogEntry(int32_t text, int32_t voice, int32_t name) {
    log_.push_back(AVGLogEntry{text, voice, name});
}

void AVGZEMManager::GetLogEntry(int i, int32_t& text, int32_t& voice, int32_t& name) const {
    if (i < 0 || i >= GetLogCount()) {
        text = -1;
        return;
    }
    text = log_[i].text;
    voice = log_[i].voice;
    name = log_[i].name;
}

void AVGZEMManager::AddChoice(int32_t target, int32_t key) {
    AVGChoiceEntry c;
    c.words[0] = 0;
    // Words 3 to 11 keep the zeros of AVGChoiceEntry; a save still writes all twelve.
    c.words[1] = target;
    c.words[2] = key;
    choices_.push_back(c);
}

void AVGZEMManager::AddGraphicChoice(int32_t target, int32_t x, int32_t y, int32_t width,
                                     int32_t height, int32_t drawX, int32_t drawY,
                                     int32_t program1, int32_t program2, int32_t program3,
                                     int32_t program4) {
    // The draw offset comes before the programs here and after them in the entry.
    AVGChoiceEntry c;
    // Must list exactly the twelve words of an entry, since all of them are copied over.
    // GetChoiceData exposes them from the box x on, and GetChoiceTail reads the last two.
    const int32_t words[12] = {1,        target,   x,        y,        width, height,
                               program1, program2, program3, program4, drawX, drawY};
    std::memcpy(c.words, words, sizeof(words));
    choices_.push_back(c);
}

int32_t AVGZEMManager::GetChoiceType(int i) const {
    return i >= 0 && i < GetChoiceCount() ? choices_[i].words[0] : -1;
}

int32_t AVGZEMManager::GetChoiceTarget(int i) const {
    return i >= 0 && i < GetChoiceCount() ? choices_[i].words[1] : -1;
}

const int32_t* AVGZEMManager::GetChoiceData(int i) const {
    // Points into choices_, so the pointer is good only until a choice is added, the list is
    // cleared or a restore is committed.
    return i >= 0 && i < GetChoiceCount() ? &choices_[i].words[2] : nullptr;
}

void AVGZEMManager::GetChoiceTail(int i, int32_t& drawX, int32_t& drawY) const {
    if (i < 0 || i >= GetChoiceCount()) return;
    drawX = choices_[i].words[10];
    drawY = choices_[i].words[11];
}

int32_t AVGZEMManager::FindChoiceTarget(int32_t key) const {
    // When several entries share a key, the one added first wins.
    for (const AVGChoiceEntry& c : choices_)
        if (c.words[2] == key) return c.words[1];
    return -1;
}

// Pixel x 47 falls in cell 2 and 48 in cell 3.
int32_t AVGZEMManager::GetMapAttr(int32_t x, int32_t y) const { return map_.Get(0, x / kCellSize, y / kCellSize); }

void AVGZEMManager::SetChoicePos(int32_t x, int32_t y) {
    state_.choiceX = x;
    state_.choiceY = y;
}

void AVGZEMManager::GetChoicePos(int32_t& x, int32_t& y) const {
    x = state_.choiceX;
    y = state_.choiceY;
}

void AVGZEMManager::SetShownButtons(int32_t bits, int32_t on) {
    if (on != 0) {
        state_.shownButtons |= bits;
    } else {
        // Only the given bits change: 7 shown with bits 2 switched off leaves 5.
        state_.shownButtons &= ~bits;
    }
}

void AVGZEMManager::SetButtonSlide(int i, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (i < 0 || i >= kButtonCount) return;
    state_.slideX1[i] = x1;
    state_.slideY1[i] = y1;
    state_.slideX2[i] = x2;
    state_.slideY2[i] = y2;
}

void AVGZEMManager::GetButtonSlide(int i, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const {
    if (i < 0 || i >= kButtonCount) return;
    x1 = state_.slideX1[i];
    y1 = state_.slideY1[i];
    x2 = state_.slideX2[i];
    y2 = state_.slideY2[i];
}

int AVGZEMManager::IsRightMenuOn() const {
    return state_.rightMenuOn == 1 && (state_.startFlags & 1) == 0 ? 1 : 0;
}

void AVGZEMManager::SetShakeOffset(float x, float y) {
    state_.shakeX = x;
    state_.shakeY = y;
}

void AVGZEMManager::GetShakeOffset(float& x, float& y) const {
    x = state_.shakeX;
    y = state_.shakeY;
}

void AVGZEMManager::SetBackground(int32_t id, int32_t extra) {
    // Asking for the current id again stores only the extra value and leaves the sheet alone.
    if (id != state_.bgPictureId) LoadBackground(id);
    state_.bgExtra = extra;
}

int AVGZEMManager::LoadBackground(int32_t id) {
    const char* name = BgPictureTable::NameOf(id);
    if (!name) return 0;
    const int result = sinks_->LoadSheetPicture(kBackgroundSheet, name);
    // A failed load keeps the former id, so the next SetBackground with the wanted id tries again.
    // The picture is not added to loads_, because the saved id is enough for ReplayLoads.
    if (result != 0) state_.bgPictureId = id;
    return result;
}
