INSERT INTO review_evaluations (recording) VALUES (?) RETURNING id
