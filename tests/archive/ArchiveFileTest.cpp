/*
 * Exercises ArchiveFile against real files: a name is looked up among the members of the opened
 * archives first, then among loose files below the program folder, while streams come from loose
 * files alone. A typical test writes archives and loose files into a temporary folder, opens the
 * archives through ScopedArchives and then loads names with one ArchiveFile. The archive list and
 * the program folder are global state, so an archive has to be written before the scan that should
 * see it. Besides the bytes returned, the tests cover damaged records, refused names, freed
 * memory, open descriptors and the text reported for a failure.
 */
#include "archive/ArchiveFile.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/ArchiveMgr.h"
#include "core/Paths.h"
#include "support/ArchiveFixture.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Turns a load into a string that EXPECT_EQ can compare and print, with "<null>" standing for a
// null pointer. The length comes from GetSize() after the load, so bytes of value 0 inside a
// member are kept.
std::string Loaded(ArchiveFile& file, const std::string& name) {
    const uint8_t* p = file.Load(name);
    return p ? std::string(reinterpret_cast<const char*>(p), file.GetSize()) : "<null>";
}

// Counts the entries of /proc/self/fd. The iterator holds a descriptor on that folder while it
// runs and so counts itself; the result is therefore good for comparing two calls, not as an exact
// number.
size_t OpenDescriptors() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

std::string Repeated(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// Each name isolates one rule of the lookup: both.txt exists in both places, only-loose.txt on
// disk alone, and Case.txt is asked for in the wrong case with no loose file to fall back on.
TEST(ArchiveFile, MembersComeBeforeLooseFiles) {
    TempDir dir;
    WriteArchive(dir, "data.adf",
                 {TextMember("both.txt", "archive"), TextMember("empty.txt", ""),
                  TextMember("Case.txt", "member")});
    dir.Write("both.txt", "loose");
    dir.Write("only-loose.txt", "loose only");
    dir.Write("empty.txt", "loose");
    dir.Write("sub/deep.txt", "deep");
    ScopedArchives archives(dir);
    ASSERT_EQ(archives.Result(), 0);

    ArchiveFile file;
    EXPECT_EQ(Loaded(file, "both.txt"), "archive");
    EXPECT_EQ(Loaded(file, "only-loose.txt"), "loose only");
    // The file was written as sub/deep.txt, so a backslash in the name has to work as a separator
    // on the host too.
    EXPECT_EQ(Loaded(file, "sub\\deep.txt"), "deep");
    EXPECT_EQ(Loaded(file, "empty.txt"), "<null>");  // stored size 0: no loose fallback
    EXPECT_EQ(Loaded(file, "case.txt"), "<null>");
    EXPECT_EQ(Loaded(file, "nowhere.txt"), "<null>");
    // Loading bytes opens no stream that outlives the call, not even when the bytes came from a
    // loose file.
    EXPECT_EQ(file.GetStream(), nullptr);
}

// The folder search, the archive opens, loose files and streams all work from a game
// folder whose name Shift-JIS cannot write; names inside it stay Shift-JIS.
TEST(ArchiveFile, AGameFolderOfAnyNameServesEveryKindOfFile) {
    NonShiftJisTempDir game;
    // "画像.png" in Shift-JIS, and its loose neighbour "音楽.ogg" in UTF-8 and Shift-JIS.
    const std::string pictureSjis = "\x89\xE6\x91\x9C.png";
    WriteArchive(game.Dir(), "Data.ADF", {TextMember(pictureSjis, "picture")});
    game.Dir().Write("Sub/\xE9\x9F\xB3\xE6\xA5\xBD.ogg", "stream bytes");
    // Differs from the name on disk in four ways: the encoding, the separator, the case of the
    // folder and the case of the extension. The last byte before the dot, 0x79, is also the ASCII
    // letter 'y', so folding case byte by byte would damage the character it belongs to.
    const std::string musicSjis = "sub\\\x89\xB9\x8A\x79.OGG";
    ScopedArchives archives(game.Dir());
    ASSERT_EQ(archives.Result(), 0);
    ASSERT_EQ(GetArchiveMgr().Paths().size(), 1u);
    EXPECT_EQ(GetArchiveMgr().Paths()[0], JoinPath(ProgramFolder(), "Data.ADF"));

    ArchiveFile file;
    EXPECT_EQ(Loaded(file, pictureSjis), "picture");
    EXPECT_EQ(Loaded(file, musicSjis), "stream bytes") << "a loose file, its case matched below the folder";
    ASSERT_EQ(file.OpenStream(musicSjis, "rb"), 0);
    char buffer[6] = {};
    // The stream still belongs to the ArchiveFile here, so the test reads from it but does not
    // close it.
    EXPECT_EQ(std::fread(buffer, 1, 6, file.GetStream()), 6u);
    EXPECT_EQ(std::string(buffer, 6), "stream");
}

TEST(ArchiveFile, PackedMemberGivesItsUnpackedBytes) {
    TempDir dir;
    const std::string text = Repeated("a line of story text, ", 40);
    // Zeros pack about as tightly as the format allows (8.5 to 1), close to the bound
    // beyond which a member counts as damaged.
    const std::string zeros(65536, '\0');
    // The first option packs the name table and the second packs the members; here just the
    // members are packed.
    Bytes archive = WriteArchive(dir, "packed.adf",
                                 {TextMember("story.txt", text), TextMember("zeros", zeros)},
                                 {false, true, ""});
    ScopedArchives archives(dir);
    ASSERT_EQ(archives.Result(), 0);
    const ArchiveEntry& e = GetArchiveMgr().Entries().at(0);
    ASSERT_EQ(e.unpackedSize, text.size());
    // Proves that the member really was packed. Were it stored as it is, the comparison of the
    // text below would pass without the unpacking code having run.
    ASSERT_LT(e.storedSize, text.size());
    const ArchiveEntry& z = GetArchiveMgr().Entries().at(1);
    // 65536 zeros must take fewer than 8192 stored bytes, so a size limit set at 8 to 1 would
    // wrongly reject this member.
    ASSERT_GT(z.unpackedSize, 8 * z.storedSize);

    ArchiveFile file;
    EXPECT_EQ(Loaded(file, "story.txt"), text);
    EXPECT_EQ(file.GetSize(), text.size());
    EXPECT_EQ(Loaded(file, "zeros"), zeros);
}

// Damages three of four records by hand, each in its own way, and expects the archive to open all
// the same: the faults come to light when a member is loaded, and they stay confined to that
// member.
TEST(ArchiveFile, DamagedMembersLoadAsNull) {
    TempDir dir;
    const std::string text = Repeated("abcdefgh", 50);
    Bytes archive = BuildArchive({TextMember("past-end", "12345678"), TextMember("bad-size", text),
                                  TextMember("cut", text), TextMember("ok", "fine")},
                                 {false, true, ""});
    // The records follow the 32-byte header and the name table, whose stored size is the field at
    // 16. Each record takes 16 bytes, with the stored size at +4 and the unpacked size at +8, so
    // the unpacked size of record 1 is at records + 24.
    const size_t records = 32 + GetU32(archive, 16);
    // Added to the member's offset in 32 bits, this size wraps around: an offset of 200 would give
    // an end of 184, which looks as if it were inside the file. The end has to be computed in a
    // wider type or by subtraction.
    PutU32(archive, records + 0 * 16 + 4, 0xFFFFFFF0);                       // stored size
    PutU32(archive, records + 1 * 16 + 8, 0xFFFFFFFF);                       // unpacked size
    // The text has 400 bytes, so the record now promises 500 while the packed data is unchanged;
    // the unpacker runs out of input before it is done.
    PutU32(archive, records + 2 * 16 + 8, GetU32(archive, records + 2 * 16 + 8) + 100);
    dir.Write("d.adf", archive);
    ScopedArchives archives(dir);
    ASSERT_EQ(archives.Result(), 0);

    ArchiveFile file;
    EXPECT_EQ(Loaded(file, "past-end"), "<null>");
    EXPECT_EQ(Loaded(file, "bad-size"), "<null>");
    EXPECT_EQ(Loaded(file, "cut"), "<null>");
    // The same ArchiveFile still loads a good member after three failures in a row.
    EXPECT_EQ(Loaded(file, "ok"), "fine");
}

// Heap bytes in use, from the arena and from mapped blocks.
int64_t HeapInUse() {
    // A large block may be mapped on its own or carved from the arena, depending on malloc's
    // threshold, which can move while the program runs. The sum of both counters catches the
    // buffer in either place.
    struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// A failing Load or OpenStream must still drop the buffer of the load before it. The result alone
// would not show this, so the test watches the heap shrink by at least half of the 4 MiB member.
TEST(ArchiveFile, FailuresStillReleaseThePreviousData) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps its own books";
#endif
    TempDir dir;
    const size_t big = 4u << 20;
    WriteArchive(dir, "big.adf", {{"big", Bytes(big, 7)}});
    ScopedArchives archives(dir);
    ASSERT_EQ(archives.Result(), 0);

    struct Case {
        const char* name;
        // Makes a call that is expected to fail and returns true if it did fail. The lambdas
        // capture nothing, which is what lets them convert to a plain function pointer.
        bool (*fail)(ArchiveFile&);
    };
    const Case cases[] = {
        {"load of a missing name", [](ArchiveFile& f) { return f.Load("missing") == nullptr; }},
        {"stream of a missing file",
         [](ArchiveFile& f) { return f.OpenStream("missing.ogg", "rb") == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveFile file;
        ASSERT_NE(file.Load("big"), nullptr);
        // Taken after the load, so that the member's buffer is part of the figure.
        const int64_t held = HeapInUse();
        EXPECT_TRUE(c.fail(file));
        EXPECT_EQ(file.GetStream(), nullptr);
        // Small allocations come and go; the member's buffer must be among the freed.
        EXPECT_GT(held - HeapInUse(), static_cast<int64_t>(big / 2));
    }
}

// The program folder is game/, and secret.txt really exists one level above it. A name that
// slipped through would therefore return "outside" instead of failing for want of a file.
TEST(ArchiveFile, NamesThatLeaveTheProgramFolderAreRefused) {
    TempDir dir;
    dir.Write("secret.txt", "outside");
    dir.Write("game/inside.txt", "inside");
    // A lead byte whose trail byte is 0x5C: "表.." is one component, not "..".
    dir.Write("game/\xE8\xA1\xA8../x.txt", "trail");
    ScopedProgramFolder folder(dir);
    SetProgramHostFolder(dir.HostPath() + "game/");
    // With no archive open, each name below can be answered by the loose file lookup alone.
    ClearArchives();

    const std::string absolute = dir.EnginePath() + "secret.txt";
    const char* refused[] = {
        "..\\secret.txt", "../secret.txt", "sub\\..\\..\\secret.txt", "sub/../../secret.txt",
        "..", "C:secret.txt", "C:\\secret.txt", "\\\\server\\share\\secret.txt",
        "//server/share/secret.txt", "\\/server/secret.txt",
    };
    ArchiveFile file;
    for (const std::string name : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Loaded(file, name), "<null>");
        EXPECT_EQ(file.OpenStream(name, "rb"), 1);
        EXPECT_EQ(file.GetStream(), nullptr);
    }
    // The system call would stop at the 0 byte and see "..", the folder above; a ':' after a
    // lead byte still makes the join take the name as a drive name.
    const std::string hidden[] = {std::string("..\0", 3), std::string("..\0\\inside.txt", 14),
                                  std::string("inside.txt\0", 11), "\xF5:\\inside.txt"};
    for (const std::string& name : hidden) {
        // The names hold 0 bytes and a byte that is no plain text, so the trace shows their
        // lengths instead: 3, 14, 11 and 13 tell them apart.
        SCOPED_TRACE(name.size());
        // Asked directly because a null from Load could equally mean that no such file was found.
        EXPECT_FALSE(IsSafeLooseName(name));
        EXPECT_EQ(Loaded(file, name), "<null>");
        EXPECT_EQ(file.OpenStream(name, "rb"), 1);
    }
    // A leading separator is joined inside the folder, so such a name never leaves it.
    EXPECT_EQ(Loaded(file, "\\inside.txt"), "inside");
    EXPECT_EQ(Loaded(file, "/inside.txt"), "inside");
    EXPECT_EQ(file.OpenStream("/inside.txt", "rb"), 0);
    // Joined below the folder this becomes game/secret.txt, which does not exist. The absolute
    // path after it is treated the same way and finds nothing either.
    EXPECT_EQ(Loaded(file, "\\secret.txt"), "<null>");
    EXPECT_EQ(Loaded(file, absolute), "<null>");
    EXPECT_EQ(file.OpenStream(absolute, "rb"), 1);

    EXPECT_EQ(Loaded(file, "inside.txt"), "inside");
    EXPECT_EQ(Loaded(file, ".\\inside.txt"), "inside");
    // If 0x5C were taken for a separator here, the next component would read as ".." and the name
    // would be refused.
    EXPECT_EQ(Loaded(file, "\x95\x5C..\\x.txt"), "trail");
    EXPECT_EQ(file.OpenStream("\x95\x5C../x.txt", "rb"), 0);

    // With no program folder a relative name must not land at the top of the disk.
    SetProgramHostFolder("");
    // Cutting the leading separator makes the path look relative. Joined to an empty folder with a
    // separator between them, it would spell the real path of secret.txt again.
    const std::string fromRoot = absolute.substr(1);
    EXPECT_EQ(Loaded(file, fromRoot), "<null>");
    EXPECT_EQ(file.OpenStream(fromRoot, "rb"), 1);
    // A scan without a program folder gives the same code as a folder that holds no archive.
    EXPECT_EQ(ScanArchives(ArchiveIdentityText()), -1);
}

TEST(ArchiveFile, StreamsAreLooseFilesOnly) {
    TempDir dir;
    WriteArchive(dir, "m.adf", {TextMember("member.ogg", "in archive")});
    dir.Write("bgm.ogg", "stream bytes");
    std::filesystem::create_directory(dir.HostPath() + "folder.ogg");
    ScopedArchives archives(dir);
    ASSERT_EQ(archives.Result(), 0);

    ArchiveFile file;
    // Gives the object data to hold first, so the next line shows a failing OpenStream on an
    // object already in use.
    ASSERT_NE(file.Load("member.ogg"), nullptr);
    EXPECT_EQ(file.OpenStream("member.ogg", "rb"), 1);  // archives are not searched
    EXPECT_EQ(file.GetStream(), nullptr);
    // On Linux fopen with "rb" succeeds on a folder and the error comes with the first read, so
    // OpenStream has to find out for itself that this is no regular file.
    EXPECT_EQ(file.OpenStream("folder.ogg", "rb"), 1);
    ASSERT_EQ(file.OpenStream("bgm.ogg", "rb"), 0);
    ASSERT_NE(file.GetStream(), nullptr);
    char buffer[6] = {};
    EXPECT_EQ(std::fread(buffer, 1, 6, file.GetStream()), 6u);
    EXPECT_EQ(std::string(buffer, 6), "stream");
    file.Close();
    EXPECT_EQ(file.GetStream(), nullptr);
}

// ReleaseStream hands the FILE* over: the object forgets it, a second call returns null, and
// closing becomes the caller's task.
TEST(ArchiveFile, ReleasedStreamBelongsToTheCaller) {
    TempDir dir;
    dir.Write("bgm.ogg", "stream bytes");
    ScopedProgramFolder folder(dir);
    const size_t before = OpenDescriptors();
    FILE* released = nullptr;
    {
        ArchiveFile file;
        ASSERT_EQ(file.OpenStream("bgm.ogg", "rb"), 0);
        released = file.ReleaseStream();
        ASSERT_NE(released, nullptr);
        EXPECT_EQ(file.GetStream(), nullptr);
        EXPECT_EQ(file.ReleaseStream(), nullptr);
    }
    // The object is gone and has not closed it: the caller still reads and closes it.
    char buffer[6] = {};
    EXPECT_EQ(std::fread(buffer, 1, 6, released), 6u);
    EXPECT_EQ(std::fclose(released), 0);
    // The caller's fclose brings the count back to where it began, so the object kept no second
    // descriptor on the file.
    EXPECT_EQ(OpenDescriptors(), before);
}

// The starting count is taken before the scan, so the equal counts inside the loop also show that
// opened archives hold no descriptor between loads.
TEST(ArchiveFile, NoDescriptorStaysOpen) {
    TempDir dir;
    std::vector<ArchiveMember> members;
    for (int i = 0; i < 40; ++i)
        members.push_back(TextMember("m" + std::to_string(i), Repeated("member ", 10 + i)));
    WriteArchive(dir, "a.adf", members, {true, true, ""});
    WriteArchive(dir, "b.adf", {TextMember("b", "b")});
    dir.Write("loose.txt", "loose");
    dir.Write("bgm.ogg", "stream");
    const size_t before = OpenDescriptors();
    {
        ScopedArchives archives(dir);
        ASSERT_EQ(archives.Result(), 0);
        ArchiveFile file;
        // Several rounds over 40 members make even a rare leak visible, and the loop covers a
        // packed member, a loose file and a missing name alike.
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 40; ++i) ASSERT_NE(file.Load("m" + std::to_string(i)), nullptr);
            EXPECT_NE(file.Load("loose.txt"), nullptr);
            EXPECT_EQ(file.Load("missing"), nullptr);
            EXPECT_EQ(OpenDescriptors(), before);
        }
        ArchiveFile stream;
        ASSERT_EQ(stream.OpenStream("bgm.ogg", "rb"), 0);
        EXPECT_EQ(stream.OpenStream("bgm.ogg", "rb"), 0);  // reopening closes the first
        EXPECT_EQ(OpenDescriptors(), before + 1);
    }
    // Leaving the block destroyed the object that still had a stream open, and its destructor has
    // closed it.
    EXPECT_EQ(OpenDescriptors(), before);
}

// What a loader says on stderr when the reader gives no data: the name, where it was found
// (the archive's file name, or the loose file's path) and why, once per kind and name.
TEST(ArchiveFile, AFailedLoadIsToldOnceWithItsSourceAndReason) {
    TempDir dir;
    const std::string text = Repeated("abcdefgh", 50);
    Bytes archive = BuildArchive({TextMember("past-end", "12345678"), TextMember("bad-size", text),
                                  TextMember("cut", text), TextMember("empty", "")},
                                 {false, true, ""});
    const size_t records = 32 + GetU32(archive, 16);
    // The same three kinds of damage as in DamagedMembersLoadAsNull, this time to check the
    // wording for each; the fourth member is empty rather than damaged by hand.
    PutU32(archive, records + 0 * 16 + 4, 0xFFFFFFF0);
    PutU32(archive, records + 1 * 16 + 8, 0xFFFFFFFF);
    PutU32(archive, records + 2 * 16 + 8, GetU32(archive, records + 2 * 16 + 8) + 100);
    dir.Write("game.adf", archive);
    ScopedArchives archives(dir);
    ASSERT_EQ(archives.Result(), 0);

    struct Case {
        const char* name;
        std::string line;
    };
    // 4294967295 is the 0xFFFFFFFF written above. The packed size in the same message is read back
    // from the record, so the test does not depend on how tightly the packer works.
    const Case cases[] = {
        {"nowhere.png", "tsuzuri: picture nowhere.png: not found (in no archive and no loose file)\n"},
        {"..\\up.png", "tsuzuri: picture ..\\up.png: refused: in no archive, and not a name inside the game folder\n"},
        {"empty", "tsuzuri: picture empty (in game.adf): damaged: the archive holds it with no bytes\n"},
        {"past-end", "tsuzuri: picture past-end (in game.adf): damaged: its bytes lie past the end of the archive\n"},
        {"bad-size", "tsuzuri: picture bad-size (in game.adf): damaged: its unpacked size of 4294967295 bytes is more "
                     "than its " + std::to_string(GetU32(archive, records + 1 * 16 + 4)) +
                     " packed bytes can give\n"},
        {"cut", "tsuzuri: picture cut (in game.adf): damaged: its packed bytes do not unpack\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveFile file;
        // The load has to come first, because the report takes its source and reason from the
        // ArchiveFile. The capture starts after it, so the expected line must come from the
        // report.
        ASSERT_EQ(file.Load(c.name), nullptr);
        testing::internal::CaptureStderr();
        ReportLoadFailure("picture", c.name, file);
        // The same name again, and again after another load, says nothing more.
        ReportLoadFailure("picture", c.name, file);
        ASSERT_EQ(file.Load(c.name), nullptr);
        ReportLoadFailure("picture", c.name, file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }

    // A loose file names its path; a reason of the loader's own replaces the reader's;
    // another kind of file of the same name is told apart.
    ArchiveFile file;
    // Written after the scan and still found: loose files are looked up when a name is loaded.
    dir.Write("bad.png", "not a picture");
    ASSERT_NE(file.Load("bad.png"), nullptr);
    testing::internal::CaptureStderr();
    ReportLoadFailure("picture", "bad.png", file, "refused: not a picture");
    // The kind is part of what is remembered, so "sound" is reported although "picture" has just
    // been reported for the same name. The repeated call below adds nothing.
    ReportLoadFailure("sound", "bad.png", file, "damaged: no fmt chunk");
    ReportLoadFailure("sound", "bad.png", file, "damaged: no fmt chunk");
    const std::string loose = " (loose file " + dir.HostPath() + "bad.png): ";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tsuzuri: picture bad.png" + loose +
                                                          "refused: not a picture\ntsuzuri: sound bad.png" + loose +
                                                          "damaged: no fmt chunk\n");
}

// A stream is looked for as a loose file only.
TEST(ArchiveFile, AStreamThatDoesNotOpenSaysWhy) {
    TempDir dir;
    WriteArchive(dir, "m.adf", {TextMember("member.ogg", "in archive")});
    ScopedArchives archives(dir);
    ArchiveFile file;
    ASSERT_EQ(file.OpenStream("member.ogg", "rb"), 1);
    EXPECT_EQ(file.Failure(), "not found (streamed music is always a loose file in the game folder)");
    EXPECT_EQ(file.FoundIn(), ArchiveFile::Source::kNone);
    ASSERT_EQ(file.OpenStream("..\\x.ogg", "rb"), 1);
    // Unlike the message for a load, this one does not mention archives, since a stream is not
    // looked for there.
    EXPECT_EQ(file.Failure(), "refused: not a name inside the game folder");
}

}  // namespace
