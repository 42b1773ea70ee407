DELETE FROM presence WHERE left_ms IS NOT NULL AND left_ms < ?
