/*
 * Turns Shift-JIS character codes into gray glyph bitmaps, using fontconfig to find font files,
 * FreeType to draw and iconv to decode. A font request goes through the shared source, which
 * resolves the face name to a file, opens it once and hands out a font object holding its own
 * sizes on that shared face. Each glyph call then converts the code, picks the primary or fallback
 * face, activates this font's size, applies the transform and rescales the coverage. Because
 * FreeType faces carry a current size and transform, fonts and source work under one recursive
 * mutex. The source must outlive its fonts, whose destructors lock that mutex.
 */
#include "platform/GlyphFaces.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SIZES_H
#include FT_GLYPH_H
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "platform/ByteReader.h"
#include "platform/HostPath.h"

namespace platform {
namespace {

// The shear of a synthesised italic: about 12 degrees, 0.2126 in 16.16.
constexpr FT_Fixed kItalicShear = 0x0366A;
// Glyphs are never made larger than this many pixels per em.
constexpr int kMaxPixelsPerEm = 2048;

// One font file opened by FreeType, kept for the life of the program.
struct OpenFace {
    FT_Face face = nullptr;
    // Used as a divisor when a font is sized by its cell height, so Open makes sure it is above
    // zero.
    int cellUnits = 0;    // ascent + descent in font units, as GDI measures the cell
    int ascentUnits = 0;
};

class FreeTypeSource;

// One requested size and style. It borrows its faces from the source and owns just the two FT_Size
// objects, so many fonts can share a face.
class FreeTypeFont final : public GlyphFontHandle {
public:
    FreeTypeFont(FreeTypeSource& source, OpenFace* primary, OpenFace* fallback,
                 const GlyphFontSpec& spec);
    ~FreeTypeFont() override;
    // Only the primary size counts here; a font whose fallback size failed still works, without
    // the fallback.
    bool Ready() const { return primarySize_ != nullptr; }
    GlyphTextMetrics Metrics() const override { return metrics_; }
    long GetGray8(unsigned code, const GlyphMatrix& matrix, GlyphOutlineMetrics& metrics,
                  uint8_t* buffer, size_t bufferSize) override;

private:
    FT_Size MakeSize(OpenFace* face);

    FreeTypeSource& source_;
    OpenFace* primary_;
    // Null when the default face is the primary one itself or could not be opened.
    OpenFace* fallback_;
    FT_Size primarySize_ = nullptr;
    FT_Size fallbackSize_ = nullptr;
    double pixelsPerEm_ = 0;
    double pixelsWide_ = 0;  // the em's width in pixels
    bool italic_ = false;
    GlyphTextMetrics metrics_;
};

class FreeTypeSource final : public GlyphSource {
public:
    FreeTypeSource() = default;
    ~FreeTypeSource() override {
        // Faces go before the library that made them. FT_Done_Face also frees any size still
        // attached to the face.
        for (auto& [key, face] : faces_) FT_Done_Face(face.face);
        if (library_) FT_Done_FreeType(library_);
        if (toUtf32_ != reinterpret_cast<iconv_t>(-1)) iconv_close(toUtf32_);
    }

    std::unique_ptr<GlyphFontHandle> CreateFont(const GlyphFontSpec& spec) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!Start()) return nullptr;
        OpenFace* fallback = FaceFor("");
        // The default face is looked up even when a name is given, because it serves as the
        // fallback for characters the named face lacks. Two names that lead to the same file give
        // the same pointer, and then no fallback is passed on.
        OpenFace* primary = spec.face.empty() ? fallback : FaceFor(spec.face);
        if (!primary) primary = fallback;
        if (!primary) {
            std::fprintf(stderr, "glyphs: no font for the face \"%s\"\n", spec.face.c_str());
            return nullptr;
        }
        std::unique_ptr<FreeTypeFont> font(new (std::nothrow) FreeTypeFont(
            *this, primary, fallback != primary ? fallback : nullptr, spec));
        if (!font || !font->Ready()) return nullptr;
        return font;
    }

    std::recursive_mutex& Mutex() { return mutex_; }

    // The Unicode code point of a Shift-JIS code, or 0 when it has none.
    uint32_t ToUnicode(unsigned code) {
        if (toUtf32_ == reinterpret_cast<iconv_t>(-1)) return 0;
        char in[2];
        size_t inLeft = 0;
        if (code > 0xFF) {
            in[0] = static_cast<char>(code >> 8);
            in[1] = static_cast<char>(code & 0xFF);
            inLeft = 2;
        } else {
            in[0] = static_cast<char>(code);
            inLeft = 1;
        }
        uint8_t out[8] = {};
        char* src = in;
        char* dst = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        // Resets the converter to its initial state, so that an earlier failed conversion cannot
        // affect this one.
        iconv(toUtf32_, nullptr, nullptr, nullptr, nullptr);
        // Accepts a result only when all input was consumed and exactly one 4-byte code point came
        // out.
        if (iconv(toUtf32_, &src, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1) ||
            inLeft != 0 || sizeof out - outLeft != 4) {
            return 0;
        }
        return ReadLe32(out);
    }

private:
    // Runs at the first font request. If FreeType fails, library_ stays null and the next request
    // tries again. A missing converter is not fatal here, but ToUnicode then returns 0 and each
    // glyph request gives -1.
    bool Start() {
        if (library_) return true;
        if (FT_Init_FreeType(&library_) != 0) {
            std::fprintf(stderr, "glyphs: FreeType does not start\n");
            library_ = nullptr;
            return false;
        }
        toUtf32_ = iconv_open("UTF-32LE", "CP932");
        if (toUtf32_ == reinterpret_cast<iconv_t>(-1)) {
            std::fprintf(stderr, "glyphs: no CP932 conversion\n");
        }
        return true;
    }

    // The fontconfig family for a CP932 face name.
    static std::string FamilyFor(const std::string& face) {
        if (face.empty()) return "sans-serif";
        std::string utf8;
        if (!Cp932ToUtf8(face, utf8)) return "sans-serif";
        if (utf8 == "ＭＳ ゴシック") return "IPAGothic";
        if (utf8 == "ＭＳ 明朝") return "IPAMincho";
        return utf8;
    }

    // The face kept open for a name; null when fontconfig finds no file or it won't open.
    OpenFace* FaceFor(const std::string& face) {
        auto known = byName_.find(face);
        if (known != byName_.end()) return known->second;
        OpenFace* found = nullptr;
        std::string file;
        int index = 0;
        if (Match(FamilyFor(face), file, index)) found = Open(file, index);
        // Failures are remembered as null too, so a name that found nothing is not searched for
        // again.
        byName_[face] = found;
        return found;
    }

    static bool Match(const std::string& family, std::string& file, int& index) {
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return false;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Applies the user's and system's configured substitutions, then the defaults; fontconfig
        // expects both before a match. The match is the closest font, so its family may differ
        // from the one asked for.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return false;
        FcChar8* path = nullptr;
        bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
        if (ok) {
            // The path belongs to the match pattern, so it is copied before that pattern is
            // destroyed.
            file = reinterpret_cast<const char*>(path);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        }
        FcPatternDestroy(match);
        return ok;
    }

    OpenFace* Open(const std::string& file, int index) {
        // The index tells apart the faces of one collection file, which share a path.
        const std::string key = file + "#" + std::to_string(index);
        auto it = faces_.find(key);
        if (it != faces_.end()) return &it->second;
        FT_Face face = nullptr;
        if (FT_New_Face(library_, file.c_str(), index, &face) != 0 || !FT_IS_SCALABLE(face)) {
            std::fprintf(stderr, "glyphs: cannot open the font %s\n", file.c_str());
            if (face) FT_Done_Face(face);
            return nullptr;
        }
        OpenFace open;
        open.face = face;
        // The cell of a GDI font is the Windows ascent plus descent.
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            open.ascentUnits = os2->usWinAscent;
            open.cellUnits = os2->usWinAscent + os2->usWinDescent;
        } else {
            open.ascentUnits = face->ascender;
            // The descender is normally negative in FreeType, so subtracting it adds the depth
            // below the baseline.
            open.cellUnits = face->ascender - face->descender;
        }
        if (open.cellUnits <= 0) {
            open.ascentUnits = face->units_per_EM;
            open.cellUnits = face->units_per_EM;
        }
        // A std::map never moves its elements, so this pointer stays valid in byName_ and in the
        // fonts as more faces are added.
        return &faces_.emplace(key, open).first->second;
    }

    // Recursive: a font that cannot be set up is destroyed inside CreateFont, and its
    // destructor takes the lock again.
    std::recursive_mutex mutex_;
    FT_Library library_ = nullptr;
    iconv_t toUtf32_ = reinterpret_cast<iconv_t>(-1);
    std::map<std::string, OpenFace> faces_;     // by file and index
    std::map<std::string, OpenFace*> byName_;  // by CP932 face name
};

FreeTypeFont::FreeTypeFont(FreeTypeSource& source, OpenFace* primary, OpenFace* fallback,
                           const GlyphFontSpec& spec)
    : source_(source), primary_(primary), fallback_(fallback), italic_(spec.italic != 0) {
    const FT_Face face = primary->face;
    const double em = face->units_per_EM;
    int height = spec.height;
    if (height == 0) height = 16;  // no height: a usual default size
    if (height > 0) {
        // Scales so that ascent plus descent fill the height. With a 1000-unit em, a 1200-unit
        // cell and a 900-unit ascent, height 24 gives 20 pixels per em, ascent 18 and descent 6.
        pixelsPerEm_ = height * em / primary->cellUnits;
        metrics_.height = height;
        metrics_.ascent = static_cast<int>(
            std::lround(static_cast<double>(primary->ascentUnits) * height / primary->cellUnits));
    } else {
        // Here the em height is given and the cell follows: with the same face, height -20 gives
        // 20 pixels per em and a cell of 24.
        pixelsPerEm_ = -static_cast<double>(height);
        const double scale = pixelsPerEm_ / em;
        metrics_.ascent = static_cast<int>(std::lround(primary->ascentUnits * scale));
        metrics_.height = static_cast<int>(std::lround(primary->cellUnits * scale));
    }
    pixelsPerEm_ = std::clamp(pixelsPerEm_, 1.0, static_cast<double>(kMaxPixelsPerEm));
    // A full-width character is two half-width ones wide.
    pixelsWide_ = spec.width != 0 ? std::clamp(2.0 * std::abs(spec.width), 1.0,
                                               static_cast<double>(kMaxPixelsPerEm))
                                  : pixelsPerEm_;
    metrics_.descent = metrics_.height - metrics_.ascent;
    primarySize_ = MakeSize(primary_);
    if (fallback_) fallbackSize_ = MakeSize(fallback_);
}

FreeTypeFont::~FreeTypeFont() {
    std::lock_guard<std::recursive_mutex> lock(source_.Mutex());
    if (primarySize_) FT_Done_Size(primarySize_);
    if (fallbackSize_) FT_Done_Size(fallbackSize_);
}

// Called with the source's mutex held (from CreateFont).
FT_Size FreeTypeFont::MakeSize(OpenFace* face) {
    FT_Size size = nullptr;
    if (FT_New_Size(face->face, &size) != 0) return nullptr;
    FT_Activate_Size(size);
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: 20 pixels become 1280.
    const auto charHeight = static_cast<FT_F26Dot6>(std::lround(pixelsPerEm_ * 64));
    const auto charWidth = static_cast<FT_F26Dot6>(std::lround(pixelsWide_ * 64));
    if (FT_Set_Char_Size(face->face, charWidth, charHeight, 72, 72) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    return size;
}

long FreeTypeFont::GetGray8(unsigned code, const GlyphMatrix& matrix,
                            GlyphOutlineMetrics& metrics, uint8_t* buffer, size_t bufferSize) {
    std::lock_guard<std::recursive_mutex> lock(source_.Mutex());
    // Cleared first, so the early failures below leave zeros rather than an earlier glyph's
    // values.
    metrics = GlyphOutlineMetrics();
    const uint32_t ch = source_.ToUnicode(code);
    if (ch == 0) return -1;
    OpenFace* face = primary_;
    FT_Size size = primarySize_;
    FT_UInt index = FT_Get_Char_Index(face->face, ch);
    // Index 0 is FreeType's missing-glyph entry, so the character is looked for in the fallback
    // face.
    if (index == 0 && fallback_ && fallbackSize_) {
        face = fallback_;
        size = fallbackSize_;
        index = FT_Get_Char_Index(face->face, ch);
    }
    if (index == 0) return -1;
    // Another font may have left its own size active on this shared face.
    FT_Activate_Size(size);
    FT_Matrix m;
    m.xx = matrix.m11;
    // The off-diagonal terms swap places: FreeType's xy is the share of y in the new x, which is
    // m21 here.
    m.xy = matrix.m21;
    m.yx = matrix.m12;
    m.yy = matrix.m22;
    if (italic_) {
        // Shear after the caller's transform: x += shear * y.
        const FT_Matrix shear = {0x10000, kItalicShear, 0, 0x10000};
        FT_Matrix_Multiply(&shear, &m);
    }
    FT_Set_Transform(face->face, &m, nullptr);
    // Embedded bitmaps are skipped because the transform applies to outlines.
    const FT_Error err = FT_Load_Glyph(face->face, index, FT_LOAD_NO_BITMAP);
    if (err == 0) {
        FT_Render_Glyph(face->face->glyph, FT_RENDER_MODE_NORMAL);
    }
    // The transform stays with the face, so it is reset before the error check, on success and
    // failure alike.
    FT_Set_Transform(face->face, nullptr, nullptr);
    if (err != 0) return -1;
    const FT_GlyphSlot slot = face->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0 && bitmap.width > 0) return -1;
    // Advances are in 1/64 pixel and rounded to the nearest whole one: 672 (10.5 pixels) gives 11.
    // They are set before the empty-bitmap return, so a space still moves the pen.
    metrics.cellIncX = static_cast<int>((slot->advance.x + 32) >> 6);
    metrics.cellIncY = static_cast<int>((slot->advance.y + 32) >> 6);
    if (bitmap.rows == 0 || bitmap.width == 0) return 0;
    metrics.blackBoxX = static_cast<int>(bitmap.width);
    metrics.blackBoxY = static_cast<int>(bitmap.rows);
    metrics.originX = slot->bitmap_left;
    metrics.originY = slot->bitmap_top;
    // Rows are padded to a multiple of 4 bytes: a width of 13 takes 16.
    const size_t pitch = (bitmap.width + 3) & ~3u;
    const size_t need = pitch * bitmap.rows;
    if (!buffer) return static_cast<long>(need);
    if (bufferSize < need) return -1;
    // Zeroes the padding bytes too, which the copy loop does not write.
    std::memset(buffer, 0, need);
    const int step = bitmap.pitch;
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        // With a negative pitch the rows are stored bottom first, so they are read in reverse to
        // give a top-down result.
        const unsigned char* src =
            step >= 0 ? bitmap.buffer + static_cast<size_t>(y) * step
                      : bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - y) * (-step);
        uint8_t* dst = buffer + y * pitch;
        // 256 coverage values to 65 levels, rounded.
        for (unsigned x = 0; x < bitmap.width; ++x) {
            // For example, 255 gives 64, 128 gives 32 and 1 gives 0.
            dst[x] = static_cast<uint8_t>((src[x] * 64 + 127) / 255);
        }
    }
    return static_cast<long>(need);
}

}  // namespace

GlyphSource& SystemGlyphSource() {
    // Built at the first call and destroyed at program exit, so fonts must be released before
    // then.
    static FreeTypeSource source;
    return source;
}

}  // namespace platform
