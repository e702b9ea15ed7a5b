#pragma once
// How the simulated device hears the station's speaker with no sound card: the sound output is an
// ALSA file output, so what was played lands in a file as raw samples. TVoiceEar knows the word
// files of a voice folder and recognises their samples in that stream, byte for byte; sound it
// does not know (padding silence, another program's sound) is passed over. TSinkListener follows
// the file as it grows, woken by the file system (no polling), and tells of every word heard.

#include <QFileSystemWatcher>
#include <QObject>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora::sim {

class TVoiceEar {
public:
    // Learns the word files ("dn.wav", "0.wav".."9.wav", "d.wav", "rd.wav") of the folder and of
    // the folders in it (one per language); false with the reason when there are none to learn
    // or one cannot be read.
    bool Learn(const std::string& folder, std::string* error = nullptr);
    std::size_t Known() const { return words_.size(); }
    // The words recognised in the next bytes of the stream.
    std::vector<std::string> Feed(std::string_view bytes);
    void Reset() { pending_.clear(); }

private:
    std::vector<std::pair<std::string, std::string>> words_;  // samples, word; longest first
    std::string pending_;
};

class TSinkListener : public QObject {
public:
    // Follows `file` (it need not exist yet) and calls onWord for every word the ear hears in it.
    TSinkListener(TVoiceEar& ear, std::string file, std::function<void(const std::string&)> onWord);
    // Reads what came since the last look; the watcher calls it, a test may too.
    void Catch();

private:
    TVoiceEar& ear_;
    std::string file_;
    std::function<void(const std::string&)> onWord_;
    QFileSystemWatcher watcher_;
    long long offset_ = 0;
};

}  // namespace lumora::sim
