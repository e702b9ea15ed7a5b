#pragma once
// The LED display board as the upload exchange sees it: a state machine fed with the bytes the
// host sends, answering with bytes and the delays before them. It also renders the stored
// message on its 32x5 matrix.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DeviceHost.h"

namespace lumora::sim {

struct TBoardFaults {
    bool NeverAnnounce = false;  // edit mode without the "Tryb edycji" announcement
    int AnnounceDelayMs = 0;     // announce this late
    int WrongEchoAt = 0;         // 1-based message position echoed wrongly (0: none)
    int LateEchoAt = 0;          // 1-based message position echoed late (0: none)
    int LateEchoMs = 150;
    bool NoEnd = false;          // store the message but never answer "end"
    bool Garbage = false;        // babble random bytes now and then
};

class TBoardModel : public TDeviceModel {
public:
    enum class TState { Display, Edit };
    static constexpr int kColumns = 32, kRows = 5;
    using TFrame = std::array<std::uint32_t, kRows>;  // bit c of row r: column c lit

    explicit TBoardModel(TBoardFaults faults = {}) : faults_(faults) {}

    // The operator's key on the board: switch into edit mode.
    TOutputs EnterEditMode();
    // Bytes from the host.
    TOutputs OnBytes(std::string_view bytes) override;
    // The babbling fault talks on its own.
    int TickMs() const override { return faults_.Garbage ? 300 : 0; }
    TOutputs OnTick() override;
    // Called when a message has been stored.
    std::function<void()> OnStored;
    // When each byte from the host arrived (ms on the monotonic clock).
    const std::vector<std::int64_t>& HeardAt() const { return heardAt_; }

    TState State() const { return state_; }
    const std::string& Received() const { return received_; }
    // The stored message as the host sent it (control characters included), and what is shown.
    const std::string& Stored() const { return stored_; }
    std::string ShownText() const;
    int Speed() const;     // control steps: +1 per "+", -1 per "-", clamped to -7..7
    bool Scrolling() const;
    int StoredCount() const { return storedCount_; }
    int StoreDelayMs = 200;  // time to store before "end"

    // The matrix at a time (ms since the message was stored).
    TFrame Render(std::int64_t msSinceStored) const;
    // The matrix showing the text from its column firstColumn (negative: blank columns first).
    TFrame RenderFrom(int firstColumn) const;
    static std::string FrameToText(const TFrame& f, const char* on = "#", const char* off = ".");

private:
    TBoardFaults faults_;
    TState state_ = TState::Display;
    std::string received_;
    std::string stored_;
    int storedCount_ = 0;
    std::uint32_t rng_ = 12345;
    std::vector<std::int64_t> heardAt_;
};

}  // namespace lumora::sim
