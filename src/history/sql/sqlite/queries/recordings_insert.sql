INSERT INTO recordings (workstation, state, operator, start_ms, end_ms) VALUES (?, ?, ?, ?, ?)
