DELETE FROM actions WHERE time_ms < ?
