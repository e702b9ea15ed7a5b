// lumora-run: runs a test project on the tester without a window. See kRunUsage (RunOptions.cpp)
// for the options and the exit codes.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSocketNotifier>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <lumora/platform/Application.h>
#include <lumora/platform/Database.h>
#include <lumora/platform/Palette.h>
#include <lumora/instruments/TestVoiceDial.h>
#include <lumora/platform/Prompt.h>
#include <lumora/platform/Settings.h>
#include <lumora/serial/LineCom.h>
#include <lumora/serial/LineTrace.h>
#include <lumora/testing/Test.h>
#include <lumora/testing/TestBox.h>
#include <limits>
#include <memory>
#include <unistd.h>

#include "DbUrl.h"
#include "Language.h"
#include "QtNoise.h"
#include "OutputFile.h"
#include "ResultQueue.h"
#include "ResultRecord.h"
#include "ResultSender.h"
#include "RunOptions.h"
#include "RunResults.h"
#include "TerminalPrompt.h"

using namespace lumora;
using namespace station;

namespace {

// lumora-run's own texts (the library's, the project's and the devices' are quoted as they are).
struct LumoraRun {
    Q_DECLARE_TR_FUNCTIONS(LumoraRun)
};

// What the operator is asked for, in whole sentences: the field's name changes its form with
// the sentence in Polish.
struct TFieldTexts {
    TOperatorField Field;
    const char* Label;    // the question on the terminal
    const char* Needed;   // asked with no terminal to ask on
    const char* Missing;  // not answered
};
const TFieldTexts kFieldTexts[] = {
    {TOperatorField::Serial, QT_TRANSLATE_NOOP("LumoraRun", "serial number"),
     QT_TRANSLATE_NOOP("LumoraRun", "the project asks for the serial number: give --serial (no terminal to ask on)"),
     QT_TRANSLATE_NOOP("LumoraRun", "the serial number was not given")},
    {TOperatorField::Inspector, QT_TRANSLATE_NOOP("LumoraRun", "inspector"),
     QT_TRANSLATE_NOOP("LumoraRun", "the project asks for the inspector: give --inspector (no terminal to ask on)"),
     QT_TRANSLATE_NOOP("LumoraRun", "the inspector was not given")},
    {TOperatorField::Acceptor, QT_TRANSLATE_NOOP("LumoraRun", "acceptor"),
     QT_TRANSLATE_NOOP("LumoraRun", "the project asks for the acceptor: give --acceptor (no terminal to ask on)"),
     QT_TRANSLATE_NOOP("LumoraRun", "the acceptor was not given")},
    {TOperatorField::HardwareVersion, QT_TRANSLATE_NOOP("LumoraRun", "hardware version"),
     QT_TRANSLATE_NOOP("LumoraRun",
                       "the project asks for the hardware version: give --hardware-version (no terminal to ask on)"),
     QT_TRANSLATE_NOOP("LumoraRun", "the hardware version was not given")},
};
const TFieldTexts& TextsOf(TOperatorField field) {
    for (const TFieldTexts& t : kFieldTexts)
        if (t.Field == field) return t;
    return kFieldTexts[0];
}
QString Tr(const char* text) { return LumoraRun::tr(text); }

enum TExit {
    kPassed = 0,
    kFailed = 1,
    kSetUp = 2,
    kDatabase = 3,
    kReport = 4,
    kStationError = 5,
    kProjectErrors = 6,
    kCancelled = 130
};

// The lines quote what files and devices hold (titles, values, replies, reasons, serial numbers):
// their control characters are written out, so that none reaches the terminal as a command.
void Out(const QString& line) {
    std::fputs((EscapeControls(line) + "\n").toUtf8().constData(), stdout);
    std::fflush(stdout);
}
void Err(const QString& line) {
    std::fputs(("lumora-run: " + EscapeControls(line) + "\n").toUtf8().constData(), stderr);
    std::fflush(stderr);
}
AnsiString A(const QString& s) { return AnsiString::FromQString(s); }

// The checker's findings of a project, one line each (their text has its controls written out
// already), errors first; true when there is an error.
bool PrintFindings(const TProjectFindings& findings, FILE* to) {
    for (const bool errors : {true, false})
        for (const TProjectFinding& f : findings)
            if (f.IsError() == errors) std::fputs((FindingLine(f) + "\n").toUtf8().constData(), to);
    std::fflush(to);
    return HasErrors(findings);
}

// lumora-run --check: the findings on stdout and a summary line.
int CheckOnly(const TRunOptions& o) {
    const TProjectFindings findings = TTestBox::CheckFile(A(QFileInfo(o.Project).absoluteFilePath()));
    const bool errors = PrintFindings(findings, stdout);
    const auto count = std::count_if(findings.begin(), findings.end(), [](const auto& f) { return f.IsError(); });
    Out(o.Project + ": " +
        (findings.empty() ? LumoraRun::tr("clean")
                          : LumoraRun::tr("%n error(s)", nullptr, int(count)) + ", " +
                                LumoraRun::tr("%n warning(s)", nullptr, int(findings.size() - count))));
    return errors ? kProjectErrors : kPassed;
}

// SIGINT and SIGTERM: the handler only notes it and wakes the event loop through a pipe, where
// the run is cancelled (a step's wait ends at once). A second signal ends the program at once.
int gSignalPipe[2] = {-1, -1};
void OnInterrupt(int signal) {
    gInterrupted = 1;
    const char c = 'i';
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
    std::signal(signal, SIG_DFL);
}

class TRunner {
    Q_DECLARE_TR_FUNCTIONS(LumoraRun)

public:
    TRunner(const TRunOptions& options, TTerminalPrompt& prompt) : o_(options), prompt_(prompt) {}

    // Ctrl-C: the run stops within its current line; the sequencer sees it at once.
    void Interrupt() { box_.SetCancel(true); }

    int Exec() {
        if (const int rc = SetUp(); rc != kPassed) return rc;
        int rc = kPassed;
        QJsonArray runs;
        for (int run = 1; run <= o_.Repeat; ++run) {
            if (gInterrupted) {
                Err(tr("cancelled before run %1").arg(run));
                rc = kCancelled;
                break;
            }
            const int r = RunOnce(run, runs);
            if (r == kCancelled || r == kSetUp || r == kDatabase) {
                rc = r;
                break;
            }
            // A station error outranks a failed unit in the series' exit code.
            if (r == kStationError || (r == kFailed && rc == kPassed)) rc = r;
        }
        // What the runs produced is written also when the series stopped on an error.
        int reports = WriteReports(runs, rc != kCancelled && rc != kSetUp && lastRecorded_);
        port_.Close();
        trace_.Close();
        if (!trace_.Error().empty()) {
            Err(tr("the trace could not be written: %1").arg(QString::fromLocal8Bit(trace_.Error().c_str())));
            reports = kReport;
        }
        if (RecordsMissing() && (rc == kPassed || rc == kFailed)) return kDatabase;
        if (rc == kPassed || rc == kFailed) return reports != kPassed ? reports : rc;
        return rc;
    }

private:
    int SetUp() {
        const QFileInfo file(o_.Project);
        if (!file.exists()) return Err(tr("%1: no such file").arg(o_.Project)), kSetUp;
        if (!file.isFile() || !file.isReadable()) return Err(tr("%1: cannot be read").arg(o_.Project)), kSetUp;
        // What the operator gave is checked before anything else: a value the record cannot hold
        // would be found only after the unit was tested.
        if (const QString why = OperatorOptionProblem(o_); !why.isEmpty()) return Err(why), kSetUp;
        box_.OnEventAkceptujacy = [this](TObject*, AnsiString& text, bool& ok) {
            ok = Supply(o_.Acceptor, TOperatorField::Acceptor, text);
        };
        box_.OnEventNumerSeryjny = [this](TObject*, AnsiString& text, bool& ok) {
            ok = Supply(o_.Serial, TOperatorField::Serial, text);
        };
        box_.OnEventSprawdzajacy = [this](TObject*, AnsiString& text, bool& ok) {
            ok = Supply(o_.Inspector, TOperatorField::Inspector, text);
        };
        const AnsiString name = A(file.absoluteFilePath());
        // A project that would not run as it says is not run: every finding is said first.
        if (PrintFindings(TTestBox::CheckFile(name), stderr))
            return Err(tr("%1: the project has errors (above); nothing was tested").arg(o_.Project)), kProjectErrors;
        const bool loaded = o_.Project.endsWith(".tkvt") ? box_.LoadTemplate(name) : box_.Load(name);
        if (!prompt_.Refusal().isEmpty()) return kSetUp;
        if (!loaded || box_.Count() == 0) {
            const QString why = box_.LastFileError().ToQString();
            return Err(why.isEmpty() ? tr("%1: not a project with steps").arg(o_.Project)
                                    : tr("%1: not a project with steps (%2)").arg(o_.Project, why)),
                   kSetUp;
        }
        // The unit and the inspector are this run's: what the file holds is the last run's.
        if (o_.Serial)
            box_.SetNumerSeryjny(A(*o_.Serial));
        else if (box_.PromptSerialNr())
            box_.SetNumerSeryjny(AnsiString());
        if (o_.Inspector)
            box_.SetSprawdzajacy(A(*o_.Inspector));
        else if (box_.PromptSPR())
            box_.SetSprawdzajacy(AnsiString());
        if (o_.Acceptor) box_.SetAkceptujacy(A(*o_.Acceptor));
        if (o_.HardwareVersion) box_.SetOracleWersja(A(*o_.HardwareVersion));
        // What the record cannot go without is asked for before a unit is tested, not after.
        if (!o_.Db.isEmpty()) {
            if (box_.OracleWersja().IsEmpty())
                return Err(tr("%1: the project names no hardware version, which the database record needs: give "
                              "--hardware-version")
                               .arg(o_.Project)),
                       kSetUp;
            if (box_.NumerSeryjny().IsEmpty() && !box_.PromptSerialNr())
                return Err(tr("%1: the project does not ask for the serial number, which the database record "
                              "needs: give --serial")
                               .arg(o_.Project)),
                       kSetUp;
            // What the project itself holds for the record is checked as what was given.
            const std::pair<TOperatorField, AnsiString> held[] = {
                {TOperatorField::Serial, o_.Serial || box_.PromptSerialNr() ? AnsiString() : box_.NumerSeryjny()},
                {TOperatorField::HardwareVersion, o_.HardwareVersion ? AnsiString() : box_.OracleWersja()}};
            for (const auto& [field, value] : held) {
                const QString why = value.IsEmpty() ? QString() : OperatorInputProblem(field, value.ToQString());
                if (!why.isEmpty())
                    return Err(tr("%1: the project's value: %2: give %3").arg(o_.Project, why, OptionOf(field))), kSetUp;
            }
        }

        box_.OnEventAfterRead = [this](TObject*, TTest* step, int index, bool) {
            Out(StepLine(StepResult(*step, index)));
            // A SIGINT that came during the step stops the run before the next one starts.
            Application->ProcessMessages();
            if (gInterrupted) box_.SetCancel(true);
            // A run that can no longer judge the unit (or that the operator stopped) ends here:
            // it saves nothing, and the rest would only keep the unit powered.
            if (TTestBox::EndsRun(*step)) box_.SetCancel(true);
        };
        box_.OnEventAfterErrorRead = [this](TObject*, TTest*, bool& cancel, int) { cancel = !o_.KeepGoing; };
        if (!o_.DebugLog.isEmpty()) {
            if (!QDir().mkpath(o_.DebugLog) || !QFileInfo(o_.DebugLog).isWritable())
                return Err(tr("%1: the debug log's folder cannot be written").arg(o_.DebugLog)), kSetUp;
            TTest::SetDebugLogFolder(A(QFileInfo(o_.DebugLog).absoluteFilePath()));
            box_.SetDebug(true);
        }

        // The station's name on the records: the option, else the station's setting, else the host.
        station_ = o_.Station ? *o_.Station
                              : TSettings("Station").ReadString("StationName", A(DefaultStationName())).ToQString();
        if (const QString why = StationNameProblem(station_); !why.isEmpty())
            return Err(tr("the StationName setting: %1: give --station").arg(why)), kSetUp;

        // Where the results go is checked before a unit is tested, as what the operator gave.
        for (const QString* output : {&o_.Pdf, &o_.Json, &o_.Results})
            if (const QString why = output->isEmpty() ? QString() : FileWriteProblem(*output); !why.isEmpty())
                return Err(*output + ": " + why), kSetUp;
        if (!o_.Db.isEmpty()) {
            // Each record is committed to the tester's local queue before it is sent: a database
            // that goes away during a series loses nothing (the next run sends it), and a second
            // program on the same tester is refused here.
            QString why;
            if (!queue_.Open(TResultQueue::FileFor(ConfigDir().ToQString(), o_.Port), why))
                return Err(tr("the result queue: %1").arg(why)), kSetUp;
            db_.SetConnectionString(A(o_.Db));
            if (const TDatabaseCheck check = CheckRecordDatabase(db_, o_.Db); check.State != TDatabaseState::Ready)
                return Err(check.Reason), kSetUp;
            if (o_.RegisterTemplate && box_.OracleTemplateNr() == 0) {
                try {
                    const int number = RegisterTemplate(box_, db_);
                    Err(tr("%1: registered as template %2 (OracleTemplateNr written into the project)")
                            .arg(o_.Project)
                            .arg(number));
                } catch (const TStoreError& e) {
                    return Err(o_.Project + ": " + QString::fromStdString(e.what())), kSetUp;
                }
            }
            db_.Close();
            // No retries in the background: a send never runs during a step.
            sender_ = std::make_unique<TResultSender>(queue_, o_.Db, std::numeric_limits<int>::max());
            if (const int left = static_cast<int>(queue_.Entries(why, o_.Db).size()); left > 0) {
                Err(tr("%n record(s) left waiting in %1 are sent first", nullptr, left).arg(queue_.File()));
                sender_->SendPending();
            }
        }

        if (!o_.Trace.isEmpty()) {
            // Recorded from the port's opening on, the readiness exchange of every run included.
            std::string why;
            if (!trace_.Open(QFile::encodeName(o_.Trace).toStdString(), why))
                return Err(tr("the trace: %1").arg(QString::fromLocal8Bit(why.c_str()))), kSetUp;
            port_.SetTrace(&trace_);
        }
        if (port_.Open(A(o_.Port)) != 1) {
            const std::string path = ComPortPath(A(o_.Port));
            const QString why = port_.LastErrorText().ToQString();
            return Err(path.empty() || path == o_.Port.toStdString()
                           ? tr("tester line %1: %2").arg(o_.Port, why)
                           : tr("tester line %1 (%2): %3").arg(o_.Port, QString::fromStdString(path), why)),
                   kSetUp;
        }
        return kPassed;
    }

    // The value of an operator's field: the option's (checked in SetUp), else asked on the
    // terminal, where an answer the record cannot hold is refused with its reason and asked
    // again; nothing (an empty answer, the end of input) gives up.
    bool Supply(const std::optional<QString>& given, TOperatorField field, AnsiString& text) {
        const TFieldTexts& texts = TextsOf(field);
        if (given) {
            text = A(*given);
            return !given->isEmpty();
        }
        if (!prompt_.Interactive()) {
            prompt_.Refuse(Tr(texts.Needed));
            return false;
        }
        for (;;) {
            const auto answer = prompt_.AskLine("lumora-run: " + Tr(texts.Label) + ": ");
            if (!answer || answer->trimmed().isEmpty()) {
                if (!gInterrupted) prompt_.Refuse(Tr(texts.Missing));
                return false;
            }
            const QString value = answer->trimmed();
            if (const QString why = OperatorInputProblem(field, value); !why.isEmpty()) {
                Err(why);
                continue;
            }
            text = A(value);
            return true;
        }
    }

    // What the project asks of the operator for a run and nobody gave yet, asked before the
    // tester hears anything (the sequencer would ask it only after the tester's readiness).
    bool AskOperator() {
        AnsiString text;
        if (box_.PromptSerialNr() && box_.NumerSeryjny().IsEmpty()) {
            if (!Supply(o_.Serial, TOperatorField::Serial, text)) return false;
            box_.SetNumerSeryjny(text);
        }
        if (box_.PromptSPR() && box_.Sprawdzajacy().IsEmpty()) {
            if (!Supply(o_.Inspector, TOperatorField::Inspector, text)) return false;
            box_.SetSprawdzajacy(text);
        }
        return true;
    }

    int RunOnce(int run, QJsonArray& runs) {
        lastRecorded_ = false;
        if (o_.Repeat > 1) Out(tr("run %1 of %2").arg(run).arg(o_.Repeat));
        // The tester must be there, with its line back from the programmer and no channel routed,
        // before a unit is tested: a silent tester is the station's fault, not the unit's.
        if (AskOperator() && box_.ReadyForRun(&port_) && !gInterrupted) {
            box_.Go(&port_);
            Application->ProcessMessages();
        }
        if (!prompt_.Refusal().isEmpty() && !gInterrupted) return kSetUp;
        // The run's reason goes into the JSON too: it stays English, as the library's reasons are.
        if (gInterrupted) box_.SetRunOutcome(TOutcome::Cancelled, "cancelled by the operator");
        const TOutcome outcome = box_.RunOutcome();
        // After anything but a clean pass the tester is given back.
        const AnsiString unreleased = box_.ReleaseAfterRun(&port_);
        if (!unreleased.IsEmpty() && outcome == TOutcome::Cancelled)
            Err(tr("the tester was not released: %1").arg(unreleased.ToQString()));
        std::vector<TStepResult> steps = StepResults(box_);
        const TRunSummary summary = Summary(box_, run);
        Out(SummaryLine(summary));
        QJsonObject runJson = RunJson(summary, steps);
        if (summary.Verdict == TOutcome::Cancelled) {
            runs.append(runJson);
            Err(tr("cancelled: nothing of this run is saved"));
            return kCancelled;
        }
        if (summary.Verdict == TOutcome::StationError) {
            runs.append(runJson);
            Err(tr("station error: the unit was not judged and nothing of this run is saved: %1").arg(summary.Reason));
            return kStationError;
        }
        // The run's database record goes into the JSON as well, so that lumora-db import can
        // store it later (once: by its run id) when the run had no database.
        const TRecordData record = RecordOf(box_, NewRunId(), station_);
        runJson["record"] = QJsonDocument::fromJson(RecordToJson(record)).object();
        runs.append(runJson);
        lastRecorded_ = true;
        if (sender_) {
            QString why;
            if (!queue_.Enqueue(record, why, o_.Db)) {
                Err(tr("the record of run %1 (serial %2) was not saved: the result queue: %3")
                        .arg(QString::number(run), summary.Serial, why));
                return kDatabase;
            }
            mine_.push_back({record.RunId, run, summary.Serial});
            sender_->SendPending();
        }
        return summary.Verdict == TOutcome::Passed ? kPassed : kFailed;
    }

    // Whether a record of this series is not in the database; each such record is said: one the
    // database refused is kept aside in the queue, one that waits is sent by the next run.
    bool RecordsMissing() {
        if (!sender_) return false;
        QString why;
        const auto waiting = queue_.Entries(why);
        const auto refused = queue_.RefusedEntries(why);
        bool missing = false;
        for (const TMine& m : mine_) {
            const QString db = RedactedUrl(o_.Db), run = QString::number(m.Run);
            for (const auto& r : refused)
                if (r.RunId == m.RunId) {
                    Err(tr("database %1: the record of run %2 (serial %3) was refused: %4; it is kept aside in %5 "
                           "(lumora-db queue)")
                            .arg(db, run, m.Serial, r.Reason, queue_.File()));
                    missing = true;
                }
            for (const auto& w : waiting)
                if (w.RunId == m.RunId) {
                    Err(tr("database %1: the record of run %2 (serial %3) is not in the database yet: %4; it waits "
                           "in %5 and the next run sends it")
                            .arg(db, run, m.Serial, w.LastError.isEmpty() ? sender_->LastError() : w.LastError,
                                 queue_.File()));
                    missing = true;
                }
        }
        return missing;
    }

    int WriteReports(const QJsonArray& runs, bool lastRunStands) {
        int rc = kPassed;
        if (!o_.Json.isEmpty() && !runs.isEmpty()) {
            int passed = 0;
            for (const auto& r : runs) passed += r.toObject()["verdict"].toString() == "PASS";
            const QJsonObject doc{{"program", "lumora-run"},
                                  {"project_file", QFileInfo(o_.Project).absoluteFilePath()},
                                  {"port", o_.Port},
                                  {"passed", passed},
                                  {"runs", runs}};
            QSaveFile out(o_.Json);
            if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(doc).toJson()) < 0 || !out.commit()) {
                Err(tr("%1: the JSON results could not be written: %2").arg(o_.Json, out.errorString()));
                rc = kReport;
            }
        }
        if (!lastRunStands) return rc;
        if (!o_.Pdf.isEmpty() && !box_.SaveReportPdf(A(QFileInfo(o_.Pdf).absoluteFilePath()))) {
            Err(tr("%1: the report could not be printed into this PDF file").arg(o_.Pdf));
            rc = kReport;
        }
        if (!o_.Results.isEmpty() && !box_.Save(A(QFileInfo(o_.Results).absoluteFilePath()))) {
            const QString why = box_.LastFileError().ToQString();
            Err(why.isEmpty() ? tr("%1: the results could not be saved").arg(o_.Results)
                              : tr("%1: the results could not be saved: %2").arg(o_.Results, why));
            rc = kReport;
        }
        return rc;
    }

    const TRunOptions& o_;
    TTerminalPrompt& prompt_;
    TTestBox box_;
    TLineTrace trace_;  // outlives the port, which reports to it until its end
    TLineCom port_;
    TDatabase db_;
    TResultQueue queue_;
    std::unique_ptr<TResultSender> sender_;
    QString station_;
    struct TMine {
        QString RunId;
        int Run;
        QString Serial;
    };
    std::vector<TMine> mine_;  // this series' records
    bool lastRecorded_ = false;  // the last run judged the unit (its report and results stand)
};

}  // namespace

int main(int argc, char** argv) {
    PrepareProgram();
    // The runner shows no window: the report is drawn off screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own event dispatcher wakes for the line port's timer at a fifth less CPU than GLib's.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QString error;
    // The help and every message come in the chosen language: it is chosen first.
    if (!InstallLanguage(app, LanguageOption(args), &error)) {
        Err(error);
        return kSetUp;
    }
    const auto options = ReadRunOptions(args, error);
    if (!options) {
        Err(LumoraRun::tr("%1 (lumora-run --help tells the options)").arg(error));
        return kSetUp;
    }
    if (options->Help) {
        std::fputs(LumoraRun::tr(kRunUsage).toUtf8().constData(), stdout);
        return kPassed;
    }
    if (options->Version) {
        std::printf("lumora-run %s\n", QT_STRINGIFY(LUMORA_VERSION));
        return kPassed;
    }
    RegisterAll();
    if (!options->Voices.isEmpty()) TTestVoiceDial::SetVoiceFolder(AnsiString::FromQString(options->Voices));
    if (options->Check) return CheckOnly(*options);
    auto prompt = std::make_unique<TTerminalPrompt>(options->Confirm);
    TTerminalPrompt& terminal = *prompt;
    SetPrompt(std::move(prompt));

    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        Err(LumoraRun::tr("no pipe for the interrupt"));
        return kSetUp;
    }
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a question on the terminal ends at Ctrl-C
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    int rc = kPassed;
    {
        TRunner runner(*options, terminal);
        // The interrupt reaches the sequencer from the event loop that every wait of a run keeps.
        QSocketNotifier notifier(gSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [&notifier, &runner] {
            char buf[16];
            while (::read(gSignalPipe[0], buf, sizeof buf) > 0) {
            }
            notifier.setEnabled(false);
            Err(LumoraRun::tr("interrupted: stopping the run and releasing the tester"));
            runner.Interrupt();
        });
        rc = runner.Exec();
    }
    SetPrompt(nullptr);
    return rc;
}
