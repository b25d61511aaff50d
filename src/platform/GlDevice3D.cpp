/*
 * Carries out Direct3D 8 style calls on an OpenGL 3.3 context. The Set methods mostly just store
 * values; a draw checks its input, turns the stored values into GL state, uploads vertices and
 * indices, and issues one GL call. Frames are drawn either straight into the window's buffer or
 * into a framebuffer of the device's own, which PresentRegion scales into the window; ChooseTarget
 * decides which. SDL's event watch reports window changes through two atomic flags, which
 * TakePictureLost and ChooseTarget consume between frames. The GL calls need the device's context
 * to be current on the calling thread.
 */
#include "platform/GlDeviceInternal.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "platform/DeviceTesting.h"
#include "platform/ErrorLog.h"
#include "platform/GlBuffers.h"
#include "platform/GlPresenter.h"
#include "platform/GlShader.h"
#include "platform/GpuTexture.h"
#include "platform/Math.h"
#include "platform/PresentFit.h"
#include "platform/SdlInternal.h"
#include "platform/VertexShaderTranslator.h"

namespace platform {
namespace {

uint32_t g_glMaxTextureSize = 0;  // read from the first context made

// Byte offsets of the fields inside one vertex, where -1 marks a field the format lacks. Only `ok`
// tells whether the layout may be used: a refused format can still leave a size behind.
struct VertexLayout {
    bool ok = false;
    bool pretransformed = false;
    uint32_t size = 0;
    int diffuseOffset = -1;
    int specularOffset = -1;
    int texOffset = -1;
};

// The vertex formats the device can draw: XYZ or XYZRHW, then optional normal, point size,
// diffuse and specular, then up to eight two-float texture coordinates. Anything else
// (blend weights, other coordinate sizes, unknown bits) is refused.
VertexLayout ParseVertexFormat(DWORD fvf) {
    constexpr DWORD kPointSize = 0x020;
    constexpr DWORD kKnown = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | kPointSize | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                             D3DFVF_TEXCOUNT_MASK;
    VertexLayout layout;
    // The fields are laid out in a fixed order, so each offset is the size summed so far. XYZRHW
    // with diffuse and one texture coordinate gives diffuse at 16, texture at 20 and 28 bytes in
    // all; XYZ with a normal and one coordinate gives texture at 24 and 32 bytes.
    if (fvf & ~kKnown) return layout;
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZ) {
        layout.size = 12;
    } else if (position == D3DFVF_XYZRHW) {
        layout.size = 16;
        layout.pretransformed = true;
    } else {
        return layout;
    }
    if (fvf & D3DFVF_NORMAL) layout.size += 12;
    if (fvf & kPointSize) layout.size += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuseOffset = static_cast<int>(layout.size);
        layout.size += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.specularOffset = static_cast<int>(layout.size);
        layout.size += 4;
    }
    DWORD texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (texCount > 8) return layout;
    // Only the first coordinate pair gets an offset, as draws read just that one; the others count
    // towards the vertex size, so that the stride check covers them.
    if (texCount > 0) layout.texOffset = static_cast<int>(layout.size);
    layout.size += texCount * 8;
    layout.ok = true;
    return layout;
}

// Indices a draw of `primitives` primitives reads; 0 for an unknown type.
uint64_t IndexCountOf(D3DPRIMITIVETYPE type, uint32_t primitives) {
    // Widened to 64 bits so that three times a large primitive count cannot wrap. Strips and fans
    // give 1 or 2 even for zero primitives, which is why Draw tests the primitive count on its
    // own.
    uint64_t n = primitives;
    switch (type) {
        case D3DPT_POINTLIST: return n;
        case D3DPT_LINELIST: return n * 2;
        case D3DPT_LINESTRIP: return n + 1;
        case D3DPT_TRIANGLELIST: return n * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return n + 2;
    }
    return 0;
}

GLenum GlPrimitive(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST: return GL_POINTS;
        case D3DPT_LINELIST: return GL_LINES;
        case D3DPT_LINESTRIP: return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    }
    // Draw refuses an unknown type before it gets here, because IndexCountOf gives 0 for it.
    return GL_TRIANGLES;
}

GLenum GlCompare(DWORD func) {
    switch (func) {
        case D3DCMP_NEVER: return GL_NEVER;
        case D3DCMP_LESS: return GL_LESS;
        case D3DCMP_EQUAL: return GL_EQUAL;
        case D3DCMP_LESSEQUAL: return GL_LEQUAL;
        case D3DCMP_GREATER: return GL_GREATER;
        case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
        // Values outside the enumeration, including an unset 0, let everything pass.
        default: return GL_ALWAYS;
    }
}

// One blend factor. The back buffer has no alpha of its own, so its alpha reads as 1:
// DESTALPHA is one, INVDESTALPHA zero, and SRCALPHASAT (min(As, 1 - Ad)) zero.
GLenum GlBlend(DWORD blend) {
    switch (blend) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_ONE;
        case D3DBLEND_INVDESTALPHA: return GL_ZERO;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT: return GL_ZERO;
        default: return GL_ONE;
    }
}

// The source and destination factors; BOTHSRCALPHA and BOTHINVSRCALPHA as the source
// factor set both and override the destination factor.
void GlBlendPair(DWORD source, DWORD dest, GLenum& glSource, GLenum& glDest) {
    if (source == D3DBLEND_BOTHSRCALPHA) {
        glSource = GL_SRC_ALPHA;
        glDest = GL_ONE_MINUS_SRC_ALPHA;
    } else if (source == D3DBLEND_BOTHINVSRCALPHA) {
        glSource = GL_ONE_MINUS_SRC_ALPHA;
        glDest = GL_SRC_ALPHA;
    } else {
        glSource = GlBlend(source);
        glDest = GlBlend(dest);
    }
}

GLint GlAddress(DWORD mode) {
    switch (mode) {
        case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        // Any other mode, an unset 0 among them, repeats the texture.
        default: return GL_REPEAT;
    }
}

// Neither result looks at mip levels, so a texture with just one level is complete for GL. Filters
// other than linear come out as nearest.
GLint GlFilter(DWORD filter) { return filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST; }

// Decides three things together: whether a stencil clear is allowed, whether the window's buffer
// needs stencil bits, and which depth format our own buffer gets.
bool HasStencil(D3DFORMAT format) {
    return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4;
}

// One vertex shader made by CreateVertexShader. It starts with translated source in pendingGlsl
// and no program; BuildPendingShader turns the one into the other at the first draw. With both
// empty the build has failed, and draws with the shader are refused.
struct ShaderRecord {
    std::vector<DWORD> declaration;
    std::vector<DWORD> function;
    // The translated program with the stage-0 fragment side, and what it reads.
    std::unique_ptr<GlStageProgram> program;
    // The translated source until the first draw builds the program (start-up makes shaders
    // that may never draw).
    std::string pendingGlsl;
    // Where each input register lies in a vertex. Draw refuses a stride below vertexSize, so that
    // no input reaches past its own vertex.
    std::vector<VertexShaderInput> inputs;
    uint32_t vertexSize = 0;
};

// Feeds each declared input register from the vertex bytes bound to GL_ARRAY_BUFFER.
void BindShaderInputs(const std::vector<VertexShaderInput>& inputs, uint32_t stride) {
    for (const VertexShaderInput& input : inputs) {
        const GLuint location = input.reg;
        // With a buffer bound to GL_ARRAY_BUFFER, GL takes this pointer argument as a byte offset
        // into that buffer, not as an address.
        const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(input.offset));
        const GLsizei s = static_cast<GLsizei>(stride);
        glEnableVertexAttribArray(location);
        switch (input.type) {
            case D3DVSDT_FLOAT1:
            case D3DVSDT_FLOAT2:
            case D3DVSDT_FLOAT3:
            case D3DVSDT_FLOAT4:
                // The float types are numbered in a row, so FLOAT3 gives 3 components. Components
                // the vertex does not supply read as 0, and the fourth as 1, by GL's rule.
                glVertexAttribPointer(location, static_cast<GLint>(input.type - D3DVSDT_FLOAT1 + 1), GL_FLOAT, GL_FALSE,
                                      s, offset);
                break;
            case D3DVSDT_D3DCOLOR:
                // Bytes b, g, r, a read as (r, g, b, a) from 0 to 1.
                glVertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, offset);
                break;
            // Neither bytes nor shorts are normalised: a stored 200 reaches the shader as 200.0,
            // as an index or a raw number needs.
            case D3DVSDT_UBYTE4: glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_FALSE, s, offset); break;
            case D3DVSDT_SHORT2: glVertexAttribPointer(location, 2, GL_SHORT, GL_FALSE, s, offset); break;
            case D3DVSDT_SHORT4: glVertexAttribPointer(location, 4, GL_SHORT, GL_FALSE, s, offset); break;
            default: glDisableVertexAttribArray(location); break;
        }
    }
}

// Enabled arrays are part of the vertex array object, which fixed-function draws share, so this
// has to run while that object is still bound.
void UnbindShaderInputs(const std::vector<VertexShaderInput>& inputs) {
    for (const VertexShaderInput& input : inputs) glDisableVertexAttribArray(input.reg);
}

// Render states, stage states, transforms and textures live here as plain values and reach GL in
// ApplyDrawStates, so callers may set them in any order between draws. Once Init has succeeded
// there is a target: either direct_ is true or fbo_ is not 0. The device owns its context, but
// neither the window nor the textures and buffers bound to it.
class GlDevice3D final : public Device3D, public DeviceLossSimulation, public PresentTesting {
public:
    GlDevice3D(SDL_Window* window, SDL_GLContext context)
        : window_(window), windowId_(SDL_GetWindowID(window)), context_(context) {
        // SDL calls the watch as events are added, possibly on another thread, which is why the
        // two flags it sets are atomic. It holds `this`, so the device must not move.
        SDL_AddEventWatch(&GlDevice3D::WatchWindow, this);
    }

    ~GlDevice3D() override {
        // Removed first, so that no event reaches a device that is being taken apart.
        SDL_DelEventWatch(&GlDevice3D::WatchWindow, this);
        // The window may already be gone (a device left to the end of the program): then
        // only the context is let go, as nothing can be made current on it any more.
        if (SDL_Window* window = SDL_GetWindowFromID(windowId_); window == window_) {
            SDL_GL_MakeCurrent(window_, context_);
            DestroyTargets();
            if (vao_) glDeleteVertexArrays(1, &vao_);
            if (vbo_) glDeleteBuffers(1, &vbo_);
            if (ibo_) glDeleteBuffers(1, &ibo_);
            if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
            if (sampler_) glDeleteSamplers(1, &sampler_);
            // The programs are let go here, while the context is still current. Left to the member
            // destructors they would go after SDL_GL_DeleteContext.
            shaders_.clear();
            program_.reset();
            SDL_GL_MakeCurrent(window_, nullptr);
        } else {
            if (program_) program_->Abandon();  // its GL names went with the context
            for (auto& shader : shaders_)
                if (shader.second.program) shader.second.program->Abandon();
        }
        SDL_GL_DeleteContext(context_);
    }

    // Needs the context to be current. The order matters: the version comes before any 3.3 call,
    // and the window buffer's depth bits before ApplyPresent, whose ChooseTarget compares them. On
    // false the caller drops the device, and its destructor frees whatever was made, as names
    // still 0 are skipped.
    bool Init(const D3DPRESENT_PARAMETERS& params) {
        // The version is ten times the major number plus the minor one, so 33 stands for 3.3.
        if (epoxy_gl_version() < 33) {
            LogError("graphics: OpenGL 3.3 is needed, the context has %d.%d", epoxy_gl_version() / 10,
                     epoxy_gl_version() % 10);
            return false;
        }
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        if (maxSize > 0) g_glMaxTextureSize = static_cast<uint32_t>(maxSize);
        program_.reset(new (std::nothrow) GlStageProgram);
        if (!program_ || !program_->Build()) return false;
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        glGenSamplers(1, &sampler_);
        // A single opaque white texel stands in for a missing texture, so modulating with it
        // leaves the other colour unchanged and no separate untextured program is needed.
        glGenTextures(1, &whiteTexture_);
        glBindTexture(GL_TEXTURE_2D, whiteTexture_);
        const uint8_t white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glBindTexture(GL_TEXTURE_2D, 0);
        ResetStates();
        presenter_.Detect(window_);
        ReadWindowBufferDepth();
        if (!ApplyPresent(params)) return false;
        // ReadWindowBufferDepth has emptied GL's error queue, so an error found here was raised
        // after it.
        return glGetError() == GL_NO_ERROR;
    }

    HRESULT TestCooperativeLevel() override {
        // Each call uses up one lost check. After SimulateLoss(2) two calls answer
        // D3DERR_DEVICELOST and the third D3DERR_DEVICENOTRESET, which then lasts until Reset
        // succeeds.
        if (lostChecks_ > 0) {
            --lostChecks_;
            return D3DERR_DEVICELOST;
        }
        return notReset_ ? D3DERR_DEVICENOTRESET : D3D_OK;
    }

    HRESULT Reset(const D3DPRESENT_PARAMETERS& params) override {
        if (lostChecks_ > 0) return D3DERR_DEVICELOST;
        // A reset is refused while default-pool buffers live; a failed reset leaves the
        // device waiting for another one.
        if (buffers_->defaultPoolCount > 0) {
            notReset_ = true;
            return D3DERR_INVALIDCALL;
        }
        // Another context may have become current since the last frame, and ApplyPresent issues GL
        // calls.
        SDL_GL_MakeCurrent(window_, context_);
        if (!ApplyPresent(params)) {
            notReset_ = true;
            return D3DERR_NOTAVAILABLE;
        }
        // Puts the states back to their defaults and unbinds textures, buffers and the vertex
        // shader. The shaders themselves and the constant registers survive, so their handles stay
        // valid after a reset.
        ResetStates();
        notReset_ = false;
        inScene_ = false;
        return D3D_OK;
    }

    HRESULT Clear(DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
        if (!(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) return D3DERR_INVALIDCALL;
        // Refused before any part of the clear is done, so the target and the depth buffer stay as
        // they were.
        if ((flags & D3DCLEAR_STENCIL) && !HasStencil(depthFormat_)) return D3DERR_INVALIDCALL;
        glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer());
        glViewport(0, 0, width_, height_);
        // glClear obeys the scissor rectangle but not the viewport.
        ApplyScissor();
        GLbitfield mask = 0;
        if (flags & D3DCLEAR_TARGET) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // The colour is 0xAARRGGBB: 0x00FF8000 clears to red 1.0, green 128/255 (about 0.5)
            // and blue 0. Its alpha is dropped in favour of 1, as the picture counts as opaque.
            glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                         1.0f);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & D3DCLEAR_ZBUFFER) {
            // glClear obeys the write masks, and a draw with D3DRS_ZWRITEENABLE off leaves the
            // depth mask off. Without this line the depth buffer would then keep its old values.
            glDepthMask(GL_TRUE);
            glClearDepth(std::clamp(z, 0.0f, 1.0f));
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (flags & D3DCLEAR_STENCIL) {
            glStencilMask(0xFF);
            glClearStencil(static_cast<GLint>(stencil & 0xFF));
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        glClear(mask);
        return D3D_OK;
    }

    // Only the pairing of BeginScene and EndScene is checked; clears and draws do not ask whether
    // a scene is open.
    HRESULT BeginScene() override {
        if (inScene_) return D3DERR_INVALIDCALL;
        inScene_ = true;
        return D3D_OK;
    }

    HRESULT EndScene() override {
        if (!inScene_) return D3DERR_INVALIDCALL;
        inScene_ = false;
        return D3D_OK;
    }

    // May run on a thread without the GL context, so it does nothing but set the atomic flags; the
    // work follows in ChooseTarget and TakePictureLost. SDL ignores what an event watch returns.
    static int WatchWindow(void* self, SDL_Event* event) {
        auto* device = static_cast<GlDevice3D*>(self);
        if (event->type == SDL_WINDOWEVENT && event->window.windowID == device->windowId_) {
            switch (event->window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    device->sizeMayHaveChanged_ = true;
                    device->pictureLost_ = true;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                    device->pictureLost_ = true;
                    break;
                default:
                    break;
            }
        }
        return 0;
    }

    HRESULT SetScissorRect(const int* ltrb) override {
        if (!ltrb) {
            scissorOn_ = false;
            return D3D_OK;
        }
        // Clamped to the back buffer, so a rectangle that hangs over an edge is cut and one wholly
        // outside comes out empty and is refused. Only the numbers are kept here; ApplyScissor
        // hands them to GL at the next clear or draw.
        const int left = std::clamp(ltrb[0], 0, width_), right = std::clamp(ltrb[2], 0, width_);
        const int top = std::clamp(ltrb[1], 0, height_), bottom = std::clamp(ltrb[3], 0, height_);
        if (right <= left || bottom <= top) return D3DERR_INVALIDCALL;
        // GL counts rows from the bottom of the back buffer.
        scissor_[0] = left;
        // On a back buffer 480 rows high, a rectangle from row 100 to row 200 starts at 480 - 200
        // = 280 from the bottom.
        scissor_[1] = height_ - bottom;
        scissor_[2] = right - left;
        scissor_[3] = bottom - top;
        scissorOn_ = true;
        return D3D_OK;
    }

    // The rectangle of SetScissorRect, or none.
    void ApplyScissor() {
        if (!scissorOn_) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        glScissor(scissor_[0], scissor_[1], scissor_[2], scissor_[3]);
    }

    bool TakePictureLost() override {
        // Meant to be called between frames: this is where the target may move between the
        // window's buffer and ours after a resize. It comes first because it can itself set
        // pictureLost_, which is read below.
        const bool moved = ChooseTarget();
        int drawableW = 0, drawableH = 0;
        presenter_.GetBufferSize(drawableW, drawableH);
        // Before the first present the stored size is -1, so this is true then.
        const bool resized = drawableW != presentedW_ || drawableH != presentedH_;
        // The exchange stands first so that it always runs: behind a true `resized` it would be
        // skipped, and the flag would force one more present later. Reading and clearing in one
        // step keeps an event from getting lost in between.
        return pictureLost_.exchange(false) || resized || moved;
    }

    HRESULT Present() override { return PresentRegion(nullptr); }

    HRESULT PresentRegion(const int* ltrb) override {
        // Nothing is shown until a successful Reset, even after the simulated lost checks have run
        // out.
        if (lostChecks_ > 0 || notReset_) return D3DERR_DEVICELOST;
        int drawableW = 0, drawableH = 0;
        presenter_.GetBufferSize(drawableW, drawableH);
        // Remembered so that TakePictureLost notices a size change for which no event came.
        presentedW_ = drawableW;
        presentedH_ = drawableH;
        lastPresentWasRegion_ = false;
        if (direct_) {
            // Drawn in the window's own buffer: nothing to copy but the present itself.
            int rect[4] = {};
            // A null rectangle, or one wholly outside the back buffer, presents everything.
            const bool region = ltrb && ToGlRect(ltrb, rect);
            lastPresentWasRegion_ = presenter_.Present(region ? rect : nullptr) && region;
            return D3D_OK;
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, drawableW, drawableH);
        // The scissor test would limit both the clear and the blit to the last rectangle drawn in.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        PresentFit fit;
        // From here on the whole window is redrawn, whatever rectangle was passed, because our
        // buffer is copied across in full.
        const bool fits = FitPicture(drawableW, drawableH, width_, height_, fit);
        // Bars only where the picture does not cover the window.
        if (!fits || fit.x != 0 || fit.y != 0 || fit.width != drawableW || fit.height != drawableH) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        if (fits) {
            // Scaled to fit, the aspect kept, centred between black bars; the same placement
            // maps the mouse back, so the bar above is the one measured (GL counts from below).
            int w = fit.width, h = fit.height, x = fit.x, y = drawableH - fit.y - fit.height;
            // The placement above is measured from the top and turned round for GL: in a window
            // 1000 high, a picture 799 high with a bar of 100 above it starts at 1000 - 100 - 799
            // = 101 from the bottom.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
            // At equal size the pixels are copied exactly; only a scaled picture is smoothed.
            glBlitFramebuffer(0, 0, width_, height_, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT,
                              (w == width_ && h == height_) ? GL_NEAREST : GL_LINEAR);
        }
        presenter_.Present(nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        return D3D_OK;
    }

    // Stored as given; the three matrices are multiplied afresh at each draw, so the order in
    // which they are set does not matter.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& matrix) override {
        D3DMATRIX* slot = TransformSlot(type);
        if (!slot) return D3DERR_INVALIDCALL;
        *slot = matrix;
        return D3D_OK;
    }

    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* out) override {
        D3DMATRIX* slot = TransformSlot(type);
        if (!slot || !out) return D3DERR_INVALIDCALL;
        *out = *slot;
        return D3D_OK;
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE type, DWORD value) override {
        // Only the state number is checked, since it indexes the array. Any value is kept and can
        // be read back; at a draw, helpers such as GlCompare map unknown ones to a fallback.
        if (type >= static_cast<DWORD>(kRenderStateCount)) return D3DERR_INVALIDCALL;
        renderStates_[type] = value;
        return D3D_OK;
    }

    HRESULT GetRenderState(D3DRENDERSTATETYPE type, DWORD* out) override {
        if (type >= static_cast<DWORD>(kRenderStateCount) || !out) return D3DERR_INVALIDCALL;
        *out = renderStates_[type];
        return D3D_OK;
    }

    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        if (stage >= static_cast<DWORD>(kTextureStageCount) || type >= static_cast<DWORD>(kTextureStageStateCount))
            return D3DERR_INVALIDCALL;
        stageStates_[stage][type] = value;
        return D3D_OK;
    }

    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* out) override {
        if (stage >= static_cast<DWORD>(kTextureStageCount) || type >= static_cast<DWORD>(kTextureStageStateCount) ||
            !out)
            return D3DERR_INVALIDCALL;
        *out = stageStates_[stage][type];
        return D3D_OK;
    }

    HRESULT SetTexture(DWORD stage, GpuTexture* texture) override {
        if (stage >= static_cast<DWORD>(kTextureStageCount)) return D3DERR_INVALIDCALL;
        // A plain pointer without ownership. The texture of stage 0 is bound at every draw, so it
        // must still be alive then or have been replaced by null.
        textures_[stage] = texture;
        return D3D_OK;
    }

    GpuTexture* GetTexture(DWORD stage) override {
        return stage < static_cast<DWORD>(kTextureStageCount) ? textures_[stage] : nullptr;
    }

    HRESULT SetLight(DWORD index, const D3DLIGHT8& light) override {
        // The map makes the slot on first use, zeroed and disabled, so a light can be set and
        // enabled in either order and its index may be any number.
        lights_[index].light = light;
        return D3D_OK;
    }

    HRESULT LightEnable(DWORD index, int enable) override {
        lights_[index].enabled = enable != 0;
        return D3D_OK;
    }

    HRESULT CreateIndexBuffer(uint32_t length, DWORD, D3DFORMAT format, D3DPOOL pool,
                              std::unique_ptr<GpuIndexBuffer>* out) override {
        if (!out) return D3DERR_INVALIDCALL;
        // Emptied before the checks, so the caller holds no buffer after a failure; whatever it
        // held before is gone as well.
        out->reset();
        if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
        // The buffer shares buffers_, through which it counts itself for Reset and unbinds itself
        // when it is destroyed. CreateVertexBuffer does the same.
        std::unique_ptr<GlIndexBuffer> buffer(new (std::nothrow) GlIndexBuffer(length, format, pool, buffers_));
        if (!buffer || !buffer->Valid()) return D3DERR_OUTOFVIDEOMEMORY;
        *out = std::move(buffer);
        return D3D_OK;
    }

    HRESULT CreateVertexBuffer(uint32_t length, DWORD, DWORD, D3DPOOL pool,
                               std::unique_ptr<GpuVertexBuffer>* out) override {
        if (!out) return D3DERR_INVALIDCALL;
        out->reset();
        if (length == 0) return D3DERR_INVALIDCALL;
        std::unique_ptr<GlVertexBuffer> buffer(new (std::nothrow) GlVertexBuffer(length, pool, buffers_));
        if (!buffer || !buffer->Valid()) return D3DERR_OUTOFVIDEOMEMORY;
        *out = std::move(buffer);
        return D3D_OK;
    }

    HRESULT SetStreamSource(DWORD stream, GpuVertexBuffer* buffer, uint32_t stride) override {
        if (stream != 0) return D3DERR_INVALIDCALL;
        // Only this device's buffers: they unbind themselves from it when they go.
        auto* vertices = dynamic_cast<GlVertexBuffer*>(buffer);
        // A buffer of another device would clear that device's binding when destroyed and leave a
        // dangling pointer here. Null passes the test and unbinds.
        if (buffer && (!vertices || vertices->State() != buffers_.get())) return D3DERR_INVALIDCALL;
        buffers_->stream = vertices;
        streamStride_ = stride;
        return D3D_OK;
    }

    HRESULT SetIndices(GpuIndexBuffer* buffer, uint32_t baseVertexIndex) override {
        auto* indices = dynamic_cast<GlIndexBuffer*>(buffer);
        if (buffer && (!indices || indices->State() != buffers_.get())) return D3DERR_INVALIDCALL;
        buffers_->indices = indices;
        // Added to every index at the draw: with a base of 100, index 3 reads vertex 103.
        baseVertex_ = baseVertexIndex;
        return D3D_OK;
    }

    HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, uint32_t functionBytes, DWORD* handle,
                               DWORD) override {
        if (!handle || !declaration) return D3DERR_INVALIDCALL;
        *handle = 0;
        ShaderRecord record;
        // The declaration is our own token list; it must end within a sane length.
        constexpr int kMaxDeclarationTokens = 64;
        for (int i = 0;; ++i) {
            // Tested before the token is read, so at most 64 tokens are looked at and the end
            // token must be among them. It is copied too, as the translator gets the full list.
            if (i == kMaxDeclarationTokens) return D3DERR_INVALIDCALL;
            record.declaration.push_back(declaration[i]);
            if (declaration[i] == D3DVSD_END()) break;
        }
        // The function comes from a file: whole tokens, the vs 1.1 version first, an end
        // token inside.
        if (!function || functionBytes < 8 || functionBytes % 4 != 0) return D3DERR_INVALIDCALL;
        uint32_t tokens = functionBytes / 4;
        if (function[0] != D3DVS_VERSION(1, 1)) return D3DERR_INVALIDCALL;
        uint32_t end = 1;
        while (end < tokens && function[end] != D3DVS_END_TOKEN) ++end;
        // With 12 bytes there are 3 tokens; an end token in the last place stops the search at 2
        // and passes, while without one the search reaches 3 and the function is refused. Whatever
        // follows the end token is left out of the copy.
        if (end == tokens) return D3DERR_INVALIDCALL;
        record.function.assign(function, function + end + 1);
        // Run as a GL program: what the translator or GL cannot take is refused.
        TranslatedVertexShader translated;
        std::string error;
        if (!TranslateVertexShader(record.declaration.data(), record.declaration.size(), record.function.data(),
                                   record.function.size(), &translated, &error)) {
            std::fprintf(stderr, "GL device: vertex shader refused: %s\n", error.c_str());
            return D3DERR_INVALIDCALL;
        }
        // Only the translation has been tested so far. GL sees the source at the first draw, so a
        // source it rejects makes that draw fail, not this call.
        record.pendingGlsl = std::move(translated.glsl);
        record.inputs = std::move(translated.inputs);
        record.vertexSize = translated.vertexSize;
        // Bit 0 tells a handle from a vertex format, which SetVertexShader and Draw rely on. The
        // first shader gets 3, the second 5.
        DWORD id = (nextShader_++ << 1) | 1;
        shaders_[id] = std::move(record);
        *handle = id;
        return D3D_OK;
    }

    HRESULT DeleteVertexShader(DWORD handle) override {
        if (!shaders_.erase(handle)) return D3DERR_INVALIDCALL;
        // Zero describes no drawable format, so draws are refused until another shader or format
        // is set.
        if (vertexShader_ == handle) vertexShader_ = 0;
        return D3D_OK;
    }

    HRESULT SetVertexShader(DWORD handle) override {
        // Both kinds are checked before the value is stored, so a refusal leaves the earlier
        // choice in force.
        if (handle & 1) {
            if (!shaders_.count(handle)) return D3DERR_INVALIDCALL;
        } else if (!ParseVertexFormat(handle).ok) {
            return D3DERR_INVALIDCALL;
        }
        vertexShader_ = handle;
        return D3D_OK;
    }

    HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override {
        // The register is compared first so that the unsigned subtraction cannot wrap. At the last
        // register a count of 1 still fits and 2 is refused; one past it, only a count of 0
        // passes.
        if (!data || reg > static_cast<DWORD>(kVertexShaderConstantCount) ||
            count > static_cast<DWORD>(kVertexShaderConstantCount) - reg)
            return D3DERR_INVALIDCALL;
        // Kept in memory and sent to GL as a whole by DrawShaded, so changes between draws cost no
        // GL calls.
        std::memcpy(&constants_[reg * 4], data, count * 4 * sizeof(float));
        return D3D_OK;
    }

    HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) override {
        if (!data || reg > static_cast<DWORD>(kVertexShaderConstantCount) ||
            count > static_cast<DWORD>(kVertexShaderConstantCount) - reg)
            return D3DERR_INVALIDCALL;
        std::memcpy(data, &constants_[reg * 4], count * 4 * sizeof(float));
        return D3D_OK;
    }

    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t vertexCount,
                                   uint32_t primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                   const void* vertices, uint32_t stride) override {
        if (!indices || !vertices) return D3DERR_INVALIDCALL;
        if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
        // Vertices are counted from the start of `vertices`, not from minIndex: minIndex 4 with 8
        // vertices gives 12, all of which the caller must have in memory, as all are uploaded. The
        // sum is made in 64 bits so that it cannot wrap.
        uint64_t vertexEnd = static_cast<uint64_t>(minIndex) + vertexCount;
        return Draw(type, primitiveCount, static_cast<const uint8_t*>(indices), indexFormat, 0,
                    static_cast<const uint8_t*>(vertices), vertexEnd, stride);
    }

    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                 uint32_t primitiveCount) override {
        (void)minIndex;
        (void)vertexCount;
        // These are null when nothing is bound or when the bound buffer has been destroyed, as it
        // unbinds itself.
        const GlVertexBuffer* stream = buffers_->stream;
        const GlIndexBuffer* indices = buffers_->indices;
        if (!stream || !indices || streamStride_ == 0) return D3DERR_INVALIDCALL;
        uint32_t indexSize = indices->Format() == D3DFMT_INDEX32 ? 4 : 2;
        uint64_t count = IndexCountOf(type, primitiveCount);
        // A 12-byte buffer of 16-bit indices holds 6: a triangle starting at index 3 ends exactly
        // at 6 and passes, one starting at 4 is refused. This must precede Draw, which reads the
        // indices without knowing how long the buffer is.
        if (static_cast<uint64_t>(startIndex) + count > indices->Length() / indexSize) return D3DERR_INVALIDCALL;
        // The division drops a partial vertex at the end: 100 bytes at stride 32 make 3 vertices.
        // The whole buffer sets the limit, not the range the caller names, and all those vertices
        // are uploaded at each draw.
        uint64_t vertexEnd = stream->Length() / streamStride_;
        return Draw(type, primitiveCount, indices->Bytes() + static_cast<size_t>(startIndex) * indexSize,
                    indices->Format(), baseVertex_, stream->Bytes(), vertexEnd, streamStride_);
    }

    HRESULT ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height) override {
        if (!pixels || !width || !height || (!direct_ && !fbo_)) return D3DERR_INVALIDCALL;
        std::vector<uint32_t> rows(static_cast<size_t>(width_) * height_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, TargetFramebuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // This pair of format and type packs each pixel into one 32-bit number, 0xAARRGGBB,
        // whatever the machine's byte order.
        glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
        if (glGetError() != GL_NO_ERROR) return D3DERR_INVALIDCALL;
        // The caller's outputs are touched only after the read has succeeded.
        pixels->resize(rows.size());
        // GL keeps the bottom row first; the back buffer has no alpha.
        for (int y = 0; y < height_; ++y) {
            const uint32_t* src = &rows[static_cast<size_t>(height_ - 1 - y) * width_];
            uint32_t* dst = &(*pixels)[static_cast<size_t>(y) * width_];
            for (int x = 0; x < width_; ++x) dst[x] = src[x] | 0xFF000000u;
        }
        *width = width_;
        *height = height_;
        return D3D_OK;
    }

    void SimulateLoss(int lostChecks) override {
        // A negative count is taken as 0. Even with 0 the device stays unusable until it is reset.
        lostChecks_ = std::max(0, lostChecks);
        notReset_ = true;
    }

    PresentInfo GetPresentInfo() override {
        return {direct_, presenter_.CanPresentRegion(), lastPresentWasRegion_};
    }

    void KeepOwnBackBuffer(bool on) override {
        ownBufferForced_ = on;
        // The buffer that now receives the frames does not hold the last picture, so the next
        // frame has to be presented in full.
        if (ChooseTarget()) pictureLost_ = true;
    }

    void AllowRegionPresents(bool on) override { presenter_.AllowRegions(on); }

private:
    struct LightSlot {
        D3DLIGHT8 light{};
        bool enabled = false;
    };

    D3DMATRIX* TransformSlot(D3DTRANSFORMSTATETYPE type) {
        switch (type) {
            case D3DTS_WORLD: return &world_;
            case D3DTS_VIEW: return &view_;
            case D3DTS_PROJECTION: return &projection_;
            // Other matrices, such as those for texture coordinates, are not kept, and the caller
            // gets D3DERR_INVALIDCALL.
            default: return nullptr;
        }
    }

    // The states a fresh or reset device starts with.
    void ResetStates() {
        // States not named below start at 0, which leaves blending and the alpha test off.
        std::fill(std::begin(renderStates_), std::end(renderStates_), 0u);
        // Set whether or not there is a depth buffer; ApplyDrawStates tests for one before it
        // turns the depth test on.
        renderStates_[D3DRS_ZENABLE] = D3DZB_TRUE;
        renderStates_[D3DRS_FILLMODE] = 3;  // solid
        renderStates_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
        renderStates_[D3DRS_ZWRITEENABLE] = 1;
        renderStates_[D3DRS_LASTPIXEL] = 1;
        renderStates_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
        renderStates_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
        renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
        renderStates_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
        renderStates_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
        renderStates_[D3DRS_LIGHTING] = 1;
        renderStates_[D3DRS_COLORVERTEX] = 1;
        renderStates_[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
        for (int s = 0; s < kTextureStageCount; ++s) {
            DWORD* st = stageStates_[s];
            std::fill(st, st + kTextureStageStateCount, 0u);
            // Stage 0 multiplies the texture with D3DTA_CURRENT, which in the first stage means
            // the vertex's diffuse colour, and takes alpha from the texture alone. The later
            // stages are off.
            st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
            st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
            st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
            st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
            st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
            st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
            st[D3DTSS_COLORARG0] = D3DTA_CURRENT;
            st[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
            st[D3DTSS_RESULTARG] = D3DTA_CURRENT;
            st[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(s);
            st[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
            st[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
            st[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
            st[D3DTSS_MINFILTER] = D3DTEXF_POINT;
            st[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        }
        world_ = view_ = projection_ = MatrixIdentity();
        std::fill(std::begin(textures_), std::end(textures_), nullptr);
        lights_.clear();
        // Unbinds without releasing: the buffers belong to the caller and can be bound again after
        // the reset.
        buffers_->stream = nullptr;
        buffers_->indices = nullptr;
        vertexShader_ = 0;
    }

    void DestroyTargets() {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (colorBuffer_) glDeleteRenderbuffers(1, &colorBuffer_);
        if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
        // A zero fbo_ is how the other methods know that we have no buffer of our own.
        fbo_ = colorBuffer_ = depthBuffer_ = 0;
    }

    // The framebuffer frames are drawn into: the window's own at 1:1, else ours.
    GLuint TargetFramebuffer() const { return direct_ ? 0 : fbo_; }

    // The window's buffer may have a depth buffer the device was not asked for: unused then.
    bool HasDepthBuffer() const { return direct_ ? depthFormat_ != D3DFMT_UNKNOWN : depthBuffer_ != 0; }

    // Whether the window's buffer has the depth and stencil bits the device was asked for.
    void ReadWindowBufferDepth() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // In the window's framebuffer the attachments are called GL_DEPTH and GL_STENCIL. The type
        // is asked first because asking for the size of a missing attachment is a GL error; a
        // missing one counts as 0 bits.
        auto bits = [](GLenum attachment, GLenum size) {
            GLint type = GL_NONE, value = 0;
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                                  &type);
            if (type != GL_NONE) glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, size, &value);
            return value;
        };
        windowDepthBits_ = bits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
        windowStencilBits_ = bits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
        // Empties the error queue, so that a refused query here does not make Init fail at its
        // last test.
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    // Frames go straight into the window's buffer when the picture is shown 1:1, the
    // present keeps that buffer (a skipped or partly drawn frame relies on it) and it has the
    // depth buffer asked for; otherwise into our own buffer, which the present scales into
    // the window. True when the target changed: its picture must then be drawn whole.
    bool ChooseTarget() {
        // A window of another size first gets a buffer of its size, which holds no picture.
        if (sizeMayHaveChanged_.exchange(false)) presenter_.WindowMayHaveResized();
        if (presenter_.TrackWindowSize()) pictureLost_ = true;
        int drawableW = 0, drawableH = 0;
        presenter_.GetBufferSize(drawableW, drawableH);
        // D16 and D15S1 ask for 16 bits, the other formats for 24, and no depth buffer for 0,
        // which any window meets. A format with stencil needs 8 stencil bits as well.
        int depthWanted = 0;
        if (depthFormat_ != D3DFMT_UNKNOWN)
            depthWanted = depthFormat_ == D3DFMT_D16 || depthFormat_ == D3DFMT_D15S1 ? 16 : 24;
        const bool depthFits =
            windowDepthBits_ >= depthWanted && (!HasStencil(depthFormat_) || windowStencilBits_ >= 8);
        const bool direct = !ownBufferForced_ && drawableW == width_ && drawableH == height_ &&
                            presenter_.KeepsBackBuffer() && depthFits;
        // Already on the wanted target. The second test matters at start-up, when direct_ is false
        // but our buffer has not been made yet.
        if (direct == direct_ && (direct || fbo_)) return false;
        // Without our buffer the frames stay in the window's, shown unscaled; it is tried
        // again at the next reset.
        if (!direct && !fbo_ && (ownBufferFailed_ || !MakeOwnBackBuffer())) {
            // Remembered so that a size GL cannot provide is not tried again at every frame;
            // ApplyPresent clears it.
            ownBufferFailed_ = true;
            if (direct_) return false;
        }
        // With no buffer of our own the window's is used even if its size or depth does not match,
        // so there is always somewhere to draw.
        direct_ = direct || !fbo_;
        if (direct && fbo_) DestroyTargets();  // not needed at 1:1
        return true;
    }

    // Our back buffer (RGBA8) with its depth buffer at the device's size, cleared.
    bool MakeOwnBackBuffer() {
        // Frees any older buffer first, as the names below would overwrite its names and leak it.
        DestroyTargets();
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glGenRenderbuffers(1, &colorBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
        if (depthFormat_ != D3DFMT_UNKNOWN) {
            glGenRenderbuffers(1, &depthBuffer_);
            glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
            bool stencil = HasStencil(depthFormat_);
            // Our stencil formats all become 24 bits of depth with 8 of stencil, in one
            // renderbuffer that serves both attachment points.
            glRenderbufferStorage(GL_RENDERBUFFER, stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16, width_,
                                  height_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                      GL_RENDERBUFFER, depthBuffer_);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "GL device: the %dx%d back buffer is incomplete\n", width_, height_);
            // Removes the half-made parts, so that fbo_ is 0 again and ChooseTarget sees that
            // there is no buffer.
            DestroyTargets();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
        // New renderbuffers hold undefined contents, which could be shown if the first frame draws
        // only part of the picture.
        ClearWhole();
        return true;
    }

    // Black picture, far depth, in the whole target.
    void ClearWhole() {
        // The scissor test and write masks left by the last draw would keep parts of the target
        // from being cleared. Nothing is restored, because Clear and ApplyDrawStates set up what
        // they need themselves.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // A rectangle {left, top, right, bottom} of the back buffer as GL's {x, y from the
    // bottom, width, height}; false when nothing of it lies inside.
    bool ToGlRect(const int* ltrb, int* rect) const {
        // On a 640x480 back buffer {600, -10, 700, 20} is cut to {600, 0, 640, 20} and becomes x
        // 600, y 460, width 40, height 20.
        const int left = std::clamp(ltrb[0], 0, width_), right = std::clamp(ltrb[2], 0, width_);
        const int top = std::clamp(ltrb[1], 0, height_), bottom = std::clamp(ltrb[3], 0, height_);
        if (right <= left || bottom <= top) return false;
        rect[0] = left;
        rect[1] = height_ - bottom;
        rect[2] = right - left;
        rect[3] = bottom - top;
        return true;
    }

    // The back buffer's size and depth buffer, window or full screen, swap interval, and
    // where frames are drawn.
    bool ApplyPresent(const D3DPRESENT_PARAMETERS& params) {
        int w = params.BackBufferWidth ? static_cast<int>(params.BackBufferWidth) : 640;
        int h = params.BackBufferHeight ? static_cast<int>(params.BackBufferHeight) : 480;
        D3DFORMAT depth = params.EnableAutoDepthStencil ? params.AutoDepthStencilFormat : D3DFMT_UNKNOWN;
        // With the same size and depth format our buffer and its picture are kept through a reset,
        // so switching the window mode does not have to rebuild it.
        const bool changed = w != width_ || h != height_ || depth != depthFormat_;
        if (changed) DestroyTargets();
        // A new size or format may work where the last one did not.
        ownBufferFailed_ = false;
        width_ = w;
        height_ = h;
        depthFormat_ = depth;
        // Done before ChooseTarget, since the switch can change the window size that is compared
        // with the back buffer.
        if (SetWindowFullScreen(window_, !params.Windowed) == 1) sizeMayHaveChanged_ = true;
        int interval = 1;
        // A window never waits for the screen. Full screen waits one refresh, whatever longer
        // interval was asked for, unless D3DPRESENT_INTERVAL_IMMEDIATE is set.
        if (params.Windowed || params.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE) interval = 0;
        SDL_GL_SetSwapInterval(interval);  // a driver without the choice keeps its own
        presenter_.SetVsync(interval != 0);
        const bool wasDirect = direct_;
        // After a change the old target counts for nothing: with direct_ false and no buffer of
        // ours, ChooseTarget cannot return early and decides anew.
        if (changed) direct_ = false;
        ChooseTarget();
        if (!direct_ && !fbo_) return false;
        // Our own buffer was cleared when it was made, but the window's holds whatever was there
        // before. It is left alone when it was already in use at the same size.
        if (direct_ && (!wasDirect || changed)) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            ClearWhole();
        }
        pictureLost_ = true;
        return true;
    }

    // `program`: a translated vertex shader's, else the fixed-function one.
    void ApplyDrawStates(const VertexLayout& layout, GlStageProgram* program = nullptr) {
        // Everything is set again for each draw, because clears, presents and buffer changes alter
        // the same GL state in between.
        glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer());
        glViewport(0, 0, width_, height_);
        ApplyScissor();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (renderStates_[D3DRS_ZENABLE] != D3DZB_FALSE && HasDepthBuffer()) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GlCompare(renderStates_[D3DRS_ZFUNC]));
            // The write mask matters only with the test on: GL writes no depth while the depth
            // test is disabled.
            glDepthMask(renderStates_[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        if (renderStates_[D3DRS_ALPHABLENDENABLE]) {
            glEnable(GL_BLEND);
            // The back buffer's alpha stays opaque, as a buffer without alpha would be.
            GLenum source = GL_ONE, dest = GL_ZERO;
            GlBlendPair(renderStates_[D3DRS_SRCBLEND], renderStates_[D3DRS_DESTBLEND], source, dest);
            // Colour uses the chosen factors; alpha takes 0 of the source and 1 of the target and
            // so stays as it was. With SRCALPHA and INVSRCALPHA, a source alpha of 0.25 gives a
            // quarter of the new colour and three quarters of the old.
            glBlendFuncSeparate(source, dest, GL_ZERO, GL_ONE);
        } else {
            glDisable(GL_BLEND);
        }
        // Winding is as seen on the screen, which GL's window shows the same way up.
        DWORD cull = renderStates_[D3DRS_CULLMODE];
        if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
            glEnable(GL_CULL_FACE);
            // Direct3D names the winding to drop, GL the side. With clockwise as the front,
            // D3DCULL_CCW drops the back faces and D3DCULL_CW the front ones.
            glFrontFace(GL_CW);
            glCullFace(cull == D3DCULL_CCW ? GL_BACK : GL_FRONT);
        } else {
            glDisable(GL_CULL_FACE);
        }
        const DWORD* st = stageStates_[0];
        glActiveTexture(GL_TEXTURE0);
        if (textures_[0]) {
            textures_[0]->Bind(0);
        } else {
            glBindTexture(GL_TEXTURE_2D, whiteTexture_);
        }
        // A sampler object overrides the parameters stored in the texture, so one texture can be
        // drawn with different filters and addressing without being touched.
        glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GlFilter(st[D3DTSS_MAGFILTER]));
        glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GlFilter(st[D3DTSS_MINFILTER]));
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GlAddress(st[D3DTSS_ADDRESSU]));
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GlAddress(st[D3DTSS_ADDRESSV]));
        glBindSampler(0, sampler_);
        // Filled by position, so this order has to match the order of StageSetup's members.
        StageSetup stage{st[D3DTSS_COLOROP],
                         st[D3DTSS_COLORARG1],
                         st[D3DTSS_COLORARG2],
                         st[D3DTSS_ALPHAOP],
                         st[D3DTSS_ALPHAARG1],
                         st[D3DTSS_ALPHAARG2],
                         renderStates_[D3DRS_ALPHATESTENABLE] != 0,
                         renderStates_[D3DRS_ALPHAFUNC],
                         renderStates_[D3DRS_ALPHAREF],
                         st[D3DTSS_COLORARG0],
                         st[D3DTSS_ALPHAARG0],
                         st[D3DTSS_RESULTARG],
                         renderStates_[D3DRS_TEXTUREFACTOR]};
        // World first, then view, then projection, as Direct3D transforms row vectors.
        D3DMATRIX wvp = MatrixMultiply(MatrixMultiply(world_, view_), projection_);
        GlStageProgram* use = program ? program : program_.get();
        use->Use(layout.pretransformed, wvp, static_cast<float>(width_), static_cast<float>(height_), stage);
    }

    // Builds the GL program of a shader at its first draw; one that does not build stays
    // without a program, and its draws are refused.
    static void BuildPendingShader(ShaderRecord& record) {
        // Returns at once for a shader already built and for one whose build failed, since that
        // one has neither a program nor source left.
        if (record.program || record.pendingGlsl.empty()) return;
        // The source is taken out before the build, so a failed build is reported once and not
        // repeated at every draw. A moved-from string may still hold text, hence the explicit
        // clear.
        std::string glsl = std::move(record.pendingGlsl);
        record.pendingGlsl.clear();
        std::unique_ptr<GlStageProgram> program(new (std::nothrow) GlStageProgram);
        if (!program || !program->Build(glsl.c_str())) {
            std::fprintf(stderr, "GL device: vertex shader refused: its GL program does not build\n");
            return;
        }
        record.program = std::move(program);
    }

    // One indexed draw from memory: indices are checked against the vertices given
    // (`vertexEnd` of them from `vertices`) before anything reaches GL.
    HRESULT Draw(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const uint8_t* indices, D3DFORMAT indexFormat,
                 uint32_t baseVertex, const uint8_t* vertices, uint64_t vertexEnd, uint32_t stride) {
        ShaderRecord* shader = nullptr;
        VertexLayout layout;
        // Bit 0 separates a shader handle from a vertex format. Either way the stride must cover a
        // whole vertex, or the last vertex would be read past the end of the upload.
        if (vertexShader_ & 1) {
            auto it = shaders_.find(vertexShader_);
            if (it != shaders_.end()) BuildPendingShader(it->second);
            if (it == shaders_.end() || !it->second.program || stride < it->second.vertexSize)
                return D3DERR_INVALIDCALL;
            shader = &it->second;
        } else {
            layout = ParseVertexFormat(vertexShader_);
            if (!layout.ok || stride < layout.size) return D3DERR_INVALIDCALL;
        }
        uint64_t count = IndexCountOf(type, primitiveCount);
        // An empty draw succeeds, but only after the format and stride have been checked.
        if (primitiveCount == 0) return D3D_OK;
        // An unknown primitive type gives 0. The upper limit of 2^24 indices admits 5592405
        // separate triangles and also keeps the count within GL's signed size type.
        if (count == 0 || count > (1u << 24)) return D3DERR_INVALIDCALL;
        if (vertexEnd == 0 || vertexEnd * stride > (1ull << 30)) return D3DERR_INVALIDCALL;
        uint32_t indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t index;
            if (indexSize == 2) {
                // Copied byte by byte rather than read through a cast pointer, since the caller's
                // index data need not be aligned.
                uint16_t v;
                std::memcpy(&v, indices + i * 2, 2);
                index = v;
            } else {
                uint32_t v;
                std::memcpy(&v, indices + i * 4, 4);
                index = v;
            }
            // With 4 vertices and a base of 2, index 1 reads vertex 3 and passes, while index 2
            // would read vertex 4 and the draw is refused. GL would not stop such a read from
            // going past the uploaded vertices.
            if (index + baseVertex >= vertexEnd) return D3DERR_INVALIDCALL;
        }
        if (shader)
            return DrawShaded(*shader, type, count, indices, indexSize, baseVertex, vertices, vertexEnd, stride);
        ApplyDrawStates(layout);
        // Bound before the attributes and the index buffer are set up, because GL records both in
        // the bound vertex array object.
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        // GL copies the data during the call, so the caller may reuse its memory as soon as the
        // draw returns. A new store each time spares waiting for earlier draws that still read the
        // old one.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexEnd * stride), vertices, GL_STREAM_DRAW);
        glEnableVertexAttribArray(kAttribPosition);
        // The position is at offset 0. Pretransformed vertices carry a fourth float, the
        // reciprocal of w.
        glVertexAttribPointer(kAttribPosition, layout.pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(stride), nullptr);
        if (layout.diffuseOffset >= 0) {
            glEnableVertexAttribArray(kAttribDiffuse);
            // D3DCOLOR is stored b, g, r, a.
            glVertexAttribPointer(kAttribDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride),
                                  reinterpret_cast<const void*>(static_cast<uintptr_t>(layout.diffuseOffset)));
        } else {
            glDisableVertexAttribArray(kAttribDiffuse);
            // A disabled array makes GL use this constant for all vertices. White leaves the
            // texture's colour unchanged when the two are multiplied.
            glVertexAttrib4f(kAttribDiffuse, 1.0f, 1.0f, 1.0f, 1.0f);
        }
        if (layout.specularOffset >= 0) {
            glEnableVertexAttribArray(kAttribSpecular);
            glVertexAttribPointer(kAttribSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride),
                                  reinterpret_cast<const void*>(static_cast<uintptr_t>(layout.specularOffset)));
        } else {
            // A vertex without a specular colour has black, alpha 0.
            glDisableVertexAttribArray(kAttribSpecular);
            glVertexAttrib4f(kAttribSpecular, 0.0f, 0.0f, 0.0f, 0.0f);
        }
        if (layout.texOffset >= 0) {
            glEnableVertexAttribArray(kAttribTexCoord);
            glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                                  reinterpret_cast<const void*>(static_cast<uintptr_t>(layout.texOffset)));
        } else {
            glDisableVertexAttribArray(kAttribTexCoord);
            glVertexAttrib2f(kAttribTexCoord, 0.0f, 0.0f);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * indexSize), indices, GL_STREAM_DRAW);
        // The null pointer is offset 0 in the bound index buffer. GL adds the base vertex to each
        // index, matching the sum tested in the loop above.
        glDrawElementsBaseVertex(GlPrimitive(type), static_cast<GLsizei>(count),
                                 indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr,
                                 static_cast<GLint>(baseVertex));
        glBindVertexArray(0);
        return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
    }

    // A checked draw through a translated vertex shader: its inputs from the declaration, the
    // constant registers as they stand.
    HRESULT DrawShaded(ShaderRecord& shader, D3DPRIMITIVETYPE type, uint64_t count, const uint8_t* indices,
                       uint32_t indexSize, uint32_t baseVertex, const uint8_t* vertices, uint64_t vertexEnd,
                       uint32_t stride) {
        VertexLayout layout;
        // Only the default layout is needed: the positions are not pretransformed, and the
        // shader's own inputs replace the field offsets.
        layout.ok = true;
        ApplyDrawStates(layout, shader.program.get());
        // Has to follow ApplyDrawStates, since glUniform4fv writes to the program in use. All
        // registers are sent at each draw, so changes made since the last one are included.
        glUniform4fv(shader.program->ConstantsLocation(), kVertexShaderConstantCount, constants_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexEnd * stride), vertices, GL_STREAM_DRAW);
        for (GLuint location : {kAttribPosition, kAttribDiffuse, kAttribTexCoord}) glDisableVertexAttribArray(location);
        // Each attribute pointer refers to the buffer bound to GL_ARRAY_BUFFER at the time, so
        // vbo_ must be bound before this.
        BindShaderInputs(shader.inputs, stride);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * indexSize), indices, GL_STREAM_DRAW);
        glDrawElementsBaseVertex(GlPrimitive(type), static_cast<GLsizei>(count),
                                 indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr,
                                 static_cast<GLint>(baseVertex));
        // Before the vertex array object is unbound, as the enabled flags belong to it.
        UnbindShaderInputs(shader.inputs);
        glBindVertexArray(0);
        return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
    }

    SDL_Window* window_;
    // Set when the window shows again, is exposed or changes size: its picture must be
    // presented again. Written from SDL's event watch.
    std::atomic<bool> pictureLost_{true};
    // Set when the window may have changed size: the presenter asks the window system again.
    std::atomic<bool> sizeMayHaveChanged_{true};
    int presentedW_ = -1, presentedH_ = -1;  // the drawable at the last present
    bool scissorOn_ = false;
    int scissor_[4] = {};  // x, y from the bottom, width, height
    // Kept beside the pointer so that the destructor can ask SDL whether the window still exists
    // without touching it.
    uint32_t windowId_;
    SDL_GLContext context_;
    std::unique_ptr<GlStageProgram> program_;
    GLuint fbo_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;
    GlPresenter presenter_;
    bool direct_ = false;          // frames are drawn in the window's own buffer
    bool ownBufferForced_ = false;  // test knob: always draw in ours
    bool ownBufferFailed_ = false;  // ours could not be made at this size
    bool lastPresentWasRegion_ = false;
    // Read once in Init: the depth and stencil bits of the window's own buffer, against which
    // ChooseTarget measures the requested format.
    int windowDepthBits_ = 0, windowStencilBits_ = 0;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, whiteTexture_ = 0, sampler_ = 0;
    int width_ = 0, height_ = 0;
    D3DFORMAT depthFormat_ = D3DFMT_UNKNOWN;

    DWORD renderStates_[kRenderStateCount] = {};
    DWORD stageStates_[kTextureStageCount][kTextureStageStateCount] = {};
    D3DMATRIX world_{}, view_{}, projection_{};
    GpuTexture* textures_[kTextureStageCount] = {};
    std::map<DWORD, LightSlot> lights_;
    float constants_[kVertexShaderConstantCount * 4] = {};
    std::map<DWORD, ShaderRecord> shaders_;
    // Counts up only; deleting a shader does not give its number back, so an old handle is not
    // taken for a newer shader.
    DWORD nextShader_ = 1;
    DWORD vertexShader_ = 0;
    uint32_t streamStride_ = 0;
    uint32_t baseVertex_ = 0;

    bool inScene_ = false;
    int lostChecks_ = 0;
    bool notReset_ = false;
    // Shared with each buffer this device makes, so the state stays valid for buffers that outlive
    // the device.
    GlBufferStatePtr buffers_ = std::make_shared<GlBufferState>();
};

}  // namespace

HRESULT CreateGlDevice3D(SDL_Window* window, const D3DPRESENT_PARAMETERS& params, std::unique_ptr<Device3D>* out) {
    out->reset();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        LogError("graphics: no OpenGL 3.3 context on the window: %s", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    // Init and the constructor's callers rely on the context being current from here on.
    SDL_GL_MakeCurrent(window, context);
    std::unique_ptr<GlDevice3D> device(new (std::nothrow) GlDevice3D(window, context));
    if (!device) {
        // No device has taken over the context yet, so it must be deleted by hand.
        SDL_GL_DeleteContext(context);
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // From here the device owns the context: on failure the local pointer destroys the device,
    // whose destructor deletes the context, and the output stays null.
    if (!device->Init(params)) return D3DERR_NOTAVAILABLE;
    *out = std::move(device);
    return D3D_OK;
}

// Stays 0 until some device has been through Init, and keeps its value after that device is gone.
uint32_t GlMaxTextureSize() { return g_glMaxTextureSize; }

}  // namespace platform
