SELECT rule, workstation, operator, node, raised_ms, acknowledged_ms, acknowledged_by FROM alerts
WHERE cleared_ms IS NULL AND console = ?
ORDER BY raised_ms, id
