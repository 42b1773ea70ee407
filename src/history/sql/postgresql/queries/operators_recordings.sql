SELECT operator, COUNT(*), SUM(e - s), MAX(e - s), NULL FROM (
  SELECT operator, GREATEST(start_ms, ?) AS s, LEAST(COALESCE(end_ms, ?), ?) AS e
  FROM recordings
  WHERE start_ms >= ? AND start_ms < ? AND (end_ms IS NULL OR end_ms > ?) AND state = 1 AND (? <= 0 OR operator = ?)
) x WHERE e > s GROUP BY operator
