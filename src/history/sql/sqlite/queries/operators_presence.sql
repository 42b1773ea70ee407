SELECT operator, COUNT(*), SUM(e - s), MAX(e - s), MAX(operator_name) FROM (
  SELECT operator, operator_name, MAX(arrived_ms, ?) AS s, MIN(COALESCE(left_ms, ?), ?) AS e
  FROM presence
  WHERE arrived_ms >= ? AND arrived_ms < ? AND (left_ms IS NULL OR left_ms > ?)  AND (? <= 0 OR operator = ?)
) x WHERE e > s GROUP BY operator
