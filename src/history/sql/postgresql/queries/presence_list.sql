SELECT p.workstation, p.operator, n.text, p.arrived_ms, p.left_ms
FROM presence p
LEFT JOIN labels n ON n.id = p.operator_name
WHERE p.arrived_ms >= ? AND p.arrived_ms < ? AND (? <= 0 OR p.operator = ?) AND (? <= 0 OR p.workstation = ?)
ORDER BY p.arrived_ms, p.workstation
