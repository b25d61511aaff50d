/*
 * Checks the log of line marks by running stories in the window harness and reading the mark file
 * back between frames. Each line of a story leaves a show, a done and an end mark, and closing the
 * story adds quit. The log is reached through GetLineMarkLog, so a test calls Open on it before it
 * opens a story. The second test shows that a story runs the same when Open fails.
 */
#include "story/LineMarkLog.h"

#include <ctime>
#include <fstream>
#include <sstream>

#include "core/Helpers.h"
#include "support/StoryWindowHarness.h"

namespace {

// This Linux clock does not run backwards and also counts time spent suspended. The marks are
// compared with it, so the log has to stamp them on the same time base.
double BootSeconds() {
    timespec t{};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Marks {
    std::vector<std::string> tags;
    std::vector<double> times;
};

// The marks in the file: each line is a tag and the seconds after its last space.
Marks ReadMarks(const std::string& path) {
    Marks m;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // A tag can contain a space itself, so the split is at the last one: L1 show 12.5 gives
        // the tag L1 show and the time 12.5.
        const size_t space = line.rfind(' ');
        if (space == std::string::npos) continue;
        m.tags.push_back(line.substr(0, space));
        m.times.push_back(std::stod(line.substr(space + 1)));
    }
    return m;
}

using Tags = std::vector<std::string>;

TEST_F(StoryWindowTest, LineMarksFollowEachLineFromItsShowToTheNextLineAndTheClose) {
    WriteStory("s.bin", R"(
        allow 3
        line "あい", ""
        setresult 7
        end
        waitframes 4
        setresult 3
        end
        line "う", ""
        setresult 7
        end
        setresult 1
        end
)");
    const std::string path = dir_.HostPath() + "marks.txt";
    dir_.Write("marks.txt", std::string("earlier 1.0\n"));
    // The file already has a line, and Open must keep it and append.
    ASSERT_EQ(GetLineMarkLog().Open(path.c_str()), 1);
    const double before = BootSeconds();
    Open("s.bin");
    Frame();  // the script stops at the line: typing starts
    // The log is still open here, so a mark has to reach the file in its own frame and not only at
    // the close.
    EXPECT_EQ(ReadMarks(path).tags, (Tags{"earlier", "L1 show"}));

    // "done" comes in the frame whose label holds the whole line, not before.
    const std::string whole = SjisText("あい") + "\n";
    int frames = 0;
    // The cap of 20 frames keeps a line that never completes from looping forever; the assertion
    // after the loop then fails.
    while (LabelText(window->textLabel) != whole && frames < 20) {
        EXPECT_EQ(ReadMarks(path).tags.size(), 2u) << "frame " << frames;
        Frame();
        ++frames;
    }
    ASSERT_EQ(LabelText(window->textLabel), whole);
    EXPECT_EQ(ReadMarks(path).tags, (Tags{"earlier", "L1 show", "L1 done"}));

    // The click ends the wait, but the line stays shown through the timed wait.
    ClickFrame();
    // Three frames do not use up waitframes 4, so a count still at 3 shows that the click alone
    // writes no end mark.
    Frames(3);
    EXPECT_EQ(ReadMarks(path).tags.size(), 3u);
    UntilWaiting();
    EXPECT_EQ(ReadMarks(path).tags, (Tags{"earlier", "L1 show", "L1 done", "L1 end", "L2 show", "L2 done"}));

    ClickFrame();
    Frames(2);
    EXPECT_EQ(GetLiveMessageWindow(), nullptr);
    const Marks m = ReadMarks(path);
    EXPECT_EQ(m.tags, (Tags{"earlier", "L1 show", "L1 done", "L1 end", "L2 show", "L2 done", "L2 end", "quit"}));
    const double after = BootSeconds();
    // Entry 0 is the line written beforehand; its 1.0 is no time of this run, so the range check
    // starts at 1 and the order check at 2.
    for (size_t i = 1; i < m.times.size(); ++i) {
        SCOPED_TRACE(m.tags[i]);
        EXPECT_GE(m.times[i], before - 0.001);
        EXPECT_LE(m.times[i], after + 0.001);
        if (i > 1) {
            EXPECT_GE(m.times[i], m.times[i - 1]);
        }
    }
}

TEST_F(StoryWindowTest, WithoutAMarkFileTheStoryRunsAndNothingIsWritten) {
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"no path", ""},
        {"a folder that does not exist", dir_.HostPath() + "missing/marks.txt"},
    };
    WriteStory("s.bin", "allow 3\nline \"あ\", \"\"\nsetresult 7\nend\nsetresult 1\nend\n");
    SetSpeed("MsgSpeed", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case passes a null pointer, the second a path that cannot be opened. Both give
        // 0, and the story below must still reach its wait and close on the click.
        EXPECT_EQ(GetLineMarkLog().Open(c.path.empty() ? nullptr : c.path.c_str()), 0);
        Open("s.bin");
        EXPECT_EQ(UntilWaiting(), 2);
        ClickFrame();
        Frames(2);
        EXPECT_EQ(GetLiveMessageWindow(), nullptr);
        Close();
    }
    EXPECT_EQ(GetLineMarkLog().Open(""), 0);
    // The failed Open must not have created the folder either.
    EXPECT_FALSE(dir_.Exists("missing"));
}

}  // namespace
