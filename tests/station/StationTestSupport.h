#pragma once
// Helpers of the station programs' tests: the simulated tester as a process on a linked
// pseudo-terminal, a program run to its end, and JSON checked against a schema.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

namespace lumora::test {

// `lumora-sim tester` with the given wiring (and extra options), its pty linked as DIR/tester,
// or as `link` (a tester restarted on the same link as one that went away).
class TSimTester {
public:
    explicit TSimTester(const QString& wiring, const QStringList& extra = {}, const QString& link = {});
    ~TSimTester();
    bool Started() const { return started_; }
    QString Link() const { return link_.isEmpty() ? dir_.filePath("tester") : link_; }
    // The tester's state line (what it drives).
    std::string State();
    // The lines the tester took since the last call, as its log shows them ("tester[0] < #R0");
    // the tester must have been started with --verbose. Every line the tester answered before
    // the call is in it (the log is read after a state exchange with the tester).
    std::string Heard();
    // The tester unplugged: the simulator killed at once (its line hangs up).
    void Kill();

private:
    QTemporaryDir dir_;
    QString link_;
    QProcess sim_;
    bool started_ = false;
};

struct TProgramRun {
    int exitCode = -1;
    bool crashed = false;
    std::string out, err;
    // The lines of standard output.
    std::vector<std::string> Lines() const;
};

// Runs a program to its end (at most timeoutMs) with extra environment variables.
TProgramRun RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                       int timeoutMs = 60000);
// The environment of a run whose COM5 is the simulated tester.
QProcessEnvironment TesterEnvironment(const TSimTester& tester);

// A copy of a sample project in `dir` with some of its keys changed: (key, value) for the first
// key of that name, ("Section/Key", value) for one in a given section.
QString ProjectVariant(const QTemporaryDir& dir, const QString& examples, const QString& sample,
                       const std::vector<std::pair<QByteArray, QByteArray>>& keys);

// Validates a JSON file against a JSON Schema with Debian's python3-jsonschema; empty when valid,
// else the validator's complaint.
std::string SchemaErrors(const QString& jsonFile, const QString& schemaFile);

}  // namespace lumora::test
