-- The floor's history, first version. Times are milliseconds since 1970-01-01 UTC; an open
-- period has no end. Texts that repeat on every row (node types, directions, operators' names)
-- are kept once in labels.
-- The version the database is at; the program refuses a database newer than itself.
CREATE TABLE zol_schema (version INTEGER NOT NULL);

CREATE TABLE labels (
    id SERIAL PRIMARY KEY,
    text TEXT NOT NULL UNIQUE
);

CREATE TABLE holdings (
    id BIGSERIAL PRIMARY KEY,
    node INTEGER NOT NULL,
    workstation INTEGER NOT NULL,
    start_ms BIGINT NOT NULL,
    end_ms BIGINT,
    start_seen SMALLINT NOT NULL,
    headset SMALLINT NOT NULL,
    operator INTEGER NOT NULL,
    operator_name INTEGER,
    type INTEGER,
    direction INTEGER,
    caller BYTEA
);
CREATE INDEX holdings_key ON holdings (node, workstation, start_ms);
-- Covers the operators report and the hours: a month's sums read the index alone.
CREATE INDEX holdings_start ON holdings (start_ms, operator, end_ms, headset, operator_name);
CREATE INDEX holdings_open ON holdings (node) WHERE end_ms IS NULL;

CREATE TABLE presence (
    id BIGSERIAL PRIMARY KEY,
    workstation INTEGER NOT NULL,
    operator INTEGER NOT NULL,
    operator_name INTEGER,
    arrived_ms BIGINT NOT NULL,
    left_ms BIGINT
);
CREATE INDEX presence_key ON presence (workstation, operator, arrived_ms);
CREATE INDEX presence_start ON presence (arrived_ms, operator, left_ms, operator_name);

-- state: 1 recorded, 2 wished while the workstation was away
CREATE TABLE recordings (
    id BIGSERIAL PRIMARY KEY,
    workstation INTEGER NOT NULL,
    state SMALLINT NOT NULL,
    operator INTEGER NOT NULL,
    start_ms BIGINT NOT NULL,
    end_ms BIGINT
);
CREATE INDEX recordings_key ON recordings (workstation, state, start_ms);
CREATE INDEX recordings_start ON recordings (start_ms);

CREATE TABLE intercom (
    id BIGSERIAL PRIMARY KEY,
    caller INTEGER NOT NULL,
    called INTEGER NOT NULL,
    started_ms BIGINT NOT NULL,
    answered_ms BIGINT,
    ended_ms BIGINT
);
CREATE INDEX intercom_key ON intercom (caller, called, started_ms);
CREATE INDEX intercom_start ON intercom (started_ms);

-- Every console writes its own actions; uid tells a resent action from a new one.
CREATE TABLE actions (
    id BIGSERIAL PRIMARY KEY,
    uid BYTEA NOT NULL UNIQUE,
    time_ms BIGINT NOT NULL,
    supervisor INTEGER NOT NULL,
    console INTEGER NOT NULL,
    action TEXT NOT NULL,
    workstation INTEGER NOT NULL,
    detail BYTEA
);
CREATE INDEX actions_time ON actions (time_ms);
