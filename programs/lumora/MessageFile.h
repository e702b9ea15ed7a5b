#pragma once
// Message text files: one memo line per file line, CR LF line ends, Windows-1250 as the stations
// wrote them. A UTF-8 file loads too.

#include <QString>
#include <optional>

#include "platform/AnsiString.h"

namespace lumora {

// Bytes read from a message file: far more than 250 characters take, so that a longer text
// still shows as longer and is cut by the caller.
constexpr int kMessageFileReadLimit = 4096;

// The text at the start of a regular file, with lines joined by CR LF (no trailing line end),
// or nothing with why (also for a device, a FIFO or a folder, which are never read).
std::optional<QString> LoadMessageFile(const QString& path, QString* why = nullptr);
// Writes each line of text (lines separated by CR LF) followed by CR LF, in Windows-1250.
bool SaveMessageFile(const QString& path, const QString& text, QString* why = nullptr);

}  // namespace lumora
