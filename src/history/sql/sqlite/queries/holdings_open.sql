SELECT node, workstation, start_ms, start_seen FROM holdings WHERE end_ms IS NULL ORDER BY node
