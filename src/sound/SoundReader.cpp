/*
 * Opens WAV and Ogg Vorbis files and gives them a device buffer, filled whole or meant for
 * streaming. A factory picks the reader by extension, sets the caller's target, opens the file and
 * then creates the buffer, in that order, because opening fills the format and sizes that the
 * buffer is made from. Streams are then drawn with Read, which stops at endPoint_, and moved with
 * SeekBytes. Positions and sizes count bytes of sound data, for Ogg after decoding. A failing step
 * leaves its text through Fail, and the factory reports it before dropping the reader.
 */
#include "sound/SoundReader.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/Paths.h"
#include "platform/ByteReader.h"
#include "sound/RiffReader.h"
#include "sound/SoundDevice.h"

using namespace platform;

namespace {

// Volume control is needed for SetVolume to work on the buffer, global focus keeps it audible
// while another window is active, and deferred location leaves the choice of voice until it plays.
constexpr uint32_t kBaseFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS | DSBCAPS_LOCDEFER;
// Largest decoded whole sound we allocate.
constexpr uint64_t kMaxDecodedBytes = 256ull * 1024 * 1024;
// Consecutive holes in damaged data that one decode skips before it gives up.
constexpr int kMaxHoles = 64;

struct ExtensionRow {
    const char* text;
    int kind;
};
// The row with kind -1 ends the search. Matching is exact, so a mixed-case extension such as Ogg
// finds no reader.
const ExtensionRow kExtensions[] = {{"wav", 0}, {"WAV", 0}, {"ogg", 1}, {"OGG", 1}, {"***", -1}};

// a x b / c rounded half away from zero; -1 when c is 0 or the result does not fit.
int32_t MulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return -1;
    int64_t p = a * b;  // both operands are 32-bit
    // Adding half the divisor to the absolute value rounds to the nearest: 1500 x 1 / 1000 becomes
    // (1500 + 500) / 1000 = 2, and -1500 gives -2.
    int64_t q = (p >= 0) == (c > 0) ? (std::abs(p) + std::abs(c) / 2) / std::abs(c)
                                     : -((std::abs(p) + std::abs(c) / 2) / std::abs(c));
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int32_t>(q);
}

void ParseFormat(const uint8_t* bytes, uint32_t count, WaveFormat& f) {
    // Bytes that the chunk lacks read as zero: a 16-byte format, the plain PCM form, gets cbSize
    // 0.
    uint8_t raw[18] = {};
    std::memcpy(raw, bytes, std::min<uint32_t>(count, 18));
    f.formatTag = ReadLe16(raw);
    f.channels = ReadLe16(raw + 2);
    f.samplesPerSec = ReadLe32(raw + 4);
    f.avgBytesPerSec = ReadLe32(raw + 8);
    f.blockAlign = ReadLe16(raw + 12);
    f.bitsPerSample = ReadLe16(raw + 14);
    f.cbSize = ReadLe16(raw + 16);
}

// Reads the "fmt " chunk at the reader's position into `f`.
void ReadFormat(RiffReader& riff, const RiffChunk& chunk, WaveFormat& f) {
    uint8_t raw[18] = {};
    // Takes at most the 18 bytes that ParseFormat knows. A longer chunk leaves the cursor inside
    // it, so callers must Ascend before they look for the next chunk.
    uint32_t want = std::min<uint32_t>(chunk.available, 18);
    uint32_t got = riff.Read(raw, want);
    ParseFormat(raw, got, f);
}

constexpr const char* kNoWaveForm = "damaged: no RIFF WAVE form";
constexpr const char* kNoFmt = "damaged: no fmt chunk";
constexpr const char* kNoData = "damaged: no data chunk";
constexpr const char* kBadOggFormat = "damaged: its Vorbis stream has no usable channels or rate";
constexpr const char* kNoOggLength = "damaged: its Vorbis stream has no length";

// What a failed open of the Ogg Vorbis decoder means.
std::string OggOpenText(int result) {
    switch (result) {
        case OV_ENOTVORBIS: return "damaged: not Ogg Vorbis data";
        case OV_EBADHEADER: return "damaged: its Vorbis headers are damaged";
        case OV_EVERSION: return "refused: a Vorbis version the decoder does not read";
        case OV_EREAD: return "damaged: the decoder cannot read it";
        default: return "damaged: the Vorbis decoder does not open it (result " + std::to_string(result) + ")";
    }
}

// The format and size a buffer was asked for, for the failure text.
std::string FormatText(const WaveFormat& f, uint32_t bytes) {
    return " (" + std::to_string(bytes) + " bytes, format tag " + std::to_string(f.formatTag) + ", " +
           std::to_string(f.channels) + (f.channels == 1 ? " channel, " : " channels, ") +
           std::to_string(f.samplesPerSec) + " Hz, " + std::to_string(f.bitsPerSample) + " bits)";
}

// Names joined to the program folder by their callers come back relative, so the loose
// file rule of the file reader applies to what follows the folder.
std::string RelativeToProgramFolder(const std::string& name) {
    const std::string& folder = ProgramFolder();
    // Only a name longer than the folder is cut: with folder "/game/", "/game/bgm/a.ogg" becomes
    // "bgm/a.ogg". The comparison is by exact bytes, and other names pass unchanged.
    if (!folder.empty() && name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0)
        return name.substr(folder.size());
    return name;
}

}  // namespace

int SoundReaderKind(const std::string& name) {
    std::string ext = Extension(name);
    if (ext.empty()) return -1;
    for (const ExtensionRow& row : kExtensions) {
        if (row.kind == -1) break;
        if (ext == row.text) return row.kind;
    }
    return -1;
}

// --- SoundReader ---

SoundReader::SoundReader() { desc_.flags = kBaseFlags; }

SoundReader::~SoundReader() = default;

// The base opens only mark the reader as open; WaveReader and OggReader have their own that read a
// file.
uint8_t SoundReader::OpenWhole(const std::string&) {
    open_ = 1;
    return 0;
}

uint8_t SoundReader::OpenStream(const std::string&) {
    open_ = 1;
    return 0;
}

// Hands the code back so that a failing step can store its text and return in one statement. The
// codes are local to each step; the factories only test for nonzero.
uint8_t SoundReader::Fail(uint8_t code, std::string why) {
    failure_ = std::move(why);
    return code;
}

bool SoundReader::CreateTargetBuffer() {
    if (!target_) return false;
    // Drops whatever buffer the target still holds, so after a failure the target is empty and not
    // left with an earlier sound.
    target_->reset();
    // The description points into this reader, so format_ must have been filled by an open step
    // first.
    desc_.format = &format_;
    // A negative result is a failure; the second test also catches a success code that came
    // without a buffer.
    if (SoundDevice::CreateBuffer(desc_, target_) < 0 || !*target_) {
        target_->reset();
        return false;
    }
    return true;
}

uint8_t SoundReader::CreateStaticBuffer() {
    if (!CreateTargetBuffer())
        return Fail(2, "refused: the sound device makes no buffer for it" + FormatText(format_, totalBytes_));
    AudioBuffer& buffer = **target_;
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t size1 = 0, size2 = 0;
    if (buffer.Lock(0, totalBytes_, &part1, &size1, &part2, &size2, 0) < 0) {
        // A lost buffer cannot be locked until it is restored, so the lock is tried once more
        // after that. A second failure gives up and empties the target.
        buffer.Restore();
        if (buffer.Lock(0, totalBytes_, &part1, &size1, &part2, &size2, 0) < 0) {
            target_->reset();
            return Fail(3, "its sound buffer cannot be locked");
        }
    }
    // A lock of the whole buffer from offset 0 does not wrap, so all of the data goes into the
    // first part. The copy is bounded by both the locked size and the data size.
    if (part1 && pcm_) std::memcpy(part1, pcm_, std::min(size1, totalBytes_));
    if (buffer.Unlock(part1, size1, part2, size2) < 0) {
        target_->reset();
        return Fail(4, "its sound buffer cannot be unlocked");
    }
    stream_ = 0;
    return 0;
}

uint8_t SoundReader::CreateStreamBuffer() {
    if (!CreateTargetBuffer())
        return Fail(2, "refused: the sound device makes no buffer for it" + FormatText(format_, bufferBytes_));
    // OggReader::Read and SeekBytes refuse to work until this is set, so an Ogg stream can be read
    // only once its buffer exists.
    stream_ = 1;
    return 0;
}

uint8_t SoundReader::SeekBytes(uint32_t position) {
    position_ = position;
    return 0;
}

void SoundReader::SetEndMs(int32_t ms) {
    // With 176400 bytes a second and 4-byte frames, 2 ms is 352.8 bytes, rounded to 353 and then
    // cut to 352. The -1 that MsToBytes gives for an unopened reader or an overflow selects the
    // end of the data.
    int32_t bytes = MsToBytes(ms);
    // A point past the data (or an unusable one) reads to the end; others fall on a whole
    // frame, so that reads up to them never end inside one.
    endPoint_ = bytes < 0 || static_cast<uint32_t>(bytes) > totalBytes_ ? totalBytes_
                                                                        : WholeFrames(static_cast<uint32_t>(bytes));
}

// Gives -1 before an open, for a format with a zero byte rate and for a result past 32 bits. At
// 176400 bytes a second, 88200 bytes are 500 ms.
int32_t SoundReader::BytesToMs(uint32_t bytes) const {
    if (!open_) return -1;
    return MulDiv(bytes, 1000, format_.avgBytesPerSec);
}

int32_t SoundReader::MsToBytes(int32_t ms) const {
    if (!open_) return -1;
    return MulDiv(ms, format_.avgBytesPerSec, 1000);
}

// Cuts to a multiple of the frame size: 1003 bytes with 4-byte frames give 1000. A WAV header may
// state a frame size of 0, and the count then passes unchanged instead of being divided by zero.
uint32_t SoundReader::WholeFrames(uint32_t bytes) const {
    return format_.blockAlign ? bytes - bytes % format_.blockAlign : bytes;
}

// Returns 1 when the read reaches or would pass the end point, 0 when data remains after it. At
// position 90 with the end at 100, a count of 20 becomes 10 with result 1; a count of exactly 10
// also gives 1.
uint8_t SoundReader::LimitToEnd(uint32_t& count) const {
    if (position_ >= endPoint_) {
        count = 0;
        return 1;
    }
    // The sum is made in 64 bits because position and count together can pass 32 bits.
    if (static_cast<uint64_t>(position_) + count >= endPoint_) {
        count = endPoint_ - position_;
        return 1;
    }
    return 0;
}

// --- WaveReader ---

WaveReader::~WaveReader() { Close(); }

void WaveReader::Close() {
    file_.Close();
    // Both pointers refer to the image that file_ holds, so they must not outlive its Close.
    pcm_ = nullptr;
    memoryFile_ = nullptr;
}

uint8_t WaveReader::OpenWhole(const std::string& name) {
    const uint8_t* image = file_.Load(name);
    if (!image) return Fail(1, file_.Failure());
    uint32_t size = file_.GetSize();
    if (size == 0) return Fail(3, "damaged: the file is empty");
    memoryFile_ = image;
    RiffReader riff(image, size);
    RiffChunk form, fmt, data;
    if (!riff.DescendRiff(RiffFourCC('W', 'A', 'V', 'E'), form)) return Fail(4, kNoWaveForm);
    if (!riff.Descend(RiffFourCC('f', 'm', 't', ' '), form, fmt)) return Fail(5, kNoFmt);
    format_ = WaveFormat();
    ReadFormat(riff, fmt, format_);
    // Skips what ReadFormat left of the format chunk. The search only goes forward, so a data
    // chunk placed before the format is not found.
    riff.Ascend(fmt);
    if (!riff.Descend(RiffFourCC('d', 'a', 't', 'a'), form, data)) return Fail(6, kNoData);
    // Only the bytes the image holds, in whole frames.
    totalBytes_ = WholeFrames(data.available);
    endPoint_ = totalBytes_;
    bufferBytes_ = totalBytes_;
    desc_.bufferBytes = totalBytes_;
    desc_.flags = kBaseFlags;
    // Nothing is copied here: pcm_ points into the loaded image, which must stay until
    // CreateStaticBuffer has copied it into the sound buffer.
    pcm_ = image + data.dataOffset;
    open_ = 1;
    return 0;
}

uint8_t WaveReader::OpenStream(const std::string& name) {
    Close();
    if (file_.OpenStream(RelativeToProgramFolder(name), "rb") != 0) return Fail(1, file_.Failure());
    FILE* stream = file_.GetStream();
    if (!stream) return Fail(2, "the file cannot be read");
    RiffReader riff(stream);
    if (riff.Size() == 0) return Fail(2, "damaged: the file is empty or cannot be read");
    RiffChunk form, fmt, data;
    if (!riff.DescendRiff(RiffFourCC('W', 'A', 'V', 'E'), form)) return Fail(3, kNoWaveForm);
    if (!riff.Descend(RiffFourCC('f', 'm', 't', ' '), form, fmt)) return Fail(4, kNoFmt);
    format_ = WaveFormat();
    ReadFormat(riff, fmt, format_);
    // Read passes the file's bytes on without decoding, so any other format is refused here.
    // OpenWhole has no such test and leaves the decision to the device.
    if (format_.formatTag != WAVE_FORMAT_PCM)
        return Fail(5, "refused: streamed music must be PCM, and its format tag is " +
                           std::to_string(format_.formatTag));
    riff.Ascend(fmt);
    if (!riff.Descend(RiffFourCC('d', 'a', 't', 'a'), form, data)) return Fail(6, kNoData);
    totalBytes_ = WholeFrames(data.available);
    endPoint_ = totalBytes_;
    uint64_t twoSeconds = 2ull * format_.avgBytesPerSec;
    // The buffer holds two seconds, or the whole sound if that is shorter. Taking the smaller
    // value in 64 bits first makes the cast lossless, and cutting to whole frames keeps the
    // buffer's wrap between two frames.
    bufferBytes_ = WholeFrames(static_cast<uint32_t>(std::min<uint64_t>(twoSeconds, totalBytes_)));
    dataOffset_ = data.dataOffset;
    desc_.bufferBytes = bufferBytes_;
    // Position notification is asked for on stream buffers only, so that playback can signal when
    // a part is due for refilling.
    desc_.flags = kBaseFlags | DSBCAPS_CTRLPOSITIONNOTIFY;
    position_ = 0;
    open_ = 1;
    stream_ = 1;
    return 0;
}

// On return count holds the bytes delivered. The result is 0 while data remains, 1 at the end
// point or after a short read, and 2, with count untouched, when no stream is open.
uint8_t WaveReader::Read(void* dst, uint32_t& count) {
    if (!stream_) return 2;
    FILE* stream = file_.GetStream();
    uint32_t n = count;
    uint8_t result = LimitToEnd(n);
    if (n != 0) {
        size_t got = 0;
        // Seeks on each call, so position_ alone decides what is read, wherever the file's own
        // position was left.
        if (stream && std::fseek(stream, static_cast<long>(dataOffset_) + static_cast<long>(position_), SEEK_SET) == 0)
            got = std::fread(dst, 1, n, stream);
        // A failed seek or a file that ends early counts as the end of the sound, and position_
        // advances only by what was really read.
        if (got < n) {
            n = static_cast<uint32_t>(got);
            result = 1;
        }
    }
    position_ += n;
    count = n;
    return result;
}

uint8_t WaveReader::SeekBytes(uint32_t position) {
    if (!stream_) return 1;
    // The end point itself is refused too, since nothing could be read from there; the position
    // then stays as it was.
    if (position >= endPoint_) return 2;
    position_ = position;
    if (FILE* stream = file_.GetStream())
        std::fseek(stream, static_cast<long>(dataOffset_) + static_cast<long>(position_), SEEK_SET);
    return 0;
}

// --- OggReader ---

struct OggReader::Decoder {
    OggVorbis_File vf{};
};

OggReader::OggReader() = default;

OggReader::~OggReader() {
    Close();
    decoded_.reset();
}

void OggReader::Close() {
    // The decoder must be cleared before the file data goes, because ov_clear still calls the
    // source's close function. The test makes Close usable before any open and after a failed one.
    if (decoder_) {
        // For a whole open this ends in OggMemClose; a stream is closed by the decoder.
        ov_clear(&decoder_->vf);
        decoder_.reset();
    }
    file_.FreeData();
    memoryFile_ = nullptr;
    memoryPos_ = 0;
    memorySize_ = 0;
}

// Serves the decoder from the loaded image with the contract of fread: whole items only, and the
// number of items as result. With items of 4 bytes, 10 asked for and 30 bytes left, it copies 28
// and returns 7.
size_t OggReader::OggMemRead(void* dst, size_t size, size_t count, void* source) {
    auto* reader = static_cast<OggReader*>(source);
    if (!reader || !reader->memoryFile_ || size == 0) return 0;
    size_t left = reader->memorySize_ - reader->memoryPos_;
    size_t bytes = std::min(size * count, left);
    bytes -= bytes % size;
    std::memcpy(dst, reader->memoryFile_ + reader->memoryPos_, bytes);
    reader->memoryPos_ += static_cast<uint32_t>(bytes);
    return bytes / size;
}

// Works like fseek on the image; a target outside it returns -1 and leaves the position alone.
int OggReader::OggMemSeek(void* source, int64_t offset, int whence) {
    auto* reader = static_cast<OggReader*>(source);
    if (!reader) return -1;
    int64_t base;
    switch (whence) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = reader->memoryPos_; break;
        case SEEK_END: base = reader->memorySize_; break;
        default: return -1;
    }
    int64_t to = base + offset;
    // The position just past the last byte is allowed, because the decoder seeks to the end to
    // learn the length of the data.
    if (to < 0 || to > static_cast<int64_t>(reader->memorySize_)) return -1;
    reader->memoryPos_ = static_cast<uint32_t>(to);
    return 0;
}

// Runs from ov_clear and releases the image that the decoder was reading.
int OggReader::OggMemClose(void* source) {
    auto* reader = static_cast<OggReader*>(source);
    if (reader) {
        reader->file_.FreeData();
        reader->memoryFile_ = nullptr;
    }
    return -1;
}

long OggReader::OggMemTell(void* source) {
    auto* reader = static_cast<OggReader*>(source);
    return reader ? static_cast<long>(reader->memoryPos_) : -1;
}

uint8_t OggReader::TakeFormat() {
    vorbis_info* info = ov_info(&decoder_->vf, -1);
    // Requiring at least one channel keeps blockAlign above zero, which the divisions in Decode
    // and SeekBytes rely on.
    if (!info || info->channels <= 0 || info->channels > 255 || info->rate <= 0) return 2;
    format_ = WaveFormat();
    format_.formatTag = WAVE_FORMAT_PCM;
    format_.channels = static_cast<uint16_t>(info->channels);
    format_.samplesPerSec = static_cast<uint32_t>(info->rate);
    // Decode always asks for 16-bit samples, so the format is fixed to match: 2 channels at 44100
    // Hz give frames of 4 bytes and 176400 bytes a second.
    format_.bitsPerSample = 16;
    format_.blockAlign = static_cast<uint16_t>(format_.channels * 2);
    format_.avgBytesPerSec = format_.blockAlign * format_.samplesPerSec;
    format_.cbSize = 0;
    return 0;
}

// Fills dst with up to count bytes of PCM and returns how many were decoded; fewer than the whole
// frames asked for means that the data ended or could not be decoded further.
uint32_t OggReader::Decode(uint8_t* dst, uint32_t count) {
    const uint32_t block = format_.blockAlign;
    count -= count % block;
    uint32_t done = 0;
    int holes = 0;
    while (done < count) {
        // Whole frames only: a request under one frame decodes nothing.
        uint32_t want = std::min<uint32_t>(count - done, (1u << 16) - (1u << 16) % block);
        int bitstream = 0;
        // Asks for little-endian, 2-byte, signed samples. One call may return far less than
        // requested, hence the loop.
        long got = ov_read(&decoder_->vf, reinterpret_cast<char*>(dst + done), static_cast<int>(want), 0, 2, 1,
                           &bitstream);
        if (got == OV_HOLE) {
            // The count starts again after each successful read, so scattered damage is passed
            // over while the 65th hole in a row ends the decode.
            if (++holes > kMaxHoles) break;
            continue;
        }
        if (got <= 0) break;  // the end of the data, or damage the decoder cannot pass
        holes = 0;
        done += static_cast<uint32_t>(std::min<long>(got, want));
    }
    return done;
}

uint8_t OggReader::OpenWhole(const std::string& name) {
    Close();
    const uint8_t* image = file_.Load(name);
    if (!image) return Fail(1, file_.Failure());
    memoryFile_ = image;
    memorySize_ = file_.GetSize();
    memoryPos_ = 0;
    decoder_.reset(new (std::nothrow) Decoder);
    if (!decoder_) {
        Close();
        return Fail(3, "too large: no memory for its decoder");
    }
    ov_callbacks callbacks;
    callbacks.read_func = &OggReader::OggMemRead;
    // The lambda converts between the library's 64-bit offset type and the int64_t that OggMemSeek
    // takes.
    callbacks.seek_func = [](void* source, ogg_int64_t offset, int whence) {
        return OggReader::OggMemSeek(source, offset, whence);
    };
    callbacks.close_func = &OggReader::OggMemClose;
    callbacks.tell_func = &OggReader::OggMemTell;
    // The reader itself is the data source that the callbacks get back, so it must stay at this
    // address while the decoder is open.
    if (int opened = ov_open_callbacks(this, &decoder_->vf, nullptr, 0, callbacks); opened != 0) {
        decoder_.reset();  // a failed open has cleared the decoder without closing the image
        // With the decoder already gone, Close skips ov_clear and frees the image directly.
        Close();
        return Fail(2, OggOpenText(opened));
    }
    if (TakeFormat() != 0) {
        Close();
        return Fail(2, kBadOggFormat);
    }
    // The length in whole frames, as the decoder counts them.
    ogg_int64_t frames = ov_pcm_total(&decoder_->vf, -1);
    if (frames < 0) {
        Close();
        return Fail(2, kNoOggLength);
    }
    uint64_t bytes = static_cast<uint64_t>(frames) * format_.blockAlign;
    // Checked before the length is narrowed to 32 bits and before any memory is taken. At 176400
    // bytes a second the limit is about 25 minutes.
    if (bytes > kMaxDecodedBytes) {
        Close();
        return Fail(3, "too large: " + std::to_string(bytes) + " bytes of PCM, past the " +
                           std::to_string(kMaxDecodedBytes >> 20) + " MiB a whole sound may take");
    }
    totalBytes_ = static_cast<uint32_t>(bytes);
    endPoint_ = totalBytes_;
    bufferBytes_ = totalBytes_;
    desc_.bufferBytes = totalBytes_;
    desc_.flags = kBaseFlags;
    // The trailing parentheses zero the memory, and zero is silence in signed 16-bit PCM. At least
    // one byte is requested even for a sound of no length.
    decoded_.reset(new (std::nothrow) uint8_t[totalBytes_ ? totalBytes_ : 1]());
    if (!decoded_) {
        Close();
        return Fail(3, "too large: no memory for its " + std::to_string(totalBytes_) + " bytes of PCM");
    }
    Decode(decoded_.get(), totalBytes_);  // what the decoder leaves unfilled stays silence
    pcm_ = decoded_.get();
    open_ = 1;
    return 0;
}

uint8_t OggReader::OpenStream(const std::string& name) {
    Close();
    if (file_.OpenStream(RelativeToProgramFolder(name), "rb") != 0) return Fail(1, file_.Failure());
    FILE* stream = file_.GetStream();
    decoder_.reset(new (std::nothrow) Decoder);
    if (!stream || !decoder_) {
        decoder_.reset();
        Close();
        return Fail(2, "too large: no memory for its decoder");
    }
    if (int opened = ov_open(stream, &decoder_->vf, nullptr, 0); opened != 0) {
        decoder_.reset();  // the stream stays with the file object, which closes it
        Close();
        return Fail(2, OggOpenText(opened));
    }
    file_.ReleaseStream();  // the decoder owns the stream now and closes it
    ogg_int64_t frames = ov_pcm_total(&decoder_->vf, -1);
    const bool formatOk = TakeFormat() == 0;
    // The format is tested first, since blockAlign has a meaning only after TakeFormat succeeded.
    // A stream is not held decoded in memory, so its only size limit is what the 32-bit byte
    // counts can express.
    if (!formatOk || frames < 0 || static_cast<uint64_t>(frames) * format_.blockAlign > 0xFFFFFFFFull) {
        // The decoder already owns the stream at this point, so Close ends it through ov_clear.
        Close();
        return Fail(2, !formatOk ? kBadOggFormat : frames < 0 ? kNoOggLength : "too large: past 4 GiB of PCM");
    }
    totalBytes_ = static_cast<uint32_t>(static_cast<uint64_t>(frames) * format_.blockAlign);
    endPoint_ = totalBytes_;
    uint64_t ring = 2ull * format_.avgBytesPerSec;
    // Two seconds of PCM, or all of it if shorter: at 176400 bytes a second that is 352800 bytes.
    // Both values are multiples of the frame size, so no further cutting is needed.
    bufferBytes_ = static_cast<uint32_t>(std::min<uint64_t>(ring, totalBytes_));
    desc_.bufferBytes = bufferBytes_;
    desc_.flags = kBaseFlags | DSBCAPS_CTRLPOSITIONNOTIFY;
    position_ = 0;
    open_ = 1;
    return 0;
}

uint8_t OggReader::Read(void* dst, uint32_t& count) {
    if (!stream_ || !decoder_) return 2;
    // A partial frame at the end of the request is dropped, so count can come back smaller
    // although data remains; the result, not the count, tells the end.
    uint32_t n = WholeFrames(count);
    uint8_t result = LimitToEnd(n);
    uint32_t got = n ? Decode(static_cast<uint8_t*>(dst), n) : 0;
    if (got < n) {
        // The Vorbis data ended before the end point.
        count = got;
        position_ = 0;
        return 1;
    }
    position_ += n;
    count = n;
    return result;
}

// Returns 0 when the decoder moved, 1 when there is no stream or its seek failed, and 2 for a
// position at or past the end point. With 4-byte frames, byte 176400 is frame 44100.
uint8_t OggReader::SeekBytes(uint32_t position) {
    if (!stream_ || !decoder_) return 1;
    if (position >= endPoint_) return 2;
    position_ = position;
    // A frame position is exact where a time in seconds would round.
    return static_cast<uint8_t>(ov_pcm_seek(&decoder_->vf, position / format_.blockAlign) == 0 ? 0 : 1);
}

// --- Factories ---

namespace {

// A name whose extension no reader takes (or a reader that cannot be made).
void ReportNoReader(const std::string& name) {
    // MakeReader returns null for two reasons; asking for the kind again tells an unknown
    // extension from a failed allocation.
    if (SoundReaderKind(name) < 0)
        ReportLoadFailure("sound", name, "refused: no sound reader takes the extension \"" + Extension(name) +
                                             "\" (wav, WAV, ogg or OGG)");
    else
        ReportLoadFailure("sound", name, "too large: no memory for its reader");
}

std::unique_ptr<SoundReader> MakeReader(const std::string& name) {
    switch (SoundReaderKind(name)) {
        // The non-throwing new turns a lack of memory into a null reader, which the factories
        // report like any other load failure.
        case 0: return std::unique_ptr<SoundReader>(new (std::nothrow) WaveReader);
        case 1: return std::unique_ptr<SoundReader>(new (std::nothrow) OggReader);
        default: return nullptr;
    }
}

}  // namespace

std::unique_ptr<SoundReader> CreateStaticReader(const std::string& name, SoundBufferTarget* target) {
    std::unique_ptr<SoundReader> reader = MakeReader(name);
    if (!reader) {
        ReportNoReader(name);
        return nullptr;
    }
    reader->SetTarget(target);
    // The buffer is created only if the open succeeded. On failure the texts are read from the
    // reader before it is destroyed by the return.
    if (reader->OpenWhole(name) != 0 || reader->CreateStaticBuffer() != 0) {
        ReportLoadFailure("sound", name, reader->File(), reader->Failure());
        return nullptr;
    }
    return reader;
}

// Returns a reader whose buffer exists but holds no sound yet; the caller fills it through Read.
// The buffer itself belongs to the target, not to the reader.
std::unique_ptr<SoundReader> CreateStreamReader(const std::string& name, SoundBufferTarget* target) {
    std::unique_ptr<SoundReader> reader = MakeReader(name);
    if (!reader) {
        ReportNoReader(RelativeToProgramFolder(name));
        return nullptr;
    }
    reader->SetTarget(target);
    if (reader->OpenStream(name) != 0 || reader->CreateStreamBuffer() != 0) {
        // Reports the name relative to the program folder, the same form under which the stream
        // was opened.
        ReportLoadFailure("sound", RelativeToProgramFolder(name), reader->File(), reader->Failure());
        return nullptr;
    }
    return reader;
}
