/*
 * Opens a pseudo-terminal pair, makes the near end raw and keeps the far end as a non-blocking
 * descriptor through which all reads and writes go, with poll supplying the waits that descriptor
 * does not. The object can hold the near end open itself; the environment variable set by MapToCom
 * and the link made by LinkAs are both undone in the destructor, before the far end closes.
 */
#include "core/Pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace lumora::sim {

TPty::TPty(bool holdNearEnd) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // grantpt and unlockpt must both succeed before the near end can be opened; the message
    // carries errno from whichever call failed.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error(std::string("no pseudo-terminal: ") + std::strerror(errno));
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("ptsname failed");
    path_ = name;
    // Raw from the start, so that nothing is echoed or translated before a component opens it.
    const int near = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (near >= 0) {
        termios t{};
        ::tcgetattr(near, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(near, TCSANOW, &t);
        if (holdNearEnd)
            holder_ = near;
        else
            ::close(near);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

TPty::~TPty() {
    // Only the last number given to MapToCom is remembered, so only that LUMORA_COMn is removed.
    if (mappedCom_ > 0) ::unsetenv(("LUMORA_COM" + std::to_string(mappedCom_)).c_str());
    struct stat st {};
    // Removes the link only while it is still a symbolic link, so a file put there meanwhile is
    // left alone.
    if (!link_.empty() && ::lstat(link_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link_.c_str());
    CloseFar();
    if (holder_ >= 0) ::close(holder_);
}

void TPty::MapToCom(int n) {
    // The third argument 1 overwrites any LUMORA_COMn already set.
    mappedCom_ = n;
    ::setenv(("LUMORA_COM" + std::to_string(n)).c_str(), path_.c_str(), 1);
}

bool TPty::LinkAs(const std::string& linkPath, std::string* why) {
    auto fail = [&](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    // Only a link (left by an earlier run) is replaced; a file or folder there is someone's data.
    struct stat st {};
    // lstat rather than stat, so a dangling link whose pseudo-terminal is gone still counts as a
    // link and is replaced.
    if (::lstat(linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) return fail(linkPath + " exists and is not a symbolic link; not replaced");
        if (::unlink(linkPath.c_str()) != 0) return fail(linkPath + ": " + std::strerror(errno));
    }
    if (::symlink(path_.c_str(), linkPath.c_str()) != 0) return fail(linkPath + ": " + std::strerror(errno));
    link_ = linkPath;
    return true;
}

bool TPty::Write(std::string_view bytes) {
    while (!bytes.empty() && master_ >= 0) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{master_, POLLOUT, 0};
            // Each time the queue is full the write waits up to one second for room; no room in
            // that second fails the whole write, and some of the bytes may already have gone out.
            if (::poll(&p, 1, 1000) <= 0) return false;
            continue;
        }
        return false;
    }
    // Also false when the far end was closed before every byte left.
    return bytes.empty();
}

std::string TPty::ReadAvailable() {
    std::string out;
    char buf[4096];
    while (master_ >= 0) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            // A short read took all there was: asking again would only wait for the kernel's
            // line discipline to finish its pass and find nothing.
            if (static_cast<std::size_t>(n) < sizeof buf) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // EAGAIN, or EIO while no one holds the near end
    }
    return out;
}

std::string TPty::Read(int timeoutMs) {
    if (master_ < 0) return {};
    pollfd p{master_, POLLIN, 0};
    // A timeout and a poll error both give an empty string, just like no data.
    if (::poll(&p, 1, timeoutMs) <= 0) return {};
    return ReadAvailable();
}

std::string TPty::ReadExactly(std::size_t n, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Bytes already waiting count first, and each read takes everything that has come, so the
    // result can exceed n: with n = 10, 6 bytes now and 8 more a little later give 14.
    std::string out = ReadAvailable();
    while (out.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // The time left is recomputed on each pass, so the total wait stays within timeoutMs, give
        // or take the truncation to whole milliseconds.
        if (left <= 0) break;
        out += Read(static_cast<int>(left));
    }
    return out;
}

bool TPty::NearOpen() const {
    if (holder_ >= 0) return true;
    if (master_ < 0) return false;
    // With no events requested, poll still reports POLLHUP, which the far end shows while no
    // descriptor holds the near end open.
    pollfd p{master_, 0, 0};
    ::poll(&p, 1, 0);
    return !(p.revents & POLLHUP);
}

void TPty::CloseFar() {
    if (master_ >= 0) ::close(master_);
    // Set to -1 so later reads and writes do nothing and a second call is harmless.
    master_ = -1;
}

}  // namespace lumora::sim
