#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Locks.h"

// Breaks Shift-JIS text into lines of a fixed width in bytes: closing brackets and
// punctuation may not begin a line and hang onto the line before, opening brackets may not
// end one and move to the next line.
class KinsokuBreaker {
public:
    // Fills both character lists.
    KinsokuBreaker();
    virtual ~KinsokuBreaker() = default;

    // Width = 2 x chars bytes; hang limit = 2 x (chars + extra) bytes.
    void SetWidth(int32_t chars, int32_t extra);
    // The lines of `text`, each followed by "\n"; valid until the next call.
    const std::string& Layout(const std::string& text);

    // 1 when the character equals an entry of the list exactly, else 0.
    int IsNoLineStart(const std::string& ch) const;
    int IsNoLineEnd(const std::string& ch) const;
    // The byte count of the character at pos (0 at or past the end, ch then empty); pos
    // moves past it. A lead byte takes the next byte with it when there is one.
    static int NextChar(const std::string& text, size_t& pos, std::string& ch);

    int32_t Width() const { return width_; }
    int32_t HangLimit() const { return hangLimit_; }

private:
    static int InList(const std::vector<std::string>& list, const std::string& ch);

    std::string result_;
    int32_t width_ = 0;
    int32_t hangLimit_ = 0;
    std::vector<std::string> noLineStart_;
    std::vector<std::string> noLineEnd_;
    std::vector<std::string> lines_;
};

// The holder of the one breaker, created under its lock on first use.
using KinsokuBreakerHolder = LockedHolder<KinsokuBreaker>;

// The one breaker; null only when it could not be allocated.
KinsokuBreaker* GetKinsokuBreaker();
