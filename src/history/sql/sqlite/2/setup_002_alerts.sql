-- The board's alerts: one row per alert, named by its rule, workstation, node and the moment it
-- was raised; its acknowledgement and clearing are filled in later (NULL until then).
CREATE TABLE alerts (
    id INTEGER PRIMARY KEY,
    rule TEXT NOT NULL,
    workstation INTEGER NOT NULL,
    operator INTEGER NOT NULL,
    node INTEGER NOT NULL,
    console INTEGER NOT NULL,
    raised_ms INTEGER NOT NULL,
    acknowledged_ms INTEGER,
    acknowledged_by INTEGER,
    cleared_ms INTEGER,
    UNIQUE (rule, workstation, node, raised_ms, console)
);
CREATE INDEX alerts_raised ON alerts (raised_ms);
