#pragma once

namespace lumora::sim {
// "lumora-sim gps [options]": a GPS receiver on a pseudo-terminal, or a recorded stream on
// standard output. Expects the application object to exist; argv holds the options only.
int RunGps(int argc, char** argv);
}  // namespace lumora::sim
