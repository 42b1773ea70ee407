SELECT r.id, r.name, r.size, r.recorded_ms, r.deleted,
       (SELECT COUNT(*) FROM review_notes n WHERE n.recording = r.id),
       (SELECT COUNT(*) FROM review_evaluations e WHERE e.recording = r.id),
       (SELECT t.tags FROM review_tags t WHERE t.recording = r.id),
       (SELECT s.score FROM review_evaluation_states s JOIN review_evaluations e ON e.id = s.evaluation
         WHERE e.recording = r.id ORDER BY e.id DESC, s.revision DESC LIMIT 1),
       (SELECT s.max_score FROM review_evaluation_states s JOIN review_evaluations e ON e.id = s.evaluation
         WHERE e.recording = r.id ORDER BY e.id DESC, s.revision DESC LIMIT 1),
       (SELECT s.critical_failed FROM review_evaluation_states s JOIN review_evaluations e ON e.id = s.evaluation
         WHERE e.recording = r.id ORDER BY e.id DESC, s.revision DESC LIMIT 1)
  FROM review_recordings r ORDER BY r.id
