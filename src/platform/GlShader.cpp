#include "platform/GlShader.h"

#include <cstdio>

namespace platform {
namespace {

// Pixel centres sit on integer coordinates on the engine's screen and on half-integers in
// GL's window; the geometry also moves up and left by a small fraction of a pixel so that an
// edge on whole coordinates never lands exactly on a sample, and a quad from 10 to 20 covers
// pixels 10 to 19 whichever way the rasteriser breaks ties.
const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aDiffuse;
layout(location = 2) in vec2 aTexCoord;
layout(location = 3) in vec4 aSpecular;
uniform int uPretransformed;
uniform vec2 uViewport;
uniform mat4 uWvp;
out vec4 vDiffuse;
out vec4 vSpecular;
out vec2 vTexCoord;
const float kTieBreak = 1.0 / 64.0;
void main() {
    vDiffuse = aDiffuse;
    vSpecular = aSpecular;
    vTexCoord = aTexCoord;
    if (uPretransformed != 0) {
        float x = aPosition.x + 0.5 - kTieBreak;
        float y = uViewport.y - aPosition.y - 0.5 + kTieBreak;
        float z = clamp(aPosition.z, 0.0, 1.0);
        float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;
        vec3 ndc = vec3(x * 2.0 / uViewport.x - 1.0, y * 2.0 / uViewport.y - 1.0, z * 2.0 - 1.0);
        gl_Position = vec4(ndc * w, w);
    } else {
        vec4 c = uWvp * vec4(aPosition.xyz, 1.0);
        c.x += (1.0 - 2.0 * kTieBreak) / uViewport.x * c.w;
        c.y -= (1.0 - 2.0 * kTieBreak) / uViewport.y * c.w;
        c.z = 2.0 * c.z - c.w;
        gl_Position = c;
    }
}
)";

// The first texture stage. CURRENT is the diffuse colour on this stage and TEMP starts at 0.
// Each argument takes its modifiers (ALPHAREPLICATE, then COMPLEMENT), each operation's
// result is clamped to 0..1, and the colour and alpha operations run side by side.
const char* kFragmentSource = R"(#version 330 core
in vec4 vDiffuse;
in vec4 vSpecular;
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform int uColorOp, uAlphaOp;
uniform ivec3 uColorArgs, uAlphaArgs;  // arguments 0, 1 and 2 with their modifier bits
uniform int uResultTemp;
uniform vec4 uTFactor;
uniform int uAlphaTest, uAlphaFunc;
uniform float uAlphaRef;
out vec4 fragColor;
vec4 Arg(int arg, vec4 tex) {
    int which = arg & 15;
    vec4 v = vec4(0.0);                    // TEMP
    if (which == 0 || which == 1) v = vDiffuse;  // DIFFUSE; CURRENT on the first stage
    else if (which == 2) v = tex;
    else if (which == 3) v = uTFactor;
    else if (which == 4) v = vSpecular;
    if ((arg & 0x20) != 0) v = v.aaaa;     // ALPHAREPLICATE
    if ((arg & 0x10) != 0) v = 1.0 - v;    // COMPLEMENT
    return v;
}
// One operation over four channels; the caller keeps rgb or a. `ok` is false for DISABLE,
// the bump-mapping operations (which only steer a next stage) and unknown values.
vec4 Op(int op, vec4 a0, vec4 a1, vec4 a2, vec4 tex, out bool ok) {
    ok = true;
    switch (op) {
    case 2: return a1;                                 // SELECTARG1
    case 3: return a2;                                 // SELECTARG2
    case 4: return a1 * a2;                            // MODULATE
    case 5: return 2.0 * a1 * a2;                      // MODULATE2X
    case 6: return 4.0 * a1 * a2;                      // MODULATE4X
    case 7: return a1 + a2;                            // ADD
    case 8: return a1 + a2 - 0.5;                      // ADDSIGNED
    case 9: return 2.0 * (a1 + a2 - 0.5);              // ADDSIGNED2X
    case 10: return a1 - a2;                           // SUBTRACT
    case 11: return a1 + a2 - a1 * a2;                 // ADDSMOOTH
    case 12: return mix(a2, a1, vDiffuse.a);           // BLENDDIFFUSEALPHA
    case 13: return mix(a2, a1, tex.a);                // BLENDTEXTUREALPHA
    case 14: return mix(a2, a1, uTFactor.a);           // BLENDFACTORALPHA
    case 15: return a1 + a2 * (1.0 - tex.a);           // BLENDTEXTUREALPHAPM
    case 16: return mix(a2, a1, vDiffuse.a);           // BLENDCURRENTALPHA
    case 17: return a1;                                // PREMODULATE: no next stage to take it
    case 18: return a1 + a1.a * a2;                    // MODULATEALPHA_ADDCOLOR
    case 19: return a1 * a2 + a1.a;                    // MODULATECOLOR_ADDALPHA
    case 20: return (1.0 - a1.a) * a2 + a1;            // MODULATEINVALPHA_ADDCOLOR
    case 21: return (1.0 - a1) * a2 + a1.a;            // MODULATEINVCOLOR_ADDALPHA
    case 24: return vec4(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5));  // DOTPRODUCT3
    case 25: return a0 + a1 * a2;                      // MULTIPLYADD
    case 26: return mix(a2, a1, a0);                   // LERP
    }
    ok = false;
    return vDiffuse;
}
bool Compare(int func, float a, float ref) {
    if (func == 1) return false;
    if (func == 2) return a < ref;
    if (func == 3) return a == ref;
    if (func == 4) return a <= ref;
    if (func == 5) return a > ref;
    if (func == 6) return a != ref;
    if (func == 7) return a >= ref;
    return true;
}
void main() {
    vec4 tex = texture(uTexture, vTexCoord);
    bool colorOk, alphaOk;
    vec4 c = Op(uColorOp, Arg(uColorArgs.x, tex), Arg(uColorArgs.y, tex), Arg(uColorArgs.z, tex), tex, colorOk);
    // Alpha arguments are their alpha channels.
    vec4 a = Op(uAlphaOp, Arg(uAlphaArgs.x, tex).aaaa, Arg(uAlphaArgs.y, tex).aaaa, Arg(uAlphaArgs.z, tex).aaaa,
                tex, alphaOk);
    vec4 result = vDiffuse;  // a disabled first stage passes the diffuse colour
    if (colorOk) {
        result.rgb = clamp(c.rgb, 0.0, 1.0);
        // DOTPRODUCT3 as the colour operation goes to alpha as well.
        if (uColorOp == 24) result.a = clamp(c.a, 0.0, 1.0);
        else if (alphaOk) result.a = clamp(a.a, 0.0, 1.0);
    }
    // A result written to TEMP leaves CURRENT, the stage's output, at the diffuse colour.
    if (uResultTemp != 0) result = vDiffuse;
    // The test compares 8-bit alpha with the 8-bit reference.
    if (uAlphaTest != 0 && !Compare(uAlphaFunc, floor(result.a * 255.0 + 0.5), uAlphaRef)) discard;
    fragColor = result;
}
)";

// True when the `status` of a shader or program is set; otherwise prints its log under `what`.
template <class GetIv, class GetLog>
bool Succeeded(GLuint object, GLenum status, GetIv getIv, GetLog getLog, const char* what) {
    GLint ok = 0;
    getIv(object, status, &ok);
    if (ok) return true;
    char log[1024] = {};
    getLog(object, sizeof log, nullptr, log);
    std::fprintf(stderr, "GL %s: %s\n", what, log);
    return false;
}

GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    if (!Succeeded(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "shader compile")) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlStageProgram::~GlStageProgram() {
    if (program_) glDeleteProgram(program_);
}

bool GlStageProgram::Build(const char* vertexSource) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource ? vertexSource : kVertexSource);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentSource);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!Succeeded(program_, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "program link")) {
        glDeleteProgram(program_);
        program_ = 0;
        return false;
    }
    uPretransformed_ = glGetUniformLocation(program_, "uPretransformed");
    uViewport_ = glGetUniformLocation(program_, "uViewport");
    uWvp_ = glGetUniformLocation(program_, "uWvp");
    uColorOp_ = glGetUniformLocation(program_, "uColorOp");
    uColorArgs_ = glGetUniformLocation(program_, "uColorArgs");
    uAlphaOp_ = glGetUniformLocation(program_, "uAlphaOp");
    uAlphaArgs_ = glGetUniformLocation(program_, "uAlphaArgs");
    uResultTemp_ = glGetUniformLocation(program_, "uResultTemp");
    uTFactor_ = glGetUniformLocation(program_, "uTFactor");
    uAlphaTest_ = glGetUniformLocation(program_, "uAlphaTest");
    uAlphaFunc_ = glGetUniformLocation(program_, "uAlphaFunc");
    uAlphaRef_ = glGetUniformLocation(program_, "uAlphaRef");
    uTexture_ = glGetUniformLocation(program_, "uTexture");
    return true;
}

void GlStageProgram::Use(bool pretransformed, const D3DMATRIX& wvp, float width, float height,
                         const StageSetup& stage) {
    glUseProgram(program_);
    glUniform1i(uPretransformed_, pretransformed ? 1 : 0);
    glUniform2f(uViewport_, width, height);
    // Row-vector memory read column-major is the column-vector matrix GLSL expects.
    glUniformMatrix4fv(uWvp_, 1, GL_FALSE, &wvp.m[0][0]);
    // Operation values past the range, and argument bits other than the selector and the
    // two modifiers, mean nothing to the stage.
    auto op = [](DWORD v) { return static_cast<GLint>(v <= D3DTOP_LERP ? v : 0); };
    auto arg = [](DWORD v) {
        return static_cast<GLint>(v & (D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE));
    };
    glUniform1i(uColorOp_, op(stage.colorOp));
    glUniform3i(uColorArgs_, arg(stage.colorArg0), arg(stage.colorArg1), arg(stage.colorArg2));
    glUniform1i(uAlphaOp_, op(stage.alphaOp));
    glUniform3i(uAlphaArgs_, arg(stage.alphaArg0), arg(stage.alphaArg1), arg(stage.alphaArg2));
    glUniform1i(uResultTemp_, (stage.resultArg & D3DTA_SELECTMASK) == D3DTA_TEMP ? 1 : 0);
    const D3DCOLOR f = stage.textureFactor;
    glUniform4f(uTFactor_, ((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f,
                ((f >> 24) & 0xFF) / 255.0f);
    glUniform1i(uAlphaTest_, stage.alphaTest ? 1 : 0);
    glUniform1i(uAlphaFunc_, static_cast<GLint>(stage.alphaFunc));
    glUniform1f(uAlphaRef_, static_cast<float>(stage.alphaRef & 0xFF));
    glUniform1i(uTexture_, 0);
}

}  // namespace platform
