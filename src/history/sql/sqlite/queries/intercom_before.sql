SELECT id, started_ms, ended_ms, 1 FROM intercom WHERE caller = ? AND called = ? AND started_ms <= ? ORDER BY started_ms DESC LIMIT 1
