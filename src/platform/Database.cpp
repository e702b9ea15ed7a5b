/*
 * Implements the database layer declared in Database.h. Parse turns a connection string into a
 * Target that Open feeds to a uniquely named Qt connection, and the dialect objects supply the SQL
 * that differs between servers. Every TDatabase sits in a process-wide registry, where TQuery
 * finds it by name on each run. Each database records the queries that used it (users_), so that
 * closing or destroying it can drop their QSqlQuery objects before the Qt connection is removed.
 * On SQLite, ExecSQL of a single-row literal INSERT is rewritten by InsertScanner into a
 * parameterised shape and run through a per-connection cache of prepared statements.
 */
#include "platform/Database.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace lumora {

namespace {

// ---- dialects -------------------------------------------------------------------------------

struct Stamp {
    int year, month, day, hour, min, sec;
};

// Splits the TDateTime into calendar and clock fields; milliseconds are dropped, so every
// dialect's literal is exact only to the second.
Stamp Decode(TDateTime value) {
    Stamp s{};
    int msec = 0;
    DecodeDate(value, s.year, s.month, s.day);
    DecodeTime(value, s.hour, s.min, s.sec, msec);
    return s;
}

// Also the dialect For returns for TSqlServer::Unknown.
class OracleDialect final : public TSqlDialect {
public:
    TSqlServer Server() const override { return TSqlServer::Oracle; }
    const char* Name() const override { return "oracle"; }
    AnsiString NextValueSQL(const AnsiString& sequence, const AnsiString& column) const override {
        // Names are joined as given, without quoting: sequence s_id and column id give "SELECT
        // s_id.nextval AS id FROM DUAL".
        return "SELECT " + sequence + ".nextval AS " + column + " FROM DUAL";
    }
    // Month padded, the other fields not: the stations' historical form, which Oracle's
    // TO_DATE accepts with this format.
    AnsiString DateTimeLiteral(TDateTime value) const override {
        Stamp s = Decode(value);
        // Only the month is zero-padded: day 5 at 7:08:09 comes out as "-5 7:8:9" inside the
        // quoted text.
        return Format("TO_DATE('%04d-%02d-%d %d:%d:%d', 'YYYY-MM-DD HH24:MI:SS')", s.year, s.month, s.day, s.hour,
                      s.min, s.sec);
    }
};

// PostgreSQL's TO_DATE drops the time of day, hence a timestamp literal.
class PostgresDialect final : public TSqlDialect {
public:
    TSqlServer Server() const override { return TSqlServer::PostgreSQL; }
    const char* Name() const override { return "postgresql"; }
    AnsiString NextValueSQL(const AnsiString& sequence, const AnsiString& column) const override {
        // The sequence name goes inside a string literal that nextval resolves: "SELECT
        // nextval('s_id') AS id".
        return "SELECT nextval('" + sequence + "') AS " + column;
    }
    AnsiString DateTimeLiteral(TDateTime value) const override {
        Stamp s = Decode(value);
        // Every field is zero-padded, as a standard timestamp literal needs.
        return Format("TIMESTAMP '%04d-%02d-%02d %02d:%02d:%02d'", s.year, s.month, s.day, s.hour, s.min, s.sec);
    }
};

// SQLite has no sequences: each is a one-row table holding the last value given out.
class SqliteDialect final : public TSqlDialect {
public:
    TSqlServer Server() const override { return TSqlServer::SQLite; }
    const char* Name() const override { return "sqlite"; }
    AnsiString NextValueSQL(const AnsiString& sequence, const AnsiString& column) const override {
        // Increments last_value in the sequence table and returns the new value, so a table
        // holding 0 answers 1 on the first call.
        return "UPDATE " + sequence + " SET last_value = last_value + 1 RETURNING last_value AS " + column;
    }
    AnsiString DateTimeLiteral(TDateTime value) const override {
        Stamp s = Decode(value);
        // A plain quoted string, which SQLite stores as text that still sorts in time order
        // because every field has a fixed width.
        return Format("'%04d-%02d-%02d %02d:%02d:%02d'", s.year, s.month, s.day, s.hour, s.min, s.sec);
    }
};

// ---- connection strings ---------------------------------------------------------------------

struct Target {
    QString driver;
    QString database;
    QString host;
    // -1 means no port was given; Open then leaves the driver's default.
    int port = -1;
    QString user;
    QString password;
    QString options;
    // Empty for ODBC strings without a Dialect key; Open then asks the driver.
    std::optional<TSqlServer> server;  // known without asking the connection
};

struct OdbcPair {
    QString key;
    // Null for a bare word with no '='; Parse writes such entries back as the key alone.
    QString value;  // as written, braces included
};

// KEY=VALUE;KEY={VALUE;WITH;SEMICOLONS};...
std::vector<OdbcPair> SplitOdbc(const QString& text) {
    // Walks the text one entry at a time: "DSN=x;PWD={a;b};Trusted" gives (DSN, "x"), (PWD,
    // "{a;b}") and (Trusted, null). Keys are trimmed; values keep their spacing and braces.
    std::vector<OdbcPair> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        qsizetype eq = text.indexOf(u'=', i);
        qsizetype semi = text.indexOf(u';', i);
        // The next '=' is missing or lies beyond the next ';', so this entry has no value.
        if (eq < 0 || (semi >= 0 && semi < eq)) {  // a bare word: keep it as a key without value
            qsizetype end = semi < 0 ? n : semi;
            QString word = text.mid(i, end - i).trimmed();
            if (!word.isEmpty()) pairs.push_back({word, QString()});
            i = end + 1;
            continue;
        }
        OdbcPair p{text.mid(i, eq - i).trimmed(), QString()};
        qsizetype v = eq + 1;
        qsizetype end;
        // For a braced value, the entry ends at the first ';' after the closing brace, so
        // semicolons inside the braces are kept. Without a closing brace, the value runs to the
        // end of the text.
        if (v < n && text[v] == u'{') {
            qsizetype close = text.indexOf(u'}', v);
            end = close < 0 ? n : text.indexOf(u';', close);
            if (end < 0) end = n;
        } else {
            end = text.indexOf(u';', v);
            if (end < 0) end = n;
        }
        p.value = text.mid(v, end - v);
        pairs.push_back(p);
        // end may be n, which puts i past the text and ends the loop.
        i = end + 1;
    }
    return pairs;
}

// Trims the value, then strips one pair of outer braces: " {My Driver} " becomes "My Driver".
QString Unbrace(QString v) {
    v = v.trimmed();
    if (v.startsWith(u'{') && v.endsWith(u'}')) v = v.mid(1, v.size() - 2);
    return v;
}

// The prefix, compared case-insensitively, chooses the driver. Each malformed or unknown form
// throws EDatabaseError before any Qt connection is made.
Target Parse(const AnsiString& connection) {
    const QString text = connection.ToQString().trimmed();
    Target t;
    if (text.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        t.driver = QStringLiteral("QSQLITE");
        // 7 is the length of "sqlite:"; the rest of the text is taken as the file path.
        t.database = text.mid(7);
        t.server = TSqlServer::SQLite;
        if (t.database.isEmpty()) throw EDatabaseError("The sqlite: connection string names no file.");
        return t;
    }
    if (text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        // StrictMode makes malformed URLs invalid, so they are reported here instead of being
        // silently corrected.
        QUrl url(text, QUrl::StrictMode);
        if (!url.isValid()) throw EDatabaseError("The postgresql:// connection string is not a valid URL.");
        t.driver = QStringLiteral("QPSQL");
        t.server = TSqlServer::PostgreSQL;
        t.host = url.host(QUrl::FullyDecoded);
        t.port = url.port(-1);
        t.user = url.userName(QUrl::FullyDecoded);
        t.password = url.password(QUrl::FullyDecoded);
        t.database = url.path(QUrl::FullyDecoded);
        // A URL path "/db" names database "db".
        if (t.database.startsWith(u'/')) t.database.remove(0, 1);
        QStringList options;
        // Query items override the matching URL parts, so ?host= can name a socket folder in place
        // of the URL's host. All other items become driver options.
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
            if (key == QLatin1String("host")) t.host = value;
            else if (key == QLatin1String("port")) t.port = value.toInt();
            else if (key == QLatin1String("user")) t.user = value;
            else if (key == QLatin1String("password")) t.password = value;
            else if (key == QLatin1String("dbname")) t.database = value;
            else options << key + u'=' + value;
        }
        // libpq prints server notices on stderr; the library never writes there, so the
        // server sends only errors, which arrive as results.
        if (!std::any_of(options.begin(), options.end(),
                         [](const QString& o) { return o.startsWith(QLatin1String("options=")); }))
            options << QStringLiteral("options=--client_min_messages=error");
        // A server behind a firewall that drops the packets would hold the caller (a station's
        // window) for as long as the system's TCP gives up: the connection gets a bound of its own.
        if (!std::any_of(options.begin(), options.end(),
                         [](const QString& o) { return o.startsWith(QLatin1String("connect_timeout=")); }))
            options << QStringLiteral("connect_timeout=%1").arg(kPostgresConnectTimeoutSeconds);
        // QPSQL takes its options joined by ';'. For example, ?sslmode=require gives
        // "sslmode=require;options=--client_min_messages=error;connect_timeout=10".
        t.options = options.join(u';');
        return t;
    }
    if (text.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive)) {
        t.driver = QStringLiteral("QODBC");
        QStringList kept;
        // 5 is the length of "odbc:". The Dialect key is consumed here and never reaches the ODBC
        // driver.
        for (const OdbcPair& p : SplitOdbc(text.mid(5))) {
            if (p.key.compare(QLatin1String("Dialect"), Qt::CaseInsensitive) == 0) {
                auto server = TSqlDialect::FromName(AnsiString::FromQString(Unbrace(p.value)));
                if (!server) throw EDatabaseError("Unknown SQL dialect in the connection string: " +
                                                  AnsiString::FromQString(Unbrace(p.value)) + ".");
                t.server = server;
                continue;
            }
            kept << (p.value.isNull() ? p.key : p.key + u'=' + p.value);
        }
        // The remaining ODBC string becomes the database name, which QODBC accepts as a full
        // connection string.
        t.database = kept.join(u';');
        if (t.database.isEmpty()) throw EDatabaseError("The odbc: connection string is empty.");
        return t;
    }
    throw EDatabaseError("Unsupported connection string: use sqlite:PATH, postgresql://... or odbc:....");
}

// The server from the ODBC driver's name, when the driver manager could not tell.
TSqlServer ServerFromOdbcDriver(const QString& odbc) {
    // Only Driver keys count, and the names are tested in order: "Driver={PostgreSQL Unicode}"
    // gives PostgreSQL.
    for (const OdbcPair& p : SplitOdbc(odbc)) {
        if (p.key.compare(QLatin1String("Driver"), Qt::CaseInsensitive) != 0) continue;
        const QString name = Unbrace(p.value);
        if (name.contains(QLatin1String("Oracle"), Qt::CaseInsensitive)) return TSqlServer::Oracle;
        if (name.contains(QLatin1String("Postgre"), Qt::CaseInsensitive)) return TSqlServer::PostgreSQL;
        if (name.contains(QLatin1String("SQLite"), Qt::CaseInsensitive)) return TSqlServer::SQLite;
    }
    // A DSN-only string names no driver, so the server stays Unknown.
    return TSqlServer::Unknown;
}

// ---- single-row literal INSERTs ------------------------------------------------------------
//
// The result records write each row as INSERT INTO t (columns) VALUES (literals). SQLite
// compiles every distinct text anew, which costs more than the insert itself; a statement of
// exactly that form is therefore run as its shape (the literals replaced by parameters),
// prepared once per connection, with the literals bound as SQLite would have read them:
// integers as 64-bit integers (REAL when too large), other numbers as REAL, strings as text.
// Anything else takes the ordinary path.

struct LiteralInsert {
    // Keywords come out in upper case and the spacing is normalised, so texts that differ only in
    // case or whitespace share one shape and one prepared statement.
    std::string shape;  // ASCII: keywords, names, punctuation and "?"
    QVariantList values;
};

// A cursor scanner over the raw bytes: each token helper skips whitespace and advances i_ only
// when its token matches. s_ is a reference, so the string must outlive the scanner, as it does at
// its single use inside one expression.
class InsertScanner {
public:
    explicit InsertScanner(const std::string& s) : s_(s) {}

    // "insert into t (a, b) values (1, 'x')" yields the shape "INSERT INTO t (a, b) VALUES (?, ?)"
    // with values [1, "x"]. Quoted or qualified names, expressions, comments and trailing text all
    // give nullopt.
    std::optional<LiteralInsert> Scan() {
        LiteralInsert out;
        out.shape.reserve(s_.size());
        std::string table;
        if (!Keyword("INSERT") || !Keyword("INTO") || !Ident(table)) return std::nullopt;
        out.shape += "INSERT INTO " + table + " (";
        if (!Char('(')) return std::nullopt;
        int columns = 0;
        do {
            std::string column;
            if (!Ident(column)) return std::nullopt;
            if (columns++) out.shape += ", ";
            out.shape += column;
        } while (Char(','));
        if (!Char(')') || !Keyword("VALUES") || !Char('(')) return std::nullopt;
        out.shape += ") VALUES (";
        int values = 0;
        do {
            if (values++) out.shape += ", ";
            // NULL stays in the shape and is not bound, so rows with NULL in different columns use
            // different shapes.
            if (Keyword("NULL")) {
                out.shape += "NULL";
                // In a do-while, continue jumps to the while test, so the comma check still runs
                // after NULL.
                continue;
            }
            QVariant v;
            if (!Literal(v)) return std::nullopt;
            out.shape += '?';
            out.values << v;
        } while (Char(','));
        // NULLs count as values here. A count mismatch goes to the ordinary path, where the server
        // reports it.
        if (!Char(')') || values != columns) return std::nullopt;
        Space();
        // Anything after the closing parenthesis, even a ';', sends the statement to the ordinary
        // path.
        if (i_ != s_.size()) return std::nullopt;
        out.shape += ')';
        return out;
    }

private:
    static bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

    void Space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
    }
    bool Char(char c) {
        Space();
        if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
        return false;
    }
    bool Keyword(const char* word) {
        Space();
        std::size_t j = i_;
        for (const char* w = word; *w; ++w, ++j)
            if (j >= s_.size() || (s_[j] & ~0x20) != *w) return false;
        // Requires a word boundary, so "INTOX" is not read as INTO.
        if (j < s_.size() && IsIdentChar(s_[j])) return false;
        i_ = j;
        return true;
    }
    bool Ident(std::string& out) {
        Space();
        // Identifiers are ASCII only: a letter or underscore first, then letters, digits or
        // underscores.
        if (i_ >= s_.size() || !IsIdentStart(s_[i_])) return false;
        std::size_t j = i_;
        while (j < s_.size() && IsIdentChar(s_[j])) ++j;
        out = s_.substr(i_, j - i_);
        i_ = j;
        return true;
    }
    // Accepts a quoted string with '' as an escaped quote, or a number: an optional sign, digits
    // with an optional fraction (".5" and "5." both count) and an optional exponent.
    bool Literal(QVariant& v) {
        Space();
        if (i_ >= s_.size()) return false;
        if (s_[i_] == '\'') {
            std::string text;
            for (++i_; i_ < s_.size(); ++i_) {
                if (s_[i_] == '\'') {
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
                        text += '\'';
                        ++i_;
                        continue;
                    }
                    ++i_;
                    // The collected bytes are converted from the program's AnsiString encoding to
                    // Unicode before binding.
                    v = AnsiString(std::move(text)).ToQString();
                    return true;
                }
                text += s_[i_];
            }
            return false;  // unterminated
        }
        std::size_t j = i_;
        // from_chars does not accept '+', so it reads from start and the sign is applied
        // afterwards.
        if (s_[j] == '+' || s_[j] == '-') ++j;
        const std::size_t start = j;
        bool real = false;
        std::size_t digits = 0;
        while (j < s_.size() && IsDigit(s_[j])) ++j, ++digits;
        if (j < s_.size() && s_[j] == '.') {
            real = true;
            for (++j; j < s_.size() && IsDigit(s_[j]); ++j) ++digits;
        }
        if (digits == 0) return false;
        if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
            real = true;
            ++j;
            if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
            std::size_t exp = 0;
            while (j < s_.size() && IsDigit(s_[j])) ++j, ++exp;
            if (exp == 0) return false;
        }
        // A number followed directly by a letter or digit, such as "12abc", is not a literal.
        if (j < s_.size() && IsIdentChar(s_[j])) return false;
        const bool negative = s_[i_] == '-';
        const char* first = s_.data() + start;
        const char* last = s_.data() + j;
        if (!real) {
            unsigned long long n = 0;
            auto [end, ec] = std::from_chars(first, last, n);
            // A negative integer may reach 2^63: "-9223372036854775808" gives n = 2^63, and 0 - n
            // converts to the smallest qlonglong.
            const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
            if (ec == std::errc() && end == last && n <= limit) {
                v = negative ? static_cast<qlonglong>(0 - n) : static_cast<qlonglong>(n);
                i_ = j;
                return true;
            }
        }
        // Fractions, exponents and integers beyond the 64-bit range are bound as double. A double
        // out of range (for example "1e999") fails, and the ordinary path is used.
        double d = 0;
        auto [end, ec] = std::from_chars(first, last, d);
        if (ec != std::errc() || end != last) return false;
        v = negative ? -d : d;
        i_ = j;
        return true;
    }

    const std::string& s_;
    std::size_t i_ = 0;
};

AnsiString ErrorText(const QSqlError& error) {
    QString text = error.text().trimmed();
    // Some drivers fail without any text; the caller still gets a message.
    if (text.isEmpty()) text = QStringLiteral("Unknown database error.");
    return AnsiString::FromQString(text);
}

// A function-local static, so the registry exists before any TDatabase is constructed. It lists
// the live databases in construction order.
std::vector<TDatabase*>& Databases() {
    static std::vector<TDatabase*> list;
    return list;
}

// Only incremented, so a Qt connection name is never reused in the process.
int nextConnection = 0;

}  // namespace

// The three dialect objects are built on first use and live until the program exits.
const TSqlDialect& TSqlDialect::For(TSqlServer server) {
    static const OracleDialect oracle;
    static const PostgresDialect postgres;
    static const SqliteDialect sqlite;
    switch (server) {
        case TSqlServer::PostgreSQL: return postgres;
        case TSqlServer::SQLite: return sqlite;
        case TSqlServer::Oracle:
        case TSqlServer::Unknown: break;
    }
    return oracle;
}

std::optional<TSqlServer> TSqlDialect::FromName(const AnsiString& name) {
    // Case and surrounding spaces are ignored: " Postgres " gives PostgreSQL.
    const AnsiString n = name.Trim().LowerCase();
    if (n == "oracle") return TSqlServer::Oracle;
    if (n == "postgresql" || n == "postgres") return TSqlServer::PostgreSQL;
    if (n == "sqlite") return TSqlServer::SQLite;
    return std::nullopt;
}

// ---- TDatabase ------------------------------------------------------------------------------

TDatabase::TDatabase(TComponent* AOwner)
    : TComponent(AOwner), connection_(QStringLiteral("lumora-%1").arg(++nextConnection)) {
    // A usable name from the start; a host normally gives its own.
    FDatabaseName = AnsiString::FromQString(connection_);
    Databases().push_back(this);
}

TDatabase::~TDatabase() {
    // Detach clears each query's held_ and QSqlQuery, so none later reaches this object or a
    // removed connection.
    for (TQuery* q : std::vector<TQuery*>(users_)) q->Detach();
    users_.clear();
    Close();
    auto& all = Databases();
    // Removed from the registry last, so no query finds this database by name after destruction.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

TDatabase* TDatabase::FindDatabase(const AnsiString& name) {
    // An empty name never matches, even a database whose name is empty.
    if (name.IsEmpty()) return nullptr;
    for (TDatabase* db : Databases())
        if (db->FDatabaseName.AnsiCompareIC(name) == 0) return db;
    return nullptr;
}

void TDatabase::SetDatabaseName(const AnsiString& value) {
    // An exact match is a no-op. A case-only rename passes, because FindDatabase returns this
    // object itself.
    if (value == FDatabaseName) return;
    TDatabase* other = FindDatabase(value);
    // The name stays unchanged when another live database already uses it, ignoring case.
    if (other && other != this) throw EDatabaseError("Duplicate database name '" + value + "'.");
    FDatabaseName = value;
}

void TDatabase::SetConnectionString(const AnsiString& value) {
    if (value == FConnectionString) return;
    if (FConnected) throw EDatabaseError("Cannot change the connection string of a connected database.");
    FConnectionString = value;
}

AnsiString TDatabase::DriverName() const {
    try {
        // An unparseable connection string gives an empty name here instead of an exception.
        return AnsiString::FromQString(Parse(FConnectionString).driver);
    } catch (const EDatabaseError&) {
        return AnsiString();
    }
}

void TDatabase::SetConnected(bool value) {
    if (value) Open();
    else Close();
}

void TDatabase::Open() {
    // Parse may throw before any Qt connection is registered.
    if (FConnected) return;
    const Target t = Parse(FConnectionString);
    AnsiString failure;
    {
        // The braces scope this handle, so no copy survives when removeDatabase runs at either
        // exit; Qt warns when a connection is removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(t.driver, connection_);
        if (!db.isValid()) {
            failure = "The Qt SQL driver " + AnsiString::FromQString(t.driver) + " is not available.";
        } else {
            db.setDatabaseName(t.database);
            if (!t.host.isEmpty()) db.setHostName(t.host);
            if (t.port >= 0) db.setPort(t.port);
            if (!t.user.isEmpty()) db.setUserName(t.user);
            if (!t.password.isEmpty()) db.setPassword(t.password);
            if (!t.options.isEmpty()) db.setConnectOptions(t.options);
            if (!db.open()) {
                failure = ErrorText(db.lastError());
            } else {
                // A server named by the connection string wins over what the driver reports.
                detected_ = t.server.value_or(TSqlServer::Unknown);
                if (!t.server) {
                    switch (db.driver()->dbmsType()) {
                        case QSqlDriver::Oracle: detected_ = TSqlServer::Oracle; break;
                        case QSqlDriver::PostgreSQL: detected_ = TSqlServer::PostgreSQL; break;
                        case QSqlDriver::SQLite: detected_ = TSqlServer::SQLite; break;
                        // An ODBC link to a server Qt does not classify falls back to the Driver=
                        // name in the string.
                        default: detected_ = ServerFromOdbcDriver(t.database); break;
                    }
                }
                // Keys from the measurement tables to their parents hold only when SQLite is
                // told to check them, on every connection.
                embedded_ = t.driver == QLatin1String("QSQLITE");
                if (embedded_) {
                    QSqlQuery pragma(db);
                    pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
                }
            }
        }
        // A failed open leaves nothing registered: the handle is closed here and the connection is
        // removed just below.
        if (!failure.IsEmpty()) db.close();
    }
    if (!failure.IsEmpty()) {
        QSqlDatabase::removeDatabase(connection_);
        throw EDatabaseError(failure);
    }
    FConnected = true;
    // Any earlier transaction flag ended with the previous Close.
    FInTransaction = false;
}

void TDatabase::DropQueries() {
    // Deletes every cached insert and every user's QSqlQuery, so none outlives the connection. The
    // queries stay in users_, and Run builds a new QSqlQuery next time.
    for (auto& entry : inserts_) delete entry.second;
    inserts_.clear();
    for (TQuery* q : users_) {
        delete q->query_;
        q->query_ = nullptr;
        q->active_ = false;
        q->eof_ = true;
    }
}

void TDatabase::Close() {
    if (!FConnected) return;
    DropQueries();
    {
        // The false argument fetches the handle without opening it again.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        // An open transaction is rolled back before the connection goes.
        if (FInTransaction) db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
    FConnected = false;
    FInTransaction = false;
}

QSqlDatabase TDatabase::Connection() const {
    // Not connected gives an invalid QSqlDatabase, not an exception.
    if (!FConnected) return QSqlDatabase();
    return QSqlDatabase::database(connection_, false);
}

TSqlServer TDatabase::Server() const {
    if (FConnected) return detected_;
    // Unconnected, the server comes from the string alone. Parse's errors propagate, and ODBC with
    // neither a Dialect nor a recognisable Driver throws.
    const Target t = Parse(FConnectionString);
    if (t.server) return *t.server;
    TSqlServer named = ServerFromOdbcDriver(t.database);
    if (named != TSqlServer::Unknown) return named;
    throw EDatabaseError("The database server is known only once the database is connected.");
}

void TDatabase::StartTransaction() {
    if (!FConnected) throw EDatabaseError("The database is not connected.");
    if (FInTransaction) throw EDatabaseError("A transaction is already active.");
    QSqlDatabase db = Connection();
    // Nesting is refused above; a driver refusal leaves FInTransaction false.
    if (!db.transaction()) throw EDatabaseError(ErrorText(db.lastError()));
    FInTransaction = true;
}

void TDatabase::Commit() {
    if (!FConnected || !FInTransaction) throw EDatabaseError("No transaction is active.");
    QSqlDatabase db = Connection();
    // A failed commit leaves the transaction to be rolled back.
    if (!db.commit()) throw EDatabaseError(ErrorText(db.lastError()));
    // Cleared only after success, so Rollback still works after a failed commit.
    FInTransaction = false;
}

void TDatabase::Rollback() {
    if (!FConnected || !FInTransaction) throw EDatabaseError("No transaction is active.");
    // Cleared first, so even a failed rollback leaves no transaction counted, and a second
    // Rollback throws.
    FInTransaction = false;
    QSqlDatabase db = Connection();
    // Finish open result sets first: SQLite refuses to roll back under a running statement.
    for (TQuery* q : users_)
        if (q->query_) q->query_->finish();
    for (auto& entry : inserts_) entry.second->finish();
    if (!db.rollback()) throw EDatabaseError(ErrorText(db.lastError()));
}

QSqlQuery* TDatabase::CachedInsert(const std::string& shape) {
    // A linear search on the exact shape; the cache holds at most 16 entries.
    for (auto& entry : inserts_)
        if (entry.first == shape) return entry.second;
    auto* q = new QSqlQuery(Connection());
    if (!q->prepare(QString::fromLatin1(shape.data(), static_cast<qsizetype>(shape.size())))) {
        delete q;
        // A shape the server cannot prepare returns null, and the caller then runs the original
        // text.
        return nullptr;
    }
    // A handful of shapes per table is all the records use.
    if (inserts_.size() >= 16) {
        delete inserts_.front().second;
        inserts_.erase(inserts_.begin());
    }
    inserts_.emplace_back(shape, q);
    return q;
}

void TDatabase::Acquire(TQuery* q) {
    // A query is listed once, however often it runs.
    if (std::find(users_.begin(), users_.end(), q) == users_.end()) users_.push_back(q);
}

void TDatabase::Release(TQuery* q) {
    users_.erase(std::remove(users_.begin(), users_.end(), q), users_.end());
}

// ---- TField ---------------------------------------------------------------------------------

AnsiString TField::AsString() const {
    if (value_.isNull()) return AnsiString();
    switch (value_.typeId()) {
        case QMetaType::QDateTime:
            // Date-times use a fixed pattern, whatever the locale or the driver's own format.
            return AnsiString::FromQString(value_.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        case QMetaType::QDate:
            return AnsiString::FromQString(value_.toDate().toString(QStringLiteral("yyyy-MM-dd")));
        default:
            return AnsiString::FromQString(value_.toString());
    }
}

int TField::AsInteger() const {
    bool ok = false;
    // Values can come back as text (see the HighPrecision policy in Run), and text such as "12.00"
    // fails here though AsFloat reads it.
    int v = value_.toInt(&ok);
    if (!ok) throw EDatabaseError("'" + AsString() + "' is not a valid integer value for field " + FieldName() + ".");
    return v;
}

double TField::AsFloat() const {
    bool ok = false;
    double v = value_.toDouble(&ok);
    if (!ok) throw EDatabaseError("'" + AsString() + "' is not a valid number for field " + FieldName() + ".");
    return v;
}

// ---- TQuery ---------------------------------------------------------------------------------

TQuery::TQuery(TComponent* AOwner) : TComponent(AOwner) {}

TQuery::~TQuery() {
    // The result is finished first, then CloseDatabase may disconnect the held database when no
    // other query holds it.
    Close();
    if (held_) CloseDatabase(held_);
    delete query_;
    query_ = nullptr;
    // Run may have acquired several databases by name, so this query is released from every live
    // one.
    for (TDatabase* db : Databases()) db->Release(this);
}

void TQuery::SetDatabaseName(const AnsiString& value) {
    if (value == FDatabaseName) return;
    Close();
    delete query_;
    query_ = nullptr;
    // held_ keeps its entry, so a later CloseDatabase(held_) can still release and close it.
    for (TDatabase* db : Databases())
        if (db != held_) db->Release(this);
    FDatabaseName = value;
}

TDatabase* TQuery::Target() const {
    // The lookup runs on every call, so renaming this query's or a database's name redirects the
    // next run.
    TDatabase* db = TDatabase::FindDatabase(FDatabaseName);
    if (!db) throw EDatabaseError("Database '" + FDatabaseName + "' not found.");
    return db;
}

TDatabase* TQuery::OpenDatabase() {
    TDatabase* db = Target();
    db->Open();
    // Only the first database opened is held; later calls still acquire others but never replace
    // held_.
    if (!held_) held_ = db;
    db->Acquire(this);
    return db;
}

void TQuery::CloseDatabase(TDatabase* database) {
    // Any database other than held_, including null, is ignored.
    if (!database || database != held_) return;
    Close();
    held_ = nullptr;
    delete query_;
    query_ = nullptr;
    database->Release(this);
    // Another query still holding this database keeps it connected.
    bool used = std::any_of(database->users_.begin(), database->users_.end(),
                            [database](TQuery* q) { return q->held_ == database; });
    // Disconnects only when nothing holds it, KeepConnection (true by default) is off and no
    // transaction is open.
    if (!used && !database->KeepConnection() && !database->InTransaction()) database->Close();
}

void TQuery::Detach() {
    // Called by a dying database; held_ is cleared so the query never touches that database again.
    delete query_;
    query_ = nullptr;
    active_ = false;
    eof_ = true;
    held_ = nullptr;
}

void TQuery::SetSQL(const AnsiString& value) {
    Close();
    FSQL = value;
}

void TQuery::Run(bool wantRows) {
    TDatabase* db = Target();
    // Connects lazily, so a query can run without OpenDatabase, though it then holds nothing.
    if (!db->Connected()) db->Open();
    // Listed so that DropQueries and Rollback can reach this query's QSqlQuery.
    db->Acquire(this);
    Close();
    // The cached path is taken only for ExecSQL on the SQLite driver; when the scan or prepare
    // fails, execution continues below.
    if (!wantRows && db->embedded_ && RunCachedInsert(db)) return;
    // After DropQueries, query_ is null. A reconnected database has a new driver object, so an
    // older QSqlQuery is replaced.
    if (!query_ || query_->driver() != db->Connection().driver()) {
        delete query_;
        query_ = new QSqlQuery(db->Connection());
    }
    // Forward-only: Next can only advance, and there is no rewinding.
    query_->setForwardOnly(true);
    // Decimals come back as the server's text, not rounded through a double.
    query_->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query_->exec(FSQL.ToQString())) {
        AnsiString message = ErrorText(query_->lastError());
        query_->finish();
        throw EDatabaseError(message);
    }
    if (wantRows) {
        active_ = true;
        // Positioned on the first row; an empty result is at Eof at once.
        eof_ = !query_->next();
        rowsAffected_ = 0;
    } else {
        // Qt reports -1 when the driver cannot tell the count.
        rowsAffected_ = query_->numRowsAffected();
        query_->finish();
    }
}

bool TQuery::RunCachedInsert(TDatabase* db) {
    std::optional<LiteralInsert> insert = InsertScanner(FSQL.str()).Scan();
    if (!insert) return false;
    QSqlQuery* q = db->CachedInsert(insert->shape);
    if (!q) return false;  // the ordinary path reports what is wrong
    // Values are bound by position, in the order their '?' appear in the shape.
    for (int i = 0; i < insert->values.size(); ++i) q->bindValue(i, insert->values[i]);
    const bool ok = q->exec();
    rowsAffected_ = ok ? q->numRowsAffected() : 0;
    // The error is taken before finish, so finish cannot reset it.
    const QSqlError error = q->lastError();
    q->finish();
    // An execution error such as a constraint failure throws here; the original text is not tried
    // again.
    if (!ok) throw EDatabaseError(ErrorText(error));
    return true;
}

void TQuery::Open() { Run(true); }
void TQuery::ExecSQL() { Run(false); }

void TQuery::Close() {
    // Finishes only an open result; eof_ is set so a closed query reads as exhausted.
    if (query_ && active_) query_->finish();
    active_ = false;
    eof_ = true;
}

bool TQuery::Active() const { return active_; }
bool TQuery::Eof() const { return eof_; }

void TQuery::Next() {
    if (!active_) throw EDatabaseError("The query is not open.");
    // At the end, Next does nothing and does not throw.
    if (!eof_) eof_ = !query_->next();
}

TField TQuery::FieldByName(const AnsiString& name) const {
    if (!active_ || !query_) throw EDatabaseError("The query is not open.");
    const QSqlRecord record = query_->record();
    // QSqlRecord matches field names without regard to case.
    const int index = record.indexOf(name.ToQString());
    if (index < 0) throw EDatabaseError("Field '" + name + "' not found.");
    // At Eof the field still exists but holds NULL, named as the record spells it.
    if (eof_) return TField(record.fieldName(index), QVariant());
    return TField(record.fieldName(index), query_->value(index));
}

}  // namespace lumora
