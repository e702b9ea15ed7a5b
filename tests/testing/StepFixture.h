#pragma once
// Shared pieces of the step and sequencer tests: a probe step whose own exchange is given by the
// test, and the simulated tester box on a pseudo-terminal behind a line port.

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QFont>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/DeviceHost.h"
#include "core/Pty.h"
#include "serial/LineCom.h"
#include "tester/TesterModel.h"
#include "testing/Test.h"

namespace lumora::test {

// A control of a shown form, by object name (a test failure when it is missing).
template <class W>
W* Field(QDialog& form, const char* name) {
    W* w = form.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A step whose own exchange is a lambda; its delays are recorded (and not slept unless asked).
class TProbe : public TTest {
public:
    static constexpr int Code = 9001;  // outside the type table: never a real step's code
    explicit TProbe(TComponent* owner = nullptr) : TTest(owner) { SetIdentyfikator(Code); }

    std::function<bool(TTest& self, TLineCom* port)> Own;
    TExchange How;
    std::vector<int> Delays;
    bool SleepDelays = false;

    bool Read(TLineCom* port) override {
        return StandardRead(port, How, [this](TLineCom* p) { return Own ? Own(*this, p) : true; });
    }
    void Delay(int ms) override {
        Delays.push_back(ms);
        TTest::Delay(SleepDelays ? ms : 0);
    }
    // The protected blocks, for the tests' own exchanges.
    AnsiString AskLine(TLineCom* port, const AnsiString& line) { return Ask(port, line); }
    void Note(const AnsiString& text, const AnsiString& reply) { WriteDebug(text, reply, "", ""); }
};

// The waits a step asked for, kept by TRecorded.
struct TDelayLog {
    std::vector<int> Delays;
};

// A step whose waits are recorded and not slept.
template <class T>
class TRecorded : public T, public TDelayLog {
public:
    explicit TRecorded(TComponent* owner = nullptr) : T(owner) {}
    void Delay(int ms) override {
        Delays.push_back(ms);
        T::Delay(0);
    }
};

// The tester box on COM6, an instrument answering "*IDN?" on channel 3, and a debug log in a
// folder of the test's own.
class TesterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        pty.MapToCom(6);
        model.Attach(3, &meter);
        port.SetTimeOut(300);
        ASSERT_EQ(port.Open("COM6"), 1);
        TTest::SetDebugLogFolder(AnsiString(logDir.path().toStdString()));
    }
    void TearDown() override { TTest::SetDebugLogFolder(""); }

    // Everything the port sent to the tester, lines joined by "|".
    std::string Sent() const {
        std::string out;
        for (char c : host.Received()) {
            if (c == '\r') continue;
            out += c == '\n' ? '|' : c;
        }
        return out;
    }
    std::string DebugLog() const {
        QFile f(logDir.path() + "/Debug.log");
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    bool DebugLogExists() const { return QFile::exists(logDir.path() + "/Debug.log"); }

    QTemporaryDir logDir;
    sim::TPty pty;
    sim::TTesterModel model;
    sim::TIdnInstrument meter{"SIMTRON,M45,123456,1.7", true};
    sim::TDeviceHost host{model, pty};
    TLineCom port;
};

// A control of a shown editor by its object name (the property it edits).
template <class W>
W* Find(QDialog& form, const char* name) {
    W* w = form.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Opens the step's editor, lets `set` change its controls, clears the three descriptions (so the
// step fills in its defaults) and confirms with Ok.
inline void ConfirmEditor(TTest& step, const std::function<void(QDialog&)>& set) {
    ScriptedPrompt().QueueModal([&](QDialog& form) {
        set(form);
        for (const char* name : {"TytulWyswietlany", "Description", "IndicatorName"})
            Find<QLineEdit>(form, name)->clear();
        Find<QPushButton>(form, "Ok")->click();
    });
    step.DisplayEdit();
}


}  // namespace lumora::test
