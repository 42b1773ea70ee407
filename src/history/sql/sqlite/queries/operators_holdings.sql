SELECT operator, COUNT(*), SUM(e - s), MAX(e - s), MAX(operator_name) FROM (
  SELECT operator, operator_name, MAX(start_ms, ?) AS s, MIN(COALESCE(end_ms, ?), ?) AS e
  FROM holdings
  WHERE start_ms >= ? AND start_ms < ? AND (end_ms IS NULL OR end_ms > ?) AND headset = 0 AND (? <= 0 OR operator = ?)
) x WHERE e > s GROUP BY operator
