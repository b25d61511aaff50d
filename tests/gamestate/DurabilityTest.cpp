// Saves and "cfg.cfg" survive a writer killed at any point and a disk that fills up.
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveSet.h"
#include "gamestate/SaveStore.h"
#include "gamestate/Settings.h"
#include "script/NovelFileMgrInfo.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "SaveTestUtil.h"

namespace {

constexpr char kSaveName[] = "save_000.sav";
constexpr char kCfgName[] = "cfg.cfg";
constexpr char kVersion[] = "Version";

class DurabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            GetNovelFileMgrInfo(i)->ClearStack();
            *GetAVGZEMManager(i) = AVGZEMManager();
        }
        NovelFileMgrInfo::SetVarCount(512);
        TermSaveData();
        InitSaveData();
    }
    void TearDown() override {
        TermSaveData();
        SetFlagSetSizes(0, 0);
    }

    // Writes version v of the save (game variable 0 and a spread of others) and of
    // "cfg.cfg" (the setting "Version" and read flags). Returns the first failure, or 0.
    static int WriteVersion(int32_t v) {
        int32_t* vars = GetCurNovelFileMgrInfo()->GetVars();
        for (int i = 0; i < 512; i += 7) vars[i] = v * 31 + i;
        vars[0] = v;
        int code = SaveCurContext(kSaveName);
        if (code != SAVE_OK) return code;
        *GetSettingInt(kVersion, -1) = v;
        return WriteSystemFile(kCfgName);
    }

    // The version each file holds, read as the engine reads it; -1 when it does not load.
    static int32_t SavedVersion() {
        if (LoadOtherContext(kSaveName) != SAVE_OK) return -1;
        const int32_t* vars = GetNovelFileMgrInfo(1 - GetCurContextIndex())->GetVars();
        for (int i = 7; i < 512; i += 7)
            if (vars[i] != vars[0] * 31 + i) return -1;
        return vars[0];
    }
    static int32_t CfgVersion() {
        if (ReadSystemFile(kCfgName) != SAVE_OK) return -1;
        return *GetSettingInt(kVersion, -1);
    }

    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.HostPath()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // In memory where it can be: a kill needs no disk, and a thousand flushed writes
    // would take a minute on one.
    TempDir dir{"/dev/shm"};
    ScopedProgramFolder folder{dir};
};

// What the killed writer had begun and finished, in memory shared with the test.
struct Progress {
    std::atomic<int32_t> started{0};
    std::atomic<int32_t> done{0};
};

TEST_F(DurabilityTest, AWriterKilledAnywhereLeavesTheOldOrTheNewFileWhole) {
    SetFlagSetSizes(4096, 0);
    ASSERT_EQ(WriteVersion(0), 0);
    void* shared = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    Progress* progress = new (shared) Progress;

    // Kills land anywhere in a pair of writes: the delay spans a few of them.
    const auto t0 = std::chrono::steady_clock::now();
    for (int32_t v = 1; v <= 10; ++v) ASSERT_EQ(WriteVersion(v), 0);
    const auto pair = (std::chrono::steady_clock::now() - t0) / 10;
    const int64_t spanUs = std::max<int64_t>(200, 3 * std::chrono::duration_cast<std::chrono::microseconds>(pair).count());
    std::mt19937 random(21);
    std::uniform_int_distribution<int64_t> delay(0, spanUs);

    int32_t next = 11;
    int killedMidWrite = 0;
    for (int kill = 0; kill < 1000; ++kill) {
        progress->started = next - 1;
        progress->done = next - 1;
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int32_t v = next;; ++v) {
                progress->started = v;
                SetReaded(v % 4096, 1);  // one more write of "cfg.cfg", as a read line makes
                if (WriteVersion(v) != 0) _exit(1);
                progress->done = v;
            }
        }
        // On a busy machine the writer may not have run at all yet: the delay counts from
        // the start of its first write, so the kill still lands among its writes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (progress->started < next && std::chrono::steady_clock::now() < deadline) sched_yield();
        usleep(static_cast<useconds_t>(delay(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own at kill " << kill;
        const int32_t started = progress->started;
        const int32_t done = progress->done;
        if (started != done) ++killedMidWrite;

        // Each file holds the last finished version or the one being written, whole.
        const int32_t save = SavedVersion();
        const int32_t cfg = CfgVersion();
        ASSERT_TRUE(save == done || save == started) << "kill " << kill << ": save " << save << ", done " << done;
        ASSERT_TRUE(cfg == done || cfg == started) << "kill " << kill << ": cfg.cfg " << cfg << ", done " << done;

        // The next successful writes leave no temporary file behind.
        next = started + 1;
        ASSERT_EQ(WriteVersion(next), 0);
        ASSERT_EQ(Files(), (std::set<std::string>{kSaveName, kCfgName})) << "kill " << kill;
        ASSERT_EQ(SavedVersion(), next);
        ASSERT_EQ(CfgVersion(), next);
        ++next;
    }
    EXPECT_GT(killedMidWrite, 100) << "the kills should mostly land inside a write";
    munmap(shared, sizeof(Progress));
}

// Every write of a save or of the settings under a file-size limit, as on a full disk:
// it reports its failure code, and the old file stays whole with no temporary file left.
TEST_F(DurabilityTest, AFullDiskFailsEachWriteAndKeepsTheOldFile) {
    SetFlagSetSizes(8192, 512);
    ASSERT_EQ(WriteVersion(1), 0);
    const Bytes oldSave = dir.Read(kSaveName);
    const Bytes oldCfg = dir.Read(kCfgName);
    ASSERT_FALSE(oldSave.empty());
    ASSERT_FALSE(oldCfg.empty());

    // Values that do not pack, so that each new image is larger than the limits.
    std::mt19937 random(7);
    int32_t* vars = GetCurNovelFileMgrInfo()->GetVars();
    for (int i = 0; i < 512; ++i) vars[i] = static_cast<int32_t>(random());
    uint32_t flagBytes = 0;
    uint8_t* flags = GetReadedFlags(&flagBytes);
    ASSERT_NE(flags, nullptr);
    for (uint32_t i = 0; i < flagBytes; ++i) flags[i] = static_cast<uint8_t>(random());

    constexpr int kNoCode = -1;  // the flag setters write "cfg.cfg" without returning a code
    struct Case {
        const char* name;
        std::function<int()> write;
    };
    const Case cases[] = {
        {"save file", [] { return SaveCurContext(kSaveName); }},
        {"settings", [] { return WriteSystemFile(kCfgName); }},
        {"read flag", [] {
             SetReaded(5, 1);
             return kNoCode;
         }},
        {"shown flag", [] {
             SetCGShow(5, 1);
             return kNoCode;
         }},
    };
    for (const Case& c : cases) {
        for (rlim_t limit : {rlim_t(0), rlim_t(40), rlim_t(oldCfg.size() / 2)}) {
            SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(limit));
            {
                FileSizeLimit full(limit);
                const int code = c.write();
                if (code != kNoCode) {
                    EXPECT_EQ(code, SAVE_BAD_FORMAT);
                }
            }
            EXPECT_EQ(dir.Read(kSaveName), oldSave);
            EXPECT_EQ(dir.Read(kCfgName), oldCfg);
            EXPECT_EQ(Files(), (std::set<std::string>{kSaveName, kCfgName}));
        }
    }
    // Room again: both write and read back.
    ASSERT_EQ(WriteVersion(2), 0);
    EXPECT_EQ(SavedVersion(), 2);
    EXPECT_EQ(CfgVersion(), 2);
}

}  // namespace
