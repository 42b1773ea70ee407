SELECT id, name, size, recorded_ms, deleted FROM review_recordings WHERE size = ? ORDER BY id
