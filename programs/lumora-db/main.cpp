// lumora-db: creates the result database's schema.
//
//   lumora-db init URL        creates the tables and sequences (sqlite:PATH, postgresql://...,
//                             odbc:...); on SQLite and PostgreSQL existing objects are kept
//   lumora-db schema SERVER   prints the script for sqlite, postgresql or oracle
//
// A password is better given to PostgreSQL through PGPASSWORD or ~/.pgpass than in the URL,
// which other users can see in the process list.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "database/Schema.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: lumora-db init URL\n"
                 "       lumora-db schema sqlite|postgresql|oracle\n"
                 "URL: sqlite:PATH | postgresql://user@host:port/db | odbc:DSN=...[;Dialect=oracle]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return Usage();
    using namespace lumora;
    if (std::strcmp(argv[1], "schema") == 0) {
        const auto server = TSqlDialect::FromName(argv[2]);
        if (!server) return Usage();
        std::fputs(SchemaScript(*server).ToUtf8().c_str(), stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "init") != 0) return Usage();
    TDatabase db;
    db.SetConnectionString(AnsiString::FromUtf8(argv[2]));
    try {
        db.Open();
        CreateSchema(db);
    } catch (const Exception& e) {
        std::fprintf(stderr, "lumora-db: %s\n", e.Message().ToUtf8().c_str());
        return 1;
    }
    std::printf("lumora-db: schema ready (%s)\n", db.Dialect().Name());
    return 0;
}
