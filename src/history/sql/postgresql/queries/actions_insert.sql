INSERT INTO actions (uid, time_ms, supervisor, console, action, workstation, detail) VALUES (?, ?, ?, ?, ?, ?, ?)
ON CONFLICT (uid) DO NOTHING
