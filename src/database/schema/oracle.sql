-- Result database, Oracle. Run once on an empty schema (Oracle has no IF NOT EXISTS).
-- Text columns count characters, so Polish letters fit the same limits as on the stations.

CREATE SEQUENCE test_templates_seq;

CREATE TABLE test_templates (
  test_template_id      NUMBER(38)          NOT NULL PRIMARY KEY,
  documentation_number  VARCHAR2(20 CHAR)   NOT NULL,
  circuit_board_name    VARCHAR2(10 CHAR)   NOT NULL,
  device_name           VARCHAR2(255 CHAR)  NOT NULL,
  description           VARCHAR2(500 CHAR)
);

CREATE TABLE test_template_measurements (
  test_template_id      NUMBER(38)          NOT NULL REFERENCES test_templates (test_template_id),
  measurement_no        NUMBER(10)          NOT NULL,
  description           VARCHAR2(500 CHAR),
  value_type            CHAR(1)             NOT NULL CHECK (value_type IN ('F', 'S')),
  value_float_min       NUMBER,
  value_float_max       NUMBER,
  value_string          VARCHAR2(100 CHAR),
  unit                  VARCHAR2(5 CHAR),
  indicator_name        VARCHAR2(500 CHAR),
  PRIMARY KEY (test_template_id, measurement_no)
);

CREATE SEQUENCE tests_seq;

CREATE TABLE tests (
  test_id               NUMBER(38)          NOT NULL PRIMARY KEY,
  test_template_id      NUMBER(38)          NOT NULL,
  report_number         VARCHAR2(22 CHAR)   NOT NULL,
  hardware_version      VARCHAR2(10 CHAR)   NOT NULL,
  inspector_id          VARCHAR2(10 CHAR),
  supervisor_id         VARCHAR2(10 CHAR),
  start_date            DATE                NOT NULL,
  duration_in_sec       NUMBER(5)           NOT NULL,
  result                CHAR(1)             NOT NULL CHECK (result IN ('T', 'F')),
  run_id                VARCHAR2(40 CHAR),
  station_name          VARCHAR2(64 CHAR),
  project_name          VARCHAR2(255 CHAR),
  project_hash          VARCHAR2(64 CHAR)
);
-- The run a record came from (NULL in records saved without one): found by it, a record sent
-- twice is stored once.
CREATE UNIQUE INDEX tests_run_id ON tests (run_id);

CREATE TABLE test_measurements (
  test_id               NUMBER(38)          NOT NULL REFERENCES tests (test_id),
  measurement_no        NUMBER(10)          NOT NULL,
  value_type            CHAR(1)             NOT NULL CHECK (value_type IN ('F', 'S')),
  value_float           NUMBER,
  value_string          VARCHAR2(100 CHAR),
  indicator_id          VARCHAR2(100 CHAR),
  verdict               VARCHAR2(9 CHAR)    CHECK (verdict IN ('PASS', 'FAIL', 'NOT RUN', 'ERROR', 'CANCELLED')),
  limit_min             NUMBER,
  limit_max             NUMBER,
  PRIMARY KEY (test_id, measurement_no)
);
