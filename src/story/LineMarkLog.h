#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

// Time marks of the story's lines for the benchmark (tools/bench): one text line per mark,
// "L<n> show" when line n starts to show, "L<n> done" when it stands whole, "L<n> end" when
// the next line or the story's close takes it away, and "quit" when the story screen
// closes, each followed by the seconds of the boot-time clock. Lines are counted from 1 in
// the order the story shows them. Without a file nothing is written.
class LineMarkLog {
public:
    // Appends to the file at `path`; 1 when it is open, 0 for a null or empty path or a
    // file that cannot be opened (then marks are dropped).
    int Open(const char* path);
    void Close() { file_.reset(); }

    // A new line starts to show; the one before it, if still shown, ends first.
    void LineShown();
    // The shown line stands whole; once per line.
    void LineDone();
    // The story screen closes: the shown line ends, then "quit".
    void StoryClosed();

private:
    void Write(const char* tag, int line);

    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    int line_ = 0;
    bool shown_ = false;
    bool done_ = false;
};

// The story screen's line-mark log.
LineMarkLog& GetLineMarkLog();
