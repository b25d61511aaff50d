#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Locks.h"
#include "sound/SoundObject.h"
#include "sound/SoundReader.h"

enum StreamPlayMode : uint8_t {
    STREAM_ONCE = 0,
    STREAM_LOOP = 1,
    STREAM_LOOP_RANGE = 2,
};

// A sound of any length played through a ring of at most two seconds that a worker thread
// of its own keeps filled behind the play cursor. The worker refills once half a second
// has played, seeks back at the end for the loop modes and silences and stops the ring at
// the end of a sound played once. The main thread and the worker share one lock.
class StreamSound final : public SoundObject {
public:
    StreamSound();
    ~StreamSound() override;

    // 0 loaded (stopped); 1 empty name or device not ready (nothing changed); 2 no reader.
    int Load(std::string name, int32_t param) override;
    // Stops (joining the worker) and frees the ring and the reader.
    void Release() override;
    // Rebuilds the stream from its file and restarts a once or looping play.
    void Restore() override;
    // Plays once from the start.
    void Play() override;
    // Plays from the start, repeating the whole sound.
    void PlayLoop() override;
    // Plays from `startMs` to `loopEndMs` (0: the end), then repeats from `loopStartMs`.
    void PlayRange(int32_t loopStartMs, int32_t loopEndMs, int32_t startMs) override;
    // Returns once the worker has ended; the stream is rewound.
    void Stop() override;
    int IsPlaying() override;
    void SetVolume(int32_t volume) override;
    // The device's readiness alone: a stream with nothing loaded is valid.
    int IsValid() override;

    // Tops the ring up (worker). 0 nothing to do or data written; 1 the reader reached its
    // end; 2 lock failed; 3 reader not streaming; 4 unlock failed; 5 cursor query failed;
    // 6 no reader.
    uint8_t Refill();
    // Stops the ring at position 0 and seeks the reader to byte 0.
    void StopAndRewind();
    // Fills the whole ring from `ms`. 0; 1 no name; 2 no reader or not open; 3 lock failed;
    // 4 reader not streaming; 5 unlock failed.
    uint8_t Prefill(int32_t ms);

    // 1 while the worker is inside its body.
    int WorkerRunning() { return worker_.IsRunning(); }

private:
    class Worker final : public WorkerThread {
    public:
        explicit Worker(StreamSound& sound) : sound_(sound) {}
        void Run() override { sound_.Run(); }

    private:
        StreamSound& sound_;
    };

    void Run();
    // The end of the worker's play: releases `guard` and stops and rewinds the sound.
    void StopFromWorker(ScopedLock& guard);
    // The ring's play cursor, under `guard`; false when the ring cannot tell, and the
    // sound has then been stopped and rewound.
    bool PlayCursor(ScopedLock& guard, uint32_t& play);
    // The end of a sound played once: silence after the data, then stop when it has played.
    void RunEnd();
    void StartPlay(StreamPlayMode mode, int32_t startMs);

    SoundBuffer ring_;
    std::unique_ptr<SoundReader> reader_;
    StreamPlayMode mode_ = STREAM_ONCE;
    CriticalSection lock_;
    uint32_t lastWriteCursor_ = 0;
    uint32_t writeOffset_ = 0;
    uint32_t shortfall_ = 0;
    uint32_t lastPlayCursor_ = 0;
    uint32_t loopStart_ = 0;
    uint32_t avgBytesPerSec_ = 0;
    uint32_t ringSize_ = 0;
    uint32_t threshold_ = 0;  // bytes played before a refill
    uint32_t block_ = 1;      // bytes per frame
    Worker worker_;
};
