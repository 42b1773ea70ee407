SELECT start_ms / 3600000, COUNT(*), SUM(MIN(COALESCE(end_ms, ?), ?) - start_ms) FROM holdings
WHERE start_ms >= ? AND start_ms < ? AND headset = 0 AND (? <= 0 OR operator = ?)
GROUP BY start_ms / 3600000
