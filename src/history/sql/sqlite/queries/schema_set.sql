INSERT INTO zol_schema (version) VALUES (?)
