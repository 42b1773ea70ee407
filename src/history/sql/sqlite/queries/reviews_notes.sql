SELECT * FROM (
    SELECT n.id, r.name, r.recorded_ms, r.deleted, t.tags,
        (SELECT s.operator FROM review_evaluations e JOIN review_evaluation_states s ON s.evaluation = e.id
         WHERE e.recording = r.id ORDER BY e.id DESC, s.revision DESC LIMIT 1) AS operator,
        n.author, n.at_ms, n.start_ms, n.end_ms, n.text, r.id AS recording_id
    FROM review_notes n
    JOIN review_recordings r ON r.id = n.recording
    LEFT JOIN review_tags t ON t.recording = r.id
    WHERE r.recorded_ms >= ? AND r.recorded_ms < ?
) notes
WHERE (? <= 0 OR operator = ?)
ORDER BY recorded_ms, start_ms, id
