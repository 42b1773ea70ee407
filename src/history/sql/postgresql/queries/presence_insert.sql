INSERT INTO presence (workstation, operator, operator_name, arrived_ms, left_ms) VALUES (?, ?, ?, ?, ?)
