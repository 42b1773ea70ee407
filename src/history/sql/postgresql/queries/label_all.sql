SELECT id, text FROM labels
