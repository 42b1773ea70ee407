DELETE FROM zol_schema
