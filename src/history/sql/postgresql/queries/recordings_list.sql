SELECT workstation, operator, start_ms, end_ms, state FROM recordings
WHERE start_ms >= ? AND start_ms < ? AND (? <= 0 OR operator = ?) AND (? <= 0 OR workstation = ?)
ORDER BY start_ms, workstation
