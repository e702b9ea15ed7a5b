// lumora-run's soak runs of the sample project with every tester step (tester-steps.kvt), the
// tester simulated on this process's event loop with a paced line (9600 baud, 10 bits a
// character). Prints "name: value unit" lines:
//   runs            runs made by one lumora-run --repeat N (N from the first argument, default 100)
//   run_wall        wall time per run, ms
//   floor           per run, ms: the line time of every byte both ways (but the LF after a
//                   command's CR, which travels while the box answers), the tester's own delays
//                   (a reset's time) and the waits the project mandates (each step's free command
//                   delays and final wait, the service step's wait before a reset, each ramp
//                   level's wait), as counted from this run and read from the project
//   floor_ratio     run_wall / floor
//   run_cpu         lumora-run's CPU (user + system) over its wall time, %
//   cpu_per_run     lumora-run's CPU per run, ms
//   throughput      runs per hour
// and what saving a run costs a station, on PostgreSQL when LUMORA_TEST_PG names a cluster (else
// on an SQLite file; save_database says which):
//   save_queue      committing a run's record to the station's queue, ms
//   save_send       sending it from the queue to the result database (and taking it out), ms
//   save_pdf        printing the run's report into a PDF file, ms
//   save_overhead   the three together, per run, ms (goal: at most 50 beside the run's floor)
//   saved_run_wall, saved_floor_ratio, saved_run_cpu
//                   the figures of a second series whose every run is saved (lumora-run --db,
//                   each record through the queue) with the last run's PDF
// and what recording the tester's line costs (a third series like the first, with --trace):
//   trace_run_wall, trace_floor_ratio, trace_run_cpu
//                   its figures (goals: the ratio at most 1.02, the CPU at most 1 %, as without)
//   trace_bytes     the trace's size per run
#include <sys/resource.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QEventLoop>
#include <QProcess>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "SaveCost.h"
#include "core/DeviceHost.h"
#include "database/Schema.h"
#include "platform/Database.h"
#include "core/Pty.h"
#include "platform/Palette.h"
#include "tester/TesterModel.h"
#include "testing/Test.h"
#include "testing/TestBox.h"
#include "testing/TestOther.h"

using namespace lumora;
using Clock = std::chrono::steady_clock;

namespace {

// The tester model, counting what crosses the line and the delays the box itself adds.
class TCountingTester : public sim::TDeviceModel {
public:
    sim::TTesterModel Box;
    long long BytesIn = 0, BytesOut = 0, DeviceDelayMs = 0, LineFeedsIn = 0;
    sim::TOutputs OnBytes(std::string_view data) override {
        BytesIn += static_cast<long long>(data.size());
        LineFeedsIn += std::count(data.begin(), data.end(), '\n');
        sim::TOutputs out = Box.OnBytes(data);
        for (const auto& o : out) {
            BytesOut += static_cast<long long>(o.Bytes.size());
            DeviceDelayMs += o.DelayMs;
        }
        return out;
    }
    void OnLineSpeed(int baud) override { Box.OnLineSpeed(baud); }
};

// The waits the project's steps mandate in one run, in ms.
long long ProjectWaitsMs(TTestBox& box) {
    long long ms = 0;
    for (int i = 1; i <= box.Count(); ++i) {
        TTest* step = box.Get(i);
        const char* commands[] = {"Komenda1", "Komenda2", "Komenda3"};
        const char* delays[] = {"Opoznienie1", "Opoznienie2", "Opoznienie3"};
        for (int k = 0; k < 3; ++k)
            if (!step->property(commands[k]).value<AnsiString>().IsEmpty()) ms += step->property(delays[k]).toInt();
        ms += step->property("Wait").toInt();
        if (step->Identyfikator() == TTestOther::Code && step->property("Reset").toBool()) ms += TTestOther::ResetWaitMs;
        // A ramp waits at each level it sets.
        const QVariant wait = step->property("WaitStep"), stepBy = step->property("Step");
        if (wait.isValid() && stepBy.isValid() && stepBy.toInt() > 0)
            for (int v = step->property("From").toInt(); v <= step->property("To").toInt(); v += stepBy.toInt()) {
                if (v == 35) v = 36;
                ms += wait.toInt();
            }
    }
    return ms;
}

void Exec(TDatabase& db, const std::string& sql) {
    TQuery q;
    q.SetDatabaseName(db.DatabaseName());
    q.SetSQL(sql.c_str());
    q.ExecSQL();
}

double CpuOfChildrenMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
            static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3);
}

}  // namespace

int main(int argc, char** argv) {
    // The report is drawn off screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
    if (runs < 1) {
        std::fprintf(stderr, "usage: runner_bench [RUNS]\n");
        return 2;
    }
    RegisterAll();
    const char* project = LUMORA_EXAMPLES "/tester-steps.kvt";
    TTestBox box;
    if (!box.Load(project)) {
        std::fprintf(stderr, "cannot load %s\n", project);
        return 1;
    }
    const long long waits = ProjectWaitsMs(box);

    sim::TPty pty;
    pty.MapToCom(7);  // the child finds the line as COM7 through the environment
    TCountingTester tester;
    tester.Box.State().ResetMs = 5;
    std::string error;
    if (!sim::TWiring::Parse("loopback,powered:0", tester.Box.State().Wiring, &error)) {
        std::fprintf(stderr, "wiring: %s\n", error.c_str());
        return 1;
    }
    sim::TIdnInstrument meter("SIMTRON,M45,123456,1.7", true);
    tester.Box.Attach(2, &meter);
    sim::TDeviceHost host(tester, pty);
    host.SetPaced(true);

    // One lumora-run series of `runs` runs: its wall time and CPU; false when it failed.
    const auto series = [&](const QStringList& extra, double& wallMs, double& cpuMs) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QEventLoop loop;
        QObject::connect(&run, &QProcess::finished, &loop, &QEventLoop::quit);
        // The lines of failed steps and runs, to say what went wrong.
        QByteArray pending, failures;
        QObject::connect(&run, &QProcess::readyReadStandardOutput, [&] {
            pending += run.readAllStandardOutput();
            for (int nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1))
                if (pending.left(nl).contains("FAIL")) failures += pending.left(nl + 1);
        });
        const double cpu0 = CpuOfChildrenMs();
        const auto t0 = Clock::now();
        run.start(LUMORA_RUN_PROGRAM, QStringList{project, "--port", "COM7", "--repeat", QString::number(runs)} + extra);
        loop.exec();
        wallMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        cpuMs = CpuOfChildrenMs() - cpu0;
        if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
            std::fprintf(stderr, "lumora-run ended with %d\n%s", run.exitCode(), failures.constData());
            return false;
        }
        return true;
    };
    double wallMs = 0, cpuMs = 0;
    if (!series({}, wallMs, cpuMs)) return 1;
    // The box answers at a line's CR: the LF after it travels while the reply does.
    const double lineMs = static_cast<double>(tester.BytesIn - tester.LineFeedsIn + tester.BytesOut) * 10.0 * 1000.0 /
                          tester.Box.State().Baud / runs;
    const double floorMs = lineMs + static_cast<double>(tester.DeviceDelayMs) / runs + static_cast<double>(waits);
    const double perRun = wallMs / runs;
    std::printf("runs: %d runs\n", runs);
    std::printf("run_wall: %.1f ms\n", perRun);
    std::printf("floor: %.1f ms\n", floorMs);
    std::printf("floor_line: %.1f ms\n", lineMs);
    std::printf("floor_waits: %.1f ms\n", static_cast<double>(waits) + static_cast<double>(tester.DeviceDelayMs) / runs);
    std::printf("floor_ratio: %.3f\n", perRun / floorMs);
    std::printf("run_cpu: %.2f %%\n", 100.0 * cpuMs / wallMs);
    std::printf("cpu_per_run: %.1f ms\n", cpuMs / runs);
    std::printf("throughput: %.0f runs/h\n", 3600.0 * 1000.0 / perRun);
    std::fflush(stdout);

    // Saving: each record through the queue into the result database, and the report's PDF.
    QTemporaryDir work;
    const char* cluster = std::getenv("LUMORA_TEST_PG");
    const bool postgres = cluster && *cluster;
    const std::string name = "lumora_runner_bench" + std::to_string(QCoreApplication::applicationPid());
    QString url = "sqlite:" + work.filePath("results.db");
    TDatabase admin;
    if (postgres) {
        admin.SetConnectionString(cluster);
        admin.Open();
        Exec(admin, "DROP DATABASE IF EXISTS " + name);
        Exec(admin, "CREATE DATABASE " + name);
        url = QString(cluster) + "&dbname=" + QString::fromStdString(name);
        TDatabase results;
        results.SetConnectionString(AnsiString::FromQString(url));
        results.Open();
        CreateSchema(results);
    }
    const TSaveCost cost = SaveCost(project, url, work.path(), 50);
    if (!cost.Error.isEmpty()) {
        std::fprintf(stderr, "saving: %s\n", cost.Error.toUtf8().constData());
        return 1;
    }
    std::printf("save_database: %s\n", postgres ? "postgresql" : "sqlite");
    std::printf("save_queue: %.2f ms\n", cost.QueueMs);
    std::printf("save_send: %.2f ms\n", cost.SendMs);
    std::printf("save_pdf: %.2f ms\n", cost.PdfMs);
    std::printf("save_overhead: %.2f ms\n", cost.QueueMs + cost.SendMs + cost.PdfMs);
    std::fflush(stdout);

    // The same series with every run saved (the line is the same, so is its floor), from a queue
    // of its own.
    QDir(work.path()).mkpath("config");
    qputenv("LUMORA_CONFIG_DIR", work.filePath("config").toUtf8());
    double savedWallMs = 0, savedCpuMs = 0;
    const bool saved = series({"--serial", "SN-BENCH", "--hardware-version", "A", "--station", "bench", "--db", url,
                               "--pdf", work.filePath("series.pdf")},
                              savedWallMs, savedCpuMs);
    if (saved) {
        std::printf("saved_run_wall: %.1f ms\n", savedWallMs / runs);
        std::printf("saved_floor_ratio: %.3f\n", savedWallMs / runs / floorMs);
        std::printf("saved_run_cpu: %.2f %%\n", 100.0 * savedCpuMs / savedWallMs);
    }
    // The first series again with the tester's line recorded into a file.
    double tracedWallMs = 0, tracedCpuMs = 0;
    const QString traceFile = work.filePath("series.trace");
    const bool traced = series({"--trace", traceFile}, tracedWallMs, tracedCpuMs);
    if (traced) {
        std::printf("trace_run_wall: %.1f ms\n", tracedWallMs / runs);
        std::printf("trace_floor_ratio: %.3f\n", tracedWallMs / runs / floorMs);
        std::printf("trace_run_cpu: %.2f %%\n", 100.0 * tracedCpuMs / tracedWallMs);
        std::printf("trace_bytes: %.0f bytes\n", static_cast<double>(QFileInfo(traceFile).size()) / runs);
    }
    if (postgres) Exec(admin, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    return saved && traced ? 0 : 1;
}
