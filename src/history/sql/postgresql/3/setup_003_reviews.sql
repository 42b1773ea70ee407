-- Reviews of recordings. A recording is known by the bytes of its file name, its size and its
-- recording time (NULL when its name gives none); a deleted recording keeps its row, marked.
CREATE TABLE review_recordings (
    id BIGSERIAL PRIMARY KEY,
    name BYTEA NOT NULL,
    size BIGINT NOT NULL,
    recorded_ms BIGINT,
    deleted INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX review_recordings_size ON review_recordings (size);
-- An evaluation and every state it had: revision 1 first, the highest the current one.
CREATE TABLE review_evaluations (
    id BIGSERIAL PRIMARY KEY,
    recording BIGINT NOT NULL REFERENCES review_recordings (id)
);
CREATE INDEX review_evaluations_recording ON review_evaluations (recording);
CREATE TABLE review_evaluation_states (
    evaluation BIGINT NOT NULL REFERENCES review_evaluations (id),
    revision INTEGER NOT NULL,
    operator INTEGER NOT NULL,
    evaluator INTEGER NOT NULL,
    at_ms BIGINT,
    form_id TEXT NOT NULL,
    form_version INTEGER NOT NULL,
    answers TEXT NOT NULL,
    comment TEXT NOT NULL,
    score DOUBLE PRECISION NOT NULL,
    max_score DOUBLE PRECISION NOT NULL,
    critical_failed INTEGER NOT NULL,
    PRIMARY KEY (evaluation, revision)
);
-- Notes at a moment (end_ms = start_ms) or over a span of a recording.
CREATE TABLE review_notes (
    id BIGSERIAL PRIMARY KEY,
    recording BIGINT NOT NULL REFERENCES review_recordings (id),
    author INTEGER NOT NULL,
    at_ms BIGINT,
    start_ms BIGINT NOT NULL,
    end_ms BIGINT NOT NULL,
    text TEXT NOT NULL
);
CREATE INDEX review_notes_recording ON review_notes (recording);
-- The tags of a recording as set last (a JSON array of the tags).
CREATE TABLE review_tags (
    recording BIGINT PRIMARY KEY REFERENCES review_recordings (id),
    tags TEXT NOT NULL,
    author INTEGER NOT NULL,
    at_ms BIGINT
);
