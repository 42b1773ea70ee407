UPDATE review_recordings SET deleted = 1 WHERE id = ?
