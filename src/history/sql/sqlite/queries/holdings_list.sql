SELECT h.node, t.text, d.text, h.workstation, h.operator, n.text, h.start_ms, h.end_ms, h.start_seen, h.headset, h.caller
FROM holdings h
LEFT JOIN labels t ON t.id = h.type
LEFT JOIN labels d ON d.id = h.direction
LEFT JOIN labels n ON n.id = h.operator_name
WHERE h.start_ms >= ? AND h.start_ms < ? AND (? <= 0 OR h.operator = ?) AND (? <= 0 OR h.workstation = ?)
ORDER BY h.start_ms, h.node, h.workstation
