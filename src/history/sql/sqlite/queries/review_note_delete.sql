DELETE FROM review_notes WHERE id = ?
