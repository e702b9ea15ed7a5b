-- Result database, SQLite. Sequences are one-row tables holding the last value given out.
-- Safe to run again: nothing that exists is touched.

CREATE TABLE IF NOT EXISTS test_templates (
  test_template_id      INTEGER      NOT NULL PRIMARY KEY,
  documentation_number  VARCHAR(20)  NOT NULL,
  circuit_board_name    VARCHAR(10)  NOT NULL,
  device_name           VARCHAR(255) NOT NULL,
  description           VARCHAR(500)
);

CREATE TABLE IF NOT EXISTS test_template_measurements (
  test_template_id      INTEGER      NOT NULL REFERENCES test_templates (test_template_id),
  measurement_no        INTEGER      NOT NULL,
  description           VARCHAR(500),
  value_type            CHAR(1)      NOT NULL CHECK (value_type IN ('F', 'S')),
  value_float_min       NUMERIC,
  value_float_max       NUMERIC,
  value_string          VARCHAR(100),
  unit                  VARCHAR(5),
  indicator_name        VARCHAR(500),
  PRIMARY KEY (test_template_id, measurement_no)
);

CREATE TABLE IF NOT EXISTS tests (
  test_id               INTEGER      NOT NULL PRIMARY KEY,
  test_template_id      INTEGER      NOT NULL,
  report_number         VARCHAR(22)  NOT NULL,
  hardware_version      VARCHAR(10)  NOT NULL,
  inspector_id          VARCHAR(10),
  supervisor_id         VARCHAR(10),
  start_date            TEXT         NOT NULL,
  duration_in_sec       INTEGER      NOT NULL,
  result                CHAR(1)      NOT NULL CHECK (result IN ('T', 'F')),
  run_id                VARCHAR(40),
  station_name          VARCHAR(64),
  project_name          VARCHAR(255),
  project_hash          VARCHAR(64)
);
-- The run a record came from (NULL in records saved without one): a record sent twice (a
-- station stopped between its save and its queue's note) is found by it and stored once.
CREATE UNIQUE INDEX IF NOT EXISTS tests_run_id ON tests (run_id);

CREATE TABLE IF NOT EXISTS test_measurements (
  test_id               INTEGER      NOT NULL REFERENCES tests (test_id),
  measurement_no        INTEGER      NOT NULL,
  value_type            CHAR(1)      NOT NULL CHECK (value_type IN ('F', 'S')),
  value_float           NUMERIC,
  value_string          VARCHAR(100),
  indicator_id          VARCHAR(100),
  verdict               VARCHAR(9)   CHECK (verdict IN ('PASS', 'FAIL', 'NOT RUN', 'ERROR', 'CANCELLED')),
  limit_min             NUMERIC,
  limit_max             NUMERIC,
  PRIMARY KEY (test_id, measurement_no)
);

CREATE TABLE IF NOT EXISTS tests_seq (last_value INTEGER NOT NULL);
INSERT INTO tests_seq (last_value) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM tests_seq);

CREATE TABLE IF NOT EXISTS test_templates_seq (last_value INTEGER NOT NULL);
INSERT INTO test_templates_seq (last_value) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM test_templates_seq);
