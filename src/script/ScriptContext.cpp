/*
 * Converts a script context to and from a fixed record of little-endian 4-byte words. Each helper
 * call advances the cursor, so the order of calls is the layout, and Store and Restore must list
 * the fields identically.
 */
#include "script/ScriptContext.h"

#include "platform/ByteReader.h"

namespace {

void Put(uint8_t*& p, uint32_t v) {
    platform::WriteLe32(p, v);
    p += 4;
}

uint32_t Get(const uint8_t*& p) {
    uint32_t v = platform::ReadLe32(p);
    p += 4;
    return v;
}

int32_t GetSigned(const uint8_t*& p) { return static_cast<int32_t>(Get(p)); }

}  // namespace

void ScriptContext::Store(uint8_t* out) const {
    uint8_t* p = out;
    Put(p, limit);
    Put(p, pc);
    Put(p, static_cast<uint32_t>(result));
    for (int32_t r : regs) Put(p, static_cast<uint32_t>(r));
    for (int32_t v : exprStack) Put(p, static_cast<uint32_t>(v));
    for (uint32_t v : callStack) Put(p, v);
    Put(p, exprCount);
    Put(p, callCount);
    // Must land at byte 1108, where NovelFileMgrInfo.cpp reads the data size before restoring the
    // context; this word and the six after it end the record at 1136.
    Put(p, dataSize);
    Put(p, static_cast<uint32_t>(status));
    Put(p, flags);
    Put(p, static_cast<uint32_t>(loadMarker));
    Put(p, static_cast<uint32_t>(hi));
    Put(p, static_cast<uint32_t>(lo));
    Put(p, static_cast<uint32_t>(halt));
}

// Checks no length, so the caller must supply the whole record. The fields are overwritten even
// when 0 is returned.
int ScriptContext::Restore(const uint8_t* in) {
    const uint8_t* p = in;
    limit = Get(p);
    pc = Get(p);
    result = GetSigned(p);
    for (int32_t& r : regs) r = GetSigned(p);
    for (int32_t& v : exprStack) v = GetSigned(p);
    for (uint32_t& v : callStack) v = Get(p);
    exprCount = Get(p);
    callCount = Get(p);
    dataSize = Get(p);
    status = GetSigned(p);
    flags = Get(p);
    loadMarker = GetSigned(p);
    hi = GetSigned(p);
    lo = GetSigned(p);
    halt = GetSigned(p);
    // A stored count past the stack's depth would let a pop read outside the stack.
    int sound = 1;
    // A count equal to the depth is a full stack and passes; 129 is cut to 128 and makes the
    // result 0.
    if (exprCount > kScriptStackDepth) {
        exprCount = kScriptStackDepth;
        sound = 0;
    }
    if (callCount > kScriptStackDepth) {
        callCount = kScriptStackDepth;
        sound = 0;
    }
    return sound;
}
