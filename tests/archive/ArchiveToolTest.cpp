/*
 * Tests the tsuzuri-tool commands in two ways: by calling the command functions with temporary
 * streams in place of stdin, stdout and stderr, and by starting the built program to check its
 * command line. In both cases a ToolRun carries the exit code and the two output texts to the
 * expectations. ListCommand and CatCommand work on the global program folder and archive list, so
 * their helpers put both back before returning. Expected messages are compared in full where the
 * wording matters, and by their beginning where more text follows.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/ArchiveMgr.h"
#include "core/Paths.h"
#include "platform/HostPath.h"
#include "support/ArchiveFixture.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/ArchiveCommands.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A temporary stream whose contents can be read back.
class Capture {
public:
    // The stream lives as long as the object, and tmpfile removes the file when it is closed. A
    // copy would close the same stream a second time, so the object is passed on by its FILE*
    // alone.
    Capture() : f_(std::tmpfile()) {}
    ~Capture() { std::fclose(f_); }
    FILE* get() const { return f_; }
    std::string Text() const {
        // Flushes what a command has written, then reads from the start. The position ends up at
        // the end of the file again, so later output is appended and a second call returns the old
        // text as well.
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
        // Without this the command would start reading behind the bytes just written and see an
        // empty input.
        std::rewind(f_);
    }

private:
    FILE* f_;
};

// Runs a command with ProgramFolder restored afterwards, as each tool run starts afresh.
struct ToolRun {
    // The command's exit code, or -1 from RunBuiltTool if the program did not start or did not
    // exit normally.
    int code;
    std::string out;
    std::string err;
};
ToolRun List(const std::string& path) {
    // Saved before the command runs, because listing points the program folder at the path it is
    // given.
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
// Touches neither the program folder nor the archives, so unlike List and Cat it has nothing to
// restore.
ToolRun Lzss(const std::vector<std::string>& args, const std::string& input) {
    Capture in, out, err;
    in.Fill(input);
    int code = LzssCommand(args, in.get(), out.get(), err.get());
    return {code, out.Text(), err.Text()};
}

// The built tool run as its own process with `args`: its exit status and both streams.
ToolRun RunBuiltTool(const std::vector<std::string>& args) {
    TempDir dir;
    // The path starts from the test program's own folder, so the test works from whatever folder
    // it is run in, as long as the build keeps tools/ beside that folder.
    const std::string tool = platform::ExecutableFolder() + "../tools/tsuzuri-tool";
    // The output goes to files rather than pipes, so the tool can write any amount while the test
    // just waits for it to end.
    const std::string out = dir.HostPath() + "out", err = dir.HostPath() + "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child before the tool starts: descriptors 1 and 2 are opened on the
    // files, and the test's own output stays where it was.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {tool};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer to the strings inside words, so words must not change from here until the
    // tool has been started.
    for (std::string& w : words) argv.push_back(w.data());
    // The argument list of a new process ends with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = -1;
    ToolRun run = {-1, "", ""};
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // A tool killed by a signal has no exit status, so the code stays -1 and cannot be
        // mistaken for one that the tool chose.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    run.out = read(out);
    run.err = read(err);
    return run;
}

// Help that was asked for goes to stdout with code 0; a wrong or missing command puts the usage on
// stderr with code 2.
TEST(ArchiveTool, HelpAndUnknownCommandsOnTheCommandLine) {
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        ToolRun run = RunBuiltTool({help});
        EXPECT_EQ(run.code, 0) << run.err;
        // rfind with position 0 can match at the very start alone, so comparing it with 0 means
        // "begins with".
        EXPECT_EQ(run.out.rfind("usage: tsuzuri-tool COMMAND ...\n", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("\n  tsuzuri-tool save-dump FILE"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
        // After a command name, the help option prints the usage of that command instead of the
        // whole list.
        ToolRun one = RunBuiltTool({"list", help});
        EXPECT_EQ(one.code, 0) << one.err;
        EXPECT_EQ(one.out, "usage: tsuzuri-tool list PATH (an .adf file or a folder)\n");
    }
    struct Case {
        const char* command;
        const char* said;
    };
    // The suggestion appears when just the case is wrong, as in 'List'. The swapped letters of
    // 'lsit' get the same message without it.
    const Case cases[] = {
        {"List", "tsuzuri-tool: unknown command 'List' (command names are matched exactly, case included: did you "
                 "mean 'list'?)\n"},
        {"lsit", "tsuzuri-tool: unknown command 'lsit' (command names are matched exactly, case included)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ToolRun run = RunBuiltTool({c.command, "x"});
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.said, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("usage: tsuzuri-tool COMMAND"), std::string::npos) << run.err;
    }
    ToolRun bare = RunBuiltTool({});
    EXPECT_EQ(bare.code, 2);
    EXPECT_EQ(bare.err.rfind("usage: tsuzuri-tool COMMAND ...\n", 0), 0u) << bare.err;
}

// Packs two archives from one source folder, lists one of them and then the folder holding both,
// and reads members back. It follows a name through packing, listing and reading, including one
// outside ASCII.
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
    // The field at 20 is the unpacked size of the name table, which is 0 for a table stored as it
    // is.
    EXPECT_NE(GetU32(archive, 20), 0u);  // the name table was packed

    src.Write("plain.txt", "plain");
    ASSERT_EQ(PackCommand({game.HostPath() + "more.adf", "-C", src.HostPath(), "plain.txt", "story.txt"},
                          err.get()),
              0);

    ToolRun file = List(game.HostPath() + "more.adf");
    EXPECT_EQ(file.code, 0);
    // more.adf was made without --pack-members: story.txt keeps its 300 bytes as the stored size,
    // and the unpacked column shows 0.
    EXPECT_EQ(file.out, "name\tarchive\tstored\tunpacked\nplain.txt\t0\t5\t0\nstory.txt\t0\t300\t0\n");

    ToolRun folder = List(game.HostPath());
    EXPECT_EQ(folder.code, 0) << folder.err;
    const std::string heading = "name\tarchive\tstored\tunpacked\n";
    ASSERT_EQ(folder.out.rfind(heading, 0), 0u) << folder.out;
    const std::string lines = folder.out.substr(heading.size());
    // data.adf opens first; its members keep the order of the command line.
    const std::string first = lines.substr(0, lines.find('\n') + 1);
    // Checks the start of the line and then its end, leaving out the stored size, which depends on
    // the packer.
    EXPECT_EQ(first.rfind("story.txt\t0\t", 0), 0u) << lines;
    EXPECT_NE(first.find("\t300\n"), std::string::npos) << lines;  // packed member
    // Four bytes are too few to gain from packing, so this member is stored as it is in spite of
    // --pack-members.
    EXPECT_NE(lines.find("\xE7\x94\xBB\xE5\x83\x8F.png\t0\t4\t0\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("chapter-one/scene-04.txt\t0\t"), std::string::npos) << lines;
    EXPECT_NE(lines.find("plain.txt\t1\t5\t0\n"), std::string::npos) << lines;
    // The listing shows each record, including this one, which a lookup by name does not reach
    // because data.adf comes first.
    EXPECT_NE(lines.find("story.txt\t1\t300\t0\n"), std::string::npos) << lines;

    ToolRun cat = Cat(game.HostPath(), "story.txt");
    EXPECT_EQ(cat.code, 0);
    EXPECT_EQ(cat.out, story);
    EXPECT_EQ(Cat(game.HostPath(), "\xE7\x94\xBB\xE5\x83\x8F.png").out, "tiny");
    game.Write("loose.txt", "loose");
    EXPECT_EQ(Cat(game.HostPath(), "loose.txt").out, "loose");
    // Members are found by their exact name only; a name that differs in case alone is named.
    struct Missing {
        const char* name;
        std::string hint;
    };
    // The hint is given for a name that matches a member except for case, and it shows the
    // spelling to use. A name that resembles nothing gets the bare message.
    const Missing missing[] = {
        {"nothing.txt", ""},
        {"Story.txt", ": did you mean 'story.txt'?"},
        {"chapter-one/SCENE-02.TXT", ": did you mean 'chapter-one/scene-02.txt'?"},
    };
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.name);
        ToolRun run = Cat(game.HostPath(), m.name);
        // Code 1 says that the archives opened but the name was not found; archives that do not
        // open give 2, as FailedOpensExitWithTwo checks.
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "cat: '" + std::string(m.name) + "' is in no archive and no loose file of '" +
                               game.HostPath() + "' (or does not read); archive members are matched by their " +
                               "exact name, case included" + m.hint + "\n");
    }
}

TEST(ArchiveTool, FailedOpensExitWithTwo) {
    TempDir empty, broken;
    Bytes bad = BuildArchive({TextMember("a", "a")}, {});
    // A different first byte breaks the magic, which the messages below report as code 4.
    bad[0] = 'q';
    broken.Write("bad.adf", bad);

    // Each code comes with its meaning.
    struct Case {
        const char* name;
        ToolRun run;
        std::string err;
    };
    // The commands run while this table is being built, one after another, so each must have
    // restored the global state before the next begins.
    const Case cases[] = {
        {"list of an empty folder", List(empty.HostPath()),
         "list: the archives of " + empty.HostPath() + " do not open: no *.adf archive in the folder (code -1)\n"},
        {"list of a folder with a bad archive", List(broken.HostPath()),
         "list: the archives of " + broken.HostPath() + " do not open: not an archive (wrong magic) (code 4)\n"},
        {"list of a bad archive", List(broken.HostPath() + "bad.adf"),
         "list: " + broken.HostPath() + "bad.adf does not open: not an archive (wrong magic) (code 4)\n"},
        {"list of a missing archive", List(broken.HostPath() + "absent.adf"),
         "list: " + broken.HostPath() + "absent.adf does not open: the file does not exist (code 1)\n"},
        {"cat in an empty folder", Cat(empty.HostPath(), "a"),
         "cat: the archives of '" + empty.HostPath() + "' do not open: no *.adf archive in the folder (code -1)\n"},
        {"cat in a folder with a bad archive", Cat(broken.HostPath(), "a"),
         "cat: the archives of '" + broken.HostPath() + "' do not open: not an archive (wrong magic) (code 4)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run.code, 2);
        EXPECT_EQ(c.run.out, "");
        EXPECT_EQ(c.run.err, c.err);
    }

    Capture err;
    EXPECT_NE(PackCommand({empty.HostPath() + "x.adf", "-C", empty.HostPath(), "missing.txt"}, err.get()), 0);
}

TEST(ArchiveTool, LzssEncodesAndDecodes) {
    std::string digits;
    // Four times ten digits make 40 bytes with a repeat that starts at the eleventh.
    for (int k = 0; k < 4; ++k) digits += "0123456789";
    ToolRun enc = Lzss({"encode"}, digits);
    EXPECT_EQ(enc.code, 0);
    // The literal is split because a hex escape would swallow the digits after it, and the length
    // 16 is given because the data contains a 0 byte. The first ten digits appear as they are; the
    // last four bytes stand for the other 30.
    EXPECT_EQ(enc.out, std::string("\xFF" "01234567" "\x03" "89" "\xEE\xFF\x00\x09", 16));
    ToolRun dec = Lzss({"decode", "40"}, enc.out);
    EXPECT_EQ(dec.code, 0);
    EXPECT_EQ(dec.out, digits);
    // The length says where to stop, even in the middle of a repeat, and input left over is no
    // error.
    EXPECT_EQ(Lzss({"decode", "12"}, enc.out).out, "012345678901");

    EXPECT_EQ(Lzss({"encode"}, std::string(16, 'a')).code, 1);   // too short
    EXPECT_EQ(Lzss({"encode"}, "0123456789abcdefghij").code, 1);  // no gain
    // The data yields 40 bytes, so asking for one more runs into the end of the input.
    ToolRun runsOut = Lzss({"decode", "41"}, enc.out);
    EXPECT_EQ(runsOut.code, 1);
    EXPECT_EQ(runsOut.err, "lzss: decode failed: the input ends before that many bytes come out (code 2)\n");
    ToolRun empty = Lzss({"decode", "0"}, enc.out);
    EXPECT_EQ(empty.code, 1);
    EXPECT_EQ(empty.err, "lzss: decode failed: the length is 0 (code 1)\n");
    // A length that is no plain number and a missing length are both turned down; the test leaves
    // open which code they give.
    EXPECT_NE(Lzss({"decode", "-3"}, enc.out).code, 0);
    EXPECT_NE(Lzss({"decode"}, enc.out).code, 0);
}

}  // namespace
