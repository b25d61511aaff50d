// The file-stack payload, restored (its files reloaded from the folder), saved and restored
// again. The folder holds one code file, "a.bin", that the records can name.
#include <vector>

#include "script/NovelFileMgrInfo.h"
#include "tsuzuri-tool/Assembler.h"
#include "PayloadFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    static const bool written = [] {
        CodeImage image;
        image.code = {17, 1 | (34u << 16), 5, 0, 52, 0, 0};
        image.strings = {"a.bin"};
        image.dataWords = 4;
        const std::vector<uint8_t> bytes = WriteCodeFile(image);
        fuzz::WriteFile("a.bin", bytes.data(), bytes.size());
        return true;
    }();
    (void)written;
    fuzz::RestoreSaveRestore<NovelFileMgrInfo>(data, size, [](NovelFileMgrInfo& info) { info.AllocVars(); });
    SetScriptVarTable(nullptr, 0);
    return 0;
}
