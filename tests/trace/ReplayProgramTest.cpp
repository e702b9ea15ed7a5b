// Record, then replay, with the programs: every sample project's run of examples/manifest is
// recorded with lumora-run --trace against lumora-sim, then run again against lumora-sim replay
// of that trace: the same verdict, the same steps and values, the same record (apart from its
// time and run id), and no departure. A project changed in one step's limits replays the same
// lines to another verdict, which scripts/replay-check says; a project with a step put in is
// said to depart at that step.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <string>

namespace {

// Everything a test needs of one run of lumora-run.
struct TRun {
    int Exit = -1;
    QString Out, Err;
    QJsonObject Json;  // the one run's object of --json
};

// A line of examples/manifest.
struct TSample {
    QString Project, Verdict;
    QStringList SimArgs;
    QString Name() const { return Project + " " + Verdict + " (" + SimArgs.join(' ') + ")"; }
};

std::vector<TSample> Manifest() {
    std::vector<TSample> samples;
    QFile f(LUMORA_EXAMPLES "/manifest");
    if (!f.open(QIODevice::ReadOnly)) return samples;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        const QStringList words = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        if (words.size() < 3 || words[0].startsWith('#')) continue;
        samples.push_back({words[0], words[1], words.mid(2)});
    }
    return samples;
}

class ReplayOfSamples : public ::testing::Test {
protected:
    static void SetUpTestSuite() { work_ = new QTemporaryDir(); }
    static void TearDownTestSuite() {
        delete work_;
        work_ = nullptr;
        traces_.clear();
    }

    static QString Path(const QString& name) { return work_->filePath(name); }

    // A simulator (lumora-sim with `args`) on a link of its own, stopped by Stop(); its standard
    // output is what it said.
    struct TSim {
        QProcess Process;
        QString Link;
        bool Start(const QStringList& args, const QString& link) {
            Link = link;
            QFile::remove(link);
            Process.start(LUMORA_SIM_PROGRAM, args + QStringList{"--link", link});
            // The simulator says it is ready with its first line.
            if (!Process.waitForStarted(5000) || !Process.waitForReadyRead(10000)) return false;
            Process.readLine();
            return true;
        }
        QString Stop() {
            Process.terminate();
            Process.waitForFinished(10000);
            return QString::fromUtf8(Process.readAllStandardOutput());
        }
    };

    // The simulator's arguments with the manifest's words for the run's sound file and voices.
    static QStringList SimArgs(const TSample& s, const QString& sink) {
        QStringList args;
        for (QString a : s.SimArgs) {
            if (a == "@SINK@") a = sink;
            if (a.startsWith("@VOICES@")) a = QString(VoicesDir()) + a.mid(8);
            args << a;
        }
        return args;
    }
    static const char* VoicesDir() {
#ifdef LUMORA_VOICES_DIR
        return LUMORA_VOICES_DIR;
#else
        return "";
#endif
    }

    // lumora-run on the line at `link` with the given extra options; `sink` is where sound goes.
    static TRun RunStation(const QString& project, const QString& link, const QString& sink, const QStringList& extra,
                           const QString& json) {
        // Sound goes to an ALSA output named like a USB speaker that appends to the run's file.
        const QString asound = sink + ".conf";
        QFile conf(asound);
        if (conf.open(QIODevice::WriteOnly))
            conf.write(("</usr/share/alsa/alsa.conf>\npcm.usbsink { type file slave.pcm \"null\" file \"|cat >> '" + sink +
                        "'\" format \"raw\"\n  hint { show on description \"USB Audio Device, USB Audio\" } }\n")
                           .toUtf8());
        conf.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMORA_COM9", link);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ALSA_CONFIG_PATH", asound);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(LUMORA_RUN_PROGRAM, QStringList{project, "--port", "COM9", "--language", "en", "--serial", "TRACE-1",
                                                "--inspector", "Trace", "--acceptor", "Trace", "--yes", "--voices",
                                                VoicesDir(), "--json", json} +
                                        extra);
        TRun r;
        p.closeWriteChannel();
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished(5000);
        }
        r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Out = QString::fromUtf8(p.readAllStandardOutput());
        r.Err = QString::fromUtf8(p.readAllStandardError());
        QFile j(json);
        if (j.open(QIODevice::ReadOnly)) {
            const QJsonArray runs = QJsonDocument::fromJson(j.readAll()).object()["runs"].toArray();
            if (runs.size() == 1) r.Json = runs[0].toObject();
        }
        return r;
    }

    // The sample's run recorded once for the suite: its trace and its run.
    struct TRecorded {
        QString Trace;
        TRun Run;
    };
    static const TRecorded& Record(const TSample& s) {
        const QString key = s.Name();
        if (auto it = traces_.find(key); it != traces_.end()) return it->second;
        const QString n = QString::number(traces_.size() + 1);
        TRecorded rec;
        rec.Trace = Path("sample" + n + ".trace");
        TSim sim;
        if (sim.Start(SimArgs(s, Path("sink" + n + ".raw")), Path("tester" + n)))
            rec.Run = RunStation(LUMORA_EXAMPLES "/" + s.Project, sim.Link, Path("sink" + n + ".raw"),
                                 {"--trace", rec.Trace}, Path("recorded" + n + ".json"));
        sim.Stop();
        return traces_[key] = rec;
    }

    // The run against the replay of `trace`; `said` is what the replay printed.
    static TRun Replay(const QString& project, const QString& trace, const QStringList& replayArgs, QString& said,
                       const QStringList& extra = {}) {
        static int n = 0;
        const QString k = QString::number(++n);
        TSim sim;
        TRun r;
        if (!sim.Start(QStringList{"replay", trace} + replayArgs, Path("replay" + k))) {
            said = "the replay did not start: " + QString::fromUtf8(sim.Process.readAllStandardError());
            return r;
        }
        r = RunStation(project, sim.Link, Path("rsink" + k + ".raw"), extra, Path("replayed" + k + ".json"));
        said = sim.Stop();
        return r;
    }

    // A run's database record without what differs between two runs of the same unit.
    static QJsonObject Timeless(QJsonObject record) {
        for (const char* key : {"run_id", "start_date", "duration_in_sec"}) record.remove(key);
        return record;
    }

    static QTemporaryDir* work_;
    static std::map<QString, TRecorded> traces_;
};

QTemporaryDir* ReplayOfSamples::work_ = nullptr;
std::map<QString, ReplayOfSamples::TRecorded> ReplayOfSamples::traces_;

const TSample* Find(const std::vector<TSample>& samples, const QString& project, const QString& verdict) {
    for (const TSample& s : samples)
        if (s.Project == project && s.Verdict == verdict) return &s;
    return nullptr;
}

// lumora-run's lines with the cycle's time taken out of the summary.
QString Printed(QString out) { return out.replace(QRegularExpression("  cycle [0-9.]+ s"), "  cycle"); }

QString Json(const QJsonValue& v) {
    return QString::fromUtf8(QJsonDocument(v.isObject() ? v.toObject() : QJsonObject{{"v", v}}).toJson(QJsonDocument::Compact));
}

}  // namespace

TEST_F(ReplayOfSamples, EverySampleRunReplaysToTheSameStepsVerdictAndRecord) {
    const std::vector<TSample> samples = Manifest();
    ASSERT_GE(samples.size(), 5u);
    for (const TSample& s : samples) {
        SCOPED_TRACE(s.Name().toStdString());
        if (s.SimArgs.join(' ').contains("@VOICES@") && QString(VoicesDir()).isEmpty()) continue;  // no voices built
        const TRecorded& rec = Record(s);
        ASSERT_FALSE(rec.Run.Json.isEmpty()) << rec.Run.Err.toStdString();
        QString said;
        const TRun again = Replay(LUMORA_EXAMPLES "/" + s.Project, rec.Trace, {"--timing", "fast"}, said);
        ASSERT_FALSE(again.Json.isEmpty()) << again.Err.toStdString() << said.toStdString();
        EXPECT_EQ(again.Exit, rec.Run.Exit);
        EXPECT_EQ(again.Json["verdict"].toString(), rec.Run.Json["verdict"].toString());
        // What the station printed: the same step lines and summary (but the cycle's time).
        EXPECT_EQ(Printed(again.Out).toStdString(), Printed(rec.Run.Out).toStdString());
        // Every step: its verdict, value, range, instrument and reason, as recorded.
        EXPECT_EQ(Json(again.Json["steps"]).toStdString(), Json(rec.Run.Json["steps"]).toStdString());
        EXPECT_EQ(Json(Timeless(again.Json["record"].toObject())).toStdString(),
                  Json(Timeless(rec.Run.Json["record"].toObject())).toStdString());
        EXPECT_FALSE(said.contains("departure:")) << said.toStdString();
        EXPECT_TRUE(said.contains(", 0 departure(s)")) << said.toStdString();
    }
}

TEST_F(ReplayOfSamples, TheProgrammersHandOverIsRecordedAndReplaysWithItsDelays) {
    const std::vector<TSample> samples = Manifest();
    const TSample* s = Find(samples, "programmer-steps.kvt", "pass");
    ASSERT_NE(s, nullptr);
    const TRecorded& rec = Record(*s);
    QFile f(rec.Trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    // "#L1" at the tester's speed, then the programmer's bytes at its own in character mode, and
    // back to the tester's line before "#UNLOCK_TESTER".
    const QRegularExpression handOver(
        "> 9600 line \"#L1\\\\r\\\\n\"\\n.*speed 38400\\n.*mode char\\n.*> 38400 char \"\\\\eS\"\\n.*speed 9600\\n.*mode "
        "line\\n.*> 9600 line \"#UNLOCK_TESTER\\\\r\\\\n\"",
        QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(handOver.match(text).hasMatch()) << text.left(2000).toStdString();
    QString said;
    const TRun again = Replay(LUMORA_EXAMPLES "/" + s->Project, rec.Trace, {"--timing", "recorded"}, said);
    EXPECT_EQ(again.Exit, 0) << again.Out.toStdString() << again.Err.toStdString();
    EXPECT_EQ(Json(again.Json["steps"]).toStdString(), Json(rec.Run.Json["steps"]).toStdString());
    EXPECT_TRUE(said.contains(", 0 departure(s)")) << said.toStdString();
}

// replay-check on a project: its exit code and what it printed.
static std::pair<int, std::string> ReplayCheck(const QString& project, const QString& trace) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(LUMORA_SOURCE_DIR "/scripts/replay-check", {"--no-build", LUMORA_BUILD_DIR, "--fast", project, trace});
    p.closeWriteChannel();
    if (!p.waitForFinished(180000)) p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            (p.readAllStandardOutput() + p.readAllStandardError()).toStdString()};
}

// A copy of a sample with `edit` applied to its text (the file's own bytes: CR LF, Windows-1250).
static QString Variant(const QString& dir, const QString& sample, const std::function<void(QByteArray&)>& edit) {
    QFile in(LUMORA_EXAMPLES "/" + sample);
    if (!in.open(QIODevice::ReadOnly)) return {};
    QByteArray text = in.readAll();
    edit(text);
    const QString path = dir + "/" + sample;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) return {};
    return path;
}

TEST_F(ReplayOfSamples, ReplayCheckSaysAChangedVerdictAndADepartureAtTheStepPutIn) {
    const std::vector<TSample> samples = Manifest();
    const TSample* s = Find(samples, "tester-steps.kvt", "pass");
    ASSERT_NE(s, nullptr);
    const TRecorded& rec = Record(*s);
    ASSERT_EQ(rec.Run.Exit, 0) << rec.Run.Err.toStdString();

    // As it is: the same lines, the same verdicts.
    const auto same = ReplayCheck(LUMORA_EXAMPLES "/tester-steps.kvt", rec.Trace);
    EXPECT_EQ(same.first, 0) << same.second;
    EXPECT_NE(same.second.find("says and judges what"), std::string::npos) << same.second;

    // The PWM input's expected count changed from the 9 pulses the recording counted: the lines
    // are the same, the step (and the run) now fail, and that is said.
    QTemporaryDir dir;
    const QString changed = Variant(dir.path(), "tester-steps.kvt", [](QByteArray& t) {
        const int at = t.indexOf("[Measurement14]\r\n");
        t.replace(t.indexOf("\r\nWartosc=9\r\n", at), 13, "\r\nWartosc=8\r\n");
    });
    ASSERT_FALSE(changed.isEmpty());
    const auto limits = ReplayCheck(changed, rec.Trace);
    EXPECT_EQ(limits.first, 1) << limits.second;
    EXPECT_EQ(limits.second.find("departure:"), std::string::npos) << limits.second;
    EXPECT_NE(limits.second.find("verdict: run 1 step 14: recorded PASS, now FAIL"), std::string::npos) << limits.second;
    EXPECT_NE(limits.second.find("verdict: run 1: recorded PASS, now FAIL"), std::string::npos) << limits.second;

    // The digital output step put in again as step 3: the replay says the station departs there.
    QTemporaryDir dir2;
    const QString inserted = Variant(dir2.path(), "tester-steps.kvt", [](QByteArray& t) {
        const int from = t.indexOf("[Measurement11]\r\n");
        const int to = t.indexOf("\r\n[", from) + 2;
        QByteArray step = t.mid(from, to - from);
        step.replace("[Measurement11]", "[Measurement3]");
        for (int n = 14; n >= 3; --n)
            t.replace("[Measurement" + QByteArray::number(n) + "]\r\n", "[Measurement" + QByteArray::number(n + 1) + "]\r\n");
        t.insert(t.indexOf("[Measurement4]\r\n"), step);
        t.replace("\r\nMeasNr=14\r\n", "\r\nMeasNr=15\r\n");
    });
    ASSERT_FALSE(inserted.isEmpty());
    const auto put = ReplayCheck(inserted, rec.Trace);
    EXPECT_EQ(put.first, 1) << put.second;
    const auto first = put.second.find("departure: ");
    ASSERT_NE(first, std::string::npos) << put.second;
    const std::string where = "departure: run 1, step 3 (RSSet (R) 115), line 1: expected \"#R0\", heard \"#C1\"";
    EXPECT_EQ(put.second.compare(first, where.size(), where), 0) << put.second;
}
