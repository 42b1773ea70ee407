DELETE FROM alerts WHERE raised_ms < ? AND cleared_ms IS NOT NULL
