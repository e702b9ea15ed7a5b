#pragma once
// The settings store that stands in for the registry: an INI file in the user's configuration
// folder ($LUMORA_CONFIG_DIR, else ~/.config/lumora), settings.ini. A registry key path becomes
// a section (its last component), value names stay as they are.

#include <QString>

#include "platform/AnsiString.h"

namespace lumora {

// The configuration folder (created on first use).
AnsiString ConfigDir();

class TSettings {
public:
    explicit TSettings(const AnsiString& keyPath);  // "SOFTWARE\\Vendor\\AvrIsp" -> section "AvrIsp"
    bool ValueExists(const AnsiString& name) const;
    AnsiString ReadString(const AnsiString& name, const AnsiString& def) const;
    int ReadInteger(const AnsiString& name, int def) const;
    void WriteString(const AnsiString& name, const AnsiString& value);
    void WriteInteger(const AnsiString& name, int value);

private:
    QString key(const AnsiString& name) const;
    AnsiString section_;
};

}  // namespace lumora
