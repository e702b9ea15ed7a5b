/*
 * Recognises words in a raw byte stream by exact comparison with learned sound samples. Learn
 * loads the word files, Feed matches buffered bytes against them, and TSinkListener follows a
 * growing file on disk, feeding each newly appended chunk to the ear and each recognised word to
 * its callback. Bytes that may begin a word stay buffered between Feed calls.
 */
#include "tester/VoiceEar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/Wav.h"
#include "tester/QBusDevice.h"

namespace lumora::sim {

// Searches the folder and its direct subfolders only; files whose name gives no word are skipped,
// the first unreadable file stops learning with its error, and new words are appended to any
// learned before.
bool TVoiceEar::Learn(const std::string& folder, std::string* error) {
    QStringList folders{QString::fromStdString(folder)};
    for (const QString& sub : QDir(folders.front()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << QDir(folders.front()).filePath(sub);
    for (const QString& dir : folders) {
        for (const QString& name : QDir(dir).entryList({"*.wav", "*.WAV"}, QDir::Files)) {
            const std::string word = TQBusDevice::WordOfFile(name.toStdString());
            if (word.empty()) continue;
            TWav wav;
            std::string why;
            if (!ReadWavFile(AnsiString::FromQString(QDir(dir).filePath(name)), wav, why)) {
                if (error) *error = why;
                return false;
            }
            // Empty samples are skipped, which also keeps Feed from matching zero bytes.
            if (!wav.Data.empty()) words_.emplace_back(std::move(wav.Data), word);
        }
    }
    // The longest samples first: a word whose samples begin another's never hides it.
    std::sort(words_.begin(), words_.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    if (words_.empty() && error) *error = "no word files in " + folder;
    return !words_.empty();
}

std::vector<std::string> TVoiceEar::Feed(std::string_view bytes) {
    pending_.append(bytes);
    std::vector<std::string> heard;
    std::size_t at = 0;
    while (at < pending_.size()) {
        const std::string_view rest = std::string_view(pending_).substr(at);
        bool waiting = false;
        const std::string* found = nullptr;
        for (const auto& [samples, word] : words_) {
            // A sample is compared only over the bytes at hand: a full match takes the word, a
            // match of just its start means more bytes may complete it.
            const std::size_t n = std::min(samples.size(), rest.size());
            if (rest.compare(0, n, samples, 0, n) != 0) continue;
            if (n == samples.size()) {
                found = &word;
                at += n;
                break;
            }
            waiting = true;  // the start of this word: the rest may still come
        }
        // A full match wins even when a longer word is only partly here, since the loop keeps
        // looking after setting waiting.
        if (found) {
            heard.push_back(*found);
            continue;
        }
        // Stops so the possible start stays in pending_ for the next call, e.g. three bytes that
        // begin a four-byte sample.
        if (waiting) break;
        ++at;  // a byte of no word
    }
    // Only consumed bytes are dropped; bytes that fit no word went one at a time.
    pending_.erase(0, at);
    return heard;
}

TSinkListener::TSinkListener(TVoiceEar& ear, std::string file, std::function<void(const std::string&)> onWord)
    : ear_(ear), file_(std::move(file)), onWord_(std::move(onWord)) {
    const QString path = QString::fromStdString(file_);
    // The folder is watched too: the file may appear, or be made anew, later.
    watcher_.addPath(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path)) {
        watcher_.addPath(path);
        offset_ = QFileInfo(path).size();  // what was there before is not heard now
    }
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Catch(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Catch(); });
}

void TSinkListener::Catch() {
    const QString path = QString::fromStdString(file_);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    // A file created after the start is watched once it can be opened.
    if (!watcher_.files().contains(path)) watcher_.addPath(path);
    if (f.size() < offset_) {
        // Truncated: a new stream starts.
        offset_ = 0;
        ear_.Reset();
    }
    if (!f.seek(offset_)) return;
    const QByteArray bytes = f.readAll();
    // The offset advances by what was read, so each byte reaches the ear once.
    offset_ += bytes.size();
    for (const std::string& word : ear_.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        onWord_(word);
}

}  // namespace lumora::sim
