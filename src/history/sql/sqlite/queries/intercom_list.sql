SELECT caller, called, started_ms, answered_ms, ended_ms FROM intercom
WHERE started_ms >= ? AND started_ms < ? AND (? <= 0 OR caller = ? OR called = ?)
ORDER BY started_ms, caller
