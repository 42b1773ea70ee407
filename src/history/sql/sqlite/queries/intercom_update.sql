UPDATE intercom SET started_ms = ?, ended_ms = ?, answered_ms = COALESCE(answered_ms, ?) WHERE id = ?
