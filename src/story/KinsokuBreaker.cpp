#include "story/KinsokuBreaker.h"

#include "core/Helpers.h"
#include "core/Paths.h"

namespace {

// The characters that may not begin a line and those that may not end one (Shift-JIS).
std::vector<std::string> SplitChars(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    std::string ch;
    while (KinsokuBreaker::NextChar(text, pos, ch) > 0) out.push_back(ch);
    return out;
}

}  // namespace

KinsokuBreaker::KinsokuBreaker()
    : noLineStart_(SplitChars(SjisText("),.>]}、。，？！＞」〕］｝〉》』】"))),
      noLineEnd_(SplitChars(SjisText("([{<（「〔［｛〈《『【＜"))) {}

void KinsokuBreaker::SetWidth(int32_t chars, int32_t extra) {
    width_ = static_cast<int32_t>(2 * static_cast<int64_t>(chars));
    hangLimit_ = static_cast<int32_t>(2 * (static_cast<int64_t>(chars) + extra));
}

int KinsokuBreaker::InList(const std::vector<std::string>& list, const std::string& ch) {
    for (const std::string& entry : list)
        if (entry == ch) return 1;
    return 0;
}

int KinsokuBreaker::IsNoLineStart(const std::string& ch) const { return InList(noLineStart_, ch); }

int KinsokuBreaker::IsNoLineEnd(const std::string& ch) const { return InList(noLineEnd_, ch); }

int KinsokuBreaker::NextChar(const std::string& text, size_t& pos, std::string& ch) {
    ch.clear();
    if (pos >= text.size()) return 0;
    const uint8_t first = static_cast<uint8_t>(text[pos]);
    ch += text[pos++];
    // A lead byte at the very end stands alone: the text has no second byte to give it.
    if (IsSjisLead(first) && pos < text.size()) {
        ch += text[pos++];
        return 2;
    }
    return 1;
}

const std::string& KinsokuBreaker::Layout(const std::string& text) {
    lines_.clear();
    std::string line;
    int64_t column = 0;
    bool firstLine = true;
    size_t pos = 0;
    std::string ch;
    int n;
    while ((n = NextChar(text, pos, ch)) > 0) {
        if (column == 0 && !firstLine) {
            // The start of a line after a break: closing punctuation hangs onto the line
            // before while that line is shorter than the hang limit.
            if (IsNoLineStart(ch) && static_cast<int64_t>(lines_.back().size()) < hangLimit_) {
                lines_.back() += ch;
            } else {
                line = ch;
                column = n;
            }
            continue;
        }
        column += n;
        if (column < width_) {
            if (ch == "\n") {
                lines_.push_back(line);
                line.clear();
                column = 0;
                firstLine = false;
            } else {
                line += ch;
            }
        } else if (IsNoLineEnd(ch)) {
            lines_.push_back(line);
            line = ch;
            column = n;
            firstLine = false;
        } else {
            line += ch;
            lines_.push_back(line);
            line.clear();
            column = 0;
            firstLine = false;
        }
    }
    if (column != 0) lines_.push_back(line);
    result_.clear();
    for (const std::string& l : lines_) result_.append(l).append("\n");
    return result_;
}
