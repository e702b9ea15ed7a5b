// The machine's serial ports: who may open a node, who holds one open, and the readers of what
// sysfs and /proc give.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <sys/stat.h>

#include "core/Pty.h"
#include "platform/SerialPorts.h"
#include "serial/LineCom.h"

using namespace lumora;

namespace {

TEST(PortAccessTest, WhoMayOpenANodeAndWhatToDoWhenNot) {
    const TNodeOwner dialout{0660, 0, 20, "root", "dialout"};
    const TNodeOwner ownedByUser{0600, 1000, 5, "op", "tty"};
    const TNodeOwner rootOnly{0600, 0, 0, "root", "root"};
    const TNodeOwner open{0666, 0, 0, "root", "root"};
    const struct {
        const char* name;
        TNodeOwner node;
        unsigned uid;
        std::vector<unsigned> groups;
        bool listed;
        bool can;
        const char* why;  // a part of the reason
    } cases[] = {
        {"root", rootOnly, 0, {0}, false, true, ""},
        {"in dialout", dialout, 1000, {1000, 20}, false, true, ""},
        {"not in dialout", dialout, 1000, {1000, 24}, false, false, "join the group dialout"},
        {"added, not logged in again", dialout, 1000, {1000}, true, false, "log in again"},
        {"owner", ownedByUser, 1000, {1000}, false, true, ""},
        {"another user", ownedByUser, 1001, {1001, 5}, false, false, "no read and write permission"},
        {"root's only", rootOnly, 1000, {1000}, false, false, "mode 0600 root:root"},
        {"everyone", open, 1000, {1000}, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TPortAccess a = JudgeAccess(c.node, c.uid, c.groups, c.listed);
        EXPECT_EQ(a.CanOpen, c.can);
        EXPECT_EQ(a.Why.empty(), c.can);
        EXPECT_NE(a.Why.find(c.why), std::string::npos) << a.Why;
    }
}

TEST(SysfsTextTest, ReadersTakeOnlyWhatTheyExpect) {
    const struct { const char* text; int value; } ids[] = {
        {"0403\n", 0x0403}, {"6001", 0x6001}, {"FFFF\n", 0xFFFF}, {"abcd", 0xABCD}, {"", -1}, {"12345\n", -1},
        {"0x03\n", -1}, {"04 3\n", -1}, {"\n", -1}, {"g000", -1}};
    for (const auto& c : ids) EXPECT_EQ(ParseHexId(c.text), c.value) << c.text;

    const struct { const char* text; bool ok; unsigned major, minor; } numbers[] = {
        {"188:0\n", true, 188, 0}, {"4:64", true, 4, 64}, {"4095:1048575\n", true, 4095, 1048575}, {"4096:0", false, 0, 0},
        {"188", false, 0, 0}, {":0", false, 0, 0}, {"188:", false, 0, 0}, {"1:2:3", false, 0, 0}, {"-1:2", false, 0, 0},
        {"99999999999:1", false, 0, 0}};
    for (const auto& c : numbers) {
        unsigned ma = 7, mi = 7;
        EXPECT_EQ(ParseDevNumbers(c.text, ma, mi), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::make_pair(ma, mi), std::make_pair(c.major, c.minor)) << c.text;
        }
    }

    const struct { const char* text; int index; } fdinfo[] = {
        {"pos:\t0\nflags:\t02100002\nmnt_id:\t23\nino:\t89\ntty-index:\t5\n", 5}, {"tty-index:\t0", 0},
        {"pos:\t0\nflags:\t02\n", -1}, {"tty-index:\t\n", -1}, {"tty-index:\tx1\n", -1}, {"tty-index:\t99999999\n", -1}, {"", -1}};
    for (const auto& c : fdinfo) EXPECT_EQ(ParseTtyIndex(c.text), c.index) << c.text;

    const struct { std::string text; std::size_t max; const char* shown; } printable[] = {
        {"FT232R USB UART\n", 200, "FT232R USB UART"},
        {"Arduino (www.arduino.cc)", 200, "Arduino (www.arduino.cc)"},
        {"Zażółć", 200, "Zażółć"},
        {"a\x1b[2Jb", 200, "a?[2Jb"},          // no terminal control from a device's strings
        {"a\xc2\x9b" "31mb", 200, "a??31mb"},  // nor a C1 control in UTF-8
        {"\xff\xfe", 200, "??"},
        {"\xe2\x82", 200, "??"},              // a sequence cut short
        {"\xed\xa0\x80", 200, "???"},          // a surrogate
        {"abcdef", 3, "abc"},
        {"ab\xc5\xbc", 3, "ab?"},            // a character that does not fit whole
        {std::string("a\0b", 3), 200, "a?b"},
    };
    for (const auto& c : printable) EXPECT_EQ(Printable(c.text, c.max), c.shown) << c.text;
}

// Who holds a port: another process that has it open counts; the process at a pseudo-terminal's
// far end (which keeps its near end open) does not, nor does this process.
TEST(PortHolderTest, OtherProcessesThatHoldThePort) {
    sim::TPty pty;  // this process: the far end, and a hold on the near end
    struct stat st {};
    ASSERT_EQ(::stat(pty.Path().c_str(), &st), 0);
    EXPECT_TRUE(PortHolders(st.st_rdev).empty());

    TLineCom line;  // this process as a user of the port: not counted either
    ASSERT_EQ(line.Open(AnsiString::FromUtf8(pty.Path())), 1);
    EXPECT_TRUE(PortHolders(st.st_rdev).empty());
    line.Close();

    QProcess sleeper;
    sleeper.setStandardInputFile(QString::fromStdString(pty.Path()));
    sleeper.start("sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted(60000));
    std::vector<TPortHolder> holders;
    // The child has the port from its first instruction on; its command name follows the exec.
    for (int i = 0; i < 3000 && (holders.empty() || holders[0].Command != "sleep"); ++i) {
        holders = PortHolders(st.st_rdev);
        if (holders.empty() || holders[0].Command != "sleep") QThread::msleep(10);
    }
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].Pid, sleeper.processId());
    EXPECT_EQ(holders[0].Command, "sleep");
    sleeper.kill();
    sleeper.waitForFinished(5000);
    EXPECT_TRUE(PortHolders(st.st_rdev).empty());
}

}  // namespace
