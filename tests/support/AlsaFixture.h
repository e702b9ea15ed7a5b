#pragma once
// Sound with no sound card: an ALSA configuration (given to ALSA through ALSA_CONFIG_PATH) that
// defines an output named like a USB speaker whose samples go to a file, and a default output
// into another file. Both play at once, unpaced. Each play is appended to its file through a
// pipe (the file output itself would write every sound over the last one from the start).

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "platform/Sound.h"

namespace lumora::test {

class TAlsaFiles {
public:
    static constexpr const char* UsbName = "USB Audio Device, USB Audio";

    TAlsaFiles() {
        const std::string conf = dir_.filePath("asound.conf").toStdString();
        QFile f(QString::fromStdString(conf));
        if (f.open(QIODevice::WriteOnly)) {
            const std::string text =
                "</usr/share/alsa/alsa.conf>\n"
                "pcm.usbsink { type file slave.pcm \"null\" file \"|cat >> '" + Sink() + "'\" format \"raw\"\n"
                "  hint { show on description \"" + std::string(UsbName) + "\" } }\n"
                "pcm.!default { type file slave.pcm \"null\" file \"|cat >> '" + DefaultSink() + "'\" format \"raw\" }\n";
            f.write(text.c_str());
        }
        const char* old = std::getenv("ALSA_CONFIG_PATH");
        if (old) old_ = old;
        hadOld_ = old != nullptr;
        setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
        TAlsaSound::Reload();
    }
    ~TAlsaFiles() {
        if (hadOld_)
            setenv("ALSA_CONFIG_PATH", old_.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
        TAlsaSound::Reload();
    }
    std::string Sink() const { return dir_.filePath("sink.raw").toStdString(); }
    std::string DefaultSink() const { return dir_.filePath("default.raw").toStdString(); }
    // What a sink holds.
    static std::string Bytes(const std::string& file) {
        QFile f(QString::fromStdString(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

private:
    QTemporaryDir dir_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace lumora::test
