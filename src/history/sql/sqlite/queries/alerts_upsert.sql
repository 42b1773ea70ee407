INSERT INTO alerts (rule, workstation, operator, node, console, raised_ms, acknowledged_ms, acknowledged_by, cleared_ms)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)
ON CONFLICT (rule, workstation, node, raised_ms, console) DO UPDATE SET
    acknowledged_ms = COALESCE(alerts.acknowledged_ms, excluded.acknowledged_ms),
    acknowledged_by = COALESCE(alerts.acknowledged_by, excluded.acknowledged_by),
    cleared_ms = COALESCE(alerts.cleared_ms, excluded.cleared_ms)
