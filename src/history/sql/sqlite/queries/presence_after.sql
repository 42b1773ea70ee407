SELECT id, arrived_ms, left_ms, 1 FROM presence WHERE workstation = ? AND operator = ? AND arrived_ms >= ? ORDER BY arrived_ms LIMIT 1
