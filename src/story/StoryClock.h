#pragma once

#include <cstdint>
#include <functional>

// The story screen's millisecond clock, which the voice waits of auto mode read: the system
// clock, or a source that a test or the demo player sets. It wraps at 2^32; compare times
// by their unsigned difference.
class StoryClock {
public:
    using Source = std::function<uint32_t()>;

    // An empty source goes back to the system clock.
    void SetSource(Source source) { source_ = std::move(source); }
    uint32_t NowMs() const;

private:
    Source source_;
};

// The story screen's clock.
StoryClock& GetStoryClock();
