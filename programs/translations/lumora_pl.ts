<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>lumora-db</name>
    <message>
        <source>usage: lumora-db init URL
       lumora-db upgrade URL
       lumora-db schema sqlite|postgresql|oracle
       lumora-db template URL PROJECT [--again]
       lumora-db queue QUEUE [list]
       lumora-db queue QUEUE resend [--db URL] [--refused]
       lumora-db queue QUEUE export FILE.json|-
       lumora-db import FILE.json --db URL

  init      creates the result tables and sequences and adds what an older version&apos;s
            database lacks (on SQLite and PostgreSQL existing objects are kept)
  upgrade   adds to a database made by an earlier version what this version&apos;s records
            store (run id, station, project, measurement verdicts and limits, indexes),
            in one transaction; running it again changes nothing; says what it added
  schema    prints the script for sqlite, postgresql or oracle
  template  registers the project&apos;s template and its measurement definitions and writes
            the template&apos;s number into the project (OracleTemplateNr); a project that has
            a number already is registered anew only with --again
  queue     a station&apos;s queue of records waiting for the database (queue-PORT.db in the
            programs&apos; configuration folder): list shows the waiting and the refused
            records; resend sends the waiting ones (to --db URL, else each to its own
            database), with --refused the refused ones too, once their cause is mended;
            export writes them all as JSON. resend needs the queue to itself: a station
            or runner using it must be stopped first
  import    stores the records of a lumora-run --json file; a record the database holds
            already (its run id) is not stored again

URL: sqlite:PATH | postgresql://user@host:port/db | odbc:DSN=...[;Dialect=oracle]
exit codes: 0 done; 1 some records were not stored or sent (each said); 2 usage, a file
or a database that cannot be used
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>programs</name>
    <message>
        <source>%1: &quot;%2&quot; is not a language of the programs: give en (English) or pl (Polish)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the Language setting in %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>station</name>
    <message>
        <source>usage: lumora-station [PROJECT] [--port P] [--db URL] [--station NAME] [--hardware-version V]
                      [--fullscreen] [--language en|pl] [--debug-log DIR]

The operator&apos;s test station: scan a unit&apos;s serial number, the project runs on the tester,
the verdict shows, the record goes to the result database. Records wait in a local queue
(queue-PORT.db in the configuration folder) while the database cannot be reached.

Settings come from the section [Station] of settings.ini in $LUMORA_CONFIG_DIR (else
~/.config/lumora): Project, Port (default COM1), Database, StationName (default: the host&apos;s
name), HardwareVersion, FullScreen (0 or 1), Language, RetrySeconds (default 10), DebugLog
(a folder).
The options override them for this run:
  PROJECT     the project (.kvt) or template (.tkvt) to open
  --port P    the tester&apos;s line: COM1..COM256 or a device path
  --db URL    the result database: sqlite:PATH, postgresql://user@host:port/db, odbc:DSN=...;
              no password in the URL (PGPASSWORD, ~/.pgpass or the DSN give it)
  --station NAME  the station&apos;s name on every record (default: the host&apos;s name)
  --hardware-version V
              the units&apos; hardware version for the record, over the project&apos;s OracleWersja
  --fullscreen    the window takes the whole screen (else it opens maximised)
  --language L    en or pl (default: the system&apos;s language)
  --debug-log DIR  the steps write their debug entries into DIR/Debug.log
  -h, --help  this text
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an empty project name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>one project only: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the database URL holds a password, which the process list would show: give it through PGPASSWORD or ~/.pgpass (PostgreSQL) or the ODBC data source instead</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
