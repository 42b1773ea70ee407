SELECT rule, workstation, operator, node, raised_ms, acknowledged_ms, acknowledged_by, cleared_ms FROM alerts
WHERE raised_ms >= ? AND raised_ms < ? AND (? <= 0 OR operator = ?) AND (? <= 0 OR workstation = ?)
ORDER BY raised_ms, id
