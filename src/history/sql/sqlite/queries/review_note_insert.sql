INSERT INTO review_notes (recording, author, at_ms, start_ms, end_ms, text) VALUES (?, ?, ?, ?, ?, ?) RETURNING id
