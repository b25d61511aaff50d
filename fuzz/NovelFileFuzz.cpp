// A code file run through the story file stack for a bounded number of words (its file
// opcodes can jump to and call itself), then the stack saved and restored again.
#include <vector>

#include "script/NovelFileMgrInfo.h"
#include "FuzzSupport.h"

namespace {

std::vector<uint8_t> PayloadOf(const NamedSavable& c) {
    std::vector<uint8_t> item(c.GetTotalSize());
    c.Save(item.data());
    return item;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    fuzz::WriteFile("a.bin", data, size);
    {
        NovelFileMgrInfo info;
        info.AllocVars();
        info.BindVars();
        NovelFileContext* top = info.PushFile();
        if (!top || top->SetFile("a.bin") != 1) {
            SetScriptVarTable(nullptr, 0);
            return 0;
        }
        // Bounded in words and in file loads: each load may take a data area of 64 MiB.
        int runs = 0;
        int loads = 0;
        for (int words = 0; words < 20000 && runs < 4 && loads < 64; ++words) {
            const uint32_t w = info.FetchWord();
            if (w == 0) {
                ++runs;
                if (NovelFileContext* t = info.GetTopFile()) t->ResetStatus();
                continue;
            }
            if (w >= FILE_JUMP && w <= FILE_CALL_POP) ++loads;
            info.Step(w);
        }
        if (info.FileCount() > kMaxNovelFileDepth + 1) fuzz::Fail("the file stack grew past its bound");

        // Every stack a run makes saves and loads again to the same bytes, but for one that
        // holds a file which never loaded (a call to a file that does not load, which the
        // story drops before a game can be saved): its save is refused.
        bool named = true;
        for (size_t i = 0; i < info.FileCount(); ++i) named = named && !info.GetFile(i)->FileName().empty();
        if (info.GetSavedSize() < 64u * 1024 * 1024) {
            const std::vector<uint8_t> saved = PayloadOf(info);
            NamedBlob blob;
            if (!blob.Load(saved.data())) fuzz::Fail("no blob");
            NovelFileMgrInfo back;
            back.AllocVars();
            const int restored = back.Restore(blob);
            if (named && restored != 0) fuzz::Fail("a saved file stack does not restore");
            if (!named && restored == 0) fuzz::Fail("a file that never loaded restores");
            if (restored == 0 && PayloadOf(back) != saved) fuzz::Fail("a restored file stack saves differently");
        }
    }
    SetScriptVarTable(nullptr, 0);
    return 0;
}
