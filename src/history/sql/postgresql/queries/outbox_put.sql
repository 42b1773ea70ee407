INSERT INTO outbox (record) VALUES (?)
