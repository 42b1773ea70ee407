/*
 * Turns one set of answers into a score. It first rejects ids the form lacks, then walks the
 * form's questions, summing weights and weighted values, and divides once at the end. An answer
 * that does not fit its question ends the walk at once.
 */
#include "FormScore.h"

TFormScore TFormScore::Of(const TReviewForm& form, const TReviewAnswers& answers)
{
    TFormScore r;
    r.MaxScore = form.MaxScore();
    // Starts from a new result, so counts gathered before the bad answer are not returned; only
    // MaxScore is carried over.
    const auto invalid = [&r](const QString& id) {
        TFormScore bad;
        bad.MaxScore = r.MaxScore;
        bad.Valid = false;
        bad.Invalid = id;
        return bad;
    };
    for (auto it = answers.cbegin(); it != answers.cend(); ++it)
        if (!form.Question(it.key()))
            return invalid(it.key());
    double weighted = 0;
    double weights = 0;
    for (const TReviewSection& s : form.Sections()) {
        for (const TReviewQuestion& q : s.Questions) {
            const auto it = answers.constFind(q.Id);
            if (it == answers.cend()) {
                ++r.Unanswered;
                continue;
            }
            const TReviewAnswer& a = *it;
            double value = 0;
            switch (a.AnswerKind) {
            case TReviewAnswer::Kind::NotApplicable:
                if (!q.NotApplicableAllowed)
                    return invalid(q.Id);
                ++r.NotApplicable;
                // Goes on to the next question, not just out of the switch, so neither the sums
                // nor Counted change.
                continue;
            case TReviewAnswer::Kind::Yes:
            case TReviewAnswer::Kind::No:
                if (q.AnswerKind != TReviewQuestion::Kind::YesNo)
                    return invalid(q.Id);
                value = a.AnswerKind == TReviewAnswer::Kind::Yes ? 1 : 0;
                if (q.Critical && a.AnswerKind == TReviewAnswer::Kind::No)
                    r.CriticalFailed = true;
                break;
            case TReviewAnswer::Kind::Scale:
                if (q.AnswerKind != TReviewQuestion::Kind::Scale || a.Value < 1 || a.Value > 5)
                    return invalid(q.Id);
                value = (a.Value - 1) / 4.0;
                break;
            }
            // A yes of weight 2 and a scale point 3 of weight 1 give (2 + 0.5) / 3, which is about
            // 83.3 for a MaxScore of 100.
            weighted += q.Weight * value;
            weights += q.Weight;
            ++r.Counted;
        }
    }
    // Guards the division when nothing was counted. After a critical failure Score stays 0 while
    // the counts remain filled in.
    if (!r.CriticalFailed && weights > 0)
        r.Score = r.MaxScore * weighted / weights;
    return r;
}
