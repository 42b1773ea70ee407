UPDATE review_notes SET author = ?, at_ms = ?, start_ms = ?, end_ms = ?, text = ? WHERE id = ?
