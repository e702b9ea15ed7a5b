#pragma once
// A programmer on a pseudo-terminal in this process: the simulated AVR910 with a chip, a line
// port mapped to COM5 at 38400 baud, and a TAvrIsp that has found the programmer. Waits are
// short (line time-out 50 ms, one attempt factor), so a missing reply costs about 1.5 s.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "avr/AvrIsp.h"
#include "avr910/Avr910Model.h"
#include "core/DeviceHost.h"
#include "core/Pty.h"
#include "serial/LineCom.h"

namespace lumora::test {

class AvrBench : public ::testing::Test {
protected:
    // Puts a chip of `part` on the programmer and selects `processor` (the same by default).
    void Start(const char* part, const char* processor = nullptr, bool init = true) {
        model = std::make_unique<sim::TAvr910Model>(*sim::FindAvrPart(part));
        model->WriteTimes = false;
        host = std::make_unique<sim::TDeviceHost>(*model, pty);
        pty.MapToCom(5);
        line.SetFNazwa("COM5");
        line.SetFBaudRate(38400);
        line.SetTimeOut(50);
        isp.SetRSTimeOut(1);
        isp.SetRSProgTimeOut(1);
        isp.SetProcesor(processor ? processor : sim::FindAvrPart(part)->Name);
        if (!init) return;
        ASSERT_EQ(isp.InitProgramator(&line), 0) << isp.GetErrorName().ToUtf8();
        ASSERT_EQ(isp.OpenProgramator(), 0);
        model->ClearLog();
    }

    // The commands the programmer received since the last ClearLog, as "<ESC>P", "c\x12", ...
    std::vector<std::string> Commands() const {
        std::vector<std::string> out;
        for (const auto& e : model->Log()) out.push_back(e.Command);
        return out;
    }
    static std::string Esc(const std::string& s) { return "\x1B" + s; }
    static std::string Addr(unsigned a) { return Esc(std::string{'A', static_cast<char>(a >> 8), static_cast<char>(a & 0xFF)}); }

    std::vector<std::uint8_t> ChipFlash() const { return model->Chip().Flash; }
    static AnsiString Image(const std::vector<std::uint8_t>& v) { return AnsiString(std::string(v.begin(), v.end())); }

    sim::TPty pty;
    std::unique_ptr<sim::TAvr910Model> model;
    std::unique_ptr<sim::TDeviceHost> host;
    TLineCom line;
    TAvrIsp isp;
};

}  // namespace lumora::test
