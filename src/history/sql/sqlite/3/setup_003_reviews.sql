-- Reviews of recordings. A recording is known by the bytes of its file name, its size and its
-- recording time (NULL when its name gives none); a deleted recording keeps its row, marked.
CREATE TABLE review_recordings (
    id INTEGER PRIMARY KEY,
    name BLOB NOT NULL,
    size INTEGER NOT NULL,
    recorded_ms INTEGER,
    deleted INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX review_recordings_size ON review_recordings (size);
-- An evaluation and every state it had: revision 1 first, the highest the current one.
CREATE TABLE review_evaluations (
    id INTEGER PRIMARY KEY,
    recording INTEGER NOT NULL REFERENCES review_recordings (id)
);
CREATE INDEX review_evaluations_recording ON review_evaluations (recording);
CREATE TABLE review_evaluation_states (
    evaluation INTEGER NOT NULL REFERENCES review_evaluations (id),
    revision INTEGER NOT NULL,
    operator INTEGER NOT NULL,
    evaluator INTEGER NOT NULL,
    at_ms INTEGER,
    form_id TEXT NOT NULL,
    form_version INTEGER NOT NULL,
    answers TEXT NOT NULL,
    comment TEXT NOT NULL,
    score REAL NOT NULL,
    max_score REAL NOT NULL,
    critical_failed INTEGER NOT NULL,
    PRIMARY KEY (evaluation, revision)
);
-- Notes at a moment (end_ms = start_ms) or over a span of a recording.
CREATE TABLE review_notes (
    id INTEGER PRIMARY KEY,
    recording INTEGER NOT NULL REFERENCES review_recordings (id),
    author INTEGER NOT NULL,
    at_ms INTEGER,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER NOT NULL,
    text TEXT NOT NULL
);
CREATE INDEX review_notes_recording ON review_notes (recording);
-- The tags of a recording as set last (a JSON array of the tags).
CREATE TABLE review_tags (
    recording INTEGER PRIMARY KEY REFERENCES review_recordings (id),
    tags TEXT NOT NULL,
    author INTEGER NOT NULL,
    at_ms INTEGER
);
