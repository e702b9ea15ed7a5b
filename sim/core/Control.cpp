/*
 * Serves a controller over stdin and stdout from the event loop. A socket notifier wakes on
 * readable stdin, the bytes gather in a shared buffer until a newline completes a command, and
 * each command's answer is printed as one flushed line.
 */
#include "core/Control.h"

#include <QSocketNotifier>
#include <unistd.h>
#include <cstdio>

namespace lumora::sim {

std::unique_ptr<QObject> ListenForControl(std::function<std::string(const std::string& line)> answer) {
    auto control = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    auto pending = std::make_shared<std::string>();
    QSocketNotifier* n = control.get();
    QObject::connect(n, &QSocketNotifier::activated, [n, pending, answer = std::move(answer)] {
        char buffer[512];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            n->setEnabled(false);  // no controller (or it went): the device runs on
            return;
        }
        pending->append(buffer, static_cast<std::size_t>(got));
        // One read may hold several commands, which are answered in order. A trailing "\r" is
        // dropped, and blank lines get no answer.
        for (std::size_t nl; (nl = pending->find('\n')) != std::string::npos;) {
            std::string line = pending->substr(0, nl);
            pending->erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            std::printf("%s\n", answer(line).c_str());
            std::fflush(stdout);
        }
        // A partial line longer than 4096 bytes is thrown away, so the buffer cannot grow without
        // bound.
        if (pending->size() > 4096) pending->clear();
    });
    return control;
}

}  // namespace lumora::sim
