UPDATE presence SET arrived_ms = ?, left_ms = ? WHERE id = ?
