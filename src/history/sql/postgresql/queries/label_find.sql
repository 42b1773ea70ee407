SELECT id FROM labels WHERE text = ?
