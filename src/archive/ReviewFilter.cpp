/*
 * Tests the criteria that are on one after another and rejects at the first that fails; with none
 * on, everything passes.
 */
#include "ReviewFilter.h"

bool TReviewFilter::Passes(const TReviewSummary& s) const
{
    if (WithNotes && s.Notes == 0)
        return false;
    if (NotReviewed && s.Reviewed())
        return false;
    if (ByTag && !s.Tags.contains(Tag.trimmed(), Qt::CaseInsensitive))
        return false;
    // A score of 12 out of 20 is 60 percent: it passes a limit of 61 but not one of 60. The test
    // of MaxScore comes before the division by it.
    if (ScoreBelow && (!s.Evaluated() || s.MaxScore <= 0 || s.Score * 100 / s.MaxScore >= BelowPercent))
        return false;
    return true;
}
