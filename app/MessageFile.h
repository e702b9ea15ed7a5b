#pragma once
// Message text files: one memo line per file line, CR LF line ends, Windows-1250 as the stations
// wrote them. A UTF-8 file loads too.

#include <QString>
#include <optional>

#include "platform/AnsiString.h"

namespace lumora {

// The file's text with lines joined by CR LF (no trailing line end), or nothing with why.
std::optional<QString> LoadMessageFile(const QString& path, QString* why = nullptr);
// Writes each line of text (lines separated by CR LF) followed by CR LF, in Windows-1250.
bool SaveMessageFile(const QString& path, const QString& text, QString* why = nullptr);

}  // namespace lumora
