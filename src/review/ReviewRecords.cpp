/*
 * Scores the answers and overwrites the form and score fields, even when it returns false.
 */
#include "ReviewRecords.h"

bool TEvaluation::ScoreWith(const TReviewForm& form)
{
    const TFormScore s = TFormScore::Of(form, Answers);
    FormId = form.Id();
    FormVersion = form.Version();
    Score = s.Score;
    MaxScore = s.MaxScore;
    CriticalFailed = s.CriticalFailed;
    return s.Valid;
}
