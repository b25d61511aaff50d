#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/Engine.h"
#include "core/EngineConstants.h"
#include "core/Paths.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptStringTable.h"
#include "support/TempDir.h"

namespace fuzz {
namespace {

struct Folder {
    Engine engineObject;
    TempDir dir;
    std::string engine;
    Folder() {
        engine = dir.EnginePath();
        SetProgramFolder(engine);
        SetScriptStringKey(kScriptStringKey);
        NovelFileMgrInfo::SetVarCount(512);
    }
};

Folder& TheFolder() {
    static Folder folder;  // one per fuzzing process
    return folder;
}

}  // namespace

void Setup() { TheFolder(); }

}  // namespace fuzz

// libFuzzer calls this once before the first input: every target runs on one engine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    return 0;
}

namespace fuzz {

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = TheFolder().dir.HostPath() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) Fail("cannot write an input file");
    if (size && std::fwrite(data, 1, size, f) != size) Fail("cannot write an input file");
    std::fclose(f);
}

const std::string& EngineFolder() { return TheFolder().engine; }
const std::string& HostFolder() { return TheFolder().dir.HostPath(); }

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

}  // namespace fuzz
