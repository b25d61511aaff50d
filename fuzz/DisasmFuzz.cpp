// The data tool's disassembler: any bytes it lists must assemble back to the same code and
// data size.
#include <string>

#include "script/ScriptMachine.h"
#include "tsuzuri-tool/Assembler.h"
#include "tsuzuri-tool/Disassembler.h"
#include "core/NamedSavable.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    std::string listing, error;
    // Refusing the input is fine. Once a listing exists, every later failure is a finding, because
    // the listing has to describe a valid code file.
    if (!DisassembleCodeFile(data, size, listing, error)) return 0;
    CodeFileHeader header;
    if (ReadCodeFileHeader(data, size, header) != CODEFILE_OK) fuzz::Fail("a listing of no code file");
    CodeImage image;
    if (!AssembleSource(listing, "fuzz.zasm", image, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        fuzz::Fail("a listing does not assemble");
    }
    // Sizes are compared first because the loop below takes its bound from the assembled code and
    // uses it to index the input, where word 2 lies 8 bytes after the header.
    if (image.dataWords != header.dataWords || image.code.size() != header.codeBytes / 4)
        fuzz::Fail("the listing assembles to another size");
    for (size_t i = 0; i < image.code.size(); ++i)
        if (image.code[i] != ReadLe32(data + kCodeFileHeaderSize + 4 * i)) fuzz::Fail("the listing assembles to other code");
    return 0;
}
