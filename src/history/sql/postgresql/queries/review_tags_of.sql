SELECT t.tags, t.author, t.at_ms, r.deleted FROM review_tags t JOIN review_recordings r ON r.id = t.recording WHERE t.recording = ?
