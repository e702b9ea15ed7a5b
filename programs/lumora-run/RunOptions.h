#pragma once
// lumora-run's command line, read into a plain value. Reading never touches files, ports or the
// database: it only says what was asked, or why the line cannot be taken.

#include <QString>
#include <QStringList>
#include <lumora/database/OperatorInput.h>
#include <optional>

namespace station {

struct TRunOptions {
    bool Help = false, Version = false;
    bool Check = false;  // check the project only: no tester, nothing run
    QString Project;
    QString Port = "COM1";
    std::optional<QString> Serial, Inspector, Acceptor, HardwareVersion;
    bool KeepGoing = false;
    bool Confirm = false;  // operator messages are confirmed without a terminal
    QString Db, Pdf, Json, Results;
    QString Voices;  // the folder holding the voice-dial step's language folders
    QString DebugLog;  // the folder of the steps' debug log; empty: no debug log
    QString Trace;  // --trace: the file the tester's line is recorded into; empty: none
    int Repeat = 1;
    std::optional<QString> Station;  // the station's name on the records (default: the setting, else the host)
    bool RegisterTemplate = false;    // register a project whose template number is 0 with --db
    QString Language;  // --language: en or pl (chosen before the options are read: Language.h)
};

// The arguments after the program's name. Nothing, with the reason in `error`, for an unknown
// option, a missing or extra value, a bad number, no project, or a database URL with a password.
std::optional<TRunOptions> ReadRunOptions(const QStringList& args, QString& error);

// The option that gives an operator's field: "--serial", "--inspector", "--acceptor",
// "--hardware-version".
const char* OptionOf(lumora::TOperatorField field);
// The operator's values the command line gives, checked as the record takes them: empty when
// each can go in, else the first refusal with its option ("--serial: the serial number ...").
QString OperatorOptionProblem(const TRunOptions& options);

extern const char* const kRunUsage;

}  // namespace station
