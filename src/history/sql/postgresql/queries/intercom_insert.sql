INSERT INTO intercom (caller, called, started_ms, answered_ms, ended_ms) VALUES (?, ?, ?, ?, ?)
