SELECT id, start_ms, end_ms, 1 FROM recordings WHERE workstation = ? AND state = ? AND start_ms <= ? ORDER BY start_ms DESC LIMIT 1
