SELECT n.id, r.name, r.size, r.recorded_ms, r.deleted, n.author, n.at_ms, n.start_ms, n.end_ms, n.text
FROM review_notes n JOIN review_recordings r ON r.id = n.recording
WHERE n.recording = ?
ORDER BY n.start_ms, n.id
