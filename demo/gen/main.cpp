// Draws and synthesises every data file of the demo game, and the benchmark scene's set.
//   tsuzuri-demo-gen DEMO_DIR [BENCH_DIR]
// Everything comes from fixed seeds, so two runs write the same bytes.
#include <cstdio>
#include <string>

#include "DataFiles.h"
#include "Pictures.h"
#include "Sounds.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tsuzuri-demo-gen DEMO_DIR [BENCH_DIR]\n");
        return 2;
    }
    demogen::OutDir demo(argv[1]);
    demogen::MakeBackgrounds(demo);
    demogen::MakeCharacters(demo);
    demogen::MakeSheets(demo);
    demogen::MakeSounds(demo);
    bool ok = demo.Ok();
    if (argc == 3) {
        // The benchmark scene: one background, one sprite and the story window.
        demogen::OutDir bench(argv[2]);
        bench.Png("bg_room.png", demogen::DrawRoom());
        bench.Png("chara_a_1.png", demogen::CharacterSprite(0, 0));
        demogen::Sheet window = demogen::WindowSheet();
        bench.WriteSheet(window);
        ok = bench.Ok() && ok;
    }
    return ok ? 0 : 1;
}
