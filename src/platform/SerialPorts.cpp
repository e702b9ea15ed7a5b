/*
 * Builds the list of serial ports from sysfs, the device tree under DevRoot(), the COM mappings
 * and /proc, and judges who may open a port and who holds it open. ListSerialPorts walks class/tty
 * in natural name order and fills each record from sysfs through ReadSysfs. It then attaches udev
 * links and COM names by comparing resolved real paths, adds access through AccessOf, and adds
 * holders through a /proc scan made lazily, at most once per listing. Outside text passes through
 * the bounded readers and the total parsers, and reaches a record only through Printable.
 */
#include "platform/SerialPorts.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

namespace lumora {

namespace {

constexpr std::size_t kMaxEntries = 4096;  // a folder listed here holds fewer on any machine

// The same six characters as isspace in the C locale, with no dependence on locale or on char
// being signed.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// At most `max` bytes of a file; empty when it cannot be read.
std::string ReadSmall(const std::string& path, std::size_t max = 4096) {
    std::string text;
    // O_NONBLOCK keeps open from waiting on a FIFO or device path; only regular files are read
    // below, which sysfs and procfs attributes are.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[1024];
        ssize_t n;
        // Each read asks for no more than the room left, so text never grows past max; a read
        // error or end of file ends the loop and keeps what was read.
        while (text.size() < max && (n = ::read(fd, buf, std::min(sizeof buf, max - text.size()))) > 0)
            text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat, so a dangling symlink still counts as present.
    return ::lstat(path.c_str(), &st) == 0;
}

std::string RealPath(const std::string& path) {
    std::string out;
    // realpath with a null buffer allocates its result, freed here; an empty string means the path
    // does not resolve.
    if (char* r = ::realpath(path.c_str(), nullptr)) {
        out = r;
        std::free(r);
    }
    return out;
}

std::string LinkTarget(const std::string& path) {
    char buf[PATH_MAX];
    // One byte is held back from the buffer; an empty string stands for both failure and an empty
    // target.
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // A path with no slash or only a leading one has "/" as parent: "/sys" gives "/", "/sys/class"
    // gives "/sys".
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The names in a folder, "." and ".." left out; at most kMaxEntries.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(name);
        if (names.size() >= kMaxEntries) break;
    }
    ::closedir(d);
    return names;
}

// ttyUSB2 before ttyUSB10: the letters, then the number they end in.
bool NaturalLess(const std::string& a, const std::string& b) {
    // Splits off the trailing run of digits: "ttyUSB10" becomes ("ttyUSB", 10). More than nine
    // digits become ULONG_MAX, so stoul cannot throw on overflow.
    const auto split = [](const std::string& s) {
        std::size_t k = s.size();
        while (k > 0 && s[k - 1] >= '0' && s[k - 1] <= '9') --k;
        const std::string digits = s.substr(k);
        return std::make_pair(s.substr(0, k), digits.size() > 9 ? ULONG_MAX : (digits.empty() ? 0UL : std::stoul(digits)));
    };
    const auto sa = split(a), sb = split(b);
    // Equal splits fall back to plain comparison so the order stays strict: "tty01" and "tty1"
    // both split to ("tty", 1), and "tty01" sorts first.
    return sa != sb ? sa < sb : a < b;
}

bool IsPtySlave(unsigned major) { return major >= 136 && major <= 143; }

// The pseudo-terminal master devices: /dev/ptmx and each devpts instance's ptmx.
bool IsPtyMaster(dev_t rdev) { return major(rdev) == 5 && minor(rdev) == 2; }

std::string Attribute(const std::string& dir, const char* name) { return Printable(ReadSmall(dir + "/" + name), 200); }

// Fills what the tty's device in sysfs says: the driver, the USB device, the latency timer.
void ReadSysfs(const std::string& root, const std::string& entry, TSerialPortInfo& info) {
    // The dev file holds "major:minor"; HasNumbers stays false when it is missing or malformed.
    if (unsigned ma = 0, mi = 0; ParseDevNumbers(ReadSmall(entry + "/dev", 64), ma, mi)) {
        info.HasNumbers = true;
        info.Major = ma;
        info.Minor = mi;
    }
    info.LatencyTimer = ParseAttributeNumber(ReadSmall(entry + "/device/latency_timer", 64), 255);
    const std::string device = RealPath(entry + "/device");
    // The device link must resolve inside the real sysfs root; otherwise driver and USB fields
    // keep their defaults.
    if (device.empty() || device.compare(0, root.size(), root) != 0) return;
    // The driver: the first one up from the device that is not the serial core's own port or
    // controller (kernels since 6.5 put those between a UART and its driver).
    std::string dir = device;
    // At most five levels up, stopping at the root or at the first usable driver link; a link into
    // /bus/serial-base/ is passed over and the walk goes on upward.
    for (int up = 0; up < 5 && dir.size() > root.size() && info.Driver.empty(); ++up, dir = Parent(dir)) {
        const std::string target = LinkTarget(dir + "/driver");
        if (!target.empty() && target.find("/bus/serial-base/") == std::string::npos) info.Driver = Printable(BaseName(target), 64);
    }
    // The USB device: the first folder up that has idVendor; the interface on the way.
    dir = device;
    // At most four levels up. bInterfaceNumber comes from the lowest level where it parses, and
    // the first level holding idVendor supplies vendor, product and strings, ending the walk.
    for (int up = 0; up < 4 && dir.size() > root.size(); ++up, dir = Parent(dir)) {
        if (info.UsbInterface < 0) info.UsbInterface = ParseHexId(ReadSmall(dir + "/bInterfaceNumber", 64));
        if (!Exists(dir + "/idVendor")) continue;
        info.UsbVendor = ParseHexId(ReadSmall(dir + "/idVendor", 64));
        info.UsbProduct = ParseHexId(ReadSmall(dir + "/idProduct", 64));
        info.Manufacturer = Attribute(dir, "manufacturer");
        info.Product = Attribute(dir, "product");
        info.Serial = Attribute(dir, "serial");
        break;
    }
}

// Node owner and access of a device node for this process's user.
TPortAccess AccessOf(const std::string& node) {
    struct stat st {};
    // stat follows symlinks, so a node reached through a link is judged by what it leads to.
    if (::stat(node.c_str(), &st) != 0) return {false, "no device node " + node};
    if (!S_ISCHR(st.st_mode)) return {false, node + " is not a character device"};
    TNodeOwner owner;
    owner.Mode = st.st_mode & 07777;
    owner.Uid = st.st_uid;
    owner.Gid = st.st_gid;
    if (const passwd* pw = ::getpwuid(st.st_uid)) owner.OwnerName = pw->pw_name;
    // Records membership in the group database (named in gr_mem, or the user's primary group),
    // which lets JudgeAccess tell "log in again" apart from "join the group".
    bool listed = false;
    if (const group* gr = ::getgrgid(st.st_gid)) {
        owner.GroupName = gr->gr_name;
        const passwd* me = ::getpwuid(::getuid());
        for (char** m = gr->gr_mem; me && m && *m; ++m)
            if (std::string(*m) == me->pw_name) listed = true;
        if (me && me->pw_gid == st.st_gid) listed = true;
    }
    // The session's groups: the supplementary list plus the effective gid, which getgroups need
    // not include.
    std::vector<unsigned> groups;
    gid_t list[NGROUPS_MAX];
    const int n = ::getgroups(NGROUPS_MAX, list);
    for (int i = 0; i < n; ++i) groups.push_back(list[i]);
    groups.push_back(::getegid());
    return JudgeAccess(owner, ::geteuid(), groups, listed);
}

// Every other process's open character devices, once per listing.
struct THolderScan {
    std::multimap<dev_t, int> Holders;        // device -> pid
    std::multimap<int, int> Masters;           // pid -> pseudo-terminal index whose master it holds
    std::map<int, std::string> Commands;
};

THolderScan ScanHolders() {
    THolderScan scan;
    const int self = static_cast<int>(::getpid());
    for (const std::string& name : Entries("/proc")) {
        // Only all-digit names are processes; nine digits at most keeps atoi within int.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9) continue;
        const int pid = std::atoi(name.c_str());
        if (pid == self) continue;
        const std::string fdDir = "/proc/" + name + "/fd";
        for (const std::string& fd : Entries(fdDir)) {
            const std::string link = LinkTarget(fdDir + "/" + fd);
            if (link.empty() || link[0] != '/') continue;  // sockets, pipes, anonymous files
            struct stat st {};
            // stat on the /proc fd entry reaches the open file itself, giving the device number in
            // st_rdev.
            if (::stat((fdDir + "/" + fd).c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
            // A pty master fd is not recorded as a holder; its fdinfo tty-index names the slave it
            // drives, kept in Masters for HoldersOf.
            if (IsPtyMaster(st.st_rdev)) {
                if (const int index = ParseTtyIndex(ReadSmall("/proc/" + name + "/fdinfo/" + fd, 4096)); index >= 0) scan.Masters.emplace(pid, index);
                continue;
            }
            scan.Holders.emplace(st.st_rdev, pid);
        }
    }
    return scan;
}

// scan is taken by non-const reference because this fills its Commands cache, so each pid's comm
// file is read at most once per scan.
std::vector<TPortHolder> HoldersOf(THolderScan& scan, dev_t rdev) {
    std::vector<TPortHolder> out;
    std::set<int> seen;
    const auto range = scan.Holders.equal_range(rdev);
    for (auto it = range.first; it != range.second; ++it) {
        const int pid = it->second;
        // A pid with several fds on the same device is listed once.
        if (!seen.insert(pid).second) continue;
        if (IsPtySlave(major(rdev))) {
            // The slave's index from its device number, 256 minors per major from 136: major 137,
            // minor 4 gives 260, compared with the tty-index of each master this pid holds.
            const int index = static_cast<int>((major(rdev) - 136) * 256 + minor(rdev));
            bool farEnd = false;
            const auto masters = scan.Masters.equal_range(pid);
            for (auto m = masters.first; m != masters.second; ++m) farEnd = farEnd || m->second == index;
            if (farEnd) continue;
        }
        auto command = scan.Commands.find(pid);
        if (command == scan.Commands.end())
            command = scan.Commands.emplace(pid, Printable(ReadSmall("/proc/" + std::to_string(pid) + "/comm", 64), 32)).first;
        out.push_back({pid, command->second});
    }
    return out;
}

}  // namespace

int ParseHexId(std::string_view text) {
    text = Trim(text);
    // Up to four hex digits, so 0 to 0xFFFF: "0403\n" trims to "0403" and gives 1027, while "x1"
    // or "12345" give -1.
    if (text.empty() || text.size() > 4) return -1;
    int value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return -1;
        value = value * 16 + d;
    }
    return value;
}

bool ParseDevNumbers(std::string_view text, unsigned& major, unsigned& minor) {
    text = Trim(text);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const auto number = [](std::string_view s, unsigned& out) {
        // Seven digits at most keep the unsigned from overflowing before the range check below.
        if (s.empty() || s.size() > 7) return false;
        out = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            out = out * 10 + static_cast<unsigned>(c - '0');
        }
        return true;
    };
    unsigned ma = 0, mi = 0;
    // Linux device numbers: 12 bits of major, 20 of minor.
    if (!number(text.substr(0, colon), ma) || !number(text.substr(colon + 1), mi) || ma > 0xFFF || mi > 0xFFFFF) return false;
    // Reached only when both parts parse and fit, so on failure major and minor keep their old
    // values; "188:" or ":0" fail on the empty part.
    major = ma;
    minor = mi;
    return true;
}

int ParseTtyIndex(std::string_view fdinfo) {
    std::size_t at = 0;
    while (at < fdinfo.size()) {
        // A last line without a newline ends at the end of the text, and at moves past it.
        const std::size_t eol = std::min(fdinfo.find('\n', at), fdinfo.size());
        std::string_view line = fdinfo.substr(at, eol - at);
        at = eol + 1;
        constexpr std::string_view key = "tty-index:";
        // Only a line that starts with the key counts; the first such line decides, and a
        // malformed value gives -1 with no further search.
        if (line.substr(0, key.size()) != key) continue;
        line = Trim(line.substr(key.size()));
        if (line.empty() || line.size() > 7 || line.find_first_not_of("0123456789") != std::string_view::npos) return -1;
        return std::atoi(std::string(line).c_str());
    }
    return -1;
}

std::string Printable(std::string_view text, std::size_t max) {
    text = Trim(text);
    std::string out;
    std::size_t i = 0;
    // Output stops at max bytes even when input remains.
    while (i < text.size() && out.size() < max) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            // ASCII controls and DEL become '?'.
            out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
            ++i;
            continue;
        }
        // One well-formed UTF-8 sequence, not a C1 control (which a terminal may act on).
        const int length = c >= 0xC2 && c <= 0xDF ? 2 : (c >= 0xE0 && c <= 0xEF ? 3 : (c >= 0xF0 && c <= 0xF4 ? 4 : 0));
        bool ok = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        // Each following byte must have the form 10xxxxxx.
        for (int k = 1; ok && k < length; ++k) ok = (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) == 0x80;
        if (ok) {
            const unsigned char c1 = static_cast<unsigned char>(text[i + 1]);
            // Second-byte limits reject overlong three- and four-byte forms, UTF-16 surrogates
            // after ED, and code points above U+10FFFF after F4.
            if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) ok = false;
            if (c == 0xC2 && c1 < 0xA0) ok = false;  // U+0080..U+009F
        }
        if (!ok || out.size() + static_cast<std::size_t>(length) > max) {
            out += '?';
            ++i;
            continue;
        }
        out.append(text.substr(i, static_cast<std::size_t>(length)));
        i += static_cast<std::size_t>(length);
    }
    return out;
}

TPortAccess JudgeAccess(const TNodeOwner& node, unsigned uid, const std::vector<unsigned>& groups, bool listedInGroup) {
    constexpr unsigned rw = 06;
    // uid 0 is granted access whatever the mode.
    if (uid == 0) return {true, {}};
    const bool inGroup = std::find(groups.begin(), groups.end(), node.Gid) != groups.end();
    // Only one class applies, as in the kernel: the owner bits for the owner even when the group
    // would grant more, else the group bits for a session member, else the others bits. Mode 0660
    // for a member gives 6, so access.
    const unsigned bits = uid == node.Uid ? (node.Mode >> 6) & rw : (inGroup ? (node.Mode >> 3) & rw : node.Mode & rw);
    if (bits == rw) return {true, {}};
    const std::string group = node.GroupName.empty() ? std::to_string(node.Gid) : node.GroupName;
    const std::string owner = node.OwnerName.empty() ? std::to_string(node.Uid) : node.OwnerName;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", node.Mode & 07777);
    const std::string shown = std::string(" (mode ") + mode + " " + owner + ":" + group + ")";
    // Group advice only when the group bits would grant both and the user is neither owner nor in
    // a session group: 0660 root:dialout for a user outside dialout.
    if (uid != node.Uid && !inGroup && ((node.Mode >> 3) & rw) == rw) {
        if (listedInGroup) return {false, "member of the group " + group + ", but not in this session: log in again" + shown};
        return {false, "join the group " + group + " (sudo usermod -aG " + group + " $USER, then log in again)" + shown};
    }
    // Here no group change would help, for example mode 0600 owned by another user.
    return {false, "no read and write permission for this user" + shown};
}

std::vector<TPortHolder> PortHolders(dev_t rdev) {
    // A scan of its own, so each call reads all of /proc.
    THolderScan scan = ScanHolders();
    return HoldersOf(scan, rdev);
}

std::vector<TSerialPortInfo> ListSerialPorts(bool all) {
    const std::string sysfs = SysfsRoot();
    // The resolved sysfs root is the prefix ReadSysfs checks device links against; if it does not
    // resolve, the sysfs details are skipped.
    const std::string root = RealPath(sysfs);
    const std::string dev = DevRoot();
    std::vector<TSerialPortInfo> ports;

    // The kernel's consoles: "ttyS0 tty0".
    std::set<std::string> consoles;
    {
        // Whitespace-separated console names, each added to the set.
        const std::string active = ReadSmall(sysfs + "/class/tty/console/active", 4096);
        std::size_t at = 0;
        while (at < active.size()) {
            while (at < active.size() && IsSpace(active[at])) ++at;
            std::size_t end = at;
            while (end < active.size() && !IsSpace(active[end])) ++end;
            if (end > at) consoles.insert(active.substr(at, end - at));
            at = end;
        }
    }
    // The ttys with a device behind them (virtual consoles, ptmx and the like have none).
    std::vector<std::string> names = Entries(sysfs + "/class/tty");
    std::sort(names.begin(), names.end(), NaturalLess);
    for (const std::string& name : names) {
        const std::string entry = sysfs + "/class/tty/" + name;
        if (!Exists(entry + "/device")) continue;
        TSerialPortInfo info;
        info.Name = Printable(name, 64);
        info.Node = dev + "/" + name;
        info.Console = consoles.count(name) > 0;
        // The serial driver registers its ttyS whether or not a UART answers at the address:
        // their type is 0 (unknown).
        if (name.compare(0, 4, "ttyS") == 0) {
            const std::string type = ReadSmall(entry + "/type", 64);
            // A missing or empty type file leaves Kind as Adapter; only a type that parses to 0
            // marks NoUart.
            if (!type.empty() && ParseAttributeNumber(type, 1 << 20) == 0) info.Kind = TPortKind::NoUart;
        }
        // NoUart ports are dropped before any sysfs reading unless all is set.
        if (info.Kind == TPortKind::NoUart && !all) continue;
        if (!root.empty()) ReadSysfs(root, entry, info);
        ports.push_back(std::move(info));
    }

    // The udev names, by where they lead.
    std::map<std::string, std::vector<std::string>> byId, byPath;
    // One loop fills both maps through a pointer to each; links are sorted, so each target's list
    // is in name order.
    for (const auto& [folder, into] : {std::pair<const char*, decltype(byId)*>{"by-id", &byId}, {"by-path", &byPath}}) {
        std::vector<std::string> links = Entries(dev + "/serial/" + folder);
        std::sort(links.begin(), links.end());
        for (const std::string& link : links) {
            const std::string path = dev + "/serial/" + folder + "/" + link;
            // Keyed by the resolved real path, so a port matches however its node is reached;
            // links that do not resolve are dropped.
            if (const std::string target = RealPath(path); !target.empty()) (*into)[target].push_back(Printable(path, 400));
        }
    }
    // COM names, by where they lead.
    const std::vector<TComMapping> mappings = ComMappings();
    // used marks mappings attached to a listed port; mapped holds every COM number any mapping
    // takes, which blocks the default name below.
    std::vector<bool> used(mappings.size(), false);
    std::set<int> mapped;
    for (const TComMapping& m : mappings) mapped.insert(m.Number);

    // /proc is looked through once, and only when there is a device to look for.
    std::optional<THolderScan> scanned;
    // The first call runs ScanHolders and keeps the result; later calls reuse it.
    const auto holders = [&scanned](dev_t rdev) {
        if (!scanned) scanned = ScanHolders();
        return HoldersOf(*scanned, rdev);
    };
    for (TSerialPortInfo& info : ports) {
        const std::string real = RealPath(info.Node);
        if (!real.empty()) {
            // A port with no udev links gets empty lists.
            info.ById = byId[real];
            info.ByPath = byPath[real];
        }
        for (std::size_t i = 0; i < mappings.size(); ++i) {
            // Several mappings may lead to one port, and each one is attached.
            if (real.empty() || RealPath(mappings[i].Path) != real) continue;
            info.Com.push_back(mappings[i]);
            used[i] = true;
        }
        // ComPortPath's last resort: COMn is /dev/ttyS(n-1) when nothing else maps it.
        if (info.Name.compare(0, 4, "ttyS") == 0 && info.Name.size() > 4 && info.Name.size() <= 7 &&
            info.Name.find_first_not_of("0123456789", 4) == std::string::npos) {
            // ttyS plus at most three digits keeps atoi small: "ttyS0" gives COM1, "ttyS3" COM4.
            // The default name is skipped above kMaxComNumber or when a mapping already takes that
            // number.
            const int n = std::atoi(info.Name.c_str() + 4) + 1;
            if (n <= kMaxComNumber && !mapped.count(n)) info.Com.push_back({n, "/dev/" + info.Name, "default"});
        }
        info.Access = AccessOf(info.Node);
        struct stat st {};
        // Holders only for character devices; the first such port triggers the /proc scan.
        if (::stat(info.Node.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) info.Holders = holders(st.st_rdev);
    }

    // Without all, mappings left unmatched are not reported.
    if (!all) return ports;
    // The COM mappings that lead elsewhere: one record for each place they lead to.
    for (std::size_t i = 0; i < mappings.size(); ++i) {
        if (used[i]) continue;
        const std::string real = RealPath(mappings[i].Path);
        TSerialPortInfo info;
        info.Node = real.empty() ? Printable(mappings[i].Path, 400) : Printable(real, 400);
        info.Name = BaseName(info.Node);
        info.Com.push_back(mappings[i]);
        // Later unused mappings resolving to the same real path join this record and are marked
        // used, so each target appears once; unresolvable mappings are never merged.
        for (std::size_t k = i + 1; k < mappings.size(); ++k) {
            if (used[k] || real.empty() || RealPath(mappings[k].Path) != real) continue;
            info.Com.push_back(mappings[k]);
            used[k] = true;
        }
        struct stat st {};
        // A mapping that does not resolve, or whose target cannot be stat'ed, becomes Missing.
        if (real.empty() || ::stat(real.c_str(), &st) != 0) {
            info.Kind = TPortKind::Missing;
            info.Access = {false, "nothing at " + info.Node};
        } else {
            // Only a character device with a pty slave major counts as PseudoTerminal; numbers and
            // holders are filled for character devices alone.
            info.Kind = S_ISCHR(st.st_mode) && IsPtySlave(major(st.st_rdev)) ? TPortKind::PseudoTerminal : TPortKind::Other;
            if (S_ISCHR(st.st_mode)) {
                info.HasNumbers = true;
                info.Major = major(st.st_rdev);
                info.Minor = minor(st.st_rdev);
                info.Holders = holders(st.st_rdev);
            }
            info.Access = AccessOf(real);
        }
        ports.push_back(std::move(info));
    }
    return ports;
}

}  // namespace lumora
