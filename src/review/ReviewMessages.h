/*
 * Names the review's texts by their numbers in the message table; TFormError::Text picks among the
 * Form ones by error code.
 */
#pragma once

// The review's texts in the message table, by number.
namespace ReviewMsg {
// A number and its text in the table belong together: changing a number here alone makes another
// text appear.
constexpr int TabReviews = 300;
constexpr int Week = 301;
constexpr int Evaluations = 302;
constexpr int AverageScore = 303;
constexpr int LowestScore = 304;
constexpr int CriticalFailures = 305;
constexpr int Recording = 306;
constexpr int Reviewer = 307;
constexpr int ReviewedAt = 308;
constexpr int Form = 309;
constexpr int Score = 310;
constexpr int MaxScore = 311;
constexpr int CriticalFailed = 312;
constexpr int Yes = 313;
// Text fills both markers in one call.
constexpr int FormErrorAt = 314; // "%1: %2": the place, what is wrong
constexpr int FormNotJson = 315;
constexpr int FormNotAnObject = 316;
constexpr int FormMissing = 317;
constexpr int FormWrongType = 318;
constexpr int FormBadValue = 319;
constexpr int FormUnknownKind = 320;
constexpr int FormDuplicateId = 321;
constexpr int FormCriticalScale = 322;
constexpr int FormNoQuestions = 323;
constexpr int WeekOf = 324; // "%1–%2"
} // namespace ReviewMsg
