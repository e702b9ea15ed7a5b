// A WAV file of any bytes. Whatever it claims, what is read is whole frames of a format the
// output can play, taken from bytes the file holds; anything else is refused with a reason.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Wav.h"

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TWav wav;
    std::string error;
    if (!ParseWav(bytes, wav, error)) {
        if (error.empty() || !wav.Data.empty()) std::abort();
        return 0;
    }
    const TWavFormat& f = wav.Format;
    if (f.Channels < 1 || f.Channels > 8 || f.SampleRate < 1000 || f.SampleRate > 384000) std::abort();
    if (f.BlockAlign != f.Channels * f.BitsPerSample / 8 || f.BlockAlign <= 0) std::abort();
    if (wav.Data.size() % static_cast<std::size_t>(f.BlockAlign) != 0) std::abort();
    // The samples are bytes of the file.
    if (wav.Data.size() > size || (!wav.Data.empty() && bytes.find(wav.Data) == std::string_view::npos)) std::abort();
    return 0;
}
