-- The floor's history, first version. Times are milliseconds since 1970-01-01 UTC; an open
-- period has no end. Texts that repeat on every row (node types, directions, operators' names)
-- are kept once in labels, so that a holding takes little room on disk.
-- The version the database is at; the program refuses a database newer than itself.
CREATE TABLE zol_schema (version INTEGER NOT NULL);

CREATE TABLE labels (
    id INTEGER PRIMARY KEY,
    text TEXT NOT NULL UNIQUE
);

CREATE TABLE holdings (
    id INTEGER PRIMARY KEY,
    node INTEGER NOT NULL,
    workstation INTEGER NOT NULL,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER,
    start_seen INTEGER NOT NULL,
    headset INTEGER NOT NULL,
    operator INTEGER NOT NULL,
    operator_name INTEGER,
    type INTEGER,
    direction INTEGER,
    caller BLOB
);
CREATE INDEX holdings_key ON holdings (node, workstation, start_ms);
CREATE INDEX holdings_start ON holdings (start_ms);
-- Covers the operators report: read in the operators' order (a skip-scan over the few operator
-- numbers, once the statistics are there), the sums need neither the table nor a sort.
CREATE INDEX holdings_operator ON holdings (operator, start_ms, end_ms, headset, operator_name);
CREATE INDEX holdings_open ON holdings (node) WHERE end_ms IS NULL;

CREATE TABLE presence (
    id INTEGER PRIMARY KEY,
    workstation INTEGER NOT NULL,
    operator INTEGER NOT NULL,
    operator_name INTEGER,
    arrived_ms INTEGER NOT NULL,
    left_ms INTEGER
);
CREATE INDEX presence_key ON presence (workstation, operator, arrived_ms);
CREATE INDEX presence_start ON presence (arrived_ms, operator, left_ms, operator_name);

-- state: 1 recorded, 2 wished while the workstation was away
CREATE TABLE recordings (
    id INTEGER PRIMARY KEY,
    workstation INTEGER NOT NULL,
    state INTEGER NOT NULL,
    operator INTEGER NOT NULL,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER
);
CREATE INDEX recordings_key ON recordings (workstation, state, start_ms);
CREATE INDEX recordings_start ON recordings (start_ms);

CREATE TABLE intercom (
    id INTEGER PRIMARY KEY,
    caller INTEGER NOT NULL,
    called INTEGER NOT NULL,
    started_ms INTEGER NOT NULL,
    answered_ms INTEGER,
    ended_ms INTEGER
);
CREATE INDEX intercom_key ON intercom (caller, called, started_ms);
CREATE INDEX intercom_start ON intercom (started_ms);

-- Every console writes its own actions; uid tells a resent action from a new one.
CREATE TABLE actions (
    id INTEGER PRIMARY KEY,
    uid BLOB NOT NULL UNIQUE,
    time_ms INTEGER NOT NULL,
    supervisor INTEGER NOT NULL,
    console INTEGER NOT NULL,
    action TEXT NOT NULL,
    workstation INTEGER NOT NULL,
    detail BLOB
);
CREATE INDEX actions_time ON actions (time_ms);

-- Events on their way to the site's shared database while it cannot be reached.
CREATE TABLE outbox (
    id INTEGER PRIMARY KEY,
    record BLOB NOT NULL
);
