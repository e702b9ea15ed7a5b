/*
 * Parses RIFF/WAVE bytes into a format and whole frames of sample data, and ReadWavFile feeds it a
 * file's contents. ParseWav walks the chunks, clamping each declared size to the bytes present.
 * The "fmt " chunk goes to ReadFormat, which accepts only encodings, sizes, channel counts and
 * rates that the sound output maps. The first "data" chunk after a format ends the walk, with its
 * bytes trimmed to a multiple of the frame size. Every failure returns false with a reason in the
 * caller's error string.
 */
#include "platform/Wav.h"

#include <QFile>
#include <algorithm>

namespace lumora {

namespace {

std::uint32_t U32(std::string_view b, std::size_t at) {
    // Little-endian reads; each byte goes through unsigned char so a byte of 0x80 or more is not
    // sign-extended. Callers guarantee the bytes exist.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t U16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

constexpr std::uint16_t kPcm = 1, kFloat = 3, kALaw = 6, kMuLaw = 7, kExtensible = 0xFFFE;

// The "fmt " chunk's body; false with the reason.
bool ReadFormat(std::string_view body, TWavFormat& f, std::string& error) {
    if (body.size() < 16) {
        error = "format chunk too short";
        return false;
    }
    std::uint16_t tag = U16(body, 0);
    f.Channels = U16(body, 2);
    const std::uint32_t rate = U32(body, 4);
    // The fmt layout: tag at 0, channels at 2, rate at 4, block align at 12 and bits at 14. The
    // byte rate at 8 is not read.
    f.BlockAlign = U16(body, 12);
    f.BitsPerSample = U16(body, 14);
    if (tag == kExtensible) {
        // The sub-format GUID's first two bytes are the plain format tag.
        if (body.size() < 40) {
            error = "extensible format chunk too short";
            return false;
        }
        // In the extensible layout the valid-bits count sits at 18 and the sub-format GUID at 24.
        tag = U16(body, 24);
        const int valid = U16(body, 18);
        if (valid > f.BitsPerSample) {
            error = "more valid bits than stored bits";
            return false;
        }
    }
    switch (tag) {
        case kPcm:
            f.Encoding = TWavEncoding::Pcm;
            if (f.BitsPerSample != 8 && f.BitsPerSample != 16 && f.BitsPerSample != 24 && f.BitsPerSample != 32) {
                error = "PCM with " + std::to_string(f.BitsPerSample) + " bits per sample is not supported";
                return false;
            }
            break;
        case kFloat:
            f.Encoding = TWavEncoding::Float;
            if (f.BitsPerSample != 32) {
                error = "only 32-bit float samples are supported";
                return false;
            }
            break;
        case kALaw:
        case kMuLaw:
            f.Encoding = tag == kALaw ? TWavEncoding::ALaw : TWavEncoding::MuLaw;
            if (f.BitsPerSample != 8) {
                error = "A-law and mu-law samples are 8 bits";
                return false;
            }
            break;
        default:
            error = "format " + std::to_string(tag) + " is not supported (convert the file to PCM)";
            return false;
    }
    if (f.Channels < 1 || f.Channels > 8) {
        error = std::to_string(f.Channels) + " channels is not supported";
        return false;
    }
    if (rate < 1000 || rate > 384000) {
        error = "sample rate " + std::to_string(rate) + " is not supported";
        return false;
    }
    f.SampleRate = static_cast<int>(rate);
    // The frame size must equal every channel's sample: stereo 16-bit gives 2*16/8 = 4, and mono
    // 24-bit gives 3. A mismatch would make Frames() and the playback pointer step wrong.
    if (f.BlockAlign != f.Channels * f.BitsPerSample / 8) {
        error = "frame size " + std::to_string(f.BlockAlign) + " does not match the format";
        return false;
    }
    return true;
}

}  // namespace

bool ParseWav(std::string_view b, TWav& wav, std::string& error) {
    // Cleared first, so a failed parse never leaves a previous file's format or data behind.
    wav = TWav{};
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") {
        error = "not a RIFF/WAVE file";
        return false;
    }
    // The RIFF size is not believed: the chunks are walked up to the end of what is there.
    bool haveFormat = false;
    std::size_t at = 12;
    // at never passes b.size() here, so the subtraction cannot wrap. The loop needs a full 8-byte
    // chunk header.
    while (b.size() - at >= 8) {
        const std::string_view id = b.substr(at, 4);
        const std::size_t declared = U32(b, at + 4);
        at += 8;
        // For a 1000-byte file whose data header ends at 52 with a declared size of 0xFFFFFFFF,
        // size becomes 948.
        const std::size_t size = std::min(declared, b.size() - at);
        const std::string_view body = b.substr(at, size);
        if (id == "fmt ") {
            if (!ReadFormat(body, wav.Format, error)) return false;
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                error = "sample data before the format";
                return false;
            }
            // A trailing partial frame is dropped: 950 bytes at BlockAlign 4 keep 948. BlockAlign
            // is non-zero, since ReadFormat accepted it. Any chunk after this one is not read.
            const std::size_t whole = size - size % static_cast<std::size_t>(wav.Format.BlockAlign);
            wav.Data.assign(body.substr(0, whole));
            return true;
        }
        // Chunks are padded to an even size; a size that runs past the end ends the walk.
        if (size < declared) break;
        // An odd-sized chunk is followed by one pad byte: a 7-byte chunk advances at by 8.
        at += size + (size & 1);
        if (at > b.size()) break;
    }
    error = haveFormat ? "no sample data" : "no format chunk";
    return false;
}

bool ReadWavFile(const AnsiString& path, TWav& wav, std::string& error) {
    QFile file(path.ToQString());
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot open " + path.ToUtf8() + ": " + file.errorString().toStdString();
        return false;
    }
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kMaxWavFile) {
        error = path.ToUtf8() + " is too large for a sound file";
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (!ParseWav(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), wav, error)) {
        // The parser's reason is prefixed with the path, so the caller's message names the file.
        error = path.ToUtf8() + ": " + error;
        return false;
    }
    return true;
}

}  // namespace lumora
