#pragma once
// Scopes used inside TAvrIsp's operations (not part of the component's interface).

#include "avr/AvrIsp.h"
#include "avr/AvrWindows.h"

namespace lumora {

// One public operation. Nested calls (Program -> ProgFlash -> CheckProc ...) count up; the port
// of an AutoOpenProgramator component closes when the outermost one returns. An operation
// started from window messages that an operation processes (a timer, a button of a host's
// form) is refused: it would interleave its commands with the running one's.
class TAvrIsp::TOp {
public:
    explicit TOp(TAvrIsp& isp) : isp_(isp), refused_(isp.pumping_ > 0) {
        if (!refused_) ++isp_.depth_;
    }
    ~TOp() {
        if (refused_ || --isp_.depth_ > 0 || !isp_.closePending_) return;
        isp_.closePending_ = false;
        if (isp_.FAutoOpenProgramator) isp_.CloseProgramator();
    }
    TOp(const TOp&) = delete;
    TOp& operator=(const TOp&) = delete;
    bool Refused() const { return refused_; }

private:
    TAvrIsp& isp_;
    bool refused_;
};

// Window messages are being processed on behalf of an operation.
class TAvrIsp::TPumping {
public:
    explicit TPumping(TAvrIsp& isp) : isp_(isp) { ++isp_.pumping_; }
    ~TPumping() { --isp_.pumping_; }
    TPumping(const TPumping&) = delete;
    TPumping& operator=(const TPumping&) = delete;

private:
    TAvrIsp& isp_;
};

// The progress window of a routine goes away on every way out of it.
class TAvrIsp::TProgressScope {
public:
    explicit TProgressScope(TAvrIsp& isp) : isp_(isp) {}
    ~TProgressScope() { isp_.DeletePWindow(); }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

private:
    TAvrIsp& isp_;
};

}  // namespace lumora
