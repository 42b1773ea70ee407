UPDATE holdings SET end_ms = ? WHERE id = (SELECT id FROM holdings WHERE node = ? AND workstation = ? AND start_ms = ? AND end_ms IS NULL LIMIT 1)
