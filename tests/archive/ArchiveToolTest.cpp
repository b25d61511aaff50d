#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive/ArchiveMgr.h"
#include "core/Paths.h"
#include "support/ArchiveFixture.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/ArchiveCommands.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A temporary stream whose contents can be read back.
class Capture {
public:
    Capture() : f_(std::tmpfile()) {}
    ~Capture() { std::fclose(f_); }
    FILE* get() const { return f_; }
    std::string Text() const {
        std::fflush(f_);
        std::rewind(f_);
        std::string s;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f_)) > 0) s.append(buffer, n);
        return s;
    }
    void Fill(const std::string& bytes) {
        std::fwrite(bytes.data(), 1, bytes.size(), f_);
        std::rewind(f_);
    }

private:
    FILE* f_;
};

// Runs a command with ProgramFolder restored afterwards, as each tool run starts afresh.
struct ToolRun {
    int code;
    std::string out;
    std::string err;
};
ToolRun List(const std::string& path) {
    const std::string saved = ProgramHostFolder();
    Capture out, err;
    int code = ListCommand({path}, out.get(), err.get());
    SetProgramHostFolder(saved);
    ClearArchives();
    return {code, out.Text(), err.Text()};
}
ToolRun Cat(const std::string& dir, const std::string& name) {
    const std::string saved = ProgramHostFolder();
    Capture out, err;
    int code = CatCommand({dir, name}, out.get(), err.get());
    SetProgramHostFolder(saved);
    ClearArchives();
    return {code, out.Text(), err.Text()};
}
ToolRun Lzss(const std::vector<std::string>& args, const std::string& input) {
    Capture in, out, err;
    in.Fill(input);
    int code = LzssCommand(args, in.get(), out.get(), err.get());
    return {code, out.Text(), err.Text()};
}

TEST(ArchiveTool, PackThenListAndCat) {
    TempDir src, game;
    const std::string story(300, 's');
    src.Write("story.txt", story);
    src.Write("\xE7\x94\xBB\xE5\x83\x8F.png", "tiny");  // 画像.png
    std::vector<std::string> args = {game.HostPath() + "data.adf", "--pack-names", "--pack-members",
                                     "-C", src.HostPath(), "story.txt", "\xE7\x94\xBB\xE5\x83\x8F.png"};
    for (int i = 1; i <= 4; ++i) {
        // Names alike enough for the name table to pack.
        std::string name = "chapter-one/scene-0" + std::to_string(i) + ".txt";
        src.Write(name, std::string(40, 'c'));
        args.push_back(name);
    }
    Capture err;
    ASSERT_EQ(PackCommand(args, err.get()), 0) << err.Text();
    Bytes archive = game.Read("data.adf");
    ASSERT_GT(archive.size(), 32u);
    EXPECT_NE(GetU32(archive, 20), 0u);  // the name table was packed

    src.Write("plain.txt", "plain");
    ASSERT_EQ(PackCommand({game.HostPath() + "more.adf", "-C", src.HostPath(), "plain.txt", "story.txt"},
                          err.get()),
              0);

    ToolRun file = List(game.HostPath() + "more.adf");
    EXPECT_EQ(file.code, 0);
    EXPECT_EQ(file.out, "plain.txt\t0\t5\t0\nstory.txt\t0\t300\t0\n");

    ToolRun folder = List(game.HostPath());
    EXPECT_EQ(folder.code, 0) << folder.err;
    const std::string lines = folder.out;
    // data.adf opens first; its members keep the order of the command line.
    const std::string first = lines.substr(0, lines.find('\n') + 1);
    EXPECT_EQ(first.rfind("story.txt\t0\t", 0), 0u) << lines;
    EXPECT_NE(first.find("\t300\n"), std::string::npos) << lines;  // packed member
    EXPECT_NE(lines.find("\xE7\x94\xBB\xE5\x83\x8F.png\t0\t4\t0\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("chapter-one/scene-04.txt\t0\t"), std::string::npos) << lines;
    EXPECT_NE(lines.find("plain.txt\t1\t5\t0\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("story.txt\t1\t300\t0\n"), std::string::npos) << lines;

    ToolRun cat = Cat(game.HostPath(), "story.txt");
    EXPECT_EQ(cat.code, 0);
    EXPECT_EQ(cat.out, story);
    EXPECT_EQ(Cat(game.HostPath(), "\xE7\x94\xBB\xE5\x83\x8F.png").out, "tiny");
    game.Write("loose.txt", "loose");
    EXPECT_EQ(Cat(game.HostPath(), "loose.txt").out, "loose");
    ToolRun missing = Cat(game.HostPath(), "nothing.txt");
    EXPECT_EQ(missing.code, 1);
    EXPECT_FALSE(missing.err.empty());
}

TEST(ArchiveTool, FailedOpensExitWithTwo) {
    TempDir empty, broken;
    Bytes bad = BuildArchive({TextMember("a", "a")}, {});
    bad[0] = 'q';
    broken.Write("bad.adf", bad);

    ToolRun none = List(empty.HostPath());
    EXPECT_EQ(none.code, 2);
    EXPECT_EQ(none.err, "open failed: -1\n");
    EXPECT_EQ(none.out, "");
    ToolRun magic = List(broken.HostPath() + "bad.adf");
    EXPECT_EQ(magic.code, 2);
    EXPECT_EQ(magic.err, "open failed: 4\n");
    EXPECT_EQ(List(broken.HostPath() + "absent.adf").err, "open failed: 1\n");

    EXPECT_EQ(Cat(empty.HostPath(), "a").code, 2);
    EXPECT_EQ(Cat(broken.HostPath(), "a").code, 2);

    Capture err;
    EXPECT_NE(PackCommand({empty.HostPath() + "x.adf", "-C", empty.HostPath(), "missing.txt"}, err.get()), 0);
}

TEST(ArchiveTool, LzssEncodesAndDecodes) {
    std::string digits;
    for (int k = 0; k < 4; ++k) digits += "0123456789";
    ToolRun enc = Lzss({"encode"}, digits);
    EXPECT_EQ(enc.code, 0);
    EXPECT_EQ(enc.out, std::string("\xFF" "01234567" "\x03" "89" "\xEE\xFF\x00\x09", 16));
    ToolRun dec = Lzss({"decode", "40"}, enc.out);
    EXPECT_EQ(dec.code, 0);
    EXPECT_EQ(dec.out, digits);
    EXPECT_EQ(Lzss({"decode", "12"}, enc.out).out, "012345678901");

    EXPECT_EQ(Lzss({"encode"}, std::string(16, 'a')).code, 1);   // too short
    EXPECT_EQ(Lzss({"encode"}, "0123456789abcdefghij").code, 1);  // no gain
    EXPECT_EQ(Lzss({"decode", "41"}, enc.out).code, 1);            // input runs out
    EXPECT_EQ(Lzss({"decode", "0"}, enc.out).code, 1);
    EXPECT_NE(Lzss({"decode", "-3"}, enc.out).code, 0);
    EXPECT_NE(Lzss({"decode"}, enc.out).code, 0);
}

}  // namespace
