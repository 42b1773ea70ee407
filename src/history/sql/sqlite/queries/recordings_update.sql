UPDATE recordings SET start_ms = ?, end_ms = ? WHERE id = ?
