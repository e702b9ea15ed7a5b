#pragma once
// WAV files: the sample format and the sample bytes of a RIFF/WAVE file. The files come from
// outside (recordings copied onto a station), so nothing in them is trusted: every chunk size is
// clamped to the bytes the file holds, and a format the sound output cannot play is refused with
// a reason instead of being guessed at.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/AnsiString.h"

namespace lumora {

enum class TWavEncoding { Pcm, Float, ALaw, MuLaw };

struct TWavFormat {
    TWavEncoding Encoding = TWavEncoding::Pcm;
    int Channels = 0;
    int SampleRate = 0;
    int BitsPerSample = 0;  // per sample as stored: 8, 16, 24 or 32 (8 for A-law and mu-law)
    int BlockAlign = 0;     // bytes per frame (every channel's sample)
};

struct TWav {
    TWavFormat Format;
    std::string Data;  // whole frames of samples, as stored (little-endian)
    int Frames() const { return Format.BlockAlign > 0 ? static_cast<int>(Data.size() / Format.BlockAlign) : 0; }
};

// The largest WAV file read (a spoken word is a few hundred kilobytes).
inline constexpr std::int64_t kMaxWavFile = 64ll * 1024 * 1024;

// Reads a WAV file's bytes; false with the reason in `error` when they are not a playable one.
bool ParseWav(std::string_view bytes, TWav& wav, std::string& error);
// Reads the file, then ParseWav.
bool ReadWavFile(const AnsiString& path, TWav& wav, std::string& error);

}  // namespace lumora
