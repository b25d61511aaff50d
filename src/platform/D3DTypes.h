/*
 * Gives callers, state tables and shader code one shared set of numbers for talking to the device.
 * State setters take a type from one enum and a DWORD from the matching constant group, while
 * creation calls take the format, pool and usage values. Vertex formats and shader tokens are bit
 * fields built up from the constants and constexpr helpers here. Since stored data holds the raw
 * numbers, renumbering an entry changes the meaning of data already written.
 */
#pragma once

// The vocabulary of the Direct3D-like device: the names and values its callers and its data
// (state tables, vertex formats, shader tokens) use. Plain values only; no GL here.

#include <cstdint>

using DWORD = uint32_t;
using HRESULT = int32_t;
using D3DCOLOR = uint32_t;  // 0xAARRGGBB

// Each channel is cut to its low 8 bits, so an oversized value wraps instead of spilling into its
// neighbour: (255, 256, 128, 0) gives 0xFF008000.
constexpr D3DCOLOR D3DCOLOR_ARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
constexpr D3DCOLOR D3DCOLOR_XRGB(uint32_t r, uint32_t g, uint32_t b) { return D3DCOLOR_ARGB(255, r, g, b); }

// Results. Failures are negative.
constexpr HRESULT D3D_OK = 0;
// The literal has its top bit set, and the cast to a signed type is what makes it negative, so a
// test for `< 0` catches it.
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
// The device is gone and cannot be reset yet; callers keep polling until D3DERR_DEVICENOTRESET
// says that Reset may be tried.
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<HRESULT>(0x88760827u);

// Channel names run from the highest bits to the lowest, so an A8R8G8B8 pixel lies in
// little-endian memory as B, G, R, A.
enum D3DFORMAT : uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_A8 = 28,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D16 = 80,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    // Compressed formats are four-character codes with the first letter in the lowest byte: 0x44
    // 'D', 0x58 'X', 0x54 'T', 0x31 '1'.
    D3DFMT_DXT1 = 0x31545844,  // 'DXT1'
    D3DFMT_DXT3 = 0x33545844,
    D3DFMT_DXT5 = 0x35545844,
};

// The pool decides what a reset demands: D3DPOOL_DEFAULT buffers are counted while they live and
// must be gone before Reset, the others are not counted.
enum D3DPOOL : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };

enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };

enum D3DRESOURCETYPE : uint32_t {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

// Usage flags.
constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_SOFTWAREPROCESSING = 0x10;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;

// Lock flags.
constexpr DWORD D3DLOCK_READONLY = 0x10;
// A promise by the caller not to touch data that earlier draws may still use; D3DLOCK_DISCARD
// instead gives up the old contents.
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
constexpr DWORD D3DLOCK_DISCARD = 0x2000;

// Clear flags.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

// Device creation flags.
constexpr DWORD D3DCREATE_MULTITHREADED = 0x4;
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;

enum D3DSWAPEFFECT : uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
constexpr DWORD D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr DWORD D3DPRESENT_INTERVAL_ONE = 1;
// A flag in the top bit, not a number of refreshes to wait for.
constexpr DWORD D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

enum D3DMULTISAMPLE_TYPE : uint32_t { D3DMULTISAMPLE_NONE = 0 };

// The type fixes how many indices a primitive count needs: 4 triangles take 12 as a list, but 4 +
// 2 = 6 as a strip or fan.
enum D3DPRIMITIVETYPE : uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// The values are sparse, so a table indexed directly by them would need at least 257 entries to
// reach D3DTS_WORLD.
enum D3DTRANSFORMSTATETYPE : uint32_t {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_WORLD = 256,
};

enum D3DRENDERSTATETYPE : uint32_t {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_COLORVERTEX = 141,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_VERTEXBLEND = 151,
    D3DRS_SOFTWAREVERTEXPROCESSING = 153,
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
};
constexpr int kRenderStateCount = 256;  // render-state types are below this

// D3DRS_VERTEXBLEND values.
enum D3DVERTEXBLENDFLAGS : uint32_t {
    D3DVBF_DISABLE = 0,
    // The last weight is implied, so one stored weight blends two matrices: 0.7 for the first
    // leaves 0.3 for the second.
    D3DVBF_1WEIGHTS = 1,
    D3DVBF_2WEIGHTS = 2,
    D3DVBF_3WEIGHTS = 3,
};

// Addressing and filtering are set per stage here, together with the colour and alpha operations.
enum D3DTEXTURESTAGESTATETYPE : uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    // The third operand, used by three-input operations such as D3DTOP_LERP.
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
};
constexpr int kTextureStageStateCount = 32;  // stage-state types are below this
constexpr int kTextureStageCount = 8;

// Render-state values.
constexpr DWORD D3DZB_FALSE = 0;
constexpr DWORD D3DZB_TRUE = 1;
constexpr DWORD D3DSHADE_FLAT = 1;
constexpr DWORD D3DSHADE_GOURAUD = 2;
constexpr DWORD D3DCULL_NONE = 1;
// Names the winding that is thrown away, not the one that is kept.
constexpr DWORD D3DCULL_CW = 2;
constexpr DWORD D3DCULL_CCW = 3;
// Less one, each comparison is a mask of less = 1, equal = 2 and greater = 4: D3DCMP_LESSEQUAL is
// 4, and 4 - 1 = 3 = less | equal. The new value stands on the left of the comparison.
constexpr DWORD D3DCMP_NEVER = 1;
constexpr DWORD D3DCMP_LESS = 2;
constexpr DWORD D3DCMP_EQUAL = 3;
constexpr DWORD D3DCMP_LESSEQUAL = 4;
constexpr DWORD D3DCMP_GREATER = 5;
constexpr DWORD D3DCMP_NOTEQUAL = 6;
constexpr DWORD D3DCMP_GREATEREQUAL = 7;
constexpr DWORD D3DCMP_ALWAYS = 8;
constexpr DWORD D3DBLEND_ZERO = 1;
constexpr DWORD D3DBLEND_ONE = 2;
constexpr DWORD D3DBLEND_SRCCOLOR = 3;
constexpr DWORD D3DBLEND_INVSRCCOLOR = 4;
constexpr DWORD D3DBLEND_SRCALPHA = 5;
constexpr DWORD D3DBLEND_INVSRCALPHA = 6;
constexpr DWORD D3DBLEND_DESTALPHA = 7;
constexpr DWORD D3DBLEND_INVDESTALPHA = 8;
constexpr DWORD D3DBLEND_DESTCOLOR = 9;
constexpr DWORD D3DBLEND_INVDESTCOLOR = 10;
constexpr DWORD D3DBLEND_SRCALPHASAT = 11;
// Given as the source blend, this sets both factors, source alpha and its inverse, and overrides
// the destination blend.
constexpr DWORD D3DBLEND_BOTHSRCALPHA = 12;
constexpr DWORD D3DBLEND_BOTHINVSRCALPHA = 13;

// Texture-stage values.
constexpr DWORD D3DTOP_DISABLE = 1;
constexpr DWORD D3DTOP_SELECTARG1 = 2;
constexpr DWORD D3DTOP_SELECTARG2 = 3;
constexpr DWORD D3DTOP_MODULATE = 4;
constexpr DWORD D3DTOP_MODULATE2X = 5;
constexpr DWORD D3DTOP_MODULATE4X = 6;
constexpr DWORD D3DTOP_ADD = 7;
// Adds and then subtracts 0.5, so an argument of 0.5 changes nothing: 0.75 + 0.5 - 0.5 = 0.75.
constexpr DWORD D3DTOP_ADDSIGNED = 8;
constexpr DWORD D3DTOP_ADDSIGNED2X = 9;
constexpr DWORD D3DTOP_SUBTRACT = 10;
// Sum less product, which never passes 1 for inputs from 0 to 1: 0.5 + 0.5 - 0.25 = 0.75.
constexpr DWORD D3DTOP_ADDSMOOTH = 11;
constexpr DWORD D3DTOP_BLENDDIFFUSEALPHA = 12;
constexpr DWORD D3DTOP_BLENDTEXTUREALPHA = 13;
constexpr DWORD D3DTOP_BLENDFACTORALPHA = 14;
constexpr DWORD D3DTOP_BLENDTEXTUREALPHAPM = 15;
constexpr DWORD D3DTOP_BLENDCURRENTALPHA = 16;
constexpr DWORD D3DTOP_PREMODULATE = 17;
constexpr DWORD D3DTOP_MODULATEALPHA_ADDCOLOR = 18;
constexpr DWORD D3DTOP_MODULATECOLOR_ADDALPHA = 19;
constexpr DWORD D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20;
constexpr DWORD D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21;
constexpr DWORD D3DTOP_BUMPENVMAP = 22;
constexpr DWORD D3DTOP_BUMPENVMAPLUMINANCE = 23;
constexpr DWORD D3DTOP_DOTPRODUCT3 = 24;
constexpr DWORD D3DTOP_MULTIPLYADD = 25;
constexpr DWORD D3DTOP_LERP = 26;
// Separates the source from its modifier bits: 0x12 & 0x0F = 2 is D3DTA_TEXTURE, and the remaining
// 0x10 inverts it.
constexpr DWORD D3DTA_SELECTMASK = 0x0F;
constexpr DWORD D3DTA_DIFFUSE = 0;
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;
constexpr DWORD D3DTA_TFACTOR = 3;
constexpr DWORD D3DTA_SPECULAR = 4;
constexpr DWORD D3DTA_TEMP = 5;
constexpr DWORD D3DTA_COMPLEMENT = 0x10;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;
constexpr DWORD D3DTADDRESS_WRAP = 1;
constexpr DWORD D3DTADDRESS_MIRROR = 2;
constexpr DWORD D3DTADDRESS_CLAMP = 3;
constexpr DWORD D3DTEXF_NONE = 0;
constexpr DWORD D3DTEXF_POINT = 1;
constexpr DWORD D3DTEXF_LINEAR = 2;

// Vertex format bits. SetVertexShader takes either a vertex format (bit 0 clear) or a handle
// made by CreateVertexShader (bit 0 set).
constexpr DWORD D3DFVF_XYZ = 0x002;
// Positions already in screen space, which skip the transforms and lighting.
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_POSITION_MASK = 0x00E;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
// Holds a count, not flags: 0x142 has one coordinate set, (0x142 & 0xF00) >> 8, while D3DFVF_TEX1
// | D3DFVF_TEX2 would mean three sets.
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;

// Vertex-shader declaration tokens and shader-function tokens.
enum D3DVSDT_TYPE : uint32_t {
    D3DVSDT_FLOAT1 = 0,
    D3DVSDT_FLOAT2 = 1,
    D3DVSDT_FLOAT3 = 2,
    D3DVSDT_FLOAT4 = 3,
    D3DVSDT_D3DCOLOR = 4,
    D3DVSDT_UBYTE4 = 5,
    D3DVSDT_SHORT2 = 6,
    D3DVSDT_SHORT4 = 7,
};
constexpr DWORD D3DVSD_STREAM(DWORD stream) { return (1u << 29) | stream; }
// The token kind sits in the top three bits, the data type from bit 16 and the register at the
// bottom: (5, D3DVSDT_D3DCOLOR) gives 0x40040005. Nothing is masked, so `reg` must stay below bit
// 16.
constexpr DWORD D3DVSD_REG(DWORD reg, DWORD type) { return (2u << 29) | (type << 16) | reg; }
constexpr DWORD D3DVSD_END() { return 0xFFFFFFFFu; }
// Version 1.1 becomes 0xFFFE0101; the upper half marks the token as a vertex shader's.
constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor) { return 0xFFFE0000u | (major << 8) | minor; }
// Ends the function stream; the declaration stream has its own end mark, D3DVSD_END.
constexpr DWORD D3DVS_END_TOKEN = 0x0000FFFFu;
constexpr int kVertexShaderConstantCount = 96;  // 4-float constant registers

enum D3DLIGHTTYPE : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

struct D3DVECTOR {
    float x, y, z;
};

struct D3DCOLORVALUE {
    float r, g, b, a;
};

// Row-vector matrix: a point is the row on the left; _41.._43 hold the translation.
struct D3DMATRIX {
    // Both views share storage, with the array counting from 0: m[3][0] is _41, the x translation.
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

struct D3DLIGHT8 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range;
    float Falloff;
    // The three factors divide the light by A0 + A1*d + A2*d*d: with 1, 0, 1 at distance 2 that
    // leaves 1/5.
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    // Theta is the full angle of a spot's inner cone and Phi that of the outer one, in radians;
    // Falloff shapes the fade between them.
    float Theta;
    float Phi;
};

struct D3DDISPLAYMODE {
    uint32_t Width;
    uint32_t Height;
    uint32_t RefreshRate;
    D3DFORMAT Format;
};

// The capabilities the program reads.
struct D3DCAPS8 {
    D3DDEVTYPE DeviceType;
    uint32_t MaxTextureWidth;
    uint32_t MaxTextureHeight;
    DWORD VertexShaderVersion;
    uint32_t MaxVertexShaderConst;
    uint32_t MaxActiveLights;
    uint32_t MaxSimultaneousTextures;
};

struct D3DPRESENT_PARAMETERS {
    uint32_t BackBufferWidth;
    uint32_t BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    uint32_t BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    D3DSWAPEFFECT SwapEffect;
    void* hDeviceWindow;
    int Windowed;
    int EnableAutoDepthStencil;
    // Matters only when EnableAutoDepthStencil is nonzero.
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    uint32_t FullScreen_RefreshRateInHz;
    DWORD FullScreen_PresentationInterval;
};
