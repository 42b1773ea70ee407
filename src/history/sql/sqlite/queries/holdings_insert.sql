INSERT INTO holdings (node, workstation, start_ms, end_ms, start_seen, headset, operator, operator_name, type, direction, caller)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
