#pragma once
// A pseudo-terminal pair standing in for a serial line: the near end (the slave) is what a
// component opens as its port; the far end (the master) is driven by a test or a simulator.

#include <string>
#include <string_view>

namespace lumora::sim {

class TPty {
public:
    // Throws std::runtime_error when no pseudo-terminal can be had. With holdNearEnd the pair
    // keeps a handle on the near end itself, so the far end never sees a hang-up between the
    // component's opens; without it, NearOpen() tells whether anyone has the port open.
    explicit TPty(bool holdNearEnd = true);
    ~TPty();
    TPty(const TPty&) = delete;
    TPty& operator=(const TPty&) = delete;

    const std::string& Path() const { return path_; }  // the near end, e.g. /dev/pts/7
    int FarFd() const { return master_; }
    int NearFd() const { return holder_; }  // the harness's own handle on the near end

    // Maps "COMn" to this pair for the components (LUMORA_COMn); undone by the destructor.
    void MapToCom(int n);
    // Creates a symbolic link to the near end (for users and programs that want a fixed name).
    // An older link at that path is replaced; anything else there is left alone and refused,
    // with the reason in *why.
    bool LinkAs(const std::string& linkPath, std::string* why = nullptr);

    // Far-end I/O.
    bool Write(std::string_view bytes);
    // Everything waiting now, without waiting.
    std::string ReadAvailable();
    // Waits up to timeoutMs for at least one byte, then returns what is waiting.
    std::string Read(int timeoutMs);
    // Collects bytes until n have come or timeoutMs passed.
    std::string ReadExactly(std::size_t n, int timeoutMs);
    // Closes the far end: the near end sees the device go away.
    void CloseFar();
    bool FarOpen() const { return master_ >= 0; }
    // Whether someone holds the near end open (always true while the pair holds it itself).
    bool NearOpen() const;

private:
    int master_ = -1;
    int holder_ = -1;  // keeps the near end alive between the component's opens
    std::string path_;
    std::string link_;
    int mappedCom_ = 0;
};

}  // namespace lumora::sim
