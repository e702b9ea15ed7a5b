// The lock/fuse, options and progress windows, driven as an operator would (offscreen).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "AvrBench.h"
#include "avr/AvrWindows.h"

namespace lumora::test {
namespace {

// Installs a modal driver for one test.
struct TDriver {
    // Installs f as the handler for every modal window for this object's lifetime. The destructor
    // clears it, so later tests start with no handler, which the "nobody to answer" test relies
    // on.
    explicit TDriver(std::function<void(QDialog&)> f) { TAvrIsp::ModalDriver() = std::move(f); }
    ~TDriver() { TAvrIsp::ModalDriver() = nullptr; }
};

TEST(AvrWindowsTest, FuseWindowShowsSpiEnableProgrammedAndStoresTheBoxes) {
    TAvrIsp isp;
    isp.SetProcesor("ATMEGA16");
    bool ticked = false;
    TDriver d([&](QDialog& dialog) {
        auto* w = static_cast<TAvrFuseWindow*>(&dialog);
        EXPECT_EQ(w->windowTitle(), "Lock i Fuse Bits");
        EXPECT_EQ(w->size(), QSize(335, 431));
        // Boxes is indexed by group, then bit. A checked box means a programmed bit, which is 0.
        // Box 5 of the high fuse must be shown ticked and disabled.
        ticked = w->Boxes[fbHighFuse][5]->isChecked();
        EXPECT_EQ(w->Boxes[fbHighFuse][5]->text(), "SPI enable");
        EXPECT_FALSE(w->Boxes[fbHighFuse][5]->isEnabled());
        w->Boxes[fbLock][0]->setChecked(true);
        // Only SPI enable (bit 5) is checked in the high fuse, which stores 0xDF. Lock box 0
        // checked stores 0xFE.
        w->Buttons[2]->click();  // "Ustaw"
    });
    EXPECT_EQ(isp.DisplayLockFuse(), 0);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(isp.GetHighFuseBuf(), 0xDF);
    EXPECT_EQ(isp.GetLockBuf(), 0xFE);
    // The window no longer exists once DisplayLockFuse returns.
    EXPECT_EQ(isp.FuseWindow(), nullptr);
}

TEST(AvrWindowsTest, LockedAt90s2313ShowsItsTwoLockBits) {
    TAvrIsp isp;
    isp.SetProcesor("AT90S2313");
    // 0xF9 is 11111001: bits 1 and 2 are 0, so lock boxes 1 and 2 must show as checked.
    isp.PutLockBuf(0xF9);
    std::vector<bool> boxes;
    TDriver d([&](QDialog& dialog) {
        auto* w = static_cast<TAvrFuseWindow*>(&dialog);
        for (QCheckBox* b : w->Boxes[fbLock]) boxes.push_back(b->isChecked());
        w->Buttons[2]->click();
    });
    EXPECT_EQ(isp.DisplayLockFuse(), 0);
    EXPECT_EQ(boxes, (std::vector<bool>{false, true, true, false, false, false, false, false}));
    EXPECT_EQ(isp.GetLockBuf(), 0xF9);
}

TEST(AvrWindowsTest, CancelAndCloseGiveTheCancelCode) {
    TAvrIsp isp;
    isp.PutFuseBuf(0x12);
    // how 0 presses "Anuluj", and how 1 closes the window. Either way the unticked box 7 must not
    // reach the fuse buffer, which keeps 0x12.
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how);
        TDriver d([&](QDialog& dialog) {
            auto* w = static_cast<TAvrFuseWindow*>(&dialog);
            w->Boxes[fbFuse][7]->setChecked(false);
            if (how == 0) w->Buttons[3]->click();  // "Anuluj"
            else w->close();                       // the system menu's close
        });
        EXPECT_EQ(isp.DisplayLockFuse(), eCancelled);
        EXPECT_EQ(isp.GetFuseBuf(), 0x12);
    }
    TDriver d([](QDialog& dialog) { dialog.close(); });
    EXPECT_EQ(isp.DisplayOption(), eCancelled);
    // An empty processor name gives eNoProcessor instead of a window result.
    isp.SetProcesor("");
    EXPECT_EQ(isp.DisplayLockFuse(), eNoProcessor);
}

TEST(AvrWindowsTest, WithNobodyToAnswerAModalWindowIsCancelled) {
    TAvrIsp isp;
    // No driver is installed, so each modal window is cancelled.
    EXPECT_EQ(isp.DisplayLockFuse(), eCancelled);
    EXPECT_EQ(isp.DisplayOption(), eCancelled);
}

// Enabled groups, captions and disabled boxes of every device's layout.
TEST(AvrWindowsTest, LayoutsOfEveryDevice) {
    const struct {
        const char* Device;
        bool Groups[4];
        const char* Sample[4];  // caption of box 0 of each group
        // Bit k is set when box k is disabled. For example, ATMEGA8's lock value 0xC0 disables
        // boxes 6 and 7, and AT90S2313's 0xF9 leaves only boxes 1 and 2 enabled.
        std::uint8_t Disabled[4];
    } cases[] = {
        {"ATMEGA8", {true, true, true, false}, {"Lock 1", "Clock source 0", "Boot reset", ""}, {0xC0, 0x00, 0x20, 0xFF}},
        {"ATMEGA16", {true, true, true, false}, {"Lock 1", "Clock source 0", "Boot reset", ""}, {0xC0, 0x00, 0x20, 0xFF}},
        {"ATMEGA169", {true, true, true, true}, {"Lock 1", "Clock source 0", "Boot reset", "Reset Disable"}, {0xC0, 0x00, 0x20, 0xF0}},
        {"ATMEGA64", {true, true, true, true}, {"Lock 1", "Clock source 0", "Boot reset", "WDT On"}, {0xC0, 0x00, 0x20, 0xFC}},
        {"ATMEGA128", {true, true, true, true}, {"Lock 1", "Clock source 0", "Boot reset", "WDT always on"}, {0xC0, 0x00, 0x20, 0xFC}},
        {"ATMEGA323", {true, true, true, false}, {"Lock 1", "Clock source 0", "Boot reset", ""}, {0xC0, 0x00, 0x20, 0xFF}},
        {"AT90S2313", {true, false, false, false}, {"", "", "", ""}, {0xF9, 0xFF, 0xFF, 0xFF}},
        {"AT90S4433", {true, true, false, false}, {"", "Clock source 0", "", ""}, {0xF9, 0xE0, 0xFF, 0xFF}},
        {"AT90S8515", {true, false, false, false}, {"", "", "", ""}, {0xF9, 0xFF, 0xFF, 0xFF}},
        {"AT90S8535", {true, false, false, false}, {"", "", "", ""}, {0xF9, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Device);
        TAvrIsp isp;
        isp.SetProcesor(c.Device);
        TDriver d([&](QDialog& dialog) {
            auto* w = static_cast<TAvrFuseWindow*>(&dialog);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(w->Groups[i]->isEnabled(), c.Groups[i]) << i;
                EXPECT_EQ(w->Boxes[i][0]->text().toStdString(), c.Sample[i]) << i;
                std::uint8_t disabled = 0;
                for (int k = 0; k < 8; ++k)
                    if (!w->Boxes[i][k]->isEnabled()) disabled |= static_cast<std::uint8_t>(1 << k);
                EXPECT_EQ(disabled, c.Disabled[i]) << i;
            }
            // Cancels, so no layout check changes the buffers. The result of DisplayLockFuse is
            // not checked.
            w->Buttons[3]->click();
        });
        isp.DisplayLockFuse();
    }
}

TEST(AvrWindowsTest, OptionsWindowStoresTheEightOptions) {
    TAvrIsp isp;
    // Presets Verify CRC so the window must show box 7 already checked.
    isp.SetVerifyCRCOption(true);
    std::vector<std::string> captions;
    TDriver d([&](QDialog& dialog) {
        auto* w = static_cast<TAvrOptionsWindow*>(&dialog);
        EXPECT_EQ(w->windowTitle(), "Opcje ...");
        EXPECT_TRUE(w->Boxes[7]->isChecked());
        for (QCheckBox* b : w->Boxes) captions.push_back(b->text().toStdString());
        w->Boxes[0]->setChecked(true);
        w->Boxes[7]->setChecked(false);
        // "Ok" stores the boxes: Erase turns on and Verify CRC turns off.
        w->Buttons[0]->click();  // "Ok"
    });
    EXPECT_EQ(isp.DisplayOption(), 0);
    EXPECT_EQ(captions, (std::vector<std::string>{"Erase", "Program Flash", "Program Eeprom", "Verify Flash", "Verify Eeprom",
                                                  "Security", "Verify Security", "Verify CRC"}));
    EXPECT_TRUE(isp.EraseOption());
    EXPECT_FALSE(isp.VerifyCRCOption());
}

TEST(AvrWindowsTest, ProgressWindowLayout) {
    TAvrIsp isp;
    // The progress window exists from CreatePWindow until DeletePWindow, which makes
    // ProgressWindow() return null.
    isp.CreatePWindow();
    TAvrProgressWindow* w = isp.ProgressWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Program Progress");
    EXPECT_EQ(w->size(), QSize(287, 88));
    EXPECT_EQ(w->AbortButton()->text(), "Przerwij");
    EXPECT_EQ(w->AbortButton()->geometry(), QRect(104, 56, 75, 25));
    EXPECT_EQ(w->Bar()->geometry(), QRect(4, 32, 277, 16));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(isp.AbortFlag());
    // Pressing "Przerwij" sets the abort flag that the job reads.
    w->AbortButton()->click();
    EXPECT_TRUE(isp.AbortFlag());
    isp.DeletePWindow();
    EXPECT_EQ(isp.ProgressWindow(), nullptr);
}

// "Zapisz" writes the boxes to the chip, "Odczyt" reads the chip into them, inside the window.
TEST_F(AvrBench, FuseWindowWritesAndReadsTheChip) {
    Start("ATMEGA8");
    bool readBack = false;
    TDriver d([&](QDialog& dialog) {
        auto* w = static_cast<TAvrFuseWindow*>(&dialog);
        // Checking box 0 programs clock source bit 0. With the other boxes unchecked, "Zapisz"
        // writes 0xFE to the chip.
        w->Boxes[fbFuse][0]->setChecked(true);  // clock source 0 programmed
        w->Buttons[1]->click();                 // "Zapisz"
        // Lock 0xFC has bits 0 and 1 at 0, so "Odczyt" must check lock boxes 0 and 1.
        model->Chip().Lock = 0xFC;              // changed behind the window's back
        w->Buttons[0]->click();                 // "Odczyt"
        readBack = w->Boxes[fbLock][0]->isChecked() && w->Boxes[fbLock][1]->isChecked();
        w->Buttons[3]->click();
    });
    // Cancel still gives eCancelled, yet what the window wrote and read stays. The chip keeps
    // 0xFE, and the lock buffer keeps 0xFC from the read.
    EXPECT_EQ(isp.DisplayLockFuse(), eCancelled);
    EXPECT_EQ(model->Chip().Fuse, 0xFE);
    EXPECT_TRUE(readBack);
    EXPECT_EQ(isp.GetLockBuf(), 0xFC);
}

}  // namespace
}  // namespace lumora::test
