SELECT e.id, r.name, r.recorded_ms, r.deleted, t.tags, s.operator, s.evaluator, s.at_ms, s.form_id, s.form_version,
    s.revision, s.score, s.max_score, s.critical_failed, s.answers, s.comment, r.id
FROM review_evaluations e
JOIN review_recordings r ON r.id = e.recording
JOIN review_evaluation_states s ON s.evaluation = e.id
LEFT JOIN review_tags t ON t.recording = r.id
WHERE r.recorded_ms >= ? AND r.recorded_ms < ? AND (? <= 0 OR s.operator = ?)
    AND s.revision = (SELECT MAX(c.revision) FROM review_evaluation_states c WHERE c.evaluation = e.id)
ORDER BY r.recorded_ms, e.id
