INSERT INTO review_evaluation_states (evaluation, revision, operator, evaluator, at_ms, form_id, form_version,
    answers, comment, score, max_score, critical_failed)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
