// lumora-results export: a folder of pages that stands alone (every link leads to a file of the
// folder) and shows what the server shows.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "DatabaseTestSupport.h"
#include "database/Schema.h"
#include "ResultsTestSupport.h"

using namespace results::test;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ResultsExport, WritesLinkedPagesThatShowWhatTheServerShows) {
    lumora::test::TTempCwd cwd;
    const QString url = QString::fromStdString("sqlite:" + cwd.File("results.db"));
    const TFleet fleet = MakeFleet();
    {
        lumora::TDatabase db;
        db.SetDatabaseName("export");
        db.SetConnectionString(lumora::AnsiString::FromQString(url));
        db.Open();
        lumora::CreateSchema(db);
        Seed(db, fleet);
    }
    const QString folder = QString::fromStdString(cwd.File("pages"));
    QProcess program;
    program.start(LUMORA_RESULTS_PROGRAM, {"export", "--db", url, "--html", folder, "--from", "2026-03-01", "--to", "2026-03-31",
                                           "--language", "en"});
    ASSERT_TRUE(program.waitForFinished(300000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().contains("files written to"));

    // Every link of every page is a file of the folder; every run of the period has its page.
    const QDir dir(folder);
    const QStringList pages = dir.entryList({"*.html"}, QDir::Files);
    ASSERT_TRUE(pages.contains("index.html"));
    static const QRegularExpression link("(?:href|action)=\"([^\"]*)\"");
    int links = 0;
    for (const QString& page : pages) {
        const QString html = QString::fromUtf8(ReadAll(dir.filePath(page)));
        EXPECT_FALSE(html.contains("<form")) << page.toStdString();
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = Unescape(it.next().captured(1));
            EXPECT_TRUE(dir.exists(target)) << page.toStdString() << " -> " << target.toStdString();
            ++links;
        }
    }
    EXPECT_GT(links, 100);
    for (const TRun& r : fleet.runs)
        EXPECT_EQ(dir.exists(QStringLiteral("run-%1.html").arg(r.id)), fleet.InPeriod(r)) << r.id;

    // The overview's tables equal the server's for the same period, and their CSV files too.
    TServer server(url);
    ASSERT_TRUE(server.Started());
    const QByteArray served = Http(server.Url("/overview?period=range&from=2026-03-01&to=2026-03-31")).body;
    const QByteArray index = ReadAll(dir.filePath("index.html"));
    for (const char* table : {"projects", "stations", "trend"}) {
        const THtmlTable a = ReadTable(served, table), b = ReadTable(index, table);
        ASSERT_TRUE(a.found && b.found) << table;
        EXPECT_EQ(a.headers, b.headers) << table;
        EXPECT_EQ(a.rows, b.rows) << table;
    }
    EXPECT_FALSE(ReadAll(dir.filePath("style.css")).isEmpty());
}

TEST(ResultsExport, RefusesWhatItCannotUse) {
    lumora::test::TTempCwd cwd;
    struct TCase {
        QStringList args;
        int exit;
    };
    const std::vector<TCase> cases{
        {{"export", "--db", "sqlite:" + QString::fromStdString(cwd.File("missing.db")), "--html", "out"}, 1},
        {{"export", "--db", "sqlite:x.db"}, 2},
        {{"export", "--html", "out"}, 2},
        {{"serve", "--db", "postgresql://u:secret@localhost/db"}, 2},
        {{"serve", "--db", "sqlite:x.db", "--listen", "nowhere"}, 2},
        {{"serve", "--db", "sqlite:x.db", "--html", "out"}, 2},
        {{"draw"}, 2},
        {{"--language", "pl", "serve"}, 2},  // the language is no command, wherever it stands
    };
    for (const TCase& c : cases) {
        QProcess program;
        program.start(LUMORA_RESULTS_PROGRAM, c.args);
        ASSERT_TRUE(program.waitForFinished(120000));
        EXPECT_EQ(program.exitCode(), c.exit) << c.args.join(' ').toStdString();
        const QByteArray err = program.readAllStandardError();
        EXPECT_TRUE(err.startsWith("lumora-results: ")) << err.toStdString();
        EXPECT_FALSE(err.contains("secret"));
    }
    QProcess help;
    help.start(LUMORA_RESULTS_PROGRAM, {"--language", "pl", "--help"});
    ASSERT_TRUE(help.waitForFinished(120000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().startsWith("użycie: lumora-results serve"));
    // A missing SQLite file is never made.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(cwd.File("missing.db"))));
}

}  // namespace
