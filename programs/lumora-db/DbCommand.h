#pragma once
// lumora-db's command line, read into a plain value. Reading never touches files or databases:
// it only says what was asked, or why the line cannot be taken. Qt Core only (fuzzed on its own).

#include <QString>
#include <QStringList>
#include <optional>

namespace station {

struct TDbCommand {
    enum class TKind { Help, Init, Upgrade, Schema, Template, QueueList, QueueResend, QueueExport, Import };
    TKind Kind = TKind::Help;
    QString Url;      // init, upgrade, template; import's and resend's --db (resend: empty, each record's own)
    QString Server;   // schema: sqlite, postgresql or oracle
    QString Project;  // template
    bool Again = false;    // template: register a project that has a number anew
    QString Queue;         // queue: the queue's file
    bool Refused = false;  // resend: the refused records too
    QString File;          // import: the JSON; export: the target ("-": standard output)
};

// The arguments after the program's name (--language, every program's option, is skipped
// wherever it stands). Nothing, with the reason in `error`, for no or an unknown command, a
// missing or extra argument, or a database URL with a password.
std::optional<TDbCommand> ReadDbCommand(const QStringList& args, QString& error);

}  // namespace station
