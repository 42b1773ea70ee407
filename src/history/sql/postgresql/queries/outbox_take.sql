SELECT id, record FROM outbox ORDER BY id LIMIT ?
