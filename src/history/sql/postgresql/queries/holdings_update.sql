UPDATE holdings SET start_ms = ?, end_ms = ?, start_seen = ?, caller = COALESCE(caller, ?) WHERE id = ?
