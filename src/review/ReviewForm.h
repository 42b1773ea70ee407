#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// An evaluation form, read from a JSON file of the forms folder:
//   {"id": "call-quality", "version": 2, "title": "…", "max_score": 100,
//    "sections": [{"title": "…", "questions": [
//        {"id": "greeting", "text": "…", "weight": 2, "kind": "yes_no",
//         "critical": false, "not_applicable": true}, …]}, …]}
// "kind" is "yes_no" or "scale" (1 to 5); "weight" a number above 0 (up to kMaxWeight);
// "critical" (yes/no questions only: "no" makes the whole score 0) and "not_applicable" (the
// answer "not applicable" is allowed) are optional and false by default. Question ids are unique
// within the form; an evaluation names its answers by them. "max_score" is optional (100).
struct TReviewQuestion
{
    enum class Kind { YesNo, Scale };
    QString Id;
    QString Text;
    double Weight = 1;
    Kind AnswerKind = Kind::YesNo;
    bool Critical = false;
    bool NotApplicableAllowed = false;
};

struct TReviewSection
{
    QString Title;
    std::vector<TReviewQuestion> Questions;
};

// Why a form was refused, and where: Path names the place ("sections[1].questions[0].weight").
struct TFormError
{
    enum class Code {
        None,
        NotJson,       // Detail: the parser's message
        NotAnObject,   // the place holds no JSON object
        Missing,       // a required field is missing
        WrongType,     // a field holds the wrong kind of value
        BadValue,      // a field's value is out of its range
        UnknownKind,   // "kind" is neither "yes_no" nor "scale"
        DuplicateId,   // a question id given twice
        CriticalScale, // a scale question marked critical
        NoQuestions,   // no section holds a question
    };
    Code ErrorCode = Code::None;
    QString Path;
    QString Detail;
    // For the supervisor, from the message table.
    QString Text() const;
};

class TReviewForm
{
public:
    static constexpr double kMaxWeight = 1000;
    static constexpr double kDefaultMaxScore = 100;
    static constexpr qsizetype kMaxFileBytes = 1 << 20;

    // Null form and the error when the bytes are no valid form.
    static TReviewForm Parse(const QByteArray& json, TFormError* error);

    bool IsNull() const { return m_id.isEmpty(); }
    QString Id() const { return m_id; }
    int Version() const { return m_version; }
    QString Title() const { return m_title; }
    double MaxScore() const { return m_maxScore; }
    const std::vector<TReviewSection>& Sections() const { return m_sections; }
    // The question with this id, or null.
    const TReviewQuestion* Question(const QString& id) const;

private:
    QString m_id;
    int m_version = 0;
    QString m_title;
    double m_maxScore = kDefaultMaxScore;
    std::vector<TReviewSection> m_sections;
};
