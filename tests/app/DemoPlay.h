#pragma once

// What the demo's end-to-end tests share: the demo's folder as the build left it, its
// generated pictures and cut tables to compare the screen with, and a player who acts when
// the game shows what he waits for rather than at fixed frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AppTestSupport.h"
#include "gamestate/AVGZEMManager.h"
#include "platform/ImageLoader.h"
#include "script/VarRef.h"
#include "story/AVGMessageWindow.h"
#include "story/StoryClock.h"

namespace demo {

// The demo's game folder: its archive and its music.
inline void CopyDemo(const TempDir& game) {
    for (const char* name : {"demo.adf", "bgm01.ogg"}) {
        const std::vector<uint8_t> bytes = ReadHostFile(std::string(TSUZURI_DEMO_DIR) + "/" + name);
        ASSERT_FALSE(bytes.empty()) << name << " was not built";
        game.Write(name, bytes);
    }
}

// A generated picture, decoded.
inline platform::DecodedImage Picture(const std::string& name) {
    const std::vector<uint8_t> png = ReadHostFile(std::string(TSUZURI_DEMO_GEN_DIR) + "/" + name);
    platform::DecodedImage image;
    EXPECT_EQ(platform::DecodeImageFromMemory(png.data(), static_cast<int>(png.size()), image, nullptr), 0) << name;
    return image;
}

struct Cut {
    int x = 0, y = 0, w = 0, h = 0, ox = 0, oy = 0;
};

// A generated cut table ("QUORVEL_TEX_CUT_", a count, 12-byte records).
inline std::vector<Cut> Cuts(const std::string& name) {
    const std::vector<uint8_t> b = ReadHostFile(std::string(TSUZURI_DEMO_GEN_DIR) + "/" + name);
    std::vector<Cut> cuts;
    if (b.size() < 20) return cuts;
    auto u16 = [&b](size_t at) { return static_cast<int>(b[at] | (b[at + 1] << 8)); };
    auto s16 = [&](size_t at) { return static_cast<int>(static_cast<int16_t>(u16(at))); };
    const int count = u16(16) | (u16(18) << 16);
    for (int i = 0; i < count && 20 + 12 * (i + 1) <= static_cast<int>(b.size()); ++i) {
        const size_t at = 20 + 12 * static_cast<size_t>(i);
        cuts.push_back({u16(at), u16(at + 2), u16(at + 4), u16(at + 6), s16(at + 8), s16(at + 10)});
    }
    return cuts;
}

// A sheet picture with its cuts.
struct SheetCuts {
    platform::DecodedImage picture;
    std::vector<Cut> cuts;
};
inline SheetCuts LoadSheet(const std::string& stem) { return {Picture(stem + ".png"), Cuts(stem + ".cut")}; }

inline int ChannelDistance(uint32_t shown, const uint8_t* bgra) {
    int most = 0;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(static_cast<int>((shown >> (8 * c)) & 0xFF) - bgra[c]));
    return most;
}

// A colour laid over the screen at an alpha of 0 to 255.
struct Tint {
    int r = 0, g = 0, b = 0, a = 0;
};

// The share (0 to 1) of the solid pixels of cut `index` that the shot shows as they are when
// the cut is drawn at (x, y), its draw offset added, as a part or the pointer draws it; with
// a tint, as they are under it.
inline double CutShown(const Shot& shot, const SheetCuts& sheet, int index, int x, int y, Tint tint = {}) {
    if (index < 0 || index >= static_cast<int>(sheet.cuts.size())) return 0;
    const Cut& c = sheet.cuts[index];
    const platform::DecodedImage& p = sheet.picture;
    int solid = 0, same = 0;
    for (int v = 0; v < c.h; ++v)
        for (int u = 0; u < c.w; ++u) {
            const uint8_t* px = &p.bgra[(static_cast<size_t>(c.y + v) * p.width + c.x + u) * 4];
            if (px[3] != 255) continue;
            const int sx = x + c.ox + u, sy = y + c.oy + v;
            if (sx < 0 || sy < 0 || sx >= shot.w || sy >= shot.h) continue;
            ++solid;
            const uint8_t tinted[3] = {static_cast<uint8_t>((px[0] * (255 - tint.a) + tint.b * tint.a) / 255),
                                       static_cast<uint8_t>((px[1] * (255 - tint.a) + tint.g * tint.a) / 255),
                                       static_cast<uint8_t>((px[2] * (255 - tint.a) + tint.r * tint.a) / 255)};
            same += ChannelDistance(shot.At(sx, sy), tinted) <= 12;
        }
    return solid ? static_cast<double>(same) / solid : 0;
}

// The largest difference of a colour channel between the shot and `scale` / 256 of the
// picture's pixel (256: the picture as it is).
inline int FromPicture(const Shot& shot, const platform::DecodedImage& picture, int x, int y, int scale = 256) {
    const uint32_t shown = shot.At(x, y);
    const uint8_t* drawn = &picture.bgra[(static_cast<size_t>(y) * picture.width + x) * 4];
    int most = 0;
    for (int c = 0; c < 3; ++c) {
        const int d = static_cast<int>((shown >> (8 * c)) & 0xFF) - drawn[c] * scale / 256;
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

// The largest FromPicture over a grid of points of a box, every 20 pixels.
inline int MostFromPicture(const Shot& shot, const platform::DecodedImage& picture, int x0, int y0, int x1, int y1,
                           int scale = 256) {
    int most = 0;
    for (int y = y0; y < y1; y += 20)
        for (int x = x0; x < x1; x += 20) most = std::max(most, FromPicture(shot, picture, x, y, scale));
    return most;
}

// The pixels of a box that differ by more than 40 in a channel between two shots.
inline int Differing(const Shot& a, const Shot& b, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint32_t p = a.At(x, y), q = b.At(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(static_cast<int>((p >> (8 * c)) & 0xFF) - static_cast<int>((q >> (8 * c)) & 0xFF)) > 40) {
                    ++n;
                    break;
                }
        }
    return n;
}

// The columns of a box that hold a pixel of text: above `bright` in all three channels.
inline std::vector<int> TextColumns(const Shot& shot, int x0, int y0, int w, int h, int bright = 200) {
    std::vector<int> columns;
    for (int x = x0; x < x0 + w; ++x)
        for (int y = y0; y < y0 + h; ++y) {
            const uint32_t p = shot.At(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > bright && g > bright && b > bright) {
                columns.push_back(x);
                break;
            }
        }
    return columns;
}

// What a player can tell from the screen, read from the game: a game variable of the current
// game, the message window's input mode (-1 without a window) and the read flag of its line.
inline int Var(int index) {
    const int32_t* v = GetVarPtr(1, index);
    return v ? *v : 0;
}
inline int WindowMode() {
    const AVGMessageWindow* w = GetLiveMessageWindow();
    return w ? w->Mode() : MSGWIN_NONE;
}
inline int LineFlag() {
    const AVGZEMManager* z = GetCurAVGZEMManager();
    return z ? z->GetReadFlagNo() : -1;
}
// The line of read flag `flag` waits for a click.
inline bool LineWaits(int flag) { return WindowMode() == MSGWIN_TEXT && Var(22) == 1 && LineFlag() == flag; }

// A player who acts when the game is ready: each step waits at least `after` frames after
// the step before it and until its condition holds (checked once a frame, before the
// frame's input is read), then acts on that frame's input. The buttons are up unless a
// step presses one for its frame.
class Player {
public:
    using Ready = std::function<bool()>;
    using Act = std::function<void(ScriptedHost&, ScriptedInput&)>;

    // Adds a step.
    Player& Then(std::string what, int after, Ready ready, Act act) {
        steps_.push_back({std::move(what), after, std::move(ready), std::move(act), nullptr});
        return *this;
    }
    // A left click at (x, y), once the condition holds.
    Player& Click(std::string what, int x, int y, Ready ready = nullptr, int after = 2) {
        return Then(std::move(what), after, std::move(ready), [x, y](ScriptedHost&, ScriptedInput& in) {
            in.cursorX = x, in.cursorY = y;
            in.buttons[0] = 0x80;
        });
    }
    Player& RightClick(std::string what, int x, int y, Ready ready = nullptr, int after = 2) {
        return Then(std::move(what), after, std::move(ready), [x, y](ScriptedHost&, ScriptedInput& in) {
            in.cursorX = x, in.cursorY = y;
            in.buttons[1] = 0x80;
        });
    }
    Player& Move(std::string what, int x, int y, Ready ready = nullptr, int after = 1) {
        return Then(std::move(what), after, std::move(ready), [x, y](ScriptedHost&, ScriptedInput& in) {
            in.cursorX = x, in.cursorY = y;
        });
    }
    // Keeps the frame drawn as the shot `name`.
    Player& Shoot(std::string name, Ready ready = nullptr, int after = 1) {
        return Then("shot " + name, after, std::move(ready), [name](ScriptedHost& host, ScriptedInput& in) {
            host.shotFrames[in.frames] = name;
        });
    }
    // Runs `check` on the game as it is (an EXPECT on its state), once the condition holds.
    Player& Check(std::string what, std::function<void()> check, Ready ready = nullptr, int after = 1) {
        return Then(std::move(what), after, std::move(ready),
                    [check](ScriptedHost&, ScriptedInput&) { check(); });
    }

    // Clicks at (x, y) on every line that waits for a click until the condition holds.
    Player& Through(std::string what, Ready until, int x = 320, int y = 240) {
        steps_.push_back({std::move(what), 1, nullptr, nullptr, std::move(until), x, y});
        return *this;
    }

    // Plays the steps on the host's input. The voice waits of auto mode count the frames
    // too, 60 a second, as the frame timer does.
    void Attach(ScriptedHost& host) {
        host.input.everyFrame = [this, &host](ScriptedInput& in) { Tick(host, in); };
        GetStoryClock().SetSource([&host] { return static_cast<uint32_t>(host.input.frames * 1000 / 60); });
    }
    // The first step not reached, or "" when all were.
    std::string Stuck() const { return next_ < steps_.size() ? steps_[next_].what : std::string(); }
    // The steps taken, with their frames, and the first one not reached.
    std::string Log() const {
        std::string log;
        for (const auto& [name, frame] : done_) log += std::to_string(frame) + " " + name + "\n";
        return log + "then stuck at: " + Stuck();
    }
    // The frame in which step `what` acted, or -1.
    int FrameOf(const std::string& what) const {
        for (const auto& [name, frame] : done_)
            if (name == what) return frame;
        return -1;
    }

private:
    struct Step {
        std::string what;
        int after;
        Ready ready;
        Act act;
        Ready until;  // a Through step: clicks through lines until this holds
        int x = 0, y = 0;
    };

    void Tick(ScriptedHost& host, ScriptedInput& in) {
        const bool wasDown = in.buttons[0] != 0;
        in.buttons[0] = in.buttons[1] = 0;
        if (next_ >= steps_.size()) return;
        Step& s = steps_[next_];
        if (in.frames - last_ < s.after) return;
        if (s.until) {
            if (!s.until()) {
                if (!wasDown && WindowMode() == MSGWIN_TEXT && Var(22) == 1) {
                    in.cursorX = s.x, in.cursorY = s.y;
                    in.buttons[0] = 0x80;
                }
                return;
            }
        } else {
            if (s.ready && !s.ready()) return;
            s.act(host, in);
        }
        last_ = in.frames;
        done_.emplace_back(s.what, in.frames);
        ++next_;
    }

    std::vector<Step> steps_;
    size_t next_ = 0;
    int last_ = 0;
    std::vector<std::pair<std::string, int>> done_;
};

}  // namespace demo
