/*
 * Checks how archives are opened and indexed: OpenArchive's result codes, the scan of the program
 * folder, and the entries and paths that GetArchiveMgr() holds afterwards. Archives are built in
 * memory, altered at known header or record offsets where a failure is wanted, written to a
 * temporary folder and opened. Opened archives add up in one global manager, so a test that opens
 * files directly calls ClearArchives first, and ScanArchives is reached through ScopedArchives. A
 * few tests go on to load members, to see which archive wins when a name occurs twice.
 */
#include "archive/ArchiveMgr.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "archive/ArchiveFile.h"
#include "core/Paths.h"
#include "support/ArchiveFixture.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The members hold 5 and 26 bytes. Those 31 bytes follow the records and are enough to be read as
// one more 16-byte record, which the case "fewer names than records" relies on.
const std::vector<ArchiveMember> kTwoMembers = {TextMember("a.txt", "alpha"),
                                                TextMember("sub\\b.bin", "beta, longer than a record")};
// Names that repeat enough for the name table to pack.
const std::vector<ArchiveMember> kPackable = {TextMember("scripts\\start.bin", "1"),
                                              TextMember("scripts\\story.bin", "2"),
                                              TextMember("scripts\\staff.bin", "3")};

// Offset of the first record in archive bytes.
size_t RecordsAt(const Bytes& a) { return 32 + GetU32(a, 16); }

// Replaces the name table with `plain` (unobscured here), keeping the records after it.
Bytes WithNameTable(const Bytes& archive, std::string plain) {
    // Builds header, new table and old records in that order. The offsets inside the records are
    // left as they were, so with a table of another length they no longer point at the members'
    // data; the result suits tests of opening, not of loading.
    Bytes table(plain.begin(), plain.end());
    ObscureNameTable(table);
    Bytes out(archive.begin(), archive.begin() + 32);
    PutU32(out, 16, static_cast<uint32_t>(table.size()));
    // An unpacked size of 0 marks the table as stored without packing.
    PutU32(out, 20, 0);
    out.insert(out.end(), table.begin(), table.end());
    // Measured in the original archive, whose table may differ in length from the new one.
    size_t records = RecordsAt(archive);
    out.insert(out.end(), archive.begin() + records, archive.end());
    return out;
}

std::string Identity() { return ArchiveIdentityText(); }

// Pins the text itself. The other tests pass Identity() to both the builder and OpenArchive, so
// they would agree with each other even if it were wrong.
TEST(ArchiveMgr, IdentityTextComesFromTheStoredRecord) {
    EXPECT_EQ(Identity(), "QUORVEL ARCHIVE");
}

// Walks through the codes in the order in which an open can fail: header, magic, name table size,
// unpacking, identity length, identity bytes, records. Each case is correct up to the field it
// breaks, so an earlier check cannot answer in its place.
TEST(ArchiveMgr, OpenArchiveResultCodes) {
    const Bytes good = BuildArchive(kTwoMembers, {});
    struct Case {
        const char* name;
        // Called inside the loop below, so an expectation that fails while the bytes are being
        // made is reported under the name of its case.
        std::function<Bytes()> make;
        int want;
        // Entries left in the manager, which is not 0 for every failure: records read before the
        // fault stay. A file cut 20 bytes into the records holds one whole record of 16 bytes and
        // 4 bytes of the next, hence code 11 with 1 entry.
        size_t entries;
    };
    const Case cases[] = {
        {"plain name table", [&] { return good; }, 0, 2},
        {"packed name table",
         [] {
             Bytes a = BuildArchive(kPackable, {true, false, ""});
             EXPECT_NE(GetU32(a, 20), 0u);
             return a;
         },
         0, 3},
        {"no entries", [] { return BuildArchive({}, {}); }, 0, 0},
        {"surplus names dropped",
         [&] {
             Bytes a = good;
             // Two names but a count of 1: the count of records decides, and the second name is
             // ignored.
             PutU32(a, 24, 1);
             return a;
         },
         0, 1},
        {"last name without terminator",
         [&] { return WithNameTable(good, Identity() + std::string("\0a.txt\0sub\\b.bin", 16)); },
         0, 2},
        {"empty file", [] { return Bytes(); }, 3, 0},
        {"short header", [&] { return Bytes(good.begin(), good.begin() + 31); }, 3, 0},
        {"wrong magic",
         [&] {
             Bytes a = good;
             // Byte 15 is the last one before the table size at 16, so this shows that the magic
             // is compared to its very end.
             a[15] = 'e';
             return a;
         },
         4, 0},
        {"name table past the end",
         [&] { return Bytes(good.begin(), good.begin() + RecordsAt(good) - 1); }, 6, 0},
        {"huge name table size",
         [&] {
             Bytes a = good;
             // In 32 bits, 32 + 0xFFFFFFFF wraps to 31 and would seem to fit in the file; the
             // bound has to be checked in a wider type.
             PutU32(a, 16, 0xFFFFFFFF);
             return a;
         },
         6, 0},
        {"packed table cut short",
         [] {
             Bytes a = BuildArchive(kPackable, {true, false, ""});
             EXPECT_NE(GetU32(a, 20), 0u);
             PutU32(a, 20, GetU32(a, 20) + 40);  // asks for more than the data gives
             return a;
         },
         7, 0},
        {"impossible unpacked table size",
         [&] {
             Bytes a = good;
             // A value other than 0 makes the table count as packed, and this one is far more than
             // so few bytes could unpack to. Code 7 rather than 5 shows that it is turned down
             // before memory is asked for.
             PutU32(a, 20, 0xFFFFFFFF);
             return a;
         },
         7, 0},
        {"empty identity", [&] { return WithNameTable(good, std::string("\0a.txt\0\0", 8)); }, 8, 0},
        {"identity one byte longer",
         [&] { return WithNameTable(good, Identity() + "X" + std::string("\0a.txt\0\0", 8)); }, 8, 0},
        {"identity one byte shorter",
         [&] {
             return WithNameTable(good, Identity().substr(1) + std::string("\0a.txt\0\0", 8));
         },
         8, 0},
        {"identity differs in a byte",
         [&] {
             std::string id = Identity();
             // Turns 'R' into 'r'. The length still matches, so the check behind code 8 passes and
             // the comparison of the bytes, which respects case, gives 9.
             id[3] = 'r';
             return WithNameTable(good, id + std::string("\0a.txt\0\0", 8));
         },
         9, 0},
        {"records past the end",
         [&] { return Bytes(good.begin(), good.begin() + RecordsAt(good) + 20); }, 11, 1},
        {"huge record count",
         [&] {
             Bytes a = good;
             // The entries stop at 2 because the names run out, however large the count is.
             PutU32(a, 24, 0xFFFFFFFF);
             return a;
         },
         11, 2},
        {"fewer names than records",
         [&] {
             Bytes a = good;
             PutU32(a, 24, 3);  // the member data supplies the bytes of a third record
             return a;
         },
         11, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("t.adf", c.make());
        // Entries of the case before would otherwise be counted in this one.
        ClearArchives();
        EXPECT_EQ(OpenArchive(dir.EnginePath() + "t.adf", Identity()), c.want);
        EXPECT_EQ(GetArchiveMgr().Entries().size(), c.entries);
        // The path is recorded for an open that succeeds, even where a failed one has left entries
        // behind.
        EXPECT_EQ(GetArchiveMgr().Paths().size(), c.want == 0 ? 1u : 0u);
    }
    TempDir dir;
    EXPECT_EQ(OpenArchive(dir.EnginePath() + "missing.adf", Identity()), 1);
    // Leaves the global manager empty for the tests that run after this one.
    ClearArchives();
}

// Caps this process's address space at what it uses now plus `headroom` bytes.
void LimitAddressSpace(uint64_t headroom) {
    // The first number in statm is the total size of the process in pages, which is why it is
    // multiplied by the page size below.
    uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + headroom;
    // Lowers the hard limit together with the soft one. An ordinary process cannot raise it again,
    // so this belongs in a child process that is about to end.
    const rlimit r = {limit, limit};
    setrlimit(RLIMIT_AS, &r);
}

// A 1 GiB name table that the file really holds (sparse), opened in a child process whose
// address space has no room for it.
TEST(ArchiveMgr, NoMemoryForTheNameTableGivesFive) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
#endif
    TempDir dir;
    Bytes header = BuildArchive({}, {});
    header.resize(32);
    const uint32_t tableSize = 1u << 30;
    PutU32(header, 16, tableSize);
    dir.Write("big.adf", header);
    // The file must be as long as its header claims, or the open would stop at the size check with
    // code 6 before it asked for memory.
    std::filesystem::resize_file(dir.HostPath() + "big.adf", 32ull + tableSize + 16);
    const std::string path = dir.EnginePath() + "big.adf";
    // The cap leaves 256 MiB for a table of 1 GiB. _Exit ends the child at once with OpenArchive's
    // result as its exit status, which is how the code 5 gets back to the parent.
    EXPECT_EXIT(
        {
            LimitAddressSpace(256u << 20);
            std::_Exit(OpenArchive(path, Identity()));
        },
        ::testing::ExitedWithCode(5), "");
}

TEST(ArchiveMgr, EntriesKeepTheirRecordFields) {
    TempDir dir;
    Bytes a = WriteArchive(dir, "one.adf", kTwoMembers);
    ScopedArchives archives(dir);
    ASSERT_EQ(archives.Result(), 0);
    const auto& e = GetArchiveMgr().Entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].name, "sub\\b.bin");
    EXPECT_EQ(e[1].archiveIndex, 0);
    // The last member's 26 bytes end the file, so its offset counts from the start of the file and
    // not from the end of the records.
    EXPECT_EQ(e[1].offset, a.size() - 26);
    EXPECT_EQ(e[1].storedSize, 26u);
    // 0 says that the member is stored without packing; its real length is then storedSize.
    EXPECT_EQ(e[1].unpackedSize, 0u);
}

// Three near misses: a file without the extension, one with more text after it, and a folder with
// the right name. None of them is opened, and the scan says -1.
TEST(ArchiveMgr, ScanFindsNoArchive) {
    TempDir dir;
    dir.Write("notes.txt", "x");
    dir.Write("data.adf.bak", "x");
    std::filesystem::create_directory(dir.HostPath() + "folder.adf");
    ScopedArchives archives(dir);
    EXPECT_EQ(archives.Result(), -1);
}

// Host names that an engine path cannot spell would be opened as another path (a folder,
// a drive, the working folder) and fail the scan; they are not archives of this folder.
TEST(ArchiveMgr, ScanSkipsNamesAnEnginePathCannotSpell) {
    // With its magic broken, this archive would turn the scan's result into 4 if it were opened at
    // all, so a result of 0 proves that the name was skipped.
    Bytes bad = BuildArchive({}, {});
    bad[0] = 'X';
    const char* names[] = {"b\\c.adf", "..\\up.adf", "d:e.adf", "\xC2\xA5.adf" /* yen sign */};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TempDir dir;
        WriteArchive(dir, "a.adf", {TextMember("a", "a")});
        dir.Write(name, bad);
        ScopedArchives archives(dir);
        EXPECT_EQ(archives.Result(), 0);
        EXPECT_EQ(GetArchiveMgr().Paths().size(), 1u);
    }
}

// A.adf and a.adf are equal once folded, and the expected order puts the upper-case name first.
// Since the earliest archive wins, x comes from A.adf although four archives hold it.
TEST(ArchiveMgr, ScanOpensInCaseFoldedNameOrderAndEarliestWins) {
    TempDir dir;
    WriteArchive(dir, "c.ADF", {TextMember("x", "from c"), TextMember("c-only", "c")});
    WriteArchive(dir, "a.adf", {TextMember("x", "from a")});
    WriteArchive(dir, "B.adf", {TextMember("x", "from B"), TextMember("twice", "first in B"),
                                TextMember("twice", "second in B")});
    WriteArchive(dir, "A.adf", {TextMember("x", "from A"), TextMember("X", "upper")});
    WriteArchive(dir, "d.adfx", {TextMember("d", "ignored")});
    ScopedArchives archives(dir);
    ASSERT_EQ(archives.Result(), 0);

    const auto& paths = GetArchiveMgr().Paths();
    std::vector<std::string> want = {"A.adf", "a.adf", "B.adf", "c.ADF"};
    ASSERT_EQ(paths.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(paths[i], JoinPath(ProgramFolder(), want[i]));

    ArchiveFile file;
    auto load = [&file](const std::string& name) {
        const uint8_t* p = file.Load(name);
        return p ? std::string(reinterpret_cast<const char*>(p), file.GetSize()) : "<null>";
    };
    EXPECT_EQ(load("x"), "from A");
    EXPECT_EQ(load("X"), "upper");
    EXPECT_EQ(load("twice"), "first in B");  // within one archive the first record wins
    EXPECT_EQ(load("c-only"), "c");
    EXPECT_EQ(load("C-ONLY"), "<null>");  // names match with case
    EXPECT_EQ(load("d"), "<null>");
    // A.adf supplies entries 0 and 1, so entry 2 is the first from a.adf, the second archive
    // opened.
    EXPECT_EQ(GetArchiveMgr().Entries()[2].archiveIndex, 1);
}

// Letters fold to upper case, so the characters between 'Z' and 'a' sort after every
// letter: "patchb" opens before "patch_a", and its copy of a shared member wins.
TEST(ArchiveMgr, ScanFoldsLettersToUpperCase) {
    TempDir dir;
    WriteArchive(dir, "patchb.adf", {TextMember("m", "from patchb")});
    WriteArchive(dir, "patch_a.adf", {TextMember("m", "from patch_a")});
    WriteArchive(dir, "PATCH`.adf", {TextMember("n", "from backquote")});
    WriteArchive(dir, "patch[.adf", {TextMember("n", "from bracket")});
    ScopedArchives archives(dir);
    ASSERT_EQ(archives.Result(), 0);

    const auto& paths = GetArchiveMgr().Paths();
    // After "PATCH" come 'B' (0x42), '[' (0x5B), '_' (0x5F) and '`' (0x60). Folded to lower case,
    // 'b' would be 0x62 and patchb.adf would open last.
    std::vector<std::string> want = {"patchb.adf", "patch[.adf", "patch_a.adf", "PATCH`.adf"};
    ASSERT_EQ(paths.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(paths[i], JoinPath(ProgramFolder(), want[i]));

    ArchiveFile file;
    const uint8_t* p = file.Load("m");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), file.GetSize()), "from patchb");
    p = file.Load("n");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), file.GetSize()), "from bracket");
}

// 1.adf and 2.adf open, 3.adf fails with 4, and 4.adf is not tried. What was opened before the
// failure stays in the manager.
TEST(ArchiveMgr, ScanStopsAtTheFirstFailureAndEmptyArchivesCount) {
    TempDir dir;
    WriteArchive(dir, "1.adf", {});
    WriteArchive(dir, "2.adf", {TextMember("two", "2")});
    Bytes bad = BuildArchive({TextMember("three", "3")}, {});
    bad[0] = 'X';
    dir.Write("3.adf", bad);
    WriteArchive(dir, "4.adf", {TextMember("four", "4")});
    ScopedArchives archives(dir);
    EXPECT_EQ(archives.Result(), 4);
    ASSERT_EQ(GetArchiveMgr().Paths().size(), 2u);
    ASSERT_EQ(GetArchiveMgr().Entries().size(), 1u);
    EXPECT_EQ(GetArchiveMgr().Entries()[0].archiveIndex, 1);  // the empty archive counts
}

// Every truncation of a packed archive opens with a failure code or loads members that
// are whole or null, never anything in between.
TEST(ArchiveMgr, TruncatedArchivesFailCleanly) {
    const std::string text = "a line of text that repeats, a line of text that repeats.";
    std::vector<ArchiveMember> members = kPackable;
    members[0].data.assign(text.begin(), text.end());
    // Stored last, so each cut takes at least one byte from it and it can never load whole.
    members.push_back(TextMember("scripts\\story2.bin", text + text));
    const Bytes full = BuildArchive(members, {true, true, ""});
    // Makes sure that the name table is packed as well, so that some of the cuts fall inside
    // packed names.
    ASSERT_NE(GetU32(full, 20), 0u);
    TempDir dir;
    ScopedProgramFolder folder(dir);
    // Stops one byte short of the full archive, which is the single length that would be whole.
    for (size_t size = 0; size < full.size(); ++size) {
        SCOPED_TRACE(size);
        dir.Write("t.adf", Bytes(full.begin(), full.begin() + size));
        ClearArchives();
        int result = OpenArchive(dir.EnginePath() + "t.adf", Identity());
        if (result != 0) {
            // These are the codes for missing bytes. A wrong magic (4) or identity (8 or 9) would
            // mean that a partial header or table had been taken for a complete one.
            EXPECT_TRUE(result == 3 || result == 6 || result == 7 || result == 11) << result;
            continue;
        }
        ArchiveFile file;
        const uint8_t* a = file.Load("scripts\\start.bin");
        // The first member is whole again in the longer cuts, while its record can already be
        // readable in shorter ones. Both outcomes are right, but a pointer must come with the full
        // text.
        if (a) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(a), file.GetSize()), text);
        }
        EXPECT_EQ(file.Load("scripts\\story2.bin"), nullptr);  // the last member is cut
    }
    ClearArchives();
}

}  // namespace
