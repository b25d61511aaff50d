#include "sound/StreamSound.h"

#include <algorithm>
#include <cstring>

#include "sound/SoundDevice.h"

using namespace platform;

StreamSound::StreamSound() : worker_(*this) {}

StreamSound::~StreamSound() { Release(); }

int StreamSound::Load(std::string name, int32_t param) {
    if (name.empty() || !SoundDevice::SoundReady()) return 1;
    Release();
    ScopedLock guard(lock_);
    reader_ = CreateStreamReader(name, ring_.Target());
    if (!reader_) return 2;
    length_ = reader_->LengthMs();
    ringSize_ = reader_->BufferBytes();
    loadParam_ = param;
    name_ = std::move(name);
    loaded_ = 1;
    const WaveFormat& format = reader_->Format();
    avgBytesPerSec_ = format.avgBytesPerSec;
    block_ = format.blockAlign ? format.blockAlign : 1;
    // Half a second, or half the ring when the whole sound is shorter than a second, so a
    // short sound played once still reaches its end.
    uint32_t half = std::min(avgBytesPerSec_, ringSize_) / 2;
    threshold_ = std::max(half - half % block_, block_);
    return 0;
}

void StreamSound::Release() {
    // The worker ends before anything it uses goes; never joined under the lock.
    Stop();
    ScopedLock guard(lock_);
    ring_.Release();
    reader_.reset();
    name_.clear();
    loaded_ = 0;
    avgBytesPerSec_ = 0;
}

void StreamSound::Restore() {
    if (!SoundDevice::SoundReady()) return;
    int wasPlaying = IsPlaying();
    Stop();
    {
        ScopedLock guard(lock_);
        ring_.Restore();
        if (!name_.empty()) {
            std::string name = name_;
            Load(name, loadParam_);
        }
    }
    if (!wasPlaying) return;
    if (mode_ == STREAM_ONCE) Play();
    else if (mode_ == STREAM_LOOP) PlayLoop();
}

void StreamSound::StartPlay(StreamPlayMode mode, int32_t startMs) {
    if (Prefill(startMs) != 0) {
        Stop();
        return;
    }
    if (ring_.Play(0, 0, DSBPLAY_LOOPING) < 0) {
        Stop();
        return;
    }
    mode_ = mode;
    if (worker_.Start() != 0) Stop();
}

void StreamSound::Play() {
    if (IsPlaying() || worker_.IsRunning()) Stop();
    if (reader_) reader_->ResetEnd();
    loopStart_ = 0;
    StartPlay(STREAM_ONCE, 0);
}

void StreamSound::PlayLoop() {
    if (IsPlaying() || worker_.IsRunning()) Stop();
    if (reader_) reader_->ResetEnd();
    loopStart_ = 0;
    StartPlay(STREAM_LOOP, 0);
}

void StreamSound::PlayRange(int32_t loopStartMs, int32_t loopEndMs, int32_t startMs) {
    if (IsPlaying() || worker_.IsRunning()) Stop();
    // The end point is in force before the prefill reads.
    if (reader_) {
        int32_t start = reader_->MsToBytes(loopStartMs);
        loopStart_ = start > 0 ? static_cast<uint32_t>(start) - static_cast<uint32_t>(start) % block_ : 0;
        if (loopEndMs == 0) reader_->ResetEnd();
        else reader_->SetEndMs(loopEndMs);
    }
    StartPlay(STREAM_LOOP_RANGE, startMs);
}

void StreamSound::Stop() {
    worker_.Stop();
    StopAndRewind();
}

int StreamSound::IsPlaying() {
    ScopedLock guard(lock_);
    uint32_t status = 0;
    if (ring_.GetStatus(status) < 0) return 0;
    return (status & DSBSTATUS_PLAYING) ? 1 : 0;
}

void StreamSound::SetVolume(int32_t volume) {
    ScopedLock guard(lock_);
    ring_.SetVolume(volume);
}

int StreamSound::IsValid() { return SoundDevice::SoundReady(); }

void StreamSound::StopAndRewind() {
    ScopedLock guard(lock_);
    ring_.Stop();
    ring_.SetCurrentPosition(0);
    if (reader_) reader_->SeekBytes(0);
}

uint8_t StreamSound::Prefill(int32_t ms) {
    ScopedLock guard(lock_);
    if (name_.empty()) return 1;
    if (!reader_ || !reader_->IsOpen()) return 2;
    ring_.SetCurrentPosition(0);
    lastWriteCursor_ = 0;
    writeOffset_ = 0;
    shortfall_ = 0;
    lastPlayCursor_ = 0;
    int32_t start = reader_->MsToBytes(ms);
    reader_->SeekBytes(start > 0 ? static_cast<uint32_t>(start) - static_cast<uint32_t>(start) % block_ : 0);
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t size1 = 0, size2 = 0;
    if (ring_.Lock(0, ringSize_, &part1, &size1, &part2, &size2, 0) < 0) return 3;
    uint32_t got = size1;
    if (reader_->Read(part1, got) == 2) {
        ring_.Unlock(part1, size1, part2, size2);
        return 4;
    }
    if (got < size1) {
        // Less than a ring before the end point: the rest is silence and the next data
        // follows right after what came. The missing bytes count as a shortfall, so the
        // first refill comes before the play cursor reaches the end of what came, not
        // after half a second of play, and lands ahead of the cursor.
        std::memset(static_cast<uint8_t*>(part1) + got, reader_->Format().bitsPerSample == 8 ? 0x80 : 0, size1 - got);
        writeOffset_ = got % ringSize_;
        shortfall_ = (size1 - got) - (size1 - got) % block_;
    }
    if (ring_.Unlock(part1, size1, part2, size2) < 0) return 5;
    return 0;
}

uint8_t StreamSound::Refill() {
    ScopedLock guard(lock_);
    if (!reader_) return 6;
    uint32_t play = 0, write = 0;
    if (ring_.GetCurrentPosition(&play, &write) < 0) return 5;
    uint32_t advance = write - lastWriteCursor_ + (write < lastWriteCursor_ ? ringSize_ : 0);
    uint32_t need = advance + shortfall_;
    if (write == lastWriteCursor_ || need < threshold_) {
        guard.UnlockOnce();
        worker_.WaitStop(20);
        return 0;
    }
    // The new data ends at the play cursor at the latest, wrapped or not.
    uint32_t n = std::min(need, ringSize_);
    if (writeOffset_ + n > ringSize_) {
        if (play > writeOffset_) n = play - writeOffset_;
        else if (play < writeOffset_ && writeOffset_ + n - ringSize_ > play) n = ringSize_ - writeOffset_ + play;
    } else if (play > writeOffset_ && play < writeOffset_ + n) {
        n = play - writeOffset_;
    }
    n -= n % block_;
    if (n < 4) {
        // Too little to lock; the cursors keep counting towards the next refill.
        guard.UnlockOnce();
        worker_.WaitStop(20);
        return 0;
    }
    shortfall_ = 0;
    lastWriteCursor_ = write;
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t size1 = 0, size2 = 0;
    if (ring_.Lock(writeOffset_, n, &part1, &size1, &part2, &size2, 0) < 0) return 2;
    uint32_t got = size1;
    uint8_t result = reader_->Read(part1, got);
    if (result == 2) {
        ring_.Unlock(part1, size1, part2, size2);
        return 3;
    }
    uint32_t delivered = got;
    if (part2 && delivered < n) {
        uint32_t more = std::min(n - delivered, size2);
        result = reader_->Read(part2, more);
        if (result == 2) {
            ring_.Unlock(part1, size1, part2, size2);
            return 3;
        }
        delivered += more;
    }
    if (ring_.Unlock(part1, size1, part2, size2) < 0) return 4;
    writeOffset_ = (writeOffset_ + delivered) % ringSize_;
    if (delivered < n) shortfall_ += n - delivered;
    return result;
}

void StreamSound::StopFromWorker(ScopedLock& guard) {
    guard.UnlockOnce();
    StopAndRewind();
}

bool StreamSound::PlayCursor(ScopedLock& guard, uint32_t& play) {
    if (ring_.GetCurrentPosition(&play, nullptr) >= 0) return true;
    StopFromWorker(guard);
    return false;
}

void StreamSound::Run() {
    if (!reader_) {
        StopAndRewind();
        return;
    }
    while (worker_.ShouldRun()) {
        {
            ScopedLock guard(lock_);
            uint32_t play = 0;
            if (!PlayCursor(guard, play)) return;
            lastPlayCursor_ = play;
        }
        uint8_t r = Refill();
        if (r == 0) continue;
        if (r >= 2) {
            StopAndRewind();
            return;
        }
        if (mode_ == STREAM_ONCE) {
            RunEnd();
            return;
        }
        // Back to the loop start. A seek the reader refuses (a loop start at or past the
        // end point) leaves it at its end: every refill would read nothing and ask again at
        // once while the ring replayed what it holds. The stream ends instead, as one played
        // once: what the ring holds plays out, then silence, then it stops.
        if (reader_->SeekBytes(loopStart_) != 0) {
            RunEnd();
            return;
        }
    }
}

void StreamSound::RunEnd() {
    const uint8_t silence = reader_->Format().bitsPerSample == 8 ? 0x80 : 0;
    // Sets ring bytes [a, b) to silence; false when the ring does not lock.
    auto clear = [&](uint32_t a, uint32_t b) {
        if (b <= a) return true;
        void* part1 = nullptr;
        void* part2 = nullptr;
        uint32_t size1 = 0, size2 = 0;
        if (ring_.Lock(a, b - a, &part1, &size1, &part2, &size2, 0) < 0) return false;
        std::memset(part1, silence, size1);
        if (part2) std::memset(part2, silence, size2);
        return ring_.Unlock(part1, size1, part2, size2) >= 0;
    };
    bool awaitWrap = false;
    uint32_t w = 0;
    uint32_t cleared = 0;  // while a wrap is awaited: silence from w up to here
    {
        ScopedLock guard(lock_);
        uint32_t p = 0;
        if (!PlayCursor(guard, p)) return;
        w = writeOffset_;
        bool ok;
        if (p >= w) {
            // The data runs from p to the ring's end and on from 0 up to w.
            awaitWrap = true;
            ok = clear(w, p);
            cleared = p;
        } else {
            // The data is [p, w); all else is silence, also what already played.
            ok = clear(w, ringSize_) && clear(0, p);
        }
        if (!ok) return StopFromWorker(guard);
        lastPlayCursor_ = p;
    }
    while (worker_.ShouldRun()) {
        ScopedLock guard(lock_);
        uint32_t p = 0;
        if (!PlayCursor(guard, p)) return;
        bool wrapped = p < lastPlayCursor_;
        if (!awaitWrap && (p >= w || wrapped)) return StopFromWorker(guard);
        if (p == lastPlayCursor_) {
            guard.UnlockOnce();
            if (worker_.WaitStop(20) == 1) return;
            continue;
        }
        if (awaitWrap) {
            // What has played behind the cursor becomes silence, so that the bytes after
            // w are silent once the cursor comes round to them.
            bool ok = wrapped ? clear(cleared, ringSize_) : clear(cleared, p);
            if (!ok) return StopFromWorker(guard);
            cleared = p;
            if (wrapped) awaitWrap = false;
        }
        lastPlayCursor_ = p;
    }
}
