DELETE FROM intercom WHERE ended_ms IS NOT NULL AND ended_ms < ?
