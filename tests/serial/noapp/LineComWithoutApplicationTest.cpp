// TLineCom in a host that has no Qt application object: no event loop, so the reception timer
// never runs, and a waiting ReadLine must take its lines itself. A program of its own, since the
// shared test main makes a QApplication.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "core/Pty.h"
#include "platform/Application.h"
#include "serial/LineCom.h"

using namespace lumora;

namespace {

TEST(LineComWithoutApplicationTest, AWaitingReadLineReceivesItsLines) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    sim::TPty pty;
    pty.MapToCom(3);
    TLineCom port;
    std::vector<std::string> checked;
    port.OnLineCheck = [&](TObject*, AnsiString& line) { checked.push_back(line.str()); };
    port.SetTimeOut(1000);
    ASSERT_EQ(port.Open("COM3"), 1);

    // The device answers from a thread of its own, in two pieces, some time after the command.
    std::thread device([&] {
        std::string heard;
        while (heard.find("\r\n") == std::string::npos) heard += pty.Read(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pty.Write("SIM,ME");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pty.Write("TER,1,1.0\r\nsecond\r\n");
    });
    const auto t0 = TickCount64();
    EXPECT_EQ(port.WriteReadLine("*IDN?").str(), "SIM,METER,1,1.0");
    const auto took = TickCount64() - t0;
    device.join();
    EXPECT_GE(took, 55);
    EXPECT_LT(took, 500);  // taken when it came, not at the time-out
    EXPECT_EQ(port.ReadLine().str(), "second");
    EXPECT_EQ(checked, (std::vector<std::string>{"SIM,METER,1,1.0", "second"}));

    // Silence still ends at the time-out.
    port.SetTimeOut(100);
    const auto t1 = TickCount64();
    EXPECT_EQ(port.ReadLine().str(), "");
    EXPECT_GE(TickCount64() - t1, 100);
}

}  // namespace
