SELECT id, node, workstation, start_ms, end_ms, start_seen FROM holdings WHERE start_ms >= ? ORDER BY node, workstation, start_ms
