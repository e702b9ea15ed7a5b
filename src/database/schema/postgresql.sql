-- Result database, PostgreSQL. Safe to run again: nothing that exists is touched.
-- Keys and limits are numeric(38) as on the stations' original server; measured values are
-- exact decimals, so the number written is the number read back.

CREATE SEQUENCE IF NOT EXISTS test_templates_seq;

CREATE TABLE IF NOT EXISTS test_templates (
  test_template_id      numeric(38)  NOT NULL PRIMARY KEY,
  documentation_number  varchar(20)  NOT NULL,
  circuit_board_name    varchar(10)  NOT NULL,
  device_name           varchar(255) NOT NULL,
  description           varchar(500)
);

CREATE TABLE IF NOT EXISTS test_template_measurements (
  test_template_id      numeric(38)  NOT NULL REFERENCES test_templates (test_template_id),
  measurement_no        integer      NOT NULL,
  description           varchar(500),
  value_type            char(1)      NOT NULL CHECK (value_type IN ('F', 'S')),
  value_float_min       numeric,
  value_float_max       numeric,
  value_string          varchar(100),
  unit                  varchar(5),
  indicator_name        varchar(500),
  PRIMARY KEY (test_template_id, measurement_no)
);

CREATE SEQUENCE IF NOT EXISTS tests_seq;

CREATE TABLE IF NOT EXISTS tests (
  test_id               numeric(38)  NOT NULL PRIMARY KEY,
  test_template_id      numeric(38)  NOT NULL,
  report_number         varchar(22)  NOT NULL,
  hardware_version      varchar(10)  NOT NULL,
  inspector_id          varchar(10),
  supervisor_id         varchar(10),
  start_date            timestamp(0) NOT NULL,
  duration_in_sec       integer      NOT NULL,
  result                char(1)      NOT NULL CHECK (result IN ('T', 'F')),
  run_id                varchar(40),
  station_name          varchar(64),
  project_name          varchar(255),
  project_hash          varchar(64)
);
-- The run a record came from (NULL in records saved without one): a record sent twice is found
-- by it and stored once.
CREATE UNIQUE INDEX IF NOT EXISTS tests_run_id ON tests (run_id);

CREATE TABLE IF NOT EXISTS test_measurements (
  test_id               numeric(38)  NOT NULL REFERENCES tests (test_id),
  measurement_no        integer      NOT NULL,
  value_type            char(1)      NOT NULL CHECK (value_type IN ('F', 'S')),
  value_float           numeric,
  value_string          varchar(100),
  indicator_id          varchar(100),
  verdict               varchar(9)   CHECK (verdict IN ('PASS', 'FAIL', 'NOT RUN', 'ERROR', 'CANCELLED')),
  limit_min             numeric,
  limit_max             numeric,
  PRIMARY KEY (test_id, measurement_no)
);
