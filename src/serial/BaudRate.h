#pragma once
// The line speeds the serial components accept.

#include <algorithm>
#include <array>

namespace lumora {

using BaudRate = int;  // 110..256000 bits per second

inline constexpr std::array<int, 16> kBaudRates = {110,   300,   600,   1200,  2400,   4800,   9600,   14400,
                                                   19200, 38400, 56000, 57600, 115200, 128000, 230400, 256000};

constexpr bool IsValidBaudRate(int baud) { return std::find(kBaudRates.begin(), kBaudRates.end(), baud) != kBaudRates.end(); }

}  // namespace lumora
