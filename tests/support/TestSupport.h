#pragma once
// Shared test helpers: the scripted prompt installed by the test main, and a scoped temporary
// folder that is also the current directory.

#include <QTemporaryDir>
#include <string>

#include "platform/Prompt.h"

namespace lumora::test {

// The scripted prompt every test runs with (cleared before each test).
TScriptedPrompt& ScriptedPrompt();

// A temporary folder made the current directory for the lifetime of the object.
class TTempCwd {
public:
    TTempCwd();
    ~TTempCwd();
    std::string Path() const { return dir_.path().toStdString(); }
    std::string File(const std::string& name) const { return Path() + "/" + name; }

private:
    QTemporaryDir dir_;
    QString previous_;
};

}  // namespace lumora::test
