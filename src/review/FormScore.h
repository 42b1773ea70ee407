#pragma once

#include "ReviewForm.h"

#include <QHash>
#include <QString>

// One answer to one question: yes, no, not applicable, or a point of the 1–5 scale.
struct TReviewAnswer
{
    enum class Kind { Yes, No, NotApplicable, Scale };
    Kind AnswerKind = Kind::NotApplicable;
    int Value = 0; // 1..5 for Scale

    static TReviewAnswer Yes() { return {Kind::Yes, 0}; }
    static TReviewAnswer No() { return {Kind::No, 0}; }
    static TReviewAnswer NotApplicable() { return {Kind::NotApplicable, 0}; }
    static TReviewAnswer Scale(int v) { return {Kind::Scale, v}; }
    bool operator==(const TReviewAnswer&) const = default;
};

// Answers by question id.
using TReviewAnswers = QHash<QString, TReviewAnswer>;

// The score a form gives its answers:
//   each answered question counts with a value from 0 to 1: yes 1, no 0, scale point p (p - 1) / 4;
//   score = max_score x (sum of weight x value) / (sum of weight), both sums over the questions
//   answered with yes, no or a scale point; "not applicable" and unanswered questions are left out
//   of both sums (they neither help nor hurt);
//   any critical question answered "no" makes the score 0 (CriticalFailed);
//   with nothing counted the score is 0 and Counted is 0.
// An answer that does not fit its question (a scale point to a yes/no question, a point outside
// 1–5, "not applicable" where the form does not allow it, an id the form does not have) makes
// the answers invalid: Valid is false, the score 0, and Invalid names the first such question.
struct TFormScore
{
    double Score = 0;
    double MaxScore = 0;
    bool CriticalFailed = false;
    int Counted = 0;
    int NotApplicable = 0;
    int Unanswered = 0;
    bool Valid = true;
    QString Invalid;

    static TFormScore Of(const TReviewForm& form, const TReviewAnswers& answers);
};
