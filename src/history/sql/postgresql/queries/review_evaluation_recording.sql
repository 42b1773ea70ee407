SELECT e.recording, r.deleted, (SELECT MAX(s.revision) FROM review_evaluation_states s WHERE s.evaluation = e.id)
FROM review_evaluations e JOIN review_recordings r ON r.id = e.recording WHERE e.id = ?
