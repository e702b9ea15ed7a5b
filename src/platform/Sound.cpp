/*
 * Implements the sound outputs: a process-wide slot that holds the sound in use (an ALSA one made
 * on first use unless a test installs another), the ALSA output itself, and a scripted output for
 * tests. The ALSA side lists the PCMs from the device hints. It maps an output of a card to the
 * card's plughw device, which Select stores and Play opens. Play blocks until the last frame has
 * been drained. SetMaxVolume works on the card's mixer, separately from playback. Every ALSA entry
 * point first silences ALSA's own error printing, so failures reach callers only through
 * LastError.
 */
#include "platform/Sound.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdlib>

#include "platform/Application.h"
#include "platform/Wav.h"

namespace lumora {

namespace {

// The single slot behind Sound and SetSound. It starts empty, and it is empty again after SetSound
// with nothing, which makes the next Sound call build a fresh ALSA output.
std::unique_ptr<TSound>& Installed() {
    static std::unique_ptr<TSound> sound;
    return sound;
}

// ALSA writes its complaints to stderr; ours go to LastError instead.
void Quiet(const char*, int, const char*, int, const char*, ...) {}
void SilenceAlsa() {
    // The static initialiser runs once per process, so the handler is installed on the first ALSA
    // call only.
    static const bool done = (snd_lib_error_set_handler(Quiet), true);
    (void)done;
}

std::string Hint(void* hint, const char* what) {
    // ALSA returns a malloc'd copy or null. Null becomes an empty string, and the copy is freed
    // here so callers keep only the std::string.
    char* value = snd_device_name_get_hint(hint, what);
    std::string text = value ? value : "";
    std::free(value);
    return text;
}

// The value of "KEY=" in an ALSA device name ("hw:CARD=PCH,DEV=0").
std::string Argument(const std::string& name, const char* key) {
    const std::string k = std::string(key) + "=";
    std::size_t at = name.find(k);
    if (at == std::string::npos) return {};
    at += k.size();
    // With no comma after the value, find returns npos, and substr clamps the length to the rest
    // of the name: "hw:CARD=PCH" with "CARD" gives "PCH".
    return name.substr(at, name.find(',', at) - at);
}

snd_pcm_format_t AlsaFormat(const TWavFormat& f) {
    switch (f.Encoding) {
        case TWavEncoding::Float:
            return SND_PCM_FORMAT_FLOAT_LE;
        case TWavEncoding::ALaw:
            return SND_PCM_FORMAT_A_LAW;
        case TWavEncoding::MuLaw:
            return SND_PCM_FORMAT_MU_LAW;
        case TWavEncoding::Pcm:
            break;
    }
    // Plain PCM: 8-bit samples are unsigned and the rest signed little-endian. 24 bits are stored
    // in 3 bytes, matching the WAV reader's block size of channels times 3.
    switch (f.BitsPerSample) {
        case 8:
            return SND_PCM_FORMAT_U8;
        case 16:
            return SND_PCM_FORMAT_S16_LE;
        case 24:
            return SND_PCM_FORMAT_S24_3LE;
        default:
            return SND_PCM_FORMAT_S32_LE;
    }
}

struct PcmCloser {
    void operator()(snd_pcm_t* p) const { snd_pcm_close(p); }
};
struct MixerCloser {
    void operator()(snd_mixer_t* m) const { snd_mixer_close(m); }
};

}  // namespace

TSound& Sound() {
    auto& s = Installed();
    // Built lazily, so a test that installs its own sound before the first call never touches
    // ALSA.
    if (!s) s = std::make_unique<TAlsaSound>();
    return *s;
}

std::unique_ptr<TSound> SetSound(std::unique_ptr<TSound> sound) {
    std::unique_ptr<TSound> previous = std::move(Installed());
    Installed() = std::move(sound);
    return previous;
}

// ---- ALSA ----------------------------------------------------------------------------------

bool TAlsaSound::ListOutputs(std::vector<TSoundOutput>& outputs) {
    SilenceAlsa();
    outputs.clear();
    // The configuration is read again, so that an output plugged in (or configured) since the
    // last look is listed.
    Reload();
    void** hints = nullptr;
    if (const int rc = snd_device_name_hint(-1, "pcm", &hints); rc < 0) return Fail(snd_strerror(rc));
    for (void** h = hints; *h; ++h) {
        const std::string name = Hint(*h, "NAME");
        const std::string io = Hint(*h, "IOID");
        std::string desc = Hint(*h, "DESC");
        // A hint without IOID serves both directions and is kept. Only hints marked as input-only
        // are dropped, along with the null sink and unnamed ones.
        if (name.empty() || name == "null" || (!io.empty() && io != "Output")) continue;
        desc = desc.substr(0, desc.find('\n'));
        // The display name is the description's first line, or the PCM name when there is none.
        // The card is taken from the name's CARD= argument and stays empty for a PCM like
        // "default".
        outputs.push_back(TSoundOutput{AnsiString::FromUtf8(desc.empty() ? name : desc), name, Argument(name, "CARD")});
    }
    snd_device_name_free_hint(hints);
    return true;
}

void TAlsaSound::Reload() { snd_config_update_free_global(); }

std::string TAlsaSound::PlaybackDevice(const TSoundOutput& output) {
    // The raw devices of a card take only the card's own formats: play through its converter.
    static const char* const raw[] = {"hw", "front", "surround", "iec958", "dmix", "hdmi", "dsnoop"};
    if (output.Card.empty()) return output.Device.empty() ? "default" : output.Device;
    // The kind is the text before the colon. A name without one is taken whole. rfind at 0 tests
    // for a prefix, so "front:CARD=PCH,DEV=0" becomes "plughw:CARD=PCH,DEV=0". A name without DEV=
    // gets device 0.
    const std::string kind = output.Device.substr(0, output.Device.find(':'));
    for (const char* r : raw)
        if (kind.rfind(r, 0) == 0) {
            const std::string dev = Argument(output.Device, "DEV");
            return "plughw:CARD=" + output.Card + ",DEV=" + (dev.empty() ? "0" : dev);
        }
    return output.Device;
}

TVolumeResult TAlsaSound::SetMaxVolume(const TSoundOutput& output) {
    SilenceAlsa();
    if (output.Card.empty()) {
        lastError_ = output.Device + " belongs to no card: it has no volume control";
        return TVolumeResult::NoMixer;
    }
    snd_mixer_t* raw = nullptr;
    if (const int rc = snd_mixer_open(&raw, 0); rc < 0) {
        Fail(snd_strerror(rc));
        return TVolumeResult::Failed;
    }
    // The mixer is closed on every return below, including the failing ones.
    std::unique_ptr<snd_mixer_t, MixerCloser> mixer(raw);
    const std::string control = "hw:CARD=" + output.Card;
    int rc = snd_mixer_attach(raw, control.c_str());
    if (rc >= 0) rc = snd_mixer_selem_register(raw, nullptr, nullptr);
    if (rc >= 0) rc = snd_mixer_load(raw);
    if (rc < 0) {
        Fail(control + ": " + snd_strerror(rc));
        return TVolumeResult::Failed;
    }
    int controls = 0;
    // Each active element with a playback volume is set to the top of its own range on all
    // channels. Any playback switch is turned on, and a failure there is not counted as an error.
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(raw); e; e = snd_mixer_elem_next(e)) {
        if (!snd_mixer_selem_is_active(e)) continue;
        if (snd_mixer_selem_has_playback_volume(e)) {
            long lo = 0, hi = 0;
            snd_mixer_selem_get_playback_volume_range(e, &lo, &hi);
            if ((rc = snd_mixer_selem_set_playback_volume_all(e, hi)) < 0) {
                Fail(std::string(snd_mixer_selem_get_name(e)) + ": " + snd_strerror(rc));
                return TVolumeResult::Failed;
            }
            ++controls;
        }
        if (snd_mixer_selem_has_playback_switch(e)) snd_mixer_selem_set_playback_switch_all(e, 1);
    }
    // A card whose mixer loads but has no playback volume element is reported as having no mixer,
    // not as a failure.
    if (controls == 0) {
        lastError_ = control + " has no playback volume control";
        return TVolumeResult::NoMixer;
    }
    return TVolumeResult::Set;
}

bool TAlsaSound::Play(const AnsiString& file) {
    SilenceAlsa();
    TWav wav;
    std::string error;
    // The whole file is read and checked before the device is opened, so a bad file never touches
    // the output.
    if (!ReadWavFile(file, wav, error)) return Fail(error);
    snd_pcm_t* raw = nullptr;
    int rc = snd_pcm_open(&raw, device_.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (rc < 0) return Fail(device_ + ": " + snd_strerror(rc));
    std::unique_ptr<snd_pcm_t, PcmCloser> pcm(raw);
    const TWavFormat& f = wav.Format;
    // Interleaved frames in the file's own format, rate and channel count, with ALSA resampling
    // allowed and a latency of 500000 microseconds (half a second).
    rc = snd_pcm_set_params(raw, AlsaFormat(f), SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(f.Channels),
                            static_cast<unsigned>(f.SampleRate), 1, 500000);
    if (rc < 0) return Fail(device_ + ": " + snd_strerror(rc));
    // Exactly the file's frames go out: the last period is not padded.
    const char* p = wav.Data.data();
    snd_pcm_uframes_t left = static_cast<snd_pcm_uframes_t>(wav.Frames());
    while (left > 0) {
        const snd_pcm_sframes_t n = snd_pcm_writei(raw, p, left);
        if (n < 0) {
            // A negative count such as an underrun is passed to snd_pcm_recover. If recovery
            // succeeds, the same remaining frames are written again.
            if (snd_pcm_recover(raw, static_cast<int>(n), 1) < 0) return Fail(device_ + ": " + snd_strerror(static_cast<int>(n)));
            continue;
        }
        // Written frames times bytes per frame: 1024 frames of 16-bit stereo (BlockAlign 4) move
        // the pointer 4096 bytes.
        p += n * f.BlockAlign;
        left -= static_cast<snd_pcm_uframes_t>(n);
    }
    // Drain blocks until the queued frames have been played, which is what makes Play synchronous.
    if ((rc = snd_pcm_drain(raw)) < 0) return Fail(device_ + ": " + snd_strerror(rc));
    return true;
}

bool TAlsaSound::Stop() {
    // Play returns only when its sound has ended and keeps nothing open: nothing plays now.
    return true;
}

// ---- scripted ------------------------------------------------------------------------------

bool TScriptedSound::ListOutputs(std::vector<TSoundOutput>& outputs) {
    if (ListFails) return Fail("the outputs cannot be listed");
    outputs = Outputs;
    return true;
}

TVolumeResult TScriptedSound::SetMaxVolume(const TSoundOutput& output) {
    if (Volume != TVolumeResult::Set) lastError_ = output.Name.ToUtf8() + ": no volume set";
    return Volume;
}

bool TScriptedSound::Play(const AnsiString& file) {
    // The call is recorded before the file is read, so a file that fails still appears in
    // Played().
    played_.push_back(TPlayed{file, TickCount64()});
    TWav wav;
    std::string error;
    if (!ReadWavFile(file, wav, error)) return Fail(error);
    if (OnPlay) OnPlay(file);
    return true;
}

bool TScriptedSound::Stop() {
    // Every call is counted, including those that are set to fail.
    ++stops_;
    return StopFails ? Fail("the output cannot be reached") : true;
}

}  // namespace lumora
