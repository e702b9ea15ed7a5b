/*
 * Simulates the LED display board's serial side and renders its display. TBoardModel ignores the
 * line until EnterEditMode. After that it echoes each byte, possibly with faulty echoes, and on
 * ESC stores the text as a TBoardMessage, answers the end marker and goes back to display mode.
 * TBoardMessage separates the control characters from the shown text and derives speed and
 * scrolling from them. It also turns the text, through the five-row font, into a strip of columns
 * that Render and RenderFrom cut into frames.
 */
#include "board/BoardModel.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <vector>

namespace lumora::sim {

namespace {

constexpr char kEsc = 27;
constexpr int kTrailerSpaces = 5;

// A 5-row font: each glyph is its rows, '#' lit. Letters show in capitals, as on the board.
struct Glyph {
    char ch;
    const char* rows[5];
};
// Every row of a glyph must be as wide as its first row, because Strip takes the width from row 0.
constexpr Glyph kFont[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}}, {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}}, {'J', {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}}, {'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}}, {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', {".#.", "#.#", "#.#", "##.", ".##"}}, {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}}, {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}}, {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#...#", "#...#", "#.#.#", "##.##", "#...#"}}, {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}}, {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"##.", "..#", ".#.", "#..", "###"}}, {'3', {"##.", "..#", ".#.", "..#", "##."}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "##.", "..#", "##."}},
    {'6', {".##", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "##."}},
    {' ', {"..", "..", "..", "..", ".."}},      {'.', {".", ".", ".", ".", "#"}},
    {',', {".", ".", ".", "#", "#"}},           {'!', {"#", "#", "#", ".", "#"}},
    {'?', {"##.", "..#", ".#.", "...", ".#."}}, {':', {".", "#", ".", "#", "."}},
    {'\'', {"#", "#", ".", ".", "."}},          {'(', {".#", "#.", "#.", "#.", ".#"}},
    {')', {"#.", ".#", ".#", ".#", "#."}},      {'/', {"..#", "..#", ".#.", "#..", "#.."}},
    {'=', {"...", "###", "...", "###", "..."}}, {'*', {"...", "#.#", ".#.", "#.#", "..."}},
};
constexpr Glyph kUnknown = {'\0', {"#.#", ".#.", "#.#", ".#.", "#.#"}};

const Glyph& GlyphFor(char c) {
    // Lowercase letters draw as capitals; characters missing from the font draw as the kUnknown
    // pattern.
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& g : kFont)
        if (g.ch == up) return g;
    return kUnknown;
}

// These characters set speed and scrolling and are never drawn.
bool IsControl(char c) { return c == '+' || c == '-' || c == '>' || c == '<'; }

}  // namespace

TOutputs TBoardModel::EnterEditMode() {
    // Entering edit mode again drops any partial text.
    state_ = TState::Edit;
    received_.clear();
    if (faults_.NeverAnnounce) return {};
    return {{faults_.AnnounceDelayMs, "Tryb edycji\r\n"}};
}

TOutputs TBoardModel::OnBytes(std::string_view bytes) {
    // Every byte gets a timestamp, one entry each, whether or not the board is in edit mode.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    heardAt_.insert(heardAt_.end(), bytes.size(), now);
    TOutputs out;
    for (char b : bytes) {
        if (state_ != TState::Edit) continue;  // the board ignores the line outside edit mode
        if (b == kEsc) {
            // The host pads the message with five spaces before ESC.
            std::string msg = received_;
            // At most five trailing spaces are removed, so text that ends in its own spaces keeps
            // them: "HI" followed by seven spaces is stored as "HI" with two spaces.
            for (int i = 0; i < kTrailerSpaces && !msg.empty() && msg.back() == ' '; ++i) msg.pop_back();
            stored_ = TBoardMessage(msg);
            ++storedCount_;
            state_ = TState::Display;
            // OnStored runs inside this call, after the state change, while the end marker is
            // still only queued.
            if (!faults_.NoEnd) out.push_back({StoreDelayMs, "end\r\n"});
            if (OnStored) OnStored();
            // Bytes after the ESC in the same chunk are ignored, because the board is now in
            // display mode.
            continue;
        }
        received_ += b;
        // Positions count from 1, so the first character is position 1, as the options expect.
        const int pos = static_cast<int>(received_.size());
        // When both faults name the same position, the wrong echo takes precedence. The wrong
        // character always differs from the one sent.
        if (pos == faults_.WrongEchoAt)
            out.push_back({0, std::string(1, b == 'x' ? 'y' : 'x')});
        else if (pos == faults_.LateEchoAt)
            out.push_back({faults_.LateEchoMs, std::string(1, b)});
        else
            out.push_back({0, std::string(1, b)});
    }
    return out;
}

TOutputs TBoardModel::OnTick() {
    std::string noise;
    for (int i = 0; i < 6; ++i) {
        // This is a linear congruential step, and bits 16 to 23 form each byte, six bytes per
        // tick.
        rng_ = rng_ * 1103515245u + 12345u;
        noise += static_cast<char>((rng_ >> 16) & 0xFF);
    }
    return {{0, noise}};
}

std::string TBoardMessage::ShownText() const {
    std::string t;
    for (char c : bytes_)
        if (!IsControl(c)) t += c;
    return t;
}

int TBoardMessage::Speed() const {
    int s = 0;
    // This is the net count: "++-" gives 1, and the result is clamped to -7..7.
    for (char c : bytes_) s += c == '+' ? 1 : (c == '-' ? -1 : 0);
    return std::clamp(s, -7, 7);
}

bool TBoardMessage::Scrolling() const {
    // The last '>' or '<' decides; '<' scrolls, '>' holds the text still, and neither means
    // scrolling.
    bool scrolling = true;
    for (char c : bytes_)
        if (c == '>' || c == '<') scrolling = c == '<';
    return scrolling;
}

namespace {
// The text as one long strip of columns, a blank column between glyphs; bit r: row r lit.
std::vector<std::uint8_t> Strip(const std::string& text) {
    std::vector<std::uint8_t> strip;
    for (char c : text) {
        const Glyph& g = GlyphFor(c);
        const int w = static_cast<int>(std::string_view(g.rows[0]).size());
        for (int x = 0; x < w; ++x) {
            std::uint8_t col = 0;
            // Bit r of a column is row r, counted from the top row of the glyph.
            for (int r = 0; r < kBoardRows; ++r)
                if (g.rows[r][x] == '#') col |= static_cast<std::uint8_t>(1u << r);
            strip.push_back(col);
        }
        // A blank column follows every glyph, the last one included.
        strip.push_back(0);
    }
    return strip;
}
}  // namespace

TBoardFrame TBoardMessage::Render(std::int64_t msSinceStored) const {
    if (!Scrolling()) return RenderFrom(0);
    // Enters from the right edge; 8 columns a second, a quarter faster per "+" step.
    const double colsPerSec = 8.0 * std::pow(1.25, Speed());
    // One cycle runs from the strip's entry at the right edge until it has fully left the left
    // edge.
    const int period = static_cast<int>(Strip(ShownText()).size()) + kBoardColumns;
    // The offset runs from -kBoardColumns up to the strip length minus one, then starts again. For
    // example, after 2000 ms at 8 columns a second, the offset is 16 - kBoardColumns.
    return RenderFrom(static_cast<int>(static_cast<std::int64_t>(msSinceStored * colsPerSec / 1000.0) % period) - kBoardColumns);
}

TBoardFrame TBoardMessage::RenderFrom(int offset) const {
    const std::vector<std::uint8_t> strip = Strip(ShownText());
    TBoardFrame f{};
    for (int c = 0; c < kBoardColumns; ++c) {
        // Strip columns outside the range stay dark, so a negative offset pushes the text to the
        // right.
        const int s = c + offset;
        if (s < 0 || s >= static_cast<int>(strip.size())) continue;
        // Row r of the frame holds column c as bit c.
        for (int r = 0; r < kBoardRows; ++r)
            if (strip[static_cast<std::size_t>(s)] & (1u << r)) f[static_cast<std::size_t>(r)] |= 1u << c;
    }
    return f;
}

std::string TBoardModel::FrameToText(const TFrame& f, const char* on, const char* off) {
    std::string t;
    for (int r = 0; r < kRows; ++r) {
        // Column c is bit c, printed left to right, one line per row.
        for (int c = 0; c < kColumns; ++c) t += (f[static_cast<std::size_t>(r)] >> c) & 1u ? on : off;
        t += '\n';
    }
    return t;
}

}  // namespace lumora::sim
