#pragma once

// Version 1.1 vertex shaders for tests: an assembler of tokens and a CPU evaluation of a
// token stream with Direct3D's arithmetic, to hold the device's results against.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/D3DTypes.h"

namespace vs11 {

enum Reg : uint32_t { TEMP = 0, INPUT = 1, CONST = 2, ADDR = 3, RASTOUT = 4, ATTROUT = 5, TEXOUT = 6 };
enum Op : uint32_t {
    MOV = 1, ADD = 2, SUB = 3, MAD = 4, MUL = 5, RCP = 6, RSQ = 7, DP3 = 8, DP4 = 9, MIN = 10, MAX = 11,
    SLT = 12, SGE = 13, EXP = 14, LOG = 15, LIT = 16, DST = 17, FRC = 19, M4X4 = 20, M4X3 = 21, M3X4 = 22,
    M3X3 = 23, M3X2 = 24, EXPP = 78, LOGP = 79,
};

// A destination with a write mask of "xyzw" letters.
DWORD Dst(Reg type, uint32_t n, const char* mask = "xyzw");
// A source with a swizzle of four letters (or one, replicated), negated, or indexed by a0.x.
DWORD Src(Reg type, uint32_t n, const char* swizzle = "xyzw", bool negate = false, bool relative = false);

// Appends one instruction.
void Emit(std::vector<DWORD>& code, Op op, std::initializer_list<DWORD> params);
// The version token, the body and the end token.
std::vector<DWORD> Program(const std::vector<DWORD>& body);

struct Machine {
    float v[16][4] = {};
    float c[96][4] = {};
    float r[12][4] = {};
    int a0[4] = {};
    float oPos[4] = {0, 0, 0, 1};
    float oD0[4] = {1, 1, 1, 1};
    float oD1[4] = {};
    float oFog[4] = {1, 1, 1, 1};
    float oPts[4] = {1, 1, 1, 1};
    float oT[8][4] = {};
};

// Runs the program on the machine; false (with the reason) for a token it does not know.
bool Run(const std::vector<DWORD>& program, Machine& m, std::string* error = nullptr);

}  // namespace vs11
