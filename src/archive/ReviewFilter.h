#pragma once

#include "ReviewRecords.h"

#include <QString>

// The archive list's criteria on what was kept about a recording's review; the list is read
// with the other criteria first, then narrowed by the review store's summaries. A score below
// is a share of the form's top score in percent, so forms of different top scores compare alike.
struct TReviewFilter
{
    bool WithNotes = false;   // at least one note
    bool NotReviewed = false; // nothing kept: no note, tag or evaluation
    bool ByTag = false;       // this tag (in any case) among its tags
    QString Tag;
    bool ScoreBelow = false; // evaluated, and the last evaluation scored below this
    double BelowPercent = 0;

    bool AnyOn() const { return WithNotes || NotReviewed || ByTag || ScoreBelow; }
    bool Passes(const TReviewSummary& s) const;
};
