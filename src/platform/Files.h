#pragma once
// File names and files as the stations handle them. Names may come from files written on other
// systems, so both "/" and "\" separate folders when a name is taken apart.

#include "platform/AnsiString.h"

namespace lumora {

// The folder part of a name, with its trailing separator ("" when the name has no folder).
AnsiString ExtractFilePath(const AnsiString& name);
// The name without its folder.
AnsiString ExtractFileName(const AnsiString& name);
// The extension of the file name, with its dot ("" when it has none).
AnsiString ExtractFileExt(const AnsiString& name);
// The name with a separator at its end.
AnsiString IncludeTrailingPathDelimiter(const AnsiString& folder);

bool FileExists(const AnsiString& name);
bool DeleteFile(const AnsiString& name);
bool RenameFile(const AnsiString& from, const AnsiString& to);
// Copies `from` to `to` (replacing it) with its bytes flushed to disk; false when it could not.
bool CopyFile(const AnsiString& from, const AnsiString& to);
// Whether a file could be created in the folder.
bool FolderWritable(const AnsiString& folder);

// The folder of the running program (where it keeps "logo.bmp" and, when it may, "Debug.log").
AnsiString ProgramDir();
// The user's data folder for files the program writes (~/.local/share/lumora), created on use.
AnsiString UserDataDir();

}  // namespace lumora
