#pragma once

#include "Canvas.h"
#include "DataFiles.h"

namespace demogen {

// Backgrounds, the event picture, the title, the system-screen backdrop and the map with
// its attribute file, all 640 x 480.
void MakeBackgrounds(OutDir& out);
// The character sprites (two characters, two faces each), with alpha.
void MakeCharacters(OutDir& out);
// The part sheets with their cut tables: system screens, story window, graphic choices.
void MakeSheets(OutDir& out);

// The room background, shared with the benchmark set.
Canvas DrawRoom();
// Character `who` (0 or 1) with face `face` (0 plain, 1 smiling) into `c`, its 280 x 440
// design box scaled by `scale` with its top left at (x, y).
void DrawCharacter(Canvas& c, int who, int face, float x, float y, float scale);
// A character sprite picture of 280 x 440.
Canvas CharacterSprite(int who, int face);
// The story-window sheet; shared with the benchmark set.
Sheet WindowSheet();

}  // namespace demogen
