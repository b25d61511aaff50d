// The vertex-shader translator on its own: the input is the declaration token count, the
// declaration and then the function tokens; the translation, when it succeeds, must read
// only inputs it declared.
#include <cstring>
#include <string>
#include <vector>

#include "platform/VertexShaderTranslator.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // First byte: how many of the following tokens are the declaration.
    const size_t declTokens = data[0] % 24;
    std::vector<DWORD> tokens((size - 1) / sizeof(DWORD));
    if (!tokens.empty()) std::memcpy(tokens.data(), data + 1, tokens.size() * sizeof(DWORD));
    const size_t decl = declTokens < tokens.size() ? declTokens : tokens.size();
    // Exact-size copies so that the sanitizer sees any read past either list.
    std::vector<DWORD> declaration(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(decl));
    std::vector<DWORD> function(tokens.begin() + static_cast<std::ptrdiff_t>(decl), tokens.end());
    platform::TranslatedVertexShader out;
    std::string error;
    const bool ok = platform::TranslateVertexShader(declaration.empty() ? nullptr : declaration.data(), declaration.size(),
                                                    function.empty() ? nullptr : function.data(), function.size(), &out,
                                                    &error);
    if (!ok) {
        if (error.empty()) fuzz::Fail("a refused shader without a reason");
        return 0;
    }
    if (out.glsl.empty()) fuzz::Fail("an accepted shader without a program");
    for (const platform::VertexShaderInput& in : out.inputs) {
        if (in.reg > 15) fuzz::Fail("an input register out of range");
        if (in.offset + platform::VertexInputSize(in.type) > out.vertexSize) fuzz::Fail("an input past the vertex");
    }
    return 0;
}
