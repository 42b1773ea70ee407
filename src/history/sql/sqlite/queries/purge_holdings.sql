DELETE FROM holdings WHERE end_ms IS NOT NULL AND end_ms < ?
