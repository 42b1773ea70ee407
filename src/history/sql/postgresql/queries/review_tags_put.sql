INSERT INTO review_tags (recording, tags, author, at_ms) VALUES (?, ?, ?, ?)
ON CONFLICT (recording) DO UPDATE SET tags = excluded.tags, author = excluded.author, at_ms = excluded.at_ms
