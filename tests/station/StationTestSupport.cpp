/*
 * Runs the helper processes of the station tests: the tester simulator, a program run to its end,
 * and a python3 JSON Schema check, and also writes edited copies of sample projects. TSimTester
 * owns the simulator for its lifetime: the constructor waits for its first line, State sends a
 * command and reads one reply line, and Heard uses that exchange before draining standard error.
 */
#include "StationTestSupport.h"

#include <QFile>
#include <QStringList>
#include <csignal>
#include <sys/prctl.h>

namespace lumora::test {

TSimTester::TSimTester(const QString& wiring, const QStringList& extra, const QString& link) : link_(link) {
    // A test that crashes takes its simulator with it (an orphan would hold the test's files and
    // whatever else it inherited).
    sim_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Link() can be used here because link_ is set in the initializer list. When link is empty it
    // falls back to the temporary directory; the extra options are appended after the fixed ones.
    sim_.start(LUMORA_SIM_PROGRAM, QStringList{"tester", "--link", Link(), "--wiring", wiring, "--reset-ms", "5",
                                               "--instrument", "2=SIMTRON,M45,123456,1.7"} +
                                       extra);
    // The simulator says it is ready with its first line.
    started_ = sim_.waitForStarted(5000) && sim_.waitForReadyRead(5000);
    // Discards the ready line, so State's first readLine gets the state reply and not this line.
    if (started_) sim_.readLine();
}

TSimTester::~TSimTester() {
    sim_.terminate();
    sim_.waitForFinished(5000);
}

void TSimTester::Kill() {
    sim_.kill();
    sim_.waitForFinished(5000);
}

std::string TSimTester::State() {
    sim_.write("state\n");
    // Returns "" when no reply line arrives within 5 s.
    return sim_.waitForReadyRead(5000) ? QString::fromUtf8(sim_.readLine()).trimmed().toStdString() : "";
}

std::string TSimTester::Heard() {
    // The round trip makes sure the simulator has handled every earlier line before its log is
    // read; the state reply itself is dropped.
    State();
    return sim_.readAllStandardError().toStdString();
}

std::vector<std::string> TProgramRun::Lines() const {
    std::vector<std::string> lines;
    for (const QString& l : QString::fromStdString(out).split('\n', Qt::SkipEmptyParts)) lines.push_back(l.toStdString());
    return lines;
}

TProgramRun RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                       int timeoutMs) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    TProgramRun r;
    // A program that never starts yields the default run: exitCode -1, crashed false and no
    // output.
    if (!p.waitForStarted(10000)) return r;
    // Closing standard input makes a program that reads it see end of input instead of waiting
    // until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

QProcessEnvironment TesterEnvironment(const TSimTester& tester) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMORA_COM5", tester.Link());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

QString ProjectVariant(const QTemporaryDir& dir, const QString& examples, const QString& sample,
                       const std::vector<std::pair<QByteArray, QByteArray>>& keys) {
    QFile in(examples + "/" + sample);
    if (!in.open(QIODevice::ReadOnly)) return {};
    QByteArray text = in.readAll();
    for (const auto& [path, value] : keys) {
        // "Section/Key" is the key in that section; a plain key is its first occurrence.
        const int slash = path.indexOf('/');
        const QByteArray key = slash < 0 ? path : path.mid(slash + 1);
        // For "Measurement3/TitleMessage", from is the position of "[Measurement3]\r\n" and the
        // key is "TitleMessage". A plain key searches from 0, so its first occurrence wins.
        const int from = slash < 0 ? 0 : text.indexOf("[" + path.left(slash) + "]\r\n");
        if (from < 0) return {};
        // The leading "\r\n" anchors the key at the start of a line, so "ID=" does not match
        // inside "XID=".
        const int at = text.indexOf("\r\n" + key + "=", from);
        if (at < 0) return {};
        const int end = text.indexOf("\r\n", at + 2);
        // Keeps the line break and replaces only the text up to the next "\r\n" with key=value.
        text.replace(at + 2, end - at - 2, key + "=" + value);
    }
    const QString path = dir.filePath(sample);
    QFile out(path);
    // Any failure returns an empty QString, which callers check with isEmpty.
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) return {};
    return path;
}

std::string SchemaErrors(const QString& jsonFile, const QString& schemaFile) {
    // Debian's python3 modules are seen by /usr/bin/python3, not by another python3 on PATH.
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import json, sys, jsonschema\n"
              "schema = json.load(open(sys.argv[2]))\n"
              "jsonschema.Draft202012Validator.check_schema(schema)\n"
              "errors = [e.message for e in jsonschema.Draft202012Validator(schema).iter_errors(json.load(open(sys.argv[1])))]\n"
              "print('; '.join(errors))\n",
              jsonFile, schemaFile});
    // A schema that is itself invalid makes check_schema raise, so python exits nonzero and its
    // traceback is returned.
    if (!py.waitForFinished(30000) || py.exitCode() != 0)
        return "validator failed: " + py.readAllStandardError().toStdString();
    return py.readAllStandardOutput().trimmed().toStdString();
}

}  // namespace lumora::test
