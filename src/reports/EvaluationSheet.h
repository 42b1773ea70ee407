#pragma once

#include "HistoryRows.h"
#include "ReviewForm.h"

#include <QString>
#include <QTimeZone>
#include <vector>

// One line of the sheet of an evaluation, as the printer lays it out from top to bottom.
struct TSheetLine
{
    enum class Kind {
        Title,    // Value: the form's title and version
        Field,    // Label: what, Value: its value (operator, recording, times, tags, comment)
        Remark,   // Value: a remark in its own paragraph (a form version the forms folder lacks)
        Section,  // Value: a section's title
        Question, // Label: the question, Value: the answer, Weight: its weight and critical mark
        Score,    // Label and Value, drawn stronger: the score, the maximum, a critical failure
        Notes,    // Value: the notes' heading
        Note,     // Label: the moment or span in the recording, Value: the note's text
    };
    Kind What = Kind::Field;
    QString Label;
    QString Value;
    QString Weight;
    bool Critical = false; // the form marks the question critical
    bool Failed = false;   // a critical question answered "no" (Question), or any (Score)
    bool operator==(const TSheetLine&) const = default;
};

// The sheet of one evaluation to hand to the operator: the form's title and version, who and what
// was evaluated and when, each section with its questions, their answers, weights and critical
// marks, the score against the maximum and whether a critical question failed, then the comment,
// the tags and the notes with their moments. The answers are matched to the form by question id;
// without the form's version (gone from the forms folder) the answers are still listed, by their
// ids, under a remark that says so. Times are shown in the given zone.
class TEvaluationSheet
{
public:
    // evaluation: an evaluation row of the history; notes: the history's notes (those of other
    // recordings are left out); form: the form of the evaluation's id and version, or null.
    static std::vector<TSheetLine> Lines(const ReviewRow& evaluation, const std::vector<ReviewRow>& notes,
                                         const TReviewForm* form, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // A moment of a recording as minutes and seconds ("1:05", "61:05" past the hour).
    static QString Moment(int64_t ms);
    // A file name to offer for the sheet's PDF (ASCII only).
    static QString FileName(const ReviewRow& evaluation);
};
