// gtest main for every test program: a widget application on the offscreen platform (timers,
// event loop, drawing), scripted operator prompts, and a private configuration folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <cstdlib>

#include "TestSupport.h"

namespace lumora::test {

namespace {
TScriptedPrompt* current = nullptr;

class PromptReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        auto fresh = std::make_unique<TScriptedPrompt>();
        current = fresh.get();
        SetPrompt(std::move(fresh));
    }
};
}  // namespace

TScriptedPrompt& ScriptedPrompt() { return *current; }

TTempCwd::TTempCwd() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
TTempCwd::~TTempCwd() { QDir::setCurrent(previous_); }

}  // namespace lumora::test

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir config;
    setenv("LUMORA_CONFIG_DIR", config.path().toLocal8Bit().constData(), 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", config.path().toLocal8Bit().constData(), 1);
    // Our programs speak the locale's language: the tests, and the programs they run, read
    // English whatever the developer's locale (a test of the language sets its own).
    setenv("LC_ALL", "C.UTF-8", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new lumora::test::PromptReset);
    return RUN_ALL_TESTS();
}
