#pragma once
// What Qt would otherwise print on stderr in a normal run of our programs, answered where it
// asks for something and filtered only where it is Qt's own known harmless notice.

#include <QString>

namespace station {

// Call first in main, before the application is made:
// - without XDG_RUNTIME_DIR, a private runtime folder (mode 0700, ours) is made in the temporary
//   folder and set, as Qt asks;
// - Qt's own harmless notices of a platform that cannot do what a window asks (the offscreen
//   platform cannot raise a window) are dropped; every other message goes where it went.
void PrepareQt();

// Everything a program of ours sets up first in main, before its application: PrepareQt(), and
// the result database's trace "tests.log" written in the configuration folder (ConfigDir(), where
// the result queues are) instead of wherever the program was started.
void PrepareProgram();

// Whether a message is one of the Qt notices PrepareQt drops.
bool IsQtNoise(const char* category, const QString& message);

}  // namespace station
