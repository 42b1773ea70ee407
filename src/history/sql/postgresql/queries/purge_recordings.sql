DELETE FROM recordings WHERE end_ms IS NOT NULL AND end_ms < ?
