SELECT id, start_ms, end_ms, start_seen FROM holdings WHERE node = ? AND workstation = ? AND start_ms <= ? ORDER BY start_ms DESC LIMIT 1
