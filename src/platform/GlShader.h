#pragma once

// The GL programs that stand in for the fixed-function pipeline as the engine uses it:
// pre-transformed or matrix-transformed positions, diffuse and specular vertex colours, one
// texture stage with every colour and alpha operation of the first stage (the three
// arguments DIFFUSE, CURRENT, TEXTURE, TFACTOR, SPECULAR or TEMP, each with the COMPLEMENT
// and ALPHAREPLICATE modifiers, the result to CURRENT or TEMP), and the alpha test.
// Needs a current GL 3.3 context.

#include <epoxy/gl.h>

#include <cstddef>
#include <vector>

#include "platform/D3DTypes.h"
#include "platform/DeviceTesting.h"

namespace platform {

// Vertex attribute locations.
constexpr GLuint kAttribPosition = 0;
constexpr GLuint kAttribDiffuse = 1;
constexpr GLuint kAttribTexCoord = 2;
constexpr GLuint kAttribSpecular = 3;

struct StageSetup {
    DWORD colorOp, colorArg1, colorArg2;
    DWORD alphaOp, alphaArg1, alphaArg2;
    bool alphaTest;
    DWORD alphaFunc;
    DWORD alphaRef;
    DWORD colorArg0 = D3DTA_CURRENT, alphaArg0 = D3DTA_CURRENT;
    DWORD resultArg = D3DTA_CURRENT;
    D3DCOLOR textureFactor = 0xFFFFFFFF;
};

// What of a stage set-up shapes the fragment program: the operations, their arguments, where
// the result goes and the alpha test's function (8, always, when the test is off). The
// values it works with (the texture factor, the alpha reference) are not part of it.
struct StageShape {
    GLint colorOp = 0, alphaOp = 0;
    GLint colorArgs[3] = {}, alphaArgs[3] = {};
    GLint resultTemp = 0;
    GLint alphaFunc = 8;
    bool operator==(const StageShape&) const = default;
    static StageShape Of(const StageSetup& stage);
};

class GlStageProgram {
public:
    GlStageProgram() = default;
    ~GlStageProgram();
    GlStageProgram(const GlStageProgram&) = delete;
    GlStageProgram& operator=(const GlStageProgram&) = delete;

    // Compiles the vertex side and links the program of the device's first stage set-up;
    // false (with the log on stderr) on failure. A vertex source, when given, takes the
    // place of the fixed-function one: it must write vDiffuse and vTexCoord.
    bool Build(const char* vertexSource = nullptr);
    // Makes the program of the set-up's shape current (linked at its first use) with the
    // given position mode and set-up. `wvp` is the row-vector world x view x projection
    // (used when !pretransformed). Without a program (one that does not link), none is.
    void Use(bool pretransformed, const D3DMATRIX& wvp, float width, float height, const StageSetup& stage);
    // The current program's location of the vertex shader constants "uC", or -1.
    GLint ConstantsLocation() const { return current_ ? current_->uConstants : -1; }
    // Forgets the GL programs without deleting them (their context is gone).
    void Abandon();

    // Shapes that get a program of their own; further ones share one that reads the shape
    // from uniforms.
    static constexpr size_t kMaxShapes = kOwnStageShapePrograms;

private:
    struct Variant {
        StageShape shape;
        GLuint program = 0;
        GLint uPretransformed = -1, uViewport = -1, uWvp = -1, uTFactor = -1, uAlphaRef = -1, uTexture = -1;
        GLint uConstants = -1;
        // Only in the program that takes any shape.
        GLint uColorOp = -1, uColorArgs = -1, uAlphaOp = -1, uAlphaArgs = -1, uResultTemp = -1, uAlphaFunc = -1;
        // The values its uniforms hold (GL keeps them per program), so that only changes
        // are sent: each one makes the driver look at the program's state again.
        bool valuesSet = false;
        int pretransformed = 0;
        float viewport[2] = {};
        D3DMATRIX wvp{};
        D3DCOLOR textureFactor = 0;
        DWORD alphaRef = 0;
        StageShape anyShape;  // the shape the program for any holds
    };

    // Links a program of the vertex side and the fragment side for `shape` (null: any).
    bool Link(const StageShape* shape, Variant& out) const;
    // The program for the shape, linked when first asked for; null when it does not link.
    Variant* Select(const StageShape& shape);
    // The program that takes any shape, linked when first asked for; null when it does not.
    Variant* General();

    GLuint vertexShader_ = 0;
    std::vector<Variant> variants_;
    Variant general_;
    bool generalFailed_ = false;
    Variant* current_ = nullptr;
};

}  // namespace platform
