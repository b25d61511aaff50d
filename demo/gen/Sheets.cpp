/*
 * Draws the system, story-window and graphic-choice sheets from plain shapes and text, with no
 * picture files read. Each maker reserves a rectangle with Sheet::Add and then paints inside it
 * through the sheet's one Canvas, so a cut must be added before it is drawn. ButtonFace and Border
 * supply the common look, and the small Add helpers pair them with runs of cuts in a fixed state
 * order. That order matters as much as the pixels, since cuts are told apart by their number.
 * Finished sheets go to the OutDir, except the window sheet, which is returned to its caller.
 */
#include <cmath>
#include <string>
#include <vector>

#include "Pictures.h"

namespace demogen {
namespace {

// Indexed by the same state number that ButtonFace and LogButton take, so the order here must
// match theirs.
const char* const kStateNames[3] = {"normal", "hover", "pressed"};

// A ring along the edge of a rounded box, `width` pixels wide.
void Border(Canvas& c, const CutRect& r, float radius, float inset, float width, const Color& col) {
    // The ring is centred on the inset box and reaches half of `width` to each side. With inset
    // 1.5 and width 1.6 it covers 0.7 to 2.3 pixels inside the cut's edge.
    float x = r.x + inset, y = r.y + inset, w = r.w - 2 * inset, h = r.h - 2 * inset;
    c.FillSdf(
        r.x, r.y, r.x + r.w, r.y + r.h,
        [&](float px, float py) { return std::fabs(SdRoundBox(px, py, x, y, w, h, radius)) - width / 2; }, col);
}

// A button face in state 0 normal, 1 hover or 2 pressed.
void ButtonFace(Canvas& c, const CutRect& r, const std::string& label, int state, int scale) {
    // Callers that lay a second ring over a face pass this radius by hand: 10 for a 40-pixel
    // button, 8 for a 32-pixel option. A change here has to be repeated there.
    float radius = r.h / 4.0f;
    Color fill = state == 0 ? Rgb(0x283868, 0.85f) : state == 1 ? Rgb(0x4A64A8, 0.92f) : Rgb(0x182448, 0.95f);
    c.FillRoundRect(r.x + 1.0f, r.y + 1.0f, r.w - 2.0f, r.h - 2.0f, radius, fill);
    // The shine runs from 3 pixels below the top to the middle of the face (3 to 20 on a 40-pixel
    // button). A pressed face goes without it and so looks sunken.
    if (state != 2)
        c.FillRoundRect(r.x + 3.0f, r.y + 3.0f, r.w - 6.0f, r.h / 2.0f - 3, radius / 2, Rgb(0xFFFFFF, 0.12f));
    Border(c, r, radius, 1.5f, 1.6f, state == 1 ? Rgb(0xFFD070) : Rgb(0xA0B0E0, 0.9f));
    int dy = state == 2 ? 1 : 0;
    c.TextCentred(r.x, r.y + dy, r.w, r.h, label, scale, state == 1 ? Rgb(0xFFF4C0) : Rgb(0xF0F4FF),
                  Rgb(0x000000, 0.6f));
}

// Three cuts (normal, hover, pressed) of one button.
void AddButton(Sheet& s, const std::string& label, int w, int h, int scale) {
    for (int state = 0; state < 3; ++state) {
        // The three states are added one after another, so hover and pressed are the next two cuts
        // after normal.
        CutRect r = s.Add(label + " " + kStateNames[state], w, h);
        ButtonFace(s.Picture(), r, label, state, scale);
    }
}

// Three cuts (normal, hover, selected) of one item of an option group.
void AddOptionItem(Sheet& s, const std::string& label) {
    static const char* const kOption[3] = {"normal", "hover", "selected"};
    for (int state = 0; state < 3; ++state) {
        CutRect r = s.Add(label + " " + kOption[state], 120, 32);
        // State 2 means pressed to ButtonFace, so a selected item borrows the normal face and is
        // marked by the ring and dot below instead.
        ButtonFace(s.Picture(), r, label, state == 2 ? 0 : state, 2);
        if (state == 2) {
            // Same inset and radius as the face's own ring but 3 pixels wide against 1.6, so it
            // covers that ring completely.
            Border(s.Picture(), r, 8, 1.5f, 3.0f, Rgb(0x70C8FF));
            s.Picture().FillEllipse(r.x + 10.0f, r.y + 16.0f, 4, 4, Rgb(0x70C8FF));
        }
    }
}

// The label of a row of the settings screen.
void AddRowLabel(Sheet& s, const std::string& label) {
    CutRect r = s.Add("label " + label, 160, 24);
    // The shadow goes first, one pixel right and down, so that the bright text lies over it.
    s.Picture().Text(r.x + 5, r.y + 6, label, 2, Rgb(0x000000, 0.6f));
    s.Picture().Text(r.x + 4, r.y + 5, label, 2, Rgb(0xE0E8FF));
}

// A shape drawn with a dark outline `outline` pixels wide under its fill.
void Outlined(Canvas& c, const std::vector<float>& xy, const Color& fill, float outline = 1.4f) {
    // The dark shape is grown by `outline` and painted first; the fill then covers all but its
    // rim. In the other order the fill would vanish.
    c.FillPolygon(xy, Rgb(0x101018), outline);
    c.FillPolygon(xy, fill);
}

// The mouse pointer's three shapes, each with its hot spot as the cut's draw offset: an
// arrow (its tip), a pointing hand over a place that can be clicked (the fingertip), and the
// arrow with a question mark over a place that holds nothing.
void AddPointers(Sheet& s) {
    Canvas& c = s.Picture();
    const auto arrow = [](float x, float y) {
        return std::vector<float>{x + 1, y + 1,  x + 1,  y + 19, x + 5.5f, y + 15, x + 9, y + 23,
                                  x + 12, y + 21.5f, x + 8.5f, y + 14, x + 14.5f, y + 14};
    };
    // The offset is the tip's place negated: the arrow starts 1 pixel into the cut and its tip is
    // 1 further, at (2, 2). Moving the shape means changing the offset too.
    CutRect r = s.Add("pointer arrow", 18, 26, -2, -2);
    Outlined(c, arrow(r.x + 1.0f, r.y + 1.0f), Rgb(0xFFFFFF));
    // The index finger spans x 5 to 10 from y 1 down, so the hot spot (7, 2) lies just inside its
    // tip.
    r = s.Add("pointer hand", 22, 26, -7, -2);
    // The index finger up, three curled fingers beside it, the thumb at the left: the
    // outline first (each piece grown), then the fills.
    struct Piece {
        float x, y, w, h, radius;
    };
    // Positions are relative to the cut's corner. The pieces overlap on purpose, so that their
    // fills merge into one hand.
    const Piece hand[] = {{5, 1, 5, 15, 2.5f},   {9.5f, 8, 4, 8, 2},  {13, 9, 4, 8, 2},
                          {16.5f, 10, 4, 8, 2}, {4, 12, 16.5f, 12, 4}, {1, 13, 6, 5, 2.5f}};
    // All outlines come before any fill; outlining and filling piece by piece would draw dark
    // lines across the pieces already filled.
    for (int pass = 0; pass < 2; ++pass)
        for (const Piece& p : hand)
            c.FillRoundRect(r.x + p.x, r.y + p.y, p.w, p.h, p.radius, pass ? Rgb(0xFFE8B0) : Rgb(0x101018),
                            pass ? 0.0f : 1.2f);
    // The merged fills hide where the curled fingers meet, so two thin lines are put back, each
    // within the half-pixel overlap of two neighbours.
    for (float kx : {13.2f, 16.7f}) c.StrokeLine(r.x + kx, r.y + 10.5f, r.x + kx, r.y + 15, 0.8f, Rgb(0xB08850));
    r = s.Add("pointer nothing", 28, 26, -2, -2);
    Outlined(c, arrow(r.x + 1.0f, r.y + 1.0f), Rgb(0xC8CCD8));
    // The larger dark disc under the blue one leaves a 1-pixel rim. Its right edge is at 27.5,
    // which is why this cut is 28 wide and not 18.
    c.FillEllipse(r.x + 21.0f, r.y + 9.0f, 6.5f, 6.5f, Rgb(0x101018));
    c.FillEllipse(r.x + 21.0f, r.y + 9.0f, 5.5f, 5.5f, Rgb(0x5068B0));
    c.Text(r.x + 19, r.y + 5, "?", 1, Rgb(0xFFFFFF));
}

void Digit(Canvas& c, const CutRect& r, char d) {
    c.Text(r.x + 1, r.y + 2, std::string(1, d), 3, Rgb(0x000000, 0.5f));
    c.Text(r.x, r.y + 1, std::string(1, d), 3, Rgb(0xF8F8FF));
}

// Save-list rows: a slot number "NO." with two digits; a used row also shows the date
// "YYYY/MM/DD HH:MM:SS" and the chapter "CH." with two digits, all drawn by the part's
// digit cuts over the separators drawn here.
void SaveRow(Canvas& c, const CutRect& r, bool used, bool hovered) {
    c.FillRoundRect(r.x + 1.0f, r.y + 1.0f, r.w - 2.0f, r.h - 2.0f, 8,
                    used ? Rgb(0x30407A, 0.9f) : Rgb(0x202840, 0.85f));
    Border(c, r, 8, 1.5f, hovered ? 2.5f : 1.4f, hovered ? Rgb(0xFFD070) : Rgb(0x8090C0, 0.9f));
    Color ink = Rgb(0xC8D4F8);
    // The x positions below follow columns of 16 pixels, the width of a digit cut. Four year
    // digits from 140 end at 204, where the first slash stands; two month digits from 220 end at
    // 252, the second slash. A different digit width means moving them all.
    c.Text(r.x + 16, r.y + 21, "NO.", 3, ink);
    if (!used) {
        c.Text(r.x + 140, r.y + 21, "- EMPTY -", 3, Rgb(0x8090B0));
        return;
    }
    c.Text(r.x + 204, r.y + 21, "/", 3, ink);
    c.Text(r.x + 252, r.y + 21, "/", 3, ink);
    c.Text(r.x + 348, r.y + 21, ":", 3, ink);
    c.Text(r.x + 396, r.y + 21, ":", 3, ink);
    c.Text(r.x + 460, r.y + 21, "CH.", 3, ink);
}

// Cuts are numbered in the order of the Add calls. Counting from 0, the seven buttons take 0 to
// 20, the START glow 21 to 24 and the digits 25 to 34, so an insertion in the middle shifts
// everything after it.
void MakeSystemSheet(OutDir& out) {
    Sheet s("sys", 1024, 848);
    Canvas& c = s.Picture();
    for (const char* label : {"START", "LOAD", "SAVE", "CONFIG", "TITLE", "BACK", "QUIT"})
        AddButton(s, label, 200, 40, 3);
    s.NewRow();
    // The animated START button: four glow steps.
    for (int i = 0; i < 4; ++i) {
        CutRect r = s.Add("START glow " + std::to_string(i), 200, 40);
        ButtonFace(c, r, "START", 0, 3);
        // The ring grows from 1 to 4 pixels while its opacity climbs through 0.25, 0.5, 0.75 and
        // 1.
        Border(c, r, 10, 1.5f, 1.0f + i, Rgb(0xFFE8A0, 0.25f + 0.25f * i));
    }
    s.NewRow();
    // Added in rising order, so the cut for a digit is the cut of 0 plus its value.
    for (char d = '0'; d <= '9'; ++d) Digit(c, s.Add(std::string("digit ") + d, 16, 24), d);
    s.NewRow();
    SaveRow(c, s.Add("save row used", 560, 64), true, false);
    SaveRow(c, s.Add("save row used, hovered", 560, 64), true, true);
    SaveRow(c, s.Add("save row empty", 560, 64), false, false);
    SaveRow(c, s.Add("save row empty, hovered", 560, 64), false, true);
    s.NewRow();
    // Slider of 11 steps 20 pixels apart: the base shows every step's slot, a cell fills one.
    CutRect base = s.Add("slider base", 220, 28);
    // A slider draws its cells after the base at the same depth, which puts them beneath it:
    // the base is left open inside the slots, so that the cells show through.
    const float bx = static_cast<float>(base.x), by = static_cast<float>(base.y);
    // Distance to the nearest slot, negative inside one. Slot i covers x from 20i + 3 to 20i + 17,
    // so the last ends at 217 within the 220-pixel base.
    auto slotDistance = [bx, by](float px, float py) {
        float d = 1e9f;
        for (int i = 0; i < 11; ++i) d = std::fmin(d, SdRoundBox(px, py, bx + i * 20 + 3.0f, by + 4.0f, 14, 20, 3));
        return d;
    };
    c.FillSdf(
        base.x, base.y, base.x + 220, base.y + 28,
        [&](float px, float py) {
            // The larger of the box distance and the negated slot distance subtracts the slots
            // from the box: 2 pixels inside a slot, -2 becomes +2, which counts as outside and
            // stays unpainted.
            return std::fmax(SdRoundBox(px, py, bx + 1.0f, by + 1.0f, 218, 26, 6), -slotDistance(px, py));
        },
        Rgb(0x101828, 0.85f));
    // Only a faint tint goes into the openings, fainter still for the first step; an opaque fill
    // would hide the cells beneath.
    for (int i = 0; i < 11; ++i)
        c.FillRoundRect(bx + i * 20 + 3.0f, by + 4.0f, 14, 20, 3, Rgb(0x4A5878, i == 0 ? 0.2f : 0.35f));
    // The offset (3, 4) is a slot's place within its step, and the size is the slot's. A cell
    // placed 40 pixels along the base thus lands at 43, exactly in slot 2.
    CutRect cell = s.Add("slider cell", 14, 20, 3, 4);
    c.FillRoundRect(cell.x + 0.5f, cell.y + 0.5f, 13, 19, 3, Rgb(0x70C8FF));
    c.FillRect(cell.x + 2, cell.y + 2, 10, 6, Rgb(0xFFFFFF, 0.4f));
    for (int full = 0; full < 2; ++full) {
        CutRect g = s.Add(full ? "gauge full" : "gauge partial", 200, 16);
        c.FillRoundRect(g.x + 0.5f, g.y + 0.5f, 199, 15, 4, full ? Rgb(0xFFC040) : Rgb(0x50B070));
        c.FillRect(g.x + 3, g.y + 3, 194, 4, Rgb(0xFFFFFF, 0.35f));
    }
    s.NewRow();
    for (const char* label : {"GOTHIC", "MINCHO"}) AddOptionItem(s, label);
    for (int on = 0; on < 2; ++on) {
        CutRect r = s.Add(on ? "lamp on" : "lamp off", 24, 24);
        // The halo of a lit lamp is painted first, so that the discs after it cover its middle.
        if (on) c.FillEllipse(r.x + 12.0f, r.y + 12.0f, 9, 9, Rgb(0xFFE070, 0.35f), 2);
        c.FillEllipse(r.x + 12.0f, r.y + 12.0f, 9, 9, Rgb(0x202020), 1.2f);
        c.FillEllipse(r.x + 12.0f, r.y + 12.0f, 9, 9, on ? Rgb(0xFFE070) : Rgb(0x505860));
    }
    s.NewRow();
    for (const char* label : {"SAVE", "LOAD", "CONFIG"}) {
        CutRect r = s.Add(std::string("heading ") + label, 200, 48);
        c.TextCentred(r.x, r.y, r.w, r.h, label, 5, Rgb(0xF8F4FF), Rgb(0x000000, 0.6f));
    }
    s.NewRow();
    for (const char* label : {"BGM", "VOICE", "SE", "TEXT SPEED", "AUTO SPEED", "FONT"}) AddRowLabel(s, label);
    // Added after the first set, so that the cuts above keep their numbers.
    s.NewRow();
    for (const char* label : {"Q.SAVE", "Q.LOAD"}) AddButton(s, label, 200, 40, 3);
    s.NewRow();
    for (const char* label : {"OFF", "ON", "WINDOW", "FULL"}) AddOptionItem(s, label);
    for (const char* label : {"SKIP UNREAD", "SCREEN"}) AddRowLabel(s, label);
    AddPointers(s);
    out.WriteSheet(s);
}

// A small icon button of the back log: an arrow up, an arrow down or a speaker.
void LogButton(Canvas& c, const CutRect& r, int icon, int state) {
    ButtonFace(c, r, "", state, 2);
    // A pressed icon drops one pixel, and the ink follows the hover colour, just as ButtonFace
    // treats a label; keep the two in step.
    float cx = r.x + r.w / 2.0f, cy = r.y + r.h / 2.0f + (state == 2 ? 1 : 0);
    Color ink = state == 1 ? Rgb(0xFFF4C0) : Rgb(0xF0F4FF);
    if (icon == 0) c.FillPolygon({cx, cy - 7, cx + 8, cy + 5, cx - 8, cy + 5}, ink);
    if (icon == 1) c.FillPolygon({cx - 8, cy - 5, cx + 8, cy - 5, cx, cy + 7}, ink);
    if (icon == 2) {
        c.FillPolygon({cx - 9, cy - 3, cx - 5, cy - 3, cx + 1, cy - 8, cx + 1, cy + 8, cx - 5, cy + 3, cx - 9, cy + 3},
                      ink);
        c.FillSdf(
            r.x, r.y, r.x + r.w, r.y + r.h,
            [&](float px, float py) {
                // A ring of radius 6 and 1.8 pixels wide around the speaker's mouth.
                float d = std::fabs(std::hypot(px - (cx + 1), py - cy) - 6) - 0.9f;
                // Everything left of cx + 3 is reported as far outside, which leaves only the
                // right-hand arc as a sound wave, clear of the cone that ends at cx + 1.
                return px < cx + 3 ? 1e9f : d;
            },
            ink);
    }
}

void MakeChoiceSheet(OutDir& out) {
    Sheet s("gchoice", 512, 576);
    Canvas& c = s.Picture();
    const char* const kItems[3] = {"SUN", "MOON", "STAR"};
    const char* const kStates[3] = {"normal", "hover", "chosen"};
    for (int item = 0; item < 3; ++item) {
        for (int state = 0; state < 3; ++state) {
            // One row per item and one column per state, so a cut's number is item * 3 + state:
            // MOON chosen is 5. Three cards of 150 x 180 take 450 x 540 of the 512 x 576 sheet.
            CutRect r = s.Add(std::string(kItems[item]) + " " + kStates[state], 150, 180);
            float x = static_cast<float>(r.x), y = static_cast<float>(r.y);
            // The glow is the card's box grown by 5 pixels. The card starts 6 pixels in, so the
            // glow keeps 1 pixel from the cut's edge, and it has to precede the card that covers
            // its middle.
            if (state == 2) c.FillRoundRect(x + 6, y + 6, 138, 168, 12, Rgb(0xFFD860, 0.7f), 5);
            c.FillRoundRect(x + 6, y + 6, 138, 168, 12,
                            state == 0   ? Rgb(0xF4EEE0)
                            : state == 1 ? Rgb(0xFFFAF0)
                                         : Rgb(0xFFF0C0));
            Border(c, r, 12, 6, state == 0 ? 2.0f : 3.5f, state == 0 ? Rgb(0x8A7A60) : Rgb(0xE0A030));
            float cx = x + 75, cy = y + 76;
            if (item == 0) {
                for (int k = 0; k < 12; ++k) {
                    // Twelve rays, 30 degrees apart, run from radius 34 to 48 and so stand clear
                    // of the disc of radius 28.
                    float a = k * 3.14159265f / 6;
                    c.StrokeLine(cx + std::cos(a) * 34, cy + std::sin(a) * 34, cx + std::cos(a) * 48,
                                 cy + std::sin(a) * 48, 5, Rgb(0xF0A020));
                }
                c.FillEllipse(cx, cy, 28, 28, Rgb(0xF8C030));
            } else if (item == 1) {
                c.FillSdf(
                    r.x, r.y, r.x + r.w, r.y + r.h,
                    [&](float px, float py) {
                        // A disc with a second one, shifted up and to the right, taken out of it
                        // leaves a crescent. The point (cx, cy) is about 20.6 from the second
                        // centre, within its radius of 34, so it is cut away.
                        return std::max(SdEllipse(px, py, cx, cy, 40, 40),
                                        -SdEllipse(px, py, cx + 18, cy - 10, 34, 34));
                    },
                    Rgb(0xD8C040));
            } else {
                std::vector<float> star;
                for (int k = 0; k < 10; ++k) {
                    // Starts straight up, as y grows downwards, and turns 36 degrees a step. Even
                    // steps are tips at radius 48 and odd ones notches at 20, which gives five
                    // points.
                    float a = -3.14159265f / 2 + k * 3.14159265f / 5;
                    float rad = k % 2 ? 20.0f : 48.0f;
                    star.push_back(cx + std::cos(a) * rad);
                    star.push_back(cy + std::sin(a) * rad);
                }
                c.FillPolygon(star, Rgb(0x6080E0));
            }
            c.TextCentred(r.x, r.y + 134, r.w, 30, kItems[item], 3, Rgb(0x4A3A2A));
        }
        s.NewRow();
    }
    out.WriteSheet(s);
}

}  // namespace

// Builds the sheet without writing it, so that MakeSheets and the benchmark branch of main can
// each write the same picture to their own folder.
Sheet WindowSheet() {
    Sheet s("window", 1024, 576);
    Canvas& c = s.Picture();
    CutRect frame = s.Add("message window", 620, 140);
    c.FillRoundRect(frame.x + 2.0f, frame.y + 2.0f, 616, 136, 14, Rgb(0x101830, 0.78f));
    Border(c, frame, 14, 2, 2.0f, Rgb(0xC8D4F8, 0.9f));
    Border(c, frame, 10, 7, 1.0f, Rgb(0xC8D4F8, 0.4f));
    CutRect plate = s.Add("name plate", 180, 32);
    c.FillRoundRect(plate.x + 1.0f, plate.y + 1.0f, 178, 30, 8, Rgb(0x5A2A5A, 0.9f));
    Border(c, plate, 8, 1.5f, 1.6f, Rgb(0xF0C8E8));
    s.NewRow();
    for (const char* label : {"SAVE", "LOAD", "LOG", "AUTO", "SKIP", "HIDE", "MENU"}) AddButton(s, label, 60, 22, 2);
    for (const char* label : {"AUTO", "SKIP"}) {
        CutRect r = s.Add(std::string(label) + " on", 60, 22);
        // A switched-on button is the hover face with a green ring, wide enough at the same inset
        // to cover the gold one.
        ButtonFace(c, r, label, 1, 2);
        Border(c, r, 5, 1.5f, 2.5f, Rgb(0x70E0A0));
    }
    s.NewRow();
    // Counts down, so the hovered box is the earlier of the two cuts.
    for (int hovered = 1; hovered >= 0; --hovered) {
        // The offset is minus half the size, which centres the box on the point it is drawn at:
        // placed at (320, 100) it spans x 120 to 520 and y 82 to 118.
        CutRect r = s.Add(hovered ? "choice box hovered" : "choice box", 400, 36, -200, -18);
        c.FillRoundRect(r.x + 1.0f, r.y + 1.0f, 398, 34, 17, hovered ? Rgb(0x6A3A7A, 0.92f) : Rgb(0x202848, 0.85f));
        Border(c, r, 17, 1.5f, hovered ? 2.5f : 1.5f, hovered ? Rgb(0xFFD070) : Rgb(0xA0B0E0, 0.9f));
    }
    s.NewRow();
    const char* const kIcons[3] = {"log up", "log down", "log voice"};
    for (int icon = 0; icon < 3; ++icon)
        for (int state = 0; state < 3; ++state)
            LogButton(c, s.Add(std::string(kIcons[icon]) + " " + kStateNames[state], 28, 28), icon, state);
    s.NewRow();
    CutRect panel = s.Add("log panel", 600, 300);
    c.FillRoundRect(panel.x + 2.0f, panel.y + 2.0f, 596, 296, 14, Rgb(0x0A1020, 0.88f));
    Border(c, panel, 14, 2, 2.0f, Rgb(0xC8D4F8, 0.8f));
    return s;
}

// Returns no result: main learns of a failed write by asking the OutDir's Ok() after all the
// makers have run.
void MakeSheets(OutDir& out) {
    MakeSystemSheet(out);
    Sheet window = WindowSheet();
    out.WriteSheet(window);
    MakeChoiceSheet(out);
}

}  // namespace demogen
