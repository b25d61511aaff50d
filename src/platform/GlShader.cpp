#include "platform/GlShader.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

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
// The shape values (kColorOp, kColorArgs: arguments 0, 1 and 2 with their modifier bits,
// kAlphaOp, kAlphaArgs, kResultTemp, kAlphaFunc: 8 when the test is off) come before it,
// as constants in a program made for one shape and as uniforms in the one for any.
const char* kFragmentSource = R"(
in vec4 vDiffuse;
in vec4 vSpecular;
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform vec4 uTFactor;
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
    vec4 c = Op(kColorOp, Arg(kColorArgs.x, tex), Arg(kColorArgs.y, tex), Arg(kColorArgs.z, tex), tex, colorOk);
    // Alpha arguments are their alpha channels.
    vec4 a = Op(kAlphaOp, Arg(kAlphaArgs.x, tex).aaaa, Arg(kAlphaArgs.y, tex).aaaa, Arg(kAlphaArgs.z, tex).aaaa,
                tex, alphaOk);
    vec4 result = vDiffuse;  // a disabled first stage passes the diffuse colour
    if (colorOk) {
        result.rgb = clamp(c.rgb, 0.0, 1.0);
        // DOTPRODUCT3 as the colour operation goes to alpha as well.
        if (kColorOp == 24) result.a = clamp(c.a, 0.0, 1.0);
        else if (alphaOk) result.a = clamp(a.a, 0.0, 1.0);
    }
    // A result written to TEMP leaves CURRENT, the stage's output, at the diffuse colour.
    if (kResultTemp != 0) result = vDiffuse;
    // The test compares 8-bit alpha with the 8-bit reference.
    if (!Compare(kAlphaFunc, floor(result.a * 255.0 + 0.5), uAlphaRef)) discard;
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

// The fragment program's head: the shape as constants, or (null) as uniforms.
std::string FragmentHead(const StageShape* shape) {
    if (!shape) {
        return "#version 330 core\n"
               "uniform int kColorOp, kAlphaOp;\n"
               "uniform ivec3 kColorArgs, kAlphaArgs;\n"
               "uniform int kResultTemp, kAlphaFunc;\n";
    }
    char head[512];
    std::snprintf(head, sizeof head,
                  "#version 330 core\n"
                  "const int kColorOp = %d, kAlphaOp = %d;\n"
                  "const ivec3 kColorArgs = ivec3(%d, %d, %d), kAlphaArgs = ivec3(%d, %d, %d);\n"
                  "const int kResultTemp = %d, kAlphaFunc = %d;\n",
                  shape->colorOp, shape->alphaOp, shape->colorArgs[0], shape->colorArgs[1], shape->colorArgs[2],
                  shape->alphaArgs[0], shape->alphaArgs[1], shape->alphaArgs[2], shape->resultTemp,
                  shape->alphaFunc);
    return head;
}

}  // namespace

StageShape StageShape::Of(const StageSetup& stage) {
    // Operation values past the range, and argument bits other than the selector and the
    // two modifiers, mean nothing to the stage.
    auto op = [](DWORD v) { return static_cast<GLint>(v <= D3DTOP_LERP ? v : 0); };
    auto arg = [](DWORD v) {
        return static_cast<GLint>(v & (D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE));
    };
    StageShape shape;
    shape.colorOp = op(stage.colorOp);
    shape.colorArgs[0] = arg(stage.colorArg0);
    shape.colorArgs[1] = arg(stage.colorArg1);
    shape.colorArgs[2] = arg(stage.colorArg2);
    shape.alphaOp = op(stage.alphaOp);
    shape.alphaArgs[0] = arg(stage.alphaArg0);
    shape.alphaArgs[1] = arg(stage.alphaArg1);
    shape.alphaArgs[2] = arg(stage.alphaArg2);
    shape.resultTemp = (stage.resultArg & D3DTA_SELECTMASK) == D3DTA_TEMP ? 1 : 0;
    // Functions past ALWAYS pass everything, as ALWAYS does.
    shape.alphaFunc = stage.alphaTest && stage.alphaFunc >= 1 && stage.alphaFunc <= 8 ? static_cast<GLint>(stage.alphaFunc) : 8;
    return shape;
}

GlStageProgram::~GlStageProgram() {
    for (const Variant& v : variants_) glDeleteProgram(v.program);
    if (general_.program) glDeleteProgram(general_.program);
    if (vertexShader_) glDeleteShader(vertexShader_);
}

bool GlStageProgram::Build(const char* vertexSource) {
    vertexShader_ = Compile(GL_VERTEX_SHADER, vertexSource ? vertexSource : kVertexSource);
    if (!vertexShader_) return false;
    variants_.reserve(kMaxShapes);  // what Select hands out stays where it is
    // The stage as a device starts with it: the texture modulated by the diffuse colour.
    StageSetup first{D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT,
                     false, D3DCMP_ALWAYS, 0};
    return Select(StageShape::Of(first)) != nullptr;
}

bool GlStageProgram::Link(const StageShape* shape, Variant& out) const {
    const std::string fragment = FragmentHead(shape) + kFragmentSource;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment.c_str());
    if (!fs) return false;
    GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader_);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDetachShader(program, vertexShader_);
    glDeleteShader(fs);
    if (!Succeeded(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "program link")) {
        glDeleteProgram(program);
        return false;
    }
    out.program = program;
    static const std::pair<GLint Variant::*, const char*> kUniforms[] = {
        {&Variant::uPretransformed, "uPretransformed"}, {&Variant::uViewport, "uViewport"},
        {&Variant::uWvp, "uWvp"},                       {&Variant::uTFactor, "uTFactor"},
        {&Variant::uAlphaRef, "uAlphaRef"},             {&Variant::uTexture, "uTexture"},
        {&Variant::uConstants, "uC"},                   {&Variant::uColorOp, "kColorOp"},
        {&Variant::uColorArgs, "kColorArgs"},           {&Variant::uAlphaOp, "kAlphaOp"},
        {&Variant::uAlphaArgs, "kAlphaArgs"},           {&Variant::uResultTemp, "kResultTemp"},
        {&Variant::uAlphaFunc, "kAlphaFunc"},
    };
    for (const auto& [member, name] : kUniforms) out.*member = glGetUniformLocation(program, name);
    return true;
}

GlStageProgram::Variant* GlStageProgram::Select(const StageShape& shape) {
    if (!vertexShader_) return nullptr;
    for (Variant& v : variants_)
        if (v.shape == shape) return v.program ? &v : General();
    // A program of its own for each shape while they are few (a game uses a handful): its
    // constants fold the stage's switches away, which a software rasterizer otherwise runs
    // for every pixel. Past that, one program takes every shape through uniforms.
    if (variants_.size() < kMaxShapes) {
        Variant v;
        v.shape = shape;
        const bool linked = Link(&shape, v);
        variants_.push_back(v);  // one that does not link is not tried again
        if (linked) return &variants_.back();
    }
    return General();
}

GlStageProgram::Variant* GlStageProgram::General() {
    if (!general_.program && !generalFailed_) generalFailed_ = !Link(nullptr, general_);
    return general_.program ? &general_ : nullptr;
}

void GlStageProgram::Use(bool pretransformed, const D3DMATRIX& wvp, float width, float height,
                         const StageSetup& stage) {
    const StageShape shape = StageShape::Of(stage);
    current_ = Select(shape);
    if (!current_) {
        glUseProgram(0);
        return;
    }
    Variant& v = *current_;
    glUseProgram(v.program);
    const bool all = !v.valuesSet;
    v.valuesSet = true;
    const int pre = pretransformed ? 1 : 0;
    if (all || v.pretransformed != pre) {
        v.pretransformed = pre;
        glUniform1i(v.uPretransformed, pre);
    }
    if (all || v.viewport[0] != width || v.viewport[1] != height) {
        v.viewport[0] = width;
        v.viewport[1] = height;
        glUniform2f(v.uViewport, width, height);
    }
    if (all || std::memcmp(&v.wvp, &wvp, sizeof wvp) != 0) {
        v.wvp = wvp;
        // Row-vector memory read column-major is the column-vector matrix GLSL expects.
        glUniformMatrix4fv(v.uWvp, 1, GL_FALSE, &wvp.m[0][0]);
    }
    if (&v == &general_ && (all || !(v.anyShape == shape))) {
        v.anyShape = shape;
        glUniform1i(v.uColorOp, shape.colorOp);
        glUniform3i(v.uColorArgs, shape.colorArgs[0], shape.colorArgs[1], shape.colorArgs[2]);
        glUniform1i(v.uAlphaOp, shape.alphaOp);
        glUniform3i(v.uAlphaArgs, shape.alphaArgs[0], shape.alphaArgs[1], shape.alphaArgs[2]);
        glUniform1i(v.uResultTemp, shape.resultTemp);
        glUniform1i(v.uAlphaFunc, shape.alphaFunc);
    }
    const D3DCOLOR f = stage.textureFactor;
    if (all || v.textureFactor != f) {
        v.textureFactor = f;
        glUniform4f(v.uTFactor, ((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f,
                    ((f >> 24) & 0xFF) / 255.0f);
    }
    if (all || v.alphaRef != (stage.alphaRef & 0xFF)) {
        v.alphaRef = stage.alphaRef & 0xFF;
        glUniform1f(v.uAlphaRef, static_cast<float>(v.alphaRef));
    }
    if (all) glUniform1i(v.uTexture, 0);
}

void GlStageProgram::Abandon() {
    variants_.clear();
    general_ = Variant();
    generalFailed_ = false;
    current_ = nullptr;
    vertexShader_ = 0;
}

}  // namespace platform
