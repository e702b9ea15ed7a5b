#pragma once

namespace lumora::sim {
// "lumora-sim board [options]": the LED display board on a pseudo-terminal. Expects the
// application object to exist; argv holds the options only.
int RunBoard(int argc, char** argv);
}  // namespace lumora::sim
