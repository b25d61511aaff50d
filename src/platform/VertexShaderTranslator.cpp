/*
 * Builds a GLSL vertex program as text from a declaration and a list of shader tokens.
 * ParseDeclaration goes first and yields the inputs with their byte offsets; the registers it
 * found are then passed to Translator, whose answer for a source operand depends on them.
 * Translator::Run walks the function tokens and turns one instruction after another into one line
 * of GLSL. TranslateVertexShader finally joins the helper functions, the input declarations, the
 * register setup, those lines and the closing output code, in that order. The text reaches the
 * result after both token lists have been accepted.
 */
#include "platform/VertexShaderTranslator.h"

#include <cstdio>

namespace platform {
namespace {

// Register files of version 1.1.
enum RegisterType : uint32_t {
    // These values are compared directly with the three bits that RegType cuts out of a token, so
    // they have to keep the token encoding. Type 7 has no name here and both register switches
    // refuse it.
    kTemp = 0,
    kInput = 1,
    kConst = 2,
    kAddress = 3,
    kRasterOut = 4,  // 0 oPos, 1 oFog, 2 oPts
    kAttrOut = 5,    // 0 oD0, 1 oD1
    kTexCoordOut = 6,
};
// The generated text repeats these sizes as literals (r[12], oT[8], uC[96]), so a change here has
// to be made in the GLSL strings too.
constexpr uint32_t kTempCount = 12;
constexpr uint32_t kInputCount = 16;
constexpr uint32_t kConstCount = kVertexShaderConstantCount;
constexpr uint32_t kTexCoordCount = 8;

// The low 16 bits of an instruction token. Instruction recognises the matrix operations by the
// range kM4x4 to kM3x2, so those five must stay next to each other.
enum Opcode : uint32_t {
    kNop = 0,
    kMov = 1,
    kAdd = 2,
    kSub = 3,
    kMad = 4,
    kMul = 5,
    kRcp = 6,
    kRsq = 7,
    kDp3 = 8,
    kDp4 = 9,
    kMin = 10,
    kMax = 11,
    kSlt = 12,
    kSge = 13,
    kExp = 14,
    kLog = 15,
    kLit = 16,
    kDst = 17,
    kFrc = 19,
    kM4x4 = 20,
    kM4x3 = 21,
    kM3x4 = 22,
    kM3x3 = 23,
    kM3x2 = 24,
    kExpp = 78,
    kLogp = 79,
    kComment = 0xFFFE,
    kEnd = 0xFFFF,
};

// Sources of each instruction; -1 for an opcode we do not know.
int SourceCount(uint32_t op) {
    // Counts the parameter tokens that follow the destination. Comment and end tokens have no
    // entry because Run deals with them before asking.
    switch (op) {
        case kNop: return 0;
        case kMov:
        case kRcp:
        case kRsq:
        case kExp:
        case kLog:
        case kLit:
        case kFrc:
        case kExpp:
        case kLogp: return 1;
        case kAdd:
        case kSub:
        case kMul:
        case kDp3:
        case kDp4:
        case kMin:
        case kMax:
        case kSlt:
        case kSge:
        case kDst:
        // The second source of a matrix operation is a single token that stands for two to four
        // consecutive registers, so the count is still 2.
        case kM4x4:
        case kM4x3:
        case kM3x4:
        case kM3x3:
        case kM3x2: return 2;
        case kMad: return 3;
        default: return -1;
    }
}

// Bit 31 marks a parameter and is masked off. The token 0x90E40001 shifts down to 9, which gives
// type 1, and its register number is 1, so it names v1.
uint32_t RegType(DWORD token) { return (token >> 28) & 7; }
uint32_t RegNumber(DWORD token) { return token & 0x7FF; }

// GLSL leaves division by zero, out-of-range array indexes, and log2 or inversesqrt of zero
// without a defined result, so the helpers spell those cases out. C gives a zero vector for an
// index outside the constants. Logp takes the exponent and mantissa from the bits of the float:
// 10.0 gives e = 3 and m = 1.25. kTieBreak is used by the position code at the end of main.
const char* kPrelude = R"(#version 330 core
uniform vec4 uC[96];
uniform vec2 uViewport;
out vec4 vDiffuse;
out vec2 vTexCoord;
out vec4 vSpecular;
out float vFog;
const float kInf = uintBitsToFloat(0x7F800000u);
const float kMinusMax = uintBitsToFloat(0xFF7FFFFFu);
const float kTieBreak = 1.0 / 64.0;
vec4 C(int i) { return (i >= 0 && i < 96) ? uC[i] : vec4(0.0); }
float Rcp(float f) { return f == 1.0 ? 1.0 : (f == 0.0 ? kInf : 1.0 / f); }
float Rsq(float f) { f = abs(f); return f == 1.0 ? 1.0 : (f == 0.0 ? kInf : inversesqrt(f)); }
float Log(float f) { f = abs(f); return f == 0.0 ? kMinusMax : log2(f); }
vec4 Lit(vec4 s) {
    vec4 d = vec4(1.0, 0.0, 0.0, 1.0);
    float power = clamp(s.w, -127.9961, 127.9961);
    if (s.x > 0.0) {
        d.y = s.x;
        if (s.y > 0.0) d.z = pow(s.y, power);
    }
    return d;
}
vec4 Expp(float w) { float f = floor(w); return vec4(exp2(f), w - f, exp2(w), 1.0); }
vec4 Logp(float w) {
    float v = abs(w);
    if (v == 0.0) return vec4(kMinusMax, 1.0, kMinusMax, 1.0);
    uint bits = floatBitsToUint(v);
    float e = float(int((bits >> 23) & 0xFFu) - 127);
    float m = uintBitsToFloat((bits & 0x7FFFFFu) | 0x3F800000u);
    return vec4(e, m, log2(v), 1.0);
}
)";

// Failure travels in two steps: Refuse keeps the reason in error_, the false passes up through
// Source, Matrix or Destination to Instruction, and Run then copies the reason to the caller's
// string with Fail.
class Translator {
public:
    Translator(const DWORD* function, size_t tokens, const std::vector<bool>& declared)
        : function_(function), tokens_(tokens), declared_(declared) {}

    bool Run(std::string* body, std::string* error) {
        size_t i = 1;  // after the version
        while (true) {
            // Tested on each round before the token is read, so a comment whose length runs past
            // the list also ends here.
            if (i >= tokens_) return Fail("no end token", error);
            const DWORD token = function_[i];
            const uint32_t op = token & 0xFFFF;
            if (op == kEnd) break;
            if (op == kComment) {
                // Bits 16 to 30 hold the number of payload tokens: 0x0003FFFE skips itself and
                // three more.
                i += 1 + ((token >> 16) & 0x7FFF);
                continue;
            }
            const int sources = SourceCount(op);
            // An instruction token has bit 31 clear and a parameter has it set. A surplus
            // parameter, such as a second source after mov, is therefore caught here as an
            // instruction that cannot exist.
            if (sources < 0 || (token & 0x80000000u)) return Fail("unknown instruction " + Hex(token), error);
            ++i;
            if (op == kNop) continue;
            // Here i stands at the destination. A mad needs four tokens from there, one
            // destination and three sources, and they must fit before Instruction reads them
            // through a bare pointer.
            if (i + 1 + static_cast<size_t>(sources) > tokens_) return Fail("instruction cut short", error);
            // A clear bit 31 in one of these places means that the next instruction has begun too
            // early.
            for (int k = 0; k < 1 + sources; ++k)
                if (!(function_[i + k] & 0x80000000u)) return Fail("missing parameter", error);
            std::string line;
            if (!Instruction(op, &function_[i], &line)) return Fail(error_, error);
            i += 1 + sources;
            *body += line;
        }
        return true;
    }

private:
    static std::string Hex(DWORD v) {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", v);
        return text;
    }
    static bool Fail(const std::string& why, std::string* error) {
        if (error) *error = why;
        return false;
    }
    bool Refuse(const std::string& why) {
        error_ = why;
        return false;
    }

    // The register a source names, `offset` registers further on (matrix rows).
    bool SourceRegister(DWORD token, uint32_t offset, std::string* out) {
        // The offset is added before the range checks, so a matrix that starts inside the
        // constants but runs out of them is refused: with 96 constants, m4x4 at c94 fails on its
        // third row, register 96.
        const uint32_t type = RegType(token), n = RegNumber(token) + offset;
        const bool relative = (token & (1u << 13)) != 0;
        if (relative && type != kConst) return Refuse("relative address outside the constants");
        switch (type) {
            case kTemp:
                if (n >= kTempCount) return Refuse("temporary register out of range");
                *out = "r[" + std::to_string(n) + "]";
                return true;
            case kInput:
                // Must come before declared_ is indexed, which has one flag for each of the 16
                // input registers.
                if (n >= kInputCount) return Refuse("input register out of range");
                // An input the declaration does not feed reads as Direct3D's default.
                *out = declared_[n] ? "v" + std::to_string(n) : "vec4(0.0, 0.0, 0.0, 1.0)";
                return true;
            case kConst:
                // For a relative address this checks the fixed part alone. The value of a0.x is
                // known when the program runs, so the text calls C, which tests the sum: base 4
                // with a0.x = -2 reads constant 2.
                if (n >= kConstCount) return Refuse("constant register out of range");
                *out = relative ? "C(a0.x + " + std::to_string(n) + ")" : "uC[" + std::to_string(n) + "]";
                return true;
            default: return Refuse("source register type " + std::to_string(type));
        }
    }

    bool Source(DWORD token, uint32_t offset, std::string* out) {
        std::string reg;
        if (!SourceRegister(token, offset, &reg)) return false;
        // Two bits per component, x in the lowest. 0xE4 is the plain order xyzw and needs no
        // suffix; 0x1B gives .wzyx and 0x55 gives .yyyy.
        const uint32_t swizzle = (token >> 16) & 0xFF;
        if (swizzle != 0xE4) {
            static const char kLetters[] = "xyzw";
            reg += '.';
            for (int c = 0; c < 4; ++c) reg += kLetters[(swizzle >> (2 * c)) & 3];
        }
        // 0 leaves the operand as it is and 1 negates it, after the swizzle. The parentheses
        // around a negated operand let the callers build larger expressions from it without
        // changing what the minus applies to.
        const uint32_t modifier = (token >> 24) & 0xF;
        if (modifier == 1) {
            reg = "(-" + reg + ")";
        } else if (modifier != 0) {
            return Refuse("source modifier " + std::to_string(modifier));
        }
        *out = reg;
        return true;
    }

    // Splits a destination token into a GLSL variable and its mask letters. The letters come out
    // in xyzw order without repeats, so the same mask serves on both sides of an assignment: bits
    // 5 give "xz", as in r[0].xz = t.xz. The address flag tells Instruction that the target holds
    // integers.
    bool Destination(DWORD token, std::string* reg, std::string* mask, bool* address) {
        const uint32_t type = RegType(token), n = RegNumber(token);
        if (token & (1u << 13)) return Refuse("relative destination");
        if ((token >> 20) & 0xFF) return Refuse("result modifier or shift");
        const uint32_t bits = (token >> 16) & 0xF;
        if (bits == 0) return Refuse("empty write mask");
        *mask = "";
        static const char kLetters[] = "xyzw";
        for (int c = 0; c < 4; ++c)
            if (bits & (1u << c)) *mask += kLetters[c];
        *address = false;
        switch (type) {
            case kTemp:
                if (n >= kTempCount) return Refuse("temporary register out of range");
                *reg = "r[" + std::to_string(n) + "]";
                return true;
            case kAddress:
                if (n != 0) return Refuse("address register out of range");
                *reg = "a0";
                *address = true;
                return true;
            case kRasterOut:
                if (n > 2) return Refuse("rasteriser output out of range");
                *reg = n == 0 ? "oPos" : (n == 1 ? "oFog" : "oPts");
                return true;
            case kAttrOut:
                if (n > 1) return Refuse("colour output out of range");
                *reg = n == 0 ? "oD0" : "oD1";
                return true;
            case kTexCoordOut:
                if (n >= kTexCoordCount) return Refuse("texture-coordinate output out of range");
                *reg = "oT[" + std::to_string(n) + "]";
                return true;
            default: return Refuse("destination register type " + std::to_string(type));
        }
    }

    // Rows src1 + 0 .. rows - 1 dotted with src0 over `width` components.
    bool Matrix(const DWORD* params, int width, int rows, std::string* out) {
        // Reads the first source once and the second once per row, so a swizzle or minus on the
        // matrix token applies to each row. For m4x3 with v0 and c4 the result is the dot products
        // of v0 with c4, c5 and c6, then 0.0.
        std::string s0;
        if (!Source(params[1], 0, &s0)) return false;
        std::string parts[4];
        for (int r = 0; r < rows; ++r) {
            std::string row;
            if (!Source(params[2], static_cast<uint32_t>(r), &row)) return false;
            parts[r] = width == 4 ? "dot(" + s0 + ", " + row + ")" : "dot((" + s0 + ").xyz, (" + row + ").xyz)";
        }
        *out = "vec4(";
        // Fills up to four components, since Instruction stores each result in a vec4 before
        // masking it.
        for (int r = 0; r < 4; ++r) {
            if (r) *out += ", ";
            *out += r < rows ? parts[r] : "0.0";
        }
        *out += ")";
        return true;
    }

    // Decodes the operands, builds one vec4 expression and wraps it in a block with its own
    // temporary t. Scalar results are spread with vec4(...), so whichever components the mask
    // names receive the value.
    bool Instruction(uint32_t op, const DWORD* params, std::string* line) {
        std::string reg, mask;
        bool address = false;
        if (!Destination(params[0], &reg, &mask, &address)) return false;
        std::string s[3];
        const int sources = SourceCount(op);
        const bool matrix = op >= kM4x4 && op <= kM3x2;
        // Matrix decodes its own sources because the second one is needed with a different
        // register offset for each row.
        if (!matrix) {
            for (int k = 0; k < sources; ++k)
                if (!Source(params[1 + k], 0, &s[k])) return false;
        }
        // a0 is an ivec4 and takes its value through floor: 2.7 loads 2 and -0.5 loads -1, where a
        // plain integer conversion would give 0.
        if (address && op != kMov) return Refuse("address register written other than by mov");
        std::string e;
        switch (op) {
            case kMov: e = s[0]; break;
            case kAdd: e = s[0] + " + " + s[1]; break;
            case kSub: e = s[0] + " - " + s[1]; break;
            case kMul: e = s[0] + " * " + s[1]; break;
            case kMad: e = s[0] + " * " + s[1] + " + " + s[2]; break;
            // Scalar operations take the w that remains after the swizzle: a source v1 with
            // swizzle 0x55 becomes (v1.yyyy).w, which is v1.y.
            case kRcp: e = "vec4(Rcp((" + s[0] + ").w))"; break;
            case kRsq: e = "vec4(Rsq((" + s[0] + ").w))"; break;
            case kDp3: e = "vec4(dot((" + s[0] + ").xyz, (" + s[1] + ").xyz))"; break;
            case kDp4: e = "vec4(dot(" + s[0] + ", " + s[1] + "))"; break;
            case kMin: e = "min(" + s[0] + ", " + s[1] + ")"; break;
            case kMax: e = "max(" + s[0] + ", " + s[1] + ")"; break;
            // The comparison gives a bvec4, and the vec4 constructor turns true into 1.0 and false
            // into 0.0.
            case kSlt: e = "vec4(lessThan(" + s[0] + ", " + s[1] + "))"; break;
            case kSge: e = "vec4(greaterThanEqual(" + s[0] + ", " + s[1] + "))"; break;
            case kExp: e = "vec4(exp2((" + s[0] + ").w))"; break;
            case kLog: e = "vec4(Log((" + s[0] + ").w))"; break;
            case kLit: e = "Lit(" + s[0] + ")"; break;
            case kDst:
                // Builds a distance vector: for d = 2, sources with y = z = 4 and y = w = 0.5 give
                // (1, 2, 4, 0.5), that is 1, d, d squared and 1/d.
                e = "vec4(1.0, (" + s[0] + ").y * (" + s[1] + ").y, (" + s[0] + ").z, (" + s[1] + ").w)";
                break;
            case kFrc: e = "fract(" + s[0] + ")"; break;
            case kExpp: e = "Expp((" + s[0] + ").w)"; break;
            case kLogp: e = "Logp((" + s[0] + ").w)"; break;
            case kM4x4:
                if (!Matrix(params, 4, 4, &e)) return false;
                break;
            case kM4x3:
                if (!Matrix(params, 4, 3, &e)) return false;
                break;
            case kM3x4:
                if (!Matrix(params, 3, 4, &e)) return false;
                break;
            case kM3x3:
                if (!Matrix(params, 3, 3, &e)) return false;
                break;
            case kM3x2:
                if (!Matrix(params, 3, 2, &e)) return false;
                break;
            // Run has already turned away opcodes without a source count, so this catches one that
            // was added to SourceCount but has no expression here.
            default: return Refuse("unknown instruction");
        }
        // Every source is read before the destination is written.
        if (address) {
            // Loading the address register rounds down.
            *line = "    { vec4 t = " + e + "; a0." + mask + " = ivec4(floor(t))." + mask + "; }\n";
        } else {
            *line = "    { vec4 t = " + e + "; " + reg + "." + mask + " = t." + mask + "; }\n";
        }
        return true;
    }

    // The tokens and the declared_ flags belong to the caller and must outlive this object.
    const DWORD* function_;
    size_t tokens_;
    const std::vector<bool>& declared_;
    std::string error_;
};

// Adds the inputs in declaration order, each at the running byte offset: a FLOAT3 for v0 and a
// D3DCOLOR for v1 get offsets 0 and 12 and a vertex size of 16. Here error must not be null. After
// a failure the list may still hold the entries read so far.
bool ParseDeclaration(const DWORD* declaration, size_t tokens, TranslatedVertexShader* out, std::string* error) {
    uint32_t offset = 0;
    bool streamZero = false;
    // Refuses a register that is fed twice; it would otherwise be declared twice in the GLSL.
    std::vector<bool> seen(kInputCount, false);
    for (size_t i = 0;; ++i) {
        if (i >= tokens) {
            *error = "declaration without an end";
            return false;
        }
        const DWORD token = declaration[i];
        // Tested before the kind is used, because the top bits of the end token would be taken for
        // a kind that is refused.
        if (token == D3DVSD_END()) break;
        const uint32_t kind = token >> 29;
        if (token == 0) continue;  // nop
        if (kind == 1) {           // stream
            // Bit 28 marks the tessellator stream and the low four bits are the stream number.
            if ((token & (1u << 28)) || (token & 0xF) != 0) {
                *error = "only stream 0 is read";
                return false;
            }
            streamZero = true;
        } else if (kind == 2 && !streamZero) {
            *error = "stream data before a stream";
            return false;
        } else if (kind == 2 && (token & (1u << 28))) {  // skip
            // The count is in units of four bytes: a skip of 2 moves the next input on by 8 and
            // creates no input itself.
            offset += 4 * ((token >> 16) & 0xF);
        } else if (kind == 2) {
            const uint32_t reg = token & 0x1F;
            const DWORD type = (token >> 16) & 0xF;
            const uint32_t size = VertexInputSize(type);
            // The five-bit register field reaches 31, so the range test has to come before seen is
            // indexed.
            if (reg >= kInputCount || seen[reg] || size == 0) {
                *error = "declaration register " + std::to_string(reg) + " of type " + std::to_string(type);
                return false;
            }
            seen[reg] = true;
            out->inputs.push_back({reg, type, offset});
            offset += size;
        } else {
            *error = "declaration token kind " + std::to_string(kind);
            return false;
        }
    }
    // Skipped bytes are included: a FLOAT3 followed by a skip of 1 makes 16.
    out->vertexSize = offset;
    return true;
}

}  // namespace

// ParseDeclaration takes a size of 0 as a refusal, so a type becomes usable in declarations by
// getting its size here.
uint32_t VertexInputSize(DWORD type) {
    switch (type) {
        case D3DVSDT_FLOAT1: return 4;
        case D3DVSDT_FLOAT2: return 8;
        case D3DVSDT_FLOAT3: return 12;
        case D3DVSDT_FLOAT4: return 16;
        case D3DVSDT_D3DCOLOR:
        case D3DVSDT_UBYTE4:
        case D3DVSDT_SHORT2: return 4;
        case D3DVSDT_SHORT4: return 8;
        default: return 0;
    }
}

bool TranslateVertexShader(const DWORD* declaration, size_t declarationTokens, const DWORD* function,
                           size_t functionTokens, TranslatedVertexShader* out, std::string* error) {
    std::string unused;
    // ParseDeclaration writes through error without testing it, so a null from the caller is
    // replaced first.
    if (!error) error = &unused;
    if (!out || !declaration || !function) {
        *error = "no shader";
        return false;
    }
    *out = TranslatedVertexShader();
    // A version and an end token are the least a function can have. The length is tested first so
    // that function[0] exists when it is read.
    if (functionTokens < 2 || function[0] != D3DVS_VERSION(1, 1)) {
        *error = "not a version 1.1 vertex shader";
        return false;
    }
    if (!ParseDeclaration(declaration, declarationTokens, out, error)) return false;
    std::vector<bool> declared(kInputCount, false);
    for (const VertexShaderInput& input : out->inputs) declared[input.reg] = true;
    std::string body;
    Translator translator(function, functionTokens, declared);
    if (!translator.Run(&body, error)) return false;

    // GLSL wants the #version line before anything else, so the helper text leads.
    std::string glsl = kPrelude;
    // Inputs missing from the declaration get no variable; SourceRegister has put a constant
    // vector in their place.
    for (const VertexShaderInput& input : out->inputs)
        glsl += "layout(location = " + std::to_string(input.reg) + ") in vec4 v" + std::to_string(input.reg) + ";\n";
    // The output registers are full vec4 locals, so any write mask compiles, even for oFog, of
    // which just x is passed on.
    glsl +=
        "void main() {\n"
        "    vec4 r[12];\n"
        "    for (int i = 0; i < 12; ++i) r[i] = vec4(0.0);\n"
        "    ivec4 a0 = ivec4(0);\n"
        "    vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\n"
        "    vec4 oD0 = vec4(1.0);\n"
        "    vec4 oD1 = vec4(0.0);\n"
        "    vec4 oFog = vec4(1.0);\n"
        "    vec4 oPts = vec4(1.0);\n"
        "    vec4 oT[8];\n"
        "    for (int i = 0; i < 8; ++i) oT[i] = vec4(0.0, 0.0, 0.0, 1.0);\n";
    // The body leaves its results in the locals, and the text after it turns them into outputs.
    // With w = 1, depth 0 becomes -1 and depth 1 stays 1. At a width of 640, x moves by 0.96875 /
    // 640, which is 0.484375 of a pixel, a little under half. The shift is multiplied by w because
    // the later division by w takes that factor out again.
    glsl += body;
    // Colours are clamped as the rasteriser would; depth goes from 0..w to -w..w, and the
    // pixel centres move as for the device's own transformed vertices.
    glsl +=
        "    vDiffuse = clamp(oD0, 0.0, 1.0);\n"
        "    vSpecular = clamp(oD1, 0.0, 1.0);\n"
        "    vTexCoord = oT[0].xy;\n"
        "    vFog = clamp(oFog.x, 0.0, 1.0);\n"
        "    vec4 c = oPos;\n"
        "    c.x += (1.0 - 2.0 * kTieBreak) / uViewport.x * c.w;\n"
        "    c.y -= (1.0 - 2.0 * kTieBreak) / uViewport.y * c.w;\n"
        "    c.z = 2.0 * c.z - c.w;\n"
        "    gl_Position = c;\n"
        "}\n";
    out->glsl = std::move(glsl);
    return true;
}

}  // namespace platform
