/*
 * Builds a music loop, four effects and five voice lines out of sines and seeded noise, then
 * writes each one through OutDir. Each sound is made as float samples at kRate and passes once
 * through ToPcm, so amplitudes inside a sound only matter relative to each other. The music adds
 * its notes into the two channels of a Song, the effects fill a single mono buffer, and Voice runs
 * a harmonic source through resonators whose state carries on from sample to sample. MakeSounds
 * picks the encoder and the channel count, which must match how the samples were laid out.
 */
#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Canvas.h"

namespace demogen {
namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// Note 69 is 440 Hz and 12 steps double the frequency, so 81 gives 880 Hz and 60 about 261.6 Hz.
double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Float samples to 16-bit PCM, scaled so the loudest sample reaches `peak`.
std::vector<int16_t> ToPcm(const std::vector<float>& in, float peak) {
    // The tiny floor keeps an all-zero input from dividing by zero; it then stays silent. With a
    // peak of 0.7 the loudest sample becomes 0.7 * 32767, rounded to 22937.
    float top = 1e-6f;
    for (float v : in) top = std::max(top, std::fabs(v));
    std::vector<int16_t> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(in[i] / top * peak, -1.0f, 1.0f) * 32767));
    return out;
}

// ---- Background music: eight bars at 96 beats a minute, 20 s, looping without a seam.

enum class Instrument { Pad, Bass, Pluck, Lead };

// Collects overlapping notes in two float channels of fixed length. Sums may go beyond 1 here, as
// limiting and scaling wait until Interleaved.
class Song {
public:
    explicit Song(int frames) : frames_(frames), left_(frames, 0.0f), right_(frames, 0.0f) {}

    // Adds a note; what runs past the end wraps to the start, so the loop is seamless.
    void Note(double startSec, double lengthSec, double midi, float amp, float pan, Instrument inst) {
        double f = MidiToHz(midi);
        // The release is added after lengthSec, so a note sounds longer than asked: a pad of 2.4 s
        // lasts 3.0 s.
        double release = inst == Instrument::Pad ? 0.6 : inst == Instrument::Lead ? 0.15 : 0.3;
        int count = static_cast<int>((lengthSec + release) * kRate);
        int start = static_cast<int>(startSec * kRate);
        for (int i = 0; i < count; ++i) {
            double t = static_cast<double>(i) / kRate;
            double env;
            switch (inst) {
                case Instrument::Pad:
                    env = std::min(1.0, t / 0.35);
                    break;
                case Instrument::Lead:
                    env = std::min(1.0, t / 0.04) * (0.85 + 0.15 * std::exp(-t * 3));
                    break;
                case Instrument::Bass:
                    env = std::min(1.0, t / 0.01) * std::exp(-t * 2.2);
                    break;
                default:
                    env = std::min(1.0, t / 0.004) * std::exp(-t * 6);
                    break;
            }
            // Past its nominal length the note fades linearly to zero over the release, on top of
            // the envelope above, so it does not end in a click.
            if (t > lengthSec) env *= std::max(0.0, 1 - (t - lengthSec) / release);
            double ph = 2 * kPi * f * t;
            double v;
            switch (inst) {
                case Instrument::Pad:
                    // The second sine is 0.4 percent sharp and drifts against the first, a slow
                    // beat of about 1 Hz at note 60.
                    v = std::sin(ph) * 0.6 + std::sin(ph * 1.004) * 0.4 + std::sin(ph * 2) * 0.2;
                    break;
                case Instrument::Bass:
                    v = std::sin(ph) + 0.3 * std::sin(ph * 2);
                    break;
                case Instrument::Lead:
                    // The inner sine shifts the phase by up to 0.3 radians five times a second,
                    // which is heard as vibrato.
                    v = std::sin(ph + 0.3 * std::sin(2 * kPi * 5 * t)) + 0.25 * std::sin(ph * 2);
                    break;
                default:
                    v = std::sin(ph) + 0.2 * std::sin(ph * 3) * std::exp(-t * 10);
                    break;
            }
            float s = static_cast<float>(v * env * amp);
            // The index is only wrapped at the upper end, so startSec must not be negative.
            int at = (start + i) % frames_;
            // Pan runs from -1 (left only) to 1 (right only). At 0 both gains are 1; at 0.5 they
            // are 0.5 and 1.5.
            left_[at] += s * (1 - pan);
            right_[at] += s * (1 + pan);
        }
    }

    // Squashes each channel with tanh so that stacked notes bend instead of dominating the peak,
    // then scales left and right together, which keeps the stereo balance.
    std::vector<int16_t> Interleaved() const {
        std::vector<float> mix(static_cast<size_t>(frames_) * 2);
        for (int i = 0; i < frames_; ++i) {
            mix[2 * i] = std::tanh(left_[i]);
            mix[2 * i + 1] = std::tanh(right_[i]);
        }
        return ToPcm(mix, 0.8f);
    }

private:
    int frames_;
    std::vector<float> left_, right_;
};

// The start and the duration are in beats, with the start counted from the beginning of the loop.
struct MelodyNote {
    double beat, midi, beats;
};

std::vector<int16_t> Bgm() {
    const double beat = 60.0 / 96;
    // 32 beats of 0.625 s at 22050 Hz are exactly 441000 frames; rounding keeps a floating-point
    // error from dropping one.
    const int frames = static_cast<int>(std::lround(32 * beat * kRate));
    Song song(frames);
    // One chord per bar. The first note of each row is also the bass root, so reordering a row
    // changes the bass line.
    const int chords[8][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                              {60, 64, 67}, {52, 55, 59}, {53, 57, 60}, {55, 59, 62}};
    for (int bar = 0; bar < 8; ++bar) {
        double t0 = bar * 4 * beat;
        // Each chord tone lasts 2.4 s plus a 0.6 s release in a 2.5 s bar, so chords overlap by
        // half a second and the last one wraps into the first bar. The three tones are panned to
        // -0.4, 0 and 0.4.
        for (int k = 0; k < 3; ++k)
            song.Note(t0, 4 * beat - 0.1, chords[bar][k], 0.10f, (k - 1) * 0.4f, Instrument::Pad);
        song.Note(t0, 2 * beat, chords[bar][0] - 24, 0.30f, 0, Instrument::Bass);
        // The second half of an odd bar moves up seven semitones: bar 1 plays 33 and then 40,
        // while bar 0 stays on 36.
        song.Note(t0 + 2 * beat, 2 * beat, chords[bar][0] - 24 + (bar % 2 ? 7 : 0), 0.26f, 0, Instrument::Bass);
        // Eight half-beat notes step through the chord an octave up, alternating left and right.
        // In bar 0, e = 4 picks tone 0 and plays 72 at 1.25 s.
        for (int e = 0; e < 8; ++e) {
            static const int kOrder[8] = {0, 1, 2, 1, 0, 2, 1, 2};
            song.Note(t0 + e * beat / 2, beat / 2, chords[bar][kOrder[e]] + 12, 0.09f, e % 2 ? 0.5f : -0.5f,
                      Instrument::Pluck);
        }
    }
    // The notes must stay within 32 beats to line up with the chords; the last starts at beat 30
    // and lasts 2.
    const MelodyNote melody[] = {
        {0, 76, 1},      {1, 79, 1},      {2, 81, 0.5}, {2.5, 79, 0.5}, {3, 76, 1},  {4, 72, 1.5},  {5.5, 74, 0.5},
        {6, 76, 1},      {7, 72, 1},      {8, 69, 1},   {9, 72, 1},     {10, 74, 1}, {11, 77, 1},   {12, 76, 1.5},
        {13.5, 74, 0.5}, {14, 71, 2},     {16, 76, 1},  {17, 79, 1},    {18, 84, 1}, {19, 83, 0.5}, {19.5, 81, 0.5},
        {20, 79, 1.5},   {21.5, 76, 0.5}, {22, 71, 2},  {24, 69, 1},    {25, 72, 1}, {26, 77, 1},   {27, 76, 0.5},
        {27.5, 74, 0.5}, {28, 74, 1},     {29, 71, 1},  {30, 67, 2},
    };
    for (const MelodyNote& n : melody)
        song.Note(n.beat * beat, n.beats * beat - 0.05, n.midi, 0.16f, 0.1f, Instrument::Lead);
    return song.Interleaved();
}

// ---- Effects, mono.

std::vector<float> Silence(double sec) { return std::vector<float>(static_cast<size_t>(sec * kRate), 0.0f); }

// Needs no attack ramp because both sines start at zero. The decay has fallen to about 0.5 percent
// by the end of the 0.09 s.
std::vector<int16_t> Click() {
    auto s = Silence(0.09);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        s[i] =
            static_cast<float>((std::sin(2 * kPi * 1400 * t) + 0.4 * std::sin(2 * kPi * 2800 * t)) * std::exp(-t * 60));
    }
    return ToPcm(s, 0.7f);
}

std::vector<int16_t> Chime() {
    auto s = Silence(1.6);
    // Each row holds a frequency ratio, an amplitude and a decay rate. The ratios are not whole
    // numbers, which gives a bell-like tone, and the higher partials die away faster.
    const double partials[][3] = {{1.0, 1.0, 2.5}, {2.76, 0.5, 4}, {5.4, 0.25, 7}, {8.93, 0.12, 10}};
    for (int note = 0; note < 2; ++note) {
        // The second, higher note enters after 0.25 s and is added over the first, which keeps
        // ringing.
        double f = note ? 1318.5 : 987.8, start = note * 0.25;
        for (size_t i = static_cast<size_t>(start * kRate); i < s.size(); ++i) {
            double t = static_cast<double>(i) / kRate - start;
            double v = 0;
            for (const auto& p : partials) v += p[1] * std::sin(2 * kPi * f * p[0] * t) * std::exp(-t * p[2]);
            s[i] += static_cast<float>(v * std::min(1.0, t / 0.003));
        }
    }
    return ToPcm(s, 0.7f);
}

std::vector<int16_t> Knock() {
    auto s = Silence(0.55);
    Rng rng(0x5EED0101);
    // The filter state restarts for each knock while the generator runs on, so the two knocks
    // share a shape but not their noise.
    for (double start : {0.0, 0.2}) {
        float low = 0;
        for (size_t i = static_cast<size_t>(start * kRate); i < s.size(); ++i) {
            double t = static_cast<double>(i) / kRate - start;
            // A one-pole low-pass: the value moves 8 percent of the way to a new random sample
            // each time, leaving a dull thud.
            low += (rng.Range(-1, 1) - low) * 0.08f;
            s[i] += static_cast<float>((std::sin(2 * kPi * 110 * t) * 0.8 + low * 3) * std::exp(-t * 28));
        }
    }
    return ToPcm(s, 0.8f);
}

std::vector<int16_t> Rumble() {
    auto s = Silence(1.3);
    Rng rng(0x5EED0102);
    float low = 0, lower = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        low += (rng.Range(-1, 1) - low) * 0.03f;
        // A second low-pass fed by the first removes still more of the highs. So little level is
        // left that the sum below multiplies it by 8.
        lower += (low - lower) * 0.05f;
        double env = std::min(1.0, t / 0.05) * std::exp(-t * 2.2);
        s[i] = static_cast<float>((lower * 8 + 0.3 * std::sin(2 * kPi * 45 * t)) * env);
    }
    return ToPcm(s, 0.85f);
}

// ---- Voices: a pulse source through three formant resonators, syllable by syllable.

struct Vowel {
    char name;
    double f1, f2, f3;
};

const Vowel kVowels[] = {
    {'a', 800, 1200, 2500}, {'i', 300, 2300, 3000}, {'u', 350, 1300, 2400},
    {'e', 500, 1900, 2500}, {'o', 500, 800, 2400},  {'n', 260, 1000, 2300},
};

// An unknown letter falls back to the first table entry, 'a', so that entry must stay first. 'n'
// is looked up like a vowel.
const Vowel& FindVowel(char v) {
    for (const Vowel& x : kVowels)
        if (x.name == v) return x;
    return kVowels[0];
}

// One syllable: an optional consonant ('k' burst, 's' hiss, 't' click, 'h' breath), the
// vowel, and how long the vowel lasts.
struct Syllable {
    char consonant;
    char vowel;
    double sec;
};

// A two-pole band filter that remembers its last two outputs. Use one object per band and step it
// once per sample; frequency and bandwidth may change between steps.
class Resonator {
public:
    float Step(float x, double freq, double bandwidth) {
        // A positive bandwidth keeps r below 1, so the ringing dies out. A width of 90 Hz gives
        // about 0.987, and wider bands decay faster.
        double r = std::exp(-kPi * bandwidth / kRate);
        double a1 = 2 * r * std::cos(2 * kPi * freq / kRate), a2 = -r * r;
        double y = (1 - r) * x + a1 * y1_ + a2 * y2_;
        y2_ = y1_;
        y1_ = y;
        return static_cast<float>(y);
    }

private:
    double y1_ = 0, y2_ = 0;
};

// Needs at least one syllable, since the first vowel sets the starting formants. formantScale
// multiplies the resonator frequencies without touching the pitch, and endRise is the fraction by
// which the pitch has changed at the end of the last syllable.
std::vector<int16_t> Voice(const std::vector<Syllable>& syllables, double f0, double formantScale, double endRise,
                           uint32_t seed) {
    // Syllables of 0.12 s with a consonant and 0.35 s without give 0.1 + 0.20 + 0.37 = 0.67 s, and
    // the buffer adds 0.15 s for the tail.
    double total = 0.1;
    for (const Syllable& s : syllables) total += s.sec + (s.consonant ? 0.06 : 0) + 0.02;
    std::vector<float> out = Silence(total + 0.15);
    Rng rng(seed);
    Resonator res[3];
    Resonator hiss;
    double phase = 0;
    double cur[3] = {FindVowel(syllables[0].vowel).f1, FindVowel(syllables[0].vowel).f2,
                     FindVowel(syllables[0].vowel).f3};
    size_t at = static_cast<size_t>(0.05 * kRate);
    double elapsed = 0;
    for (size_t si = 0; si < syllables.size(); ++si) {
        const Syllable& s = syllables[si];
        if (s.consonant) {
            size_t n = static_cast<size_t>(0.06 * kRate);
            for (size_t i = 0; i < n && at < out.size(); ++i, ++at) {
                double t = static_cast<double>(i) / n;
                float noise = rng.Range(-1, 1);
                // 's' and 'h' swell and fade over the 0.06 s. The others stay silent for the first
                // 60 percent, like a closed mouth, and then burst and decay.
                double env = s.consonant == 's'   ? std::sin(kPi * t) * 0.35
                             : s.consonant == 'h' ? std::sin(kPi * t) * 0.15
                                                  : (t < 0.6 ? 0.0 : std::exp(-(t - 0.6) * 30) * 0.5);
                double centre = s.consonant == 's'   ? 5500
                                : s.consonant == 'k' ? 2200
                                : s.consonant == 't' ? 4000
                                                     : 1500;
                // The filter is stepped even while the envelope is zero, so it is already ringing
                // when the burst opens.
                out[at] += hiss.Step(noise, centre, 1800) * static_cast<float>(env) * 6;
            }
        }
        const Vowel& v = FindVowel(s.vowel);
        size_t n = static_cast<size_t>(s.sec * kRate);
        for (size_t i = 0; i < n && at < out.size(); ++i, ++at) {
            double t = static_cast<double>(i) / kRate;
            // Formants approach their targets by at most 1 percent per sample, more slowly in the
            // first 30 ms. As cur survives the syllable, each vowel slides out of the previous
            // one.
            double glide = 1 - std::exp(-t / 0.03);
            double target[3] = {v.f1, v.f2, v.f3};
            for (int k = 0; k < 3; ++k) cur[k] += (target[k] - cur[k]) * glide * 0.01;
            double progress = (elapsed + t) / total;
            // The pitch sinks from 1.1 times f0 as the line proceeds, with a 1.5 percent vibrato
            // at 5.5 Hz.
            double pitch = f0 * (1.1 - 0.2 * progress) * (1 + 0.015 * std::sin(2 * kPi * 5.5 * (elapsed + t)));
            if (si + 1 == syllables.size()) pitch *= 1 + endRise * (t / s.sec);
            // Phase is accumulated rather than computed from t, so a changing pitch causes no
            // jumps. Taking off a full turn is inaudible because the harmonics are whole
            // multiples.
            phase += 2 * kPi * pitch / kRate;
            if (phase > 2 * kPi) phase -= 2 * kPi;
            double src = 0;
            // Harmonics stop at 9000 Hz, below half the sample rate, to avoid aliasing. A pitch of
            // 275 Hz gets 32 of them.
            int harmonics = static_cast<int>(9000 / pitch);
            for (int h = 1; h <= harmonics; ++h) src += std::sin(h * phase) / h;
            // Fades in over 25 ms and out over the last 40 ms, reaching zero at the syllable's
            // end.
            double env = std::min(1.0, t / 0.025) * std::min(1.0, (s.sec - t) / 0.04);
            float x = static_cast<float>(src * env);
            float y = res[0].Step(x, cur[0] * formantScale, 90) * 1.0f +
                      res[1].Step(x, cur[1] * formantScale, 110) * 0.6f +
                      res[2].Step(x, cur[2] * formantScale, 160) * 0.3f;
            out[at] += y;
        }
        // Only vowel time is counted here, so the vibrato and the pitch fall pause during
        // consonants and gaps.
        elapsed += s.sec;
        at += static_cast<size_t>(0.02 * kRate);
    }
    return ToPcm(out, 0.75f);
}

}  // namespace

// Returns nothing; main learns of failed writes from the OutDir's Ok().
void MakeSounds(OutDir& out) {
    out.Bytes("bgm01.ogg", OggBytes(Bgm(), 2, kRate, 0.3f));
    out.Bytes("se_click.wav", WavBytes(Click(), 1, kRate));
    out.Bytes("se_chime.wav", WavBytes(Chime(), 1, kRate));
    out.Bytes("se_door.wav", WavBytes(Knock(), 1, kRate));
    out.Bytes("se_rumble.wav", WavBytes(Rumble(), 1, kRate));
    // Base pitches in Hz. The higher voice also passes a formant scale of 1.15, the lower one 1.0.
    const double girl = 250, boy = 135;
    out.Bytes(
        "va_001.ogg",
        OggBytes(
            Voice({{'k', 'o', 0.16}, {0, 'n', 0.1}, {0, 'n', 0.08}, {0, 'i', 0.14}, {'t', 'i', 0.14}, {'h', 'a', 0.3}},
                  girl, 1.15, 0.0, 0x5EED0201),
            1, kRate, 0.3f));
    out.Bytes("va_002.ogg",
              OggBytes(Voice({{0, 'a', 0.14}, {0, 'i', 0.12}, {'k', 'a', 0.13}, {'t', 'o', 0.16}, {0, 'u', 0.26}}, girl,
                             1.15, -0.1, 0x5EED0202),
                       1, kRate, 0.3f));
    out.Bytes("va_003.ogg",
              OggBytes(Voice({{0, 'n', 0.08}, {0, 'e', 0.3}, {0, 'n', 0.1}, {0, 'i', 0.14}, {'t', 'e', 0.24}},
                             girl * 1.05, 1.15, 0.35, 0x5EED0203),
                       1, kRate, 0.3f));
    out.Bytes("vb_001.ogg",
              OggBytes(Voice({{'h', 'a', 0.12}, {0, 'a', 0.35}}, boy, 1.0, -0.05, 0x5EED0204), 1, kRate, 0.3f));
    out.Bytes("vb_002.ogg",
              OggBytes(Voice({{'s', 'o', 0.16}, {0, 'u', 0.14}, {'t', 'a', 0.15}, {0, 'n', 0.08}, {0, 'e', 0.28}}, boy,
                             1.0, -0.1, 0x5EED0205),
                       1, kRate, 0.3f));
}

}  // namespace demogen
