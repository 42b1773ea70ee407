#pragma once

#include "FormScore.h"
#include "ReviewForm.h"

#include <QTreeWidget>

// An evaluation form to fill: its sections and questions, each question with a box of the
// answers it allows ("—" for not answered yet, yes, no, not applicable where the form allows it,
// or the points 1 to 5).
class TEvaluationTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TEvaluationTree(QWidget* parent = nullptr);

    // The form (the caller keeps it) with these answers chosen; null shows nothing.
    void ShowForm(const TReviewForm* form, const TReviewAnswers& answers);
    const TReviewForm* Form() const { return m_form; }
    TReviewAnswers Answers() const;
    // Chooses an answer as the supervisor would; false when the question or answer is not offered.
    bool Choose(const QString& questionId, const TReviewAnswer& answer);

signals:
    void answersChanged();

private:
    const TReviewForm* m_form = nullptr;
};
