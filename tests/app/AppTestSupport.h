#pragma once

// What the tests of the whole program share: running the game headless on a scripted host,
// assembling scripts, reading the files the game wrote and measuring read-back pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "app/GameApplication.h"
#include "core/AppFrame.h"
#include "core/Helpers.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"
#include "tsuzuri-tool/SaveDumpCommand.h"

// Runs the game on `engine` until it quits and returns its exit code. Frames take no time:
// the clock moves only while the frame timer sleeps.
inline int PlayGame(Engine& engine, ScriptedHost& host) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string title = SjisText("ラヌクモ体験版 Ver.C");
    InitFrameGlobals(title, title);
    GameApplication app(host, engine);
    uint32_t now = 0;
    app.SetTimerFunctions([&now] { return now; }, [&now](uint32_t ms) { now += ms; });
    app.Run();
    return app.ExitCode();
}

// The code file of zasm source.
inline std::vector<uint8_t> Assemble(const std::string& source) {
    CodeImage image;
    std::string error;
    EXPECT_TRUE(AssembleSource(source, "test.zasm", image, error)) << error;
    return WriteCodeFile(image);
}

inline std::vector<uint8_t> ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What save-dump prints for a file of the folder.
inline std::string Dump(const TempDir& dir, const std::string& name) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    SaveDumpCommand({dir.HostPath() + name}, out, err);
    std::fclose(err);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text.push_back(static_cast<char>(c));
    std::fclose(out);
    return text;
}

inline bool HasLine(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l == line) return true;
    return false;
}

// The mean colour of a box of a shot, as (r, g, b).
struct Mean {
    int r = 0, g = 0, b = 0;
};
inline Mean MeanOf(const Shot& s, int x0, int y0, int w, int h) {
    long r = 0, g = 0, b = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint32_t p = s.At(x, y);
            r += (p >> 16) & 0xFF;
            g += (p >> 8) & 0xFF;
            b += p & 0xFF;
        }
    const long n = static_cast<long>(w) * h;
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}
inline int Distance(const Mean& a, const Mean& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}
