INSERT INTO review_recordings (name, size, recorded_ms) VALUES (?, ?, ?) RETURNING id
