SELECT e.id, r.name, r.size, r.recorded_ms, r.deleted, s.revision, s.operator, s.evaluator, s.at_ms, s.form_id,
    s.form_version, s.answers, s.comment, s.score, s.max_score, s.critical_failed
FROM review_evaluations e JOIN review_recordings r ON r.id = e.recording
JOIN review_evaluation_states s ON s.evaluation = e.id
WHERE e.recording = ? AND s.revision = (SELECT MAX(c.revision) FROM review_evaluation_states c WHERE c.evaluation = e.id)
ORDER BY e.id
