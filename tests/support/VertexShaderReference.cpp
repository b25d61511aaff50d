/*
 * Builds vs_1_1 token streams and interprets them on the CPU. Dst and Src pack register
 * parameters, Emit appends an instruction and Program frames the body with version and end tokens.
 * Run then walks the stream: for each opcode it reads the sources through Evaluator, computes a
 * four-component result and writes it through the destination's mask. All register state lives in
 * the caller's Machine, so inputs and constants are set before Run and outputs are read from it
 * afterwards.
 */
#include "support/VertexShaderReference.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vs11 {

namespace {

uint32_t Component(char c) {
    switch (c) {
        case 'y': return 1;
        case 'z': return 2;
        case 'w': return 3;
        default: return 0;
    }
}

struct Vec {
    float f[4];
};

const float kInf = std::numeric_limits<float>::infinity();
// log and logp of 0 give the most negative finite float, not minus infinity.
const float kMinusMax = -std::numeric_limits<float>::max();

}  // namespace

DWORD Dst(Reg type, uint32_t n, const char* mask) {
    uint32_t bits = 0;
    // Each letter sets one bit, x lowest: "xz" gives binary 0101, and repeated letters change
    // nothing.
    for (const char* p = mask; *p; ++p) bits |= 1u << Component(*p);
    // Bit 31 marks a parameter token, the register type starts at bit 28, the write mask at bit
    // 16, and the register number fills the low bits.
    return 0x80000000u | (type << 28) | (bits << 16) | n;
}

DWORD Src(Reg type, uint32_t n, const char* swizzle, bool negate, bool relative) {
    const size_t len = std::strlen(swizzle);
    uint32_t swz = 0;
    // Two bits per component, x lowest: "xyzw" packs to 0xE4, and a single "w" is repeated to
    // 0xFF. Any other length must supply at least four letters.
    for (int i = 0; i < 4; ++i) swz |= Component(swizzle[len == 1 ? 0 : i]) << (2 * i);
    return 0x80000000u | (type << 28) | ((negate ? 1u : 0u) << 24) | (swz << 16) | ((relative ? 1u : 0u) << 13) | n;
}

void Emit(std::vector<DWORD>& code, Op op, std::initializer_list<DWORD> params) {
    code.push_back(op);
    code.insert(code.end(), params.begin(), params.end());
}

std::vector<DWORD> Program(const std::vector<DWORD>& body) {
    std::vector<DWORD> out = {D3DVS_VERSION(1, 1)};
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(D3DVS_END_TOKEN);
    return out;
}

namespace {

class Evaluator {
public:
    explicit Evaluator(Machine& m) : m_(m) {}

    // The offset is added to the register number, which lets the matrix opcodes read consecutive
    // registers from one source token.
    Vec Read(DWORD token, uint32_t offset) {
        const uint32_t type = (token >> 28) & 7;
        int n = static_cast<int>((token & 0x7FF) + offset);
        Vec raw{};
        const float* from = nullptr;
        if (type == TEMP) from = m_.r[n];
        if (type == INPUT) from = m_.v[n];
        if (type == CONST) {
            if (token & (1u << 13)) n += m_.a0[0];
            static const float zero[4] = {};
            // The range check comes after a0.x is added, so an indexed read outside the 96
            // constants yields zeros rather than touching memory beyond the array.
            from = (n >= 0 && n < 96) ? m_.c[n] : zero;
        }
        std::memcpy(raw.f, from, sizeof raw.f);
        Vec out{};
        // Swizzle first, then negate: result component i takes the source component named by the
        // two bits at 16 + 2i.
        for (int i = 0; i < 4; ++i) out.f[i] = raw.f[(token >> (16 + 2 * i)) & 3];
        if (((token >> 24) & 0xF) == 1)
            for (float& f : out.f) f = -f;
        return out;
    }

    void Write(DWORD token, const Vec& value) {
        const uint32_t type = (token >> 28) & 7, n = token & 0x7FF, mask = (token >> 16) & 0xF;
        if (type == ADDR) {
            for (int i = 0; i < 4; ++i)
                if (mask & (1u << i)) m_.a0[i] = static_cast<int>(std::floor(value.f[i]));
            return;
        }
        float* to = nullptr;
        if (type == TEMP) to = m_.r[n];
        if (type == RASTOUT) to = n == 0 ? m_.oPos : (n == 1 ? m_.oFog : m_.oPts);
        if (type == ATTROUT) to = n == 0 ? m_.oD0 : m_.oD1;
        if (type == TEXOUT) to = m_.oT[n];
        for (int i = 0; i < 4; ++i)
            if (mask & (1u << i)) to[i] = value.f[i];
    }

private:
    Machine& m_;
};

Vec Splat(float f) { return Vec{{f, f, f, f}}; }
float Dot(const Vec& a, const Vec& b, int n) {
    float s = 0;
    for (int i = 0; i < n; ++i) s += a.f[i] * b.f[i];
    return s;
}

}  // namespace

bool Run(const std::vector<DWORD>& program, Machine& m, std::string* error) {
    Evaluator e(m);
    // Token 0 is the version, so decoding starts at 1; the step to the next instruction depends on
    // the opcode's parameter count.
    for (size_t i = 1; i < program.size();) {
        const uint32_t op = program[i] & 0xFFFF;
        if (op == 0xFFFF) return true;
        const DWORD* p = &program[i + 1];
        // p[0] is the destination, so source k sits at p[1 + k].
        auto src = [&](int k) { return e.Read(p[1 + k], 0); };
        Vec out{};
        // Counts the destination as well as the sources; 3 fits the two-source opcodes, and the
        // others set their own count.
        int params = 3;
        switch (op) {
            case MOV: out = src(0); params = 2; break;
            case ADD:
            case SUB:
            case MUL:
            case MIN:
            case MAX:
            case SLT:
            case SGE: {
                // Both sources are copied before anything is written, so an instruction may use
                // the same register as source and destination.
                Vec a = src(0), b = src(1);
                for (int k = 0; k < 4; ++k) {
                    const float x = a.f[k], y = b.f[k];
                    switch (op) {
                        case ADD: out.f[k] = x + y; break;
                        case SUB: out.f[k] = x - y; break;
                        case MUL: out.f[k] = x * y; break;
                        // fmin and fmax return the other operand when one is NaN, unlike a plain
                        // comparison.
                        case MIN: out.f[k] = std::fmin(x, y); break;
                        case MAX: out.f[k] = std::fmax(x, y); break;
                        case SLT: out.f[k] = x < y ? 1.0f : 0.0f; break;
                        default: out.f[k] = x >= y ? 1.0f : 0.0f; break;
                    }
                }
                break;
            }
            case MAD: {
                Vec a = src(0), b = src(1), c = src(2);
                for (int k = 0; k < 4; ++k) out.f[k] = a.f[k] * b.f[k] + c.f[k];
                params = 4;
                break;
            }
            case RCP: {
                float f = src(0).f[3];
                // The scalar opcodes read w after the swizzle, so a one-letter swizzle picks the
                // input. Testing for zero first gives plus infinity for -0.0 too, where the
                // division would give minus infinity.
                out = Splat(f == 1.0f ? 1.0f : f == 0.0f ? kInf : 1.0f / f);
                params = 2;
                break;
            }
            case RSQ: {
                // The sign is dropped before the root, so -4 gives 0.5 instead of NaN.
                float f = std::fabs(src(0).f[3]);
                out = Splat(f == 1.0f ? 1.0f : f == 0.0f ? kInf : 1.0f / std::sqrt(f));
                params = 2;
                break;
            }
            case DP3: out = Splat(Dot(src(0), src(1), 3)); break;
            case DP4: out = Splat(Dot(src(0), src(1), 4)); break;
            case EXP: out = Splat(std::exp2(src(0).f[3])); params = 2; break;
            case LOG: {
                float f = std::fabs(src(0).f[3]);
                out = Splat(f == 0.0f ? kMinusMax : std::log2(f));
                params = 2;
                break;
            }
            case FRC: {
                Vec a = src(0);
                // Subtracting the floor keeps the fraction non-negative: -1.25 gives 0.75.
                for (int k = 0; k < 4; ++k) out.f[k] = a.f[k] - std::floor(a.f[k]);
                params = 2;
                break;
            }
            case LIT: {
                Vec s = src(0);
                out = Vec{{1, 0, 0, 1}};
                // The exponent is clamped before pow. For a source of x 0.5, y 0.5 and w 2 the
                // result is (1, 0.5, 0.25, 1); with x at or below zero, y and z stay 0 whatever
                // the source's y is.
                float power = std::fmax(-127.9961f, std::fmin(127.9961f, s.f[3]));
                if (s.f[0] > 0) {
                    out.f[1] = s.f[0];
                    if (s.f[1] > 0) out.f[2] = std::pow(s.f[1], power);
                }
                params = 2;
                break;
            }
            case DST: {
                Vec a = src(0), b = src(1);
                out = Vec{{1, a.f[1] * b.f[1], a.f[2], b.f[3]}};
                break;
            }
            case EXPP: {
                float w = src(0).f[3], f = std::floor(w);
                // For w = 2.5 this gives 4 (2 to the floor), the fraction 0.5, the full power of
                // about 5.657, and 1.
                out = Vec{{std::exp2(f), w - f, std::exp2(w), 1}};
                params = 2;
                break;
            }
            case LOGP: {
                float v = std::fabs(src(0).f[3]);
                if (v == 0) {
                    out = Vec{{kMinusMax, 1, kMinusMax, 1}};
                } else {
                    int exponent = 0;
                    float mantissa = std::frexp(v, &exponent);  // in [0.5, 1)
                    // frexp's mantissa lies in [0.5, 1), so doubling it and lowering the exponent
                    // by one gives the [1, 2) form. For 10, frexp returns 0.625 and 4, and the
                    // result is (3, 1.25, about 3.32, 1).
                    out = Vec{{static_cast<float>(exponent - 1), mantissa * 2, std::log2(v), 1}};
                }
                params = 2;
                break;
            }
            case M4X4:
            case M4X3:
            case M3X4:
            case M3X3:
            case M3X2: {
                // The first digit of the name is the number of components in each dot product, the
                // second the number of rows: M4X3 takes three 4-component products with three
                // consecutive registers. Components past the last row stay 0 in the result, and
                // the destination mask decides whether they are written.
                const int width = (op == M4X4 || op == M4X3) ? 4 : 3;
                const int rows = op == M4X4 || op == M3X4 ? 4 : op == M3X2 ? 2 : 3;
                Vec a = src(0);
                for (int r = 0; r < rows; ++r) out.f[r] = Dot(a, e.Read(p[2], static_cast<uint32_t>(r)), width);
                break;
            }
            default:
                if (error) *error = "opcode " + std::to_string(op);
                return false;
        }
        e.Write(p[0], out);
        // One opcode token plus its parameters: ADD moves on by 4, MOV by 3.
        i += 1 + static_cast<size_t>(params);
    }
    if (error) *error = "no end";
    return false;
}

}  // namespace vs11
