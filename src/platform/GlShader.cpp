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
uniform int uPretransformed;
uniform vec2 uViewport;
uniform mat4 uWvp;
out vec4 vDiffuse;
out vec2 vTexCoord;
const float kTieBreak = 1.0 / 64.0;
void main() {
    vDiffuse = aDiffuse;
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

const char* kFragmentSource = R"(#version 330 core
in vec4 vDiffuse;
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform int uColorOp, uColorArg1, uColorArg2;
uniform int uAlphaOp, uAlphaArg1, uAlphaArg2;
uniform int uAlphaTest, uAlphaFunc;
uniform float uAlphaRef;
out vec4 fragColor;
vec4 Arg(int which, vec4 tex) {
    if (which == 2) return tex;   // texture
    return vDiffuse;              // diffuse, and current on the first stage
}
float Op(int op, float a, float b, float diffuse) {
    if (op == 2) return a;        // select arg 1
    if (op == 3) return b;        // select arg 2
    if (op == 4) return a * b;    // modulate
    return diffuse;               // disabled: the stage passes the vertex colour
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
    vec4 c1 = Arg(uColorArg1, tex), c2 = Arg(uColorArg2, tex);
    vec4 a1 = Arg(uAlphaArg1, tex), a2 = Arg(uAlphaArg2, tex);
    vec3 rgb = vec3(Op(uColorOp, c1.r, c2.r, vDiffuse.r), Op(uColorOp, c1.g, c2.g, vDiffuse.g),
                    Op(uColorOp, c1.b, c2.b, vDiffuse.b));
    float alpha = Op(uAlphaOp, a1.a, a2.a, vDiffuse.a);
    // The test compares 8-bit alpha with the 8-bit reference.
    if (uAlphaTest != 0 && !Compare(uAlphaFunc, floor(alpha * 255.0 + 0.5), uAlphaRef)) discard;
    fragColor = vec4(rgb, alpha);
}
)";

GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL shader compile: %s\n", log);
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
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL program link: %s\n", log);
        glDeleteProgram(program_);
        program_ = 0;
        return false;
    }
    uPretransformed_ = glGetUniformLocation(program_, "uPretransformed");
    uViewport_ = glGetUniformLocation(program_, "uViewport");
    uWvp_ = glGetUniformLocation(program_, "uWvp");
    uColorOp_ = glGetUniformLocation(program_, "uColorOp");
    uColorArg1_ = glGetUniformLocation(program_, "uColorArg1");
    uColorArg2_ = glGetUniformLocation(program_, "uColorArg2");
    uAlphaOp_ = glGetUniformLocation(program_, "uAlphaOp");
    uAlphaArg1_ = glGetUniformLocation(program_, "uAlphaArg1");
    uAlphaArg2_ = glGetUniformLocation(program_, "uAlphaArg2");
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
    glUniform1i(uColorOp_, static_cast<GLint>(stage.colorOp));
    glUniform1i(uColorArg1_, static_cast<GLint>(stage.colorArg1 & 0xF));
    glUniform1i(uColorArg2_, static_cast<GLint>(stage.colorArg2 & 0xF));
    glUniform1i(uAlphaOp_, static_cast<GLint>(stage.alphaOp));
    glUniform1i(uAlphaArg1_, static_cast<GLint>(stage.alphaArg1 & 0xF));
    glUniform1i(uAlphaArg2_, static_cast<GLint>(stage.alphaArg2 & 0xF));
    glUniform1i(uAlphaTest_, stage.alphaTest ? 1 : 0);
    glUniform1i(uAlphaFunc_, static_cast<GLint>(stage.alphaFunc));
    glUniform1f(uAlphaRef_, static_cast<float>(stage.alphaRef & 0xFF));
    glUniform1i(uTexture_, 0);
}

}  // namespace platform
