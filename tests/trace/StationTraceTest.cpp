// The station records its tester's line when its settings name a trace: the line's opening (the
// window opens it before the trace is given), each run's readiness check, steps and verdict.
// This file includes the library as the station does (<lumora/...>), never by its source paths.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <algorithm>
#include <lumora/platform/Palette.h>
#include <lumora/serial/LineTrace.h>
#include <string>
#include <vector>

#include "Language.h"
#include "ResultQueue.h"
#include "ResultSender.h"
#include "StationOptions.h"
#include "StationSettings.h"
#include "StationTestSupport.h"
#include "StationWindow.h"

using namespace lumora;
using namespace lumora::test;
using namespace station;

TEST(StationTrace, TheStationRecordsItsLineFromTheSettingOrTheOption) {
    // Registration and the English language come before the window so the verdict reads "PASS".
    RegisterAll();
    ASSERT_TRUE(InstallLanguage(*QCoreApplication::instance(), "en", nullptr));
    QString error;
    // The --trace option alone must reach the settings' Trace.
    const auto options = ReadStationOptions({"--trace", "/tmp/x.trace"}, error);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_EQ(StationSettings(*options).Trace, "/tmp/x.trace");

    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    // Port COM5 is resolved through LUMORA_COM5 to the simulated tester's link. It is unset after
    // the window is gone.
    setenv("LUMORA_COM5", tester.Link().toLocal8Bit().constData(), 1);
    QTemporaryDir dir;
    TResultQueue queue;
    ASSERT_TRUE(queue.Open(dir.filePath("queue.db"), error)) << error.toStdString();
    TResultSender sender(queue, QString(), 200);
    TStationSettings settings;
    settings.Project = ProjectVariant(dir, LUMORA_EXAMPLES, "base-steps.kvt", {{"OracleWersja", "A"}});
    settings.Port = "COM5";
    const std::string path = dir.filePath("station.trace").toStdString();
    TLineTrace trace;
    std::string why;
    ASSERT_TRUE(trace.Open(path, why)) << why;
    {
        TStationWindow window(settings, queue, sender);
        // The trace is given after the window is built. The "open" and "speed 9600" records must
        // still head the trace, taken from the line's state.
        window.RecordLine(&trace);
        QTest::keyClicks(window.SerialField(), "SN-T1");
        QTest::keyClick(window.SerialField(), Qt::Key_Return);
        EXPECT_EQ(window.Verdict()->text(), "PASS");
    }
    unsetenv("LUMORA_COM5");
    trace.Close();
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<TTraceRecord> records;
    ASSERT_TRUE(ReadTrace(f.readAll().toStdString(), records, why)) << why;
    std::vector<std::string> kinds;
    for (const TTraceRecord& r : records) {
        const std::string text = TraceRecordText(r);
        // Drops the leading time so the records compare as "KIND TEXT".
        kinds.push_back(text.substr(text.find(' ') + 1));
    }
    ASSERT_GE(kinds.size(), 6u);
    // rfind at position 0 tests only the start, because the description continues after "COM5 (".
    EXPECT_EQ(kinds[0].rfind("open \"COM5 (", 0), 0u) << kinds[0];
    EXPECT_EQ(kinds[1], "speed 9600");
    EXPECT_EQ(kinds[2], "run 1 start");
    EXPECT_EQ(kinds[3], "> 9600 line \"#UNLOCK_TESTER\\r\\n\"");
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "step 1 end PASS"), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "run 1 end PASS"), kinds.end());
    EXPECT_EQ(kinds.back(), "close");
}
