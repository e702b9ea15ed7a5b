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

// The matrix: bit c of row r is column c lit.
constexpr int kBoardColumns = 32, kBoardRows = 5;
using TBoardFrame = std::array<std::uint32_t, kBoardRows>;

// A stored message as the board shows it: "+"/"-" set the speed, ">"/"<" stop and start the
// scrolling, the rest is drawn on the matrix. A plain value, so a window can keep a copy.
class TBoardMessage {
public:
    TBoardMessage() = default;
    explicit TBoardMessage(std::string bytes) : bytes_(std::move(bytes)) {}
    // As the host sent it (Windows-1250), control characters included.
    const std::string& Bytes() const { return bytes_; }
    std::string ShownText() const;
    int Speed() const;  // control steps: +1 per "+", -1 per "-", clamped to -7..7
    bool Scrolling() const;
    // The matrix at a time (ms since the message was stored).
    TBoardFrame Render(std::int64_t msSinceStored) const;
    // The matrix showing the text from its column firstColumn (negative: blank columns first).
    TBoardFrame RenderFrom(int firstColumn) const;
    // Whether Render gives other frames at other times (a scrolling text that shows something).
    bool Moves() const { return Scrolling() && !ShownText().empty(); }
    bool operator==(const TBoardMessage&) const = default;

private:
    std::string bytes_;
};

class TBoardModel : public TDeviceModel {
public:
    enum class TState { Display, Edit };
    static constexpr int kColumns = kBoardColumns, kRows = kBoardRows;
    using TFrame = TBoardFrame;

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
    const TBoardMessage& Message() const { return stored_; }
    const std::string& Stored() const { return stored_.Bytes(); }
    std::string ShownText() const { return stored_.ShownText(); }
    int Speed() const { return stored_.Speed(); }
    bool Scrolling() const { return stored_.Scrolling(); }
    int StoredCount() const { return storedCount_; }
    int StoreDelayMs = 200;  // time to store before "end"

    TFrame Render(std::int64_t msSinceStored) const { return stored_.Render(msSinceStored); }
    TFrame RenderFrom(int firstColumn) const { return stored_.RenderFrom(firstColumn); }
    static std::string FrameToText(const TFrame& f, const char* on = "#", const char* off = ".");

private:
    TBoardFaults faults_;
    TState state_ = TState::Display;
    std::string received_;
    TBoardMessage stored_;
    int storedCount_ = 0;
    std::uint32_t rng_ = 12345;
    std::vector<std::int64_t> heardAt_;
};

}  // namespace lumora::sim
