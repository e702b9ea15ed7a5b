// Every program takes --language and refuses a bad one; lumora-run speaks English or Polish as
// chosen while its machine output stays the same; a normal run leaves no Qt noise on stderr and no
// database trace in the folder it was started in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "QtNoise.h"
#include "StationTestSupport.h"
#include <lumora/platform/Printer.h>

using namespace station;
using lumora::test::RunProgram;
using lumora::test::TProgramRun;
using lumora::test::TSimTester;

namespace {

const struct {
    const char* name;
    const char* program;
} kPrograms[] = {{"lumora-run", LUMORA_RUN_PROGRAM},       {"lumora-ports", LUMORA_PORTS_PROGRAM},
                 {"avr-isp", LUMORA_AVRISP_PROGRAM},        {"gps-monitor", LUMORA_GPSMONITOR_PROGRAM},
                 {"lumora", LUMORA_BOARD_PROGRAM},          {"lumora-db", LUMORA_DB_PROGRAM},
                 {"lumora-station", LUMORA_STATION_PROGRAM}};

// A program's environment: its own configuration folder, a locale, no runtime folder (as under a
// service or a plain ssh session), the offscreen platform.
QProcessEnvironment Environment(const QTemporaryDir& config, const QString& lang = "C.UTF-8") {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "XDG_RUNTIME_DIR"}) env.remove(name);
    env.insert("LANG", lang);
    env.insert("LUMORA_CONFIG_DIR", config.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

void WriteSetting(const QTemporaryDir& config, const QByteArray& language) {
    QFile f(config.filePath("settings.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Programs]\nLanguage=" + language + "\n");
}

TEST(EveryProgram, RefusesALanguageItDoesNotSpeak) {
    QTemporaryDir config;
    for (const auto& p : kPrograms) {
        for (const QStringList& args : {QStringList{"--language", "de"}, QStringList{"--help", "--language=klingon"}}) {
            SCOPED_TRACE(std::string(p.name) + " " + args.join(' ').toStdString());
            const TProgramRun r = RunProgram(p.program, args, Environment(config), 30000);
            EXPECT_EQ(r.exitCode, 2) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("--language: \""), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("en (English) or pl (Polish)"), std::string::npos) << r.err;
        }
    }
    // A bad setting is named as the setting, in the locale's language.
    WriteSetting(config, "german");
    const TProgramRun r = RunProgram(LUMORA_RUN_PROGRAM, {"--help"}, Environment(config, "pl_PL.UTF-8"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("ustawienie Language w " + config.filePath("settings.ini").toStdString() + ": „german” nie jest"),
              std::string::npos)
        << r.err;
}

TEST(EveryProgram, HelpsInTheChosenLanguage) {
    QTemporaryDir config;
    const char* ours[] = {LUMORA_RUN_PROGRAM, LUMORA_PORTS_PROGRAM, LUMORA_AVRISP_PROGRAM, LUMORA_GPSMONITOR_PROGRAM,
                          LUMORA_BOARD_PROGRAM};
    for (const char* program : ours) {
        for (const auto& [lang, option, starts] :
             {std::tuple{"C.UTF-8", "en", "usage: "}, std::tuple{"C.UTF-8", "pl", "użycie: "},
              std::tuple{"pl_PL.UTF-8", "", "użycie: "}, std::tuple{"pl_PL.UTF-8", "en", "usage: "}}) {
            SCOPED_TRACE(std::string(program) + " LANG=" + lang + " --language " + option);
            QStringList args{"--help"};
            if (*option) args << "--language" << option;
            const TProgramRun r = RunProgram(program, args, Environment(config, lang), 30000);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out.rfind(starts, 0), 0u) << r.out;
            EXPECT_NE(r.out.find("--language"), std::string::npos) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
}

// The catalogues are inside the program: a copy of it elsewhere, with no translations folder
// beside it, speaks Polish as well.
TEST(EveryProgram, FindsItsCatalogueWhereverItRuns) {
    QTemporaryDir config, elsewhere;
    const QString copy = elsewhere.filePath("lumora-run");
    ASSERT_TRUE(QFile::copy(LUMORA_RUN_PROGRAM, copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::permissions(LUMORA_RUN_PROGRAM)));
    QProcess p;
    p.setProcessEnvironment(Environment(config));
    p.setWorkingDirectory(elsewhere.path());
    p.start(copy, {"--language", "pl", "--help"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).startsWith(QString::fromUtf8("użycie: lumora-run PROJEKT")));
}

TEST(RunnerLanguage, MessagesFollowTheOptionTheSettingAndTheLocale) {
    const struct {
        const char* name;
        const char* lang;
        const char* setting;  // nullptr: none
        QStringList args;
        const char* says;
    } cases[] = {
        {"English locale", "en_GB.UTF-8", nullptr, {"missing.kvt"}, "lumora-run: missing.kvt: no such file\n"},
        {"Polish locale", "pl_PL.UTF-8", nullptr, {"missing.kvt"}, "lumora-run: missing.kvt: nie ma takiego pliku\n"},
        {"the option over the locale", "pl_PL.UTF-8", nullptr, {"--language", "en", "missing.kvt"},
         "lumora-run: missing.kvt: no such file\n"},
        {"the setting over the locale", "C.UTF-8", "pl", {"missing.kvt"}, "lumora-run: missing.kvt: nie ma takiego pliku\n"},
        {"the option over the setting", "C.UTF-8", "pl", {"missing.kvt", "--language=en"}, "lumora-run: missing.kvt: no such file\n"},
        {"an option error", "pl_PL.UTF-8", nullptr, {"missing.kvt", "--colour"},
         "lumora-run: nieznana opcja --colour (opcje opisuje lumora-run --help)\n"},
        {"a question nobody can answer", "pl_PL.UTF-8", nullptr, {"--repeat", "0", "x.kvt"},
         "lumora-run: --repeat wymaga liczby od 1 do 1000000: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir config;
        if (c.setting) WriteSetting(config, c.setting);
        const TProgramRun r = RunProgram(LUMORA_RUN_PROGRAM, c.args, Environment(config, c.lang));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// A run in Polish on the simulated tester: the people's words are Polish, what scripts read is
// not; with --db the database trace goes to the configuration folder, not where the run started;
// stderr stays empty.
TEST(RunnerLanguage, APolishRunKeepsItsMachineOutputAndItsFolderClean) {
    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    QTemporaryDir config, work;
    QProcessEnvironment env = Environment(config, "pl_PL.UTF-8");
    env.insert("LUMORA_COM5", tester.Link());
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(work.path());
    p.start(LUMORA_RUN_PROGRAM, {QString(LUMORA_EXAMPLES) + "/base-steps.kvt", "--port", "COM5", "--serial", "SN-PL",
                                 "--inspector", "Kontroler", "--acceptor", "Odbiorca", "--hardware-version", "HW1", "--yes",
                                 "--json", "run.json", "--db", "sqlite:" + config.filePath("results.db")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(err, "");
    EXPECT_TRUE(out.contains("  1  PASS  ")) << out.toStdString();
    EXPECT_TRUE(out.contains(QString::fromUtf8("  wartość: Poprawny\n"))) << out.toStdString();
    EXPECT_TRUE(out.endsWith(QString::fromUtf8("PASS: 3 kroki poprawne  cykl 0.000 s\n")) ||
                out.contains(QString::fromUtf8("PASS: 3 kroki poprawne  cykl ")))
        << out.toStdString();
    QFile json(work.filePath("run.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject run = QJsonDocument::fromJson(json.readAll()).object()["runs"].toArray()[0].toObject();
    EXPECT_EQ(run["verdict"].toString(), "PASS");
    EXPECT_EQ(run["outcome"].toString(), "passed");
    EXPECT_EQ(run["steps"].toArray()[0].toObject()["verdict"].toString(), "PASS");
    EXPECT_FALSE(QFile::exists(work.filePath("tests.log")));
    EXPECT_TRUE(QFile::exists(config.filePath("tests.log")));
}

// ---- Qt's noise --------------------------------------------------------------------------------

TEST(QtNoise, OnlyQtsOwnHarmlessNoticesAreDropped) {
    const struct {
        const char* category;
        const char* text;
        bool dropped;
    } cases[] = {
        {"default", "This plugin does not support raise()", true},
        {"qt.qpa.plugin", "This plugin does not support propagateSizeHints()", true},
        {nullptr, "This plugin does not support raise()", true},
        {"default", "This plugin does not support raise() at all", false},
        {"lumora", "This plugin does not support raise()", false},
        {"default", "QPainter::begin(): Returned false", false},
        {"default", "lumora-run: the tester was not released", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsQtNoise(c.category, c.text), c.dropped);
    }
}

TEST(QtNoise, WithoutARuntimeFolderAPrivateOneIsSet) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    PrepareQt();
    const QByteArray set = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    ASSERT_FALSE(set.isEmpty());
    ASSERT_EQ(::lstat(set.constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // A folder that is already set is kept.
    qputenv("XDG_RUNTIME_DIR", "/somewhere/else");
    PrepareQt();
    EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), "/somewhere/else");
    qputenv("XDG_RUNTIME_DIR", saved);
}

// A machine without a printer gives a PDF printer with no file: printing to it fails quietly
// instead of Qt's painter saying "Returned false".
TEST(QtNoise, PrintingWithNowhereToPrintFailsQuietly) {
    static QStringList heard;
    heard.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { heard << message; });
    QPrinter nowhere(QPrinter::HighResolution);
    nowhere.setOutputFormat(QPrinter::PdfFormat);
    nowhere.setOutputFileName(QString());
    lumora::TPrinter printer(&nowhere);
    EXPECT_FALSE(printer.BeginDoc());
    qInstallMessageHandler(previous);
    EXPECT_TRUE(heard.isEmpty()) << heard.join('\n').toStdString();
}

}  // namespace
