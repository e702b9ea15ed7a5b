#pragma once
// The device under test as the tester's inputs see it: how the unit on the bed of nails is wired
// to the tester's outputs. A wiring is named by text ("loopback,powered:0", "stuck:1"), so a test
// or the lumora-sim command line can make a step pass or fail through the unit itself.

#include <string>

namespace lumora::sim {

struct TWiring {
    // The unit echoes the outputs: digital in follows digital out, PWM in follows PWM out. Without
    // it the inputs read what the simulation was told (--digital, --pulses).
    bool Loopback = false;
    // The unit runs from power output K (0..7); unpowered, both inputs read 0. -1: always powered.
    int PoweredBy = -1;
    // A bad unit: the digital input stuck at 0 or 1 (-1: not stuck).
    int Stuck = -1;
    // A bad unit: the PWM input reads this much off (the result kept within 0..15).
    int PwmOffset = 0;

    // "fixed" (nothing of the above) or a comma-separated list of "loopback", "powered:K",
    // "stuck:0|1", "pwm-offset:+N|-N". False (with the reason) for anything else.
    static bool Parse(const std::string& text, TWiring& wiring, std::string* error = nullptr);
    std::string Text() const;

    // The levels the tester's inputs read, given what it drives.
    int DigitalIn(int fixedLevel, int digitalOut, const int power[8]) const;
    int PulsesIn(int fixedLevel, int pulseOut, const int power[8]) const;
};

}  // namespace lumora::sim
