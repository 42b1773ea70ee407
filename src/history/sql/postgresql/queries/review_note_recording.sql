SELECT n.recording, r.deleted FROM review_notes n JOIN review_recordings r ON r.id = n.recording WHERE n.id = ?
