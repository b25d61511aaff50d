#pragma once

// How and where a text is drawn into a texture.

// A text colour; the low byte of each channel counts.
struct TextColor {
    int r = 0, g = 0, b = 0;
};

// The style flags of a text's font, each 0 or 1.
struct FontFlags {
    int italic = 0, underline = 0, strikeout = 0;
};

// A text's colour and its font: glyphs `height` pixels high in `face` (null or "": the
// default face of the character set).
struct TextStyle {
    TextColor color;
    int height = 0;
    const char* face = nullptr;
    FontFlags flags;
};

// Where a text goes: it starts at (x, y), and drawing stops once a line starts more than
// maxHeight below y; the wrapping drawing also breaks a line before it reaches maxWidth
// past x.
struct TextBox {
    int x = 0, y = 0;
    int maxWidth = 0, maxHeight = 0;
};
