SELECT MAX(version) FROM zol_schema
