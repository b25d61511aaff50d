#pragma once

// The one GL program that stands in for the fixed-function pipeline as the engine uses it:
// pre-transformed or matrix-transformed positions, diffuse and specular vertex colours, one
// texture stage with every colour and alpha operation of the first stage (the three
// arguments DIFFUSE, CURRENT, TEXTURE, TFACTOR, SPECULAR or TEMP, each with the COMPLEMENT
// and ALPHAREPLICATE modifiers, the result to CURRENT or TEMP), and the alpha test.
// Needs a current GL 3.3 context.

#include <epoxy/gl.h>

#include "platform/D3DTypes.h"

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

class GlStageProgram {
public:
    GlStageProgram() = default;
    ~GlStageProgram();
    GlStageProgram(const GlStageProgram&) = delete;
    GlStageProgram& operator=(const GlStageProgram&) = delete;

    // Compiles and links; false (with the log on stderr) on failure. A vertex source, when
    // given, takes the place of the fixed-function one: it must write vDiffuse and vTexCoord.
    bool Build(const char* vertexSource = nullptr);
    GLuint Program() const { return program_; }
    // Makes the program current with the given position mode and stage set-up.
    // `wvp` is the row-vector world x view x projection (used when !pretransformed).
    void Use(bool pretransformed, const D3DMATRIX& wvp, float width, float height, const StageSetup& stage);
    // Forgets the GL program without deleting it (its context is gone).
    void Abandon() { program_ = 0; }

private:
    GLuint program_ = 0;
    GLint uPretransformed_ = -1, uViewport_ = -1, uWvp_ = -1;
    GLint uColorOp_ = -1, uColorArgs_ = -1, uAlphaOp_ = -1, uAlphaArgs_ = -1;
    GLint uResultTemp_ = -1, uTFactor_ = -1;
    GLint uAlphaTest_ = -1, uAlphaFunc_ = -1, uAlphaRef_ = -1, uTexture_ = -1;
};

}  // namespace platform
