// The readers of what the kernel and the station's files say about serial ports, on any bytes:
//   0: the text readers alone (sysfs numbers and ids, dev numbers, fdinfo, the ports file,
//      printable text), each checked against what it promises;
//   1: a sysfs tree, a /dev and a ports file made of the input, listed as lumora-ports lists
//      them: every text in a record must be printable;
//   2: the low-latency request against a driver whose answers and latency timer come from the
//      input: what close writes back is what open found.
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/SerialDriver.h"
#include "platform/SerialPorts.h"

using namespace lumora;

namespace {

// Temporary directory made once in LLVMFuzzerInitialize; every sysfs, /dev and config path in the
// cases below is built under it, and the environment variables point the readers there.
std::string root;
// Stays -1 until initialisation opens /dev/null; the fake driver ignores the descriptor it is
// given.
int nullFd = -1;

void Check(bool ok) {
    if (!ok) std::abort();
}

// What Printable promises: bounded, no control character, well-formed UTF-8.
void CheckPrintable(const std::string& s, std::size_t max) {
    Check(s.size() <= max);
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        Check(c >= 0x20 && c != 0x7F);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte sets the sequence length: 0xF0 and up takes four bytes, 0xE0 and up three,
        // otherwise two. For "é" as C3 A9: c is 0xC3, length 2, the lead is within C2..F4, A9 &
        // 0xC0 is 0x80, and i advances by 2. Leads 0x80 to 0xC1 fail the range check.
        const int length = c >= 0xF0 ? 4 : (c >= 0xE0 ? 3 : 2);
        Check(c >= 0xC2 && c <= 0xF4 && i + static_cast<std::size_t>(length) <= s.size());
        for (int k = 1; k < length; ++k) Check((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0) == 0x80);
        i += static_cast<std::size_t>(length);
    }
}

void Write(const std::string& path, const std::string& text) {
    // Truncating on every write means a shorter field leaves no bytes from an earlier input
    // behind.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Splits at NUL bytes into exactly n fields. The last field keeps the rest, including any further
// NULs, and missing fields are empty. Example: "a\0b" with n = 3 pushes "a", finds no second NUL,
// pushes "b", then pads to {"a", "b", ""}.
std::vector<std::string> Fields(const std::string& text, std::size_t n) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (out.size() + 1 < n) {
        const std::size_t end = text.find('\0', at);
        if (end == std::string::npos) break;
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    out.push_back(at <= text.size() ? text.substr(at) : std::string());
    out.resize(n);
    return out;
}

// Each answer comes from a field the test sets: the error returned by each call, whether SetFlags
// takes effect, and the latency timer text.
class TFuzzDriver : public TSerialDriver {
public:
    int getError = 0, setError = 0;
    bool shows = true;
    std::string timer;
    int readError = 0, writeError = 0;
    int flags = 0;
    std::vector<std::string> written;
    int GetFlags(int, int& f) override {
        if (getError) return getError;
        f = flags;
        return 0;
    }
    int SetFlags(int, int f) override {
        if (setError) return setError;
        // When shows is false, SetFlags reports success but the flags stay as they were.
        if (shows) flags = f;
        return 0;
    }
    int ReadAttribute(const std::string&, std::string& text) override {
        // A read returns the last text written, or the input's timer if nothing was written yet.
        // The text is filled even when readError is returned.
        text = written.empty() ? timer : written.back();
        return readError;
    }
    int WriteAttribute(const std::string&, const std::string& text) override {
        if (writeError) return writeError;
        // Accepted writes are kept in order, so the test can compare the last one with the timer
        // value open reported.
        written.push_back(text);
        return 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // mkdtemp replaces the X's in place, so the name must be a writable array.
    char dir[] = "/tmp/fuzz_serialports.XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    root = dir;
    for (const char* d : {"/sys", "/sys/class", "/sys/class/tty", "/sys/class/tty/ttyUSB0", "/sys/class/tty/ttyS3", "/sys/class/tty/console",
                          "/sys/devices", "/sys/devices/1-1", "/sys/devices/1-1/1-1:1.0", "/sys/devices/1-1/1-1:1.0/ttyUSB0",
                          "/dev", "/dev/serial", "/dev/serial/by-id", "/config"})
        ::mkdir((root + d).c_str(), 0755);
    // Relative links, as sysfs makes them: three levels up from sys/class/tty/ttyUSB0 reach sys.
    // ttyUSB0's link points to an interface child, while ttyS3's points to the USB device itself.
    if (::symlink("../../../devices/1-1/1-1:1.0/ttyUSB0", (root + "/sys/class/tty/ttyUSB0/device").c_str()) != 0) std::abort();
    if (::symlink("../../../devices/1-1", (root + "/sys/class/tty/ttyS3/device").c_str()) != 0) std::abort();
    // Resolves from /dev/serial/by-id to /dev/ttyUSB0, which the next line creates as an empty
    // file.
    if (::symlink("../../ttyUSB0", (root + "/dev/serial/by-id/usb-x-if00-port0").c_str()) != 0) std::abort();
    Write(root + "/dev/ttyUSB0", "");
    ::setenv("LUMORA_SYSFS_ROOT", (root + "/sys").c_str(), 1);
    ::setenv("LUMORA_DEV_ROOT", (root + "/dev").c_str(), 1);
    ::setenv("LUMORA_CONFIG_DIR", (root + "/config").c_str(), 1);
    nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The first byte picks the case; the remaining bytes are that case's input.
    switch (data[0] % 3) {
        case 0: {
            const int id = ParseHexId(input);
            Check(id >= -1 && id <= 0xFFFF);
            unsigned ma = 0, mi = 0;
            // Bounds apply only when parsing succeeds; they match Linux's 12-bit major and 20-bit
            // minor numbers.
            if (ParseDevNumbers(input, ma, mi)) Check(ma <= 0xFFF && mi <= 0xFFFFF);
            Check(ParseTtyIndex(input) >= -1);
            const int n = ParseAttributeNumber(input, 255);
            Check(n >= -1 && n <= 255);
            // A cap of zero must give an empty result.
            for (const std::size_t max : {std::size_t{0}, std::size_t{3}, std::size_t{200}}) CheckPrintable(Printable(input, max), max);
            for (const auto& [number, path] : ParsePortsFile(input)) {
                Check(number >= 1 && number <= kMaxComNumber);
                Check(!path.empty() && path.find('\n') == std::string::npos && path.front() != ' ' && path.back() != ' ');
            }
            break;
        }
        case 1: {
            // Eleven NUL-separated fields, one for each file written below; absent fields leave
            // empty files.
            const std::vector<std::string> f = Fields(input, 11);
            const std::string tty = root + "/sys/class/tty/ttyUSB0/", dev = root + "/sys/devices/1-1/";
            Write(tty + "dev", f[0]);
            Write(dev + "1-1:1.0/ttyUSB0/latency_timer", f[1]);
            Write(dev + "idVendor", f[2]);
            Write(dev + "idProduct", f[3]);
            Write(dev + "manufacturer", f[4]);
            Write(dev + "product", f[5]);
            Write(dev + "serial", f[6]);
            Write(root + "/sys/class/tty/ttyS3/type", f[7]);
            Write(dev + "1-1:1.0/bInterfaceNumber", f[8]);
            Write(root + "/config/ports", f[9]);
            Write(root + "/sys/class/tty/console/active", f[10]);
            for (const TSerialPortInfo& p : ListSerialPorts(true)) {
                for (const std::string* s : {&p.Name, &p.Driver, &p.Manufacturer, &p.Product, &p.Serial}) CheckPrintable(*s, 200);
                Check(p.LatencyTimer >= -1 && p.LatencyTimer <= 255);
                Check(p.UsbVendor >= -1 && p.UsbVendor <= 0xFFFF && p.UsbProduct >= -1 && p.UsbProduct <= 0xFFFF);
                for (const TComMapping& m : p.Com) Check(m.Number >= 1 && m.Number <= kMaxComNumber);
            }
            break;
        }
        default: {
            // Two flag bytes, and the timer text gets at least one byte.
            if (input.size() < 3) return 0;
            // Indexes 0 and 1 mean no error, so each call succeeds for two of the eight values of
            // its three bits.
            static const int errors[] = {0, 0, EPERM, EACCES, EIO, ENOTTY, EINVAL, ENOENT};
            TFuzzDriver driver;
            // input[0]: bits 0-2 set the get error, bits 3-5 the set error, bit 6 shows, and bit 7
            // the starting low-latency flag. input[1]: bits 0-2 set the read error, bits 3-5 the
            // write error.
            driver.getError = errors[input[0] & 7];
            driver.setError = errors[(input[0] >> 3) & 7];
            driver.shows = input[0] & 0x40;
            driver.flags = (input[0] & 0x80) ? ASYNC_LOW_LATENCY : 0;
            driver.readError = errors[input[1] & 7];
            driver.writeError = errors[(input[1] >> 3) & 7];
            driver.timer = input.substr(2);
            TLowLatencyUndo undo;
            const TLowLatency got = AskLowLatency(driver, nullFd, undo);
            Check(got.TimerBefore >= -1 && got.TimerBefore <= 255);
            const std::size_t before = driver.written.size();
            UndoLowLatency(driver, nullFd, undo);
            // The last write is compared only when open wrote something and close then wrote more.
            if (before > 0 && driver.written.size() > before) Check(driver.written.back() == std::to_string(got.TimerBefore));
            // The low-latency flag may remain set after the undo only if it was set at the start.
            Check(!(driver.flags & ASYNC_LOW_LATENCY) || (input[0] & 0x80));  // left as found
            break;
        }
    }
    return 0;
}
