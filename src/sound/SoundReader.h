#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/ArchiveFile.h"
#include "platform/AudioDevice.h"

// Where a sound keeps its buffer; the reader creates the buffer into it.
using SoundBufferTarget = std::unique_ptr<platform::AudioBuffer>;

// The reader kind for a file name by its extension (compared with case): 0 WAV, 1 Ogg
// Vorbis, -1 none.
int SoundReaderKind(const std::string& name);

// Turns one sound file into PCM and into a buffer that holds it: whole (decoded at once
// into one buffer) or as a stream (a ring of at most two seconds, filled by Read).
// Positions are PCM bytes inside, milliseconds at the interface.
class SoundReader {
public:
    SoundReader();
    virtual ~SoundReader();
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    virtual void Close() {}
    // 0 on success, else the reader's code for the failing step.
    virtual uint8_t OpenWhole(const std::string& name);
    virtual uint8_t OpenStream(const std::string& name);
    // 0; 2 creating the buffer failed; 3 locking it failed; 4 unlocking it failed.
    virtual uint8_t CreateStaticBuffer();
    // 0; 2 creating the buffer failed.
    virtual uint8_t CreateStreamBuffer();
    virtual int32_t LengthMs() { return BytesToMs(totalBytes_); }
    // Delivers up to `count` bytes; `count` becomes the bytes delivered. 0 more follow,
    // 1 the end point or the end of the data was reached, 2 not set up for streaming.
    virtual uint8_t Read(void* dst, uint32_t& count) = 0;
    // 0 (or the decoder's result); 1 not streaming; 2 at or beyond the end point.
    virtual uint8_t SeekBytes(uint32_t position);
    virtual uint32_t GetPos() { return position_; }
    virtual int32_t PositionMs() { return BytesToMs(position_); }
    virtual void SetEndMs(int32_t ms);
    virtual void ResetEnd() { endPoint_ = totalBytes_; }

    void SetTarget(SoundBufferTarget* target) { target_ = target; }
    // bytes x 1000 / average bytes per second, rounded; -1 when not open.
    int32_t BytesToMs(uint32_t bytes) const;
    // ms x average bytes per second / 1000, rounded (not aligned to frames); -1 when not open.
    int32_t MsToBytes(int32_t ms) const;

    const platform::WaveFormat& Format() const { return format_; }
    const platform::BufferDesc& Desc() const { return desc_; }
    uint32_t TotalBytes() const { return totalBytes_; }
    uint32_t EndPoint() const { return endPoint_; }
    uint32_t BufferBytes() const { return bufferBytes_; }
    int IsOpen() const { return open_; }
    int IsStreaming() const { return stream_; }
    // Why the last open or buffer creation failed, in words ("" after a success), and the
    // file object that looked for the sound.
    const std::string& Failure() const { return failure_; }
    const ArchiveFile& File() const { return file_; }

protected:
    // Records why the step failed; returns its code.
    uint8_t Fail(uint8_t code, std::string why);

    // Whole frames in `bytes`, never less than 0.
    uint32_t WholeFrames(uint32_t bytes) const;
    // Creates the buffer of the description into the target; false (target empty) on failure.
    bool CreateTargetBuffer();
    // Cuts a read of `count` bytes from the position at the end point: 1 when it reaches
    // the end point (`count` is then what is left, possibly 0), else 0.
    uint8_t LimitToEnd(uint32_t& count) const;

    SoundBufferTarget* target_ = nullptr;
    platform::BufferDesc desc_;
    const uint8_t* pcm_ = nullptr;
    uint32_t totalBytes_ = 0;
    uint32_t endPoint_ = 0;
    uint32_t bufferBytes_ = 0;
    int32_t open_ = 0;
    platform::WaveFormat format_;
    ArchiveFile file_;
    const uint8_t* memoryFile_ = nullptr;
    uint8_t stream_ = 0;
    uint32_t position_ = 0;
    std::string failure_;
};

// RIFF WAVE files. Whole: 0; 1 load failed; 3 empty image; 4 no RIFF "WAVE" form; 5 no
// "fmt " chunk; 6 no "data" chunk. Stream: 0; 1 open failed; 2 parse failed; 3 no form;
// 4 no "fmt "; 5 not PCM; 6 no "data".
class WaveReader final : public SoundReader {
public:
    ~WaveReader() override;
    void Close() override;
    uint8_t OpenWhole(const std::string& name) override;
    uint8_t OpenStream(const std::string& name) override;
    uint8_t Read(void* dst, uint32_t& count) override;
    uint8_t SeekBytes(uint32_t position) override;

private:
    uint32_t dataOffset_ = 0;
};

// Ogg Vorbis files, decoded to 16-bit PCM. Whole: 0; 1 load failed; 2 not Ogg Vorbis;
// 3 no memory for the PCM (also for more than 256 MiB). Stream: 0; 1 open failed; 2 not
// Ogg Vorbis.
class OggReader final : public SoundReader {
public:
    OggReader();
    ~OggReader() override;
    void Close() override;
    uint8_t OpenWhole(const std::string& name) override;
    uint8_t OpenStream(const std::string& name) override;
    uint8_t Read(void* dst, uint32_t& count) override;
    uint8_t SeekBytes(uint32_t position) override;

    // The in-memory file callbacks of the whole open.
    static size_t OggMemRead(void* dst, size_t size, size_t count, void* reader);
    static int OggMemSeek(void* reader, int64_t offset, int whence);
    static int OggMemClose(void* reader);
    static long OggMemTell(void* reader);

private:
    // Decodes up to `count` bytes (whole frames) into `dst`; the bytes decoded. Stops at the
    // end of the data or at a decoder error; holes in damaged data are skipped.
    uint32_t Decode(uint8_t* dst, uint32_t count);
    uint8_t TakeFormat();

    struct Decoder;
    std::unique_ptr<Decoder> decoder_;  // null while no decoder is open
    uint32_t memoryPos_ = 0;
    uint32_t memorySize_ = 0;
    std::unique_ptr<uint8_t[]> decoded_;
};

// A reader opened whole with its buffer created into `target`, or null; a failure is told
// once on stderr (name, archive or loose file, why).
std::unique_ptr<SoundReader> CreateStaticReader(const std::string& name, SoundBufferTarget* target);
// A reader opened as a stream with its ring created into `target`, or null (told as above).
std::unique_ptr<SoundReader> CreateStreamReader(const std::string& name, SoundBufferTarget* target);
