/*
 * Keeps settings in one INI file, settings.ini, in a per-user configuration folder that
 * LUMORA_CONFIG_DIR overrides. Each TSettings names a section taken from a backslash key path, and
 * every read or write opens a fresh QSettings on the file, with writes synced at once.
 */
#include "platform/Settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace lumora {

AnsiString ConfigDir() {
    QString dir = qEnvironmentVariable("LUMORA_CONFIG_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/lumora";
    // The folder is created on every call if absent.
    QDir().mkpath(dir);
    return AnsiString::FromQString(dir);
}

namespace {
QSettings Store() { return QSettings(ConfigDir().ToQString() + "/settings.ini", QSettings::IniFormat); }
}  // namespace

TSettings::TSettings(const AnsiString& keyPath) {
    AnsiString path = keyPath;
    // Strips the key path up to its backslashes one by one; the last segment names the section, or
    // General when nothing is left.
    for (int p; (p = path.Pos("\\")) > 0;) path.Delete(1, p);
    section_ = path.IsEmpty() ? AnsiString("General") : path;
}

QString TSettings::key(const AnsiString& name) const { return section_.ToQString() + "/" + name.ToQString(); }

bool TSettings::ValueExists(const AnsiString& name) const { return Store().contains(key(name)); }

AnsiString TSettings::ReadString(const AnsiString& name, const AnsiString& def) const {
    const QVariant v = Store().value(key(name));
    return v.isValid() ? AnsiString::FromQString(v.toString()) : def;
}

int TSettings::ReadInteger(const AnsiString& name, int def) const {
    bool ok = false;
    // Read through toString, so stored integers and numeric strings both parse; a missing or
    // non-numeric value gives def.
    const int v = Store().value(key(name)).toString().toInt(&ok);
    return ok ? v : def;
}

void TSettings::WriteString(const AnsiString& name, const AnsiString& value) {
    auto s = Store();
    s.setValue(key(name), value.ToQString());
    // sync writes the file now; each Store() call makes a separate QSettings object, and a later
    // read opens a new one.
    s.sync();
}

void TSettings::WriteInteger(const AnsiString& name, int value) {
    auto s = Store();
    s.setValue(key(name), value);
    s.sync();
}

}  // namespace lumora
