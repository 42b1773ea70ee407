// Evaluation forms come from files anyone with the folder can write: whatever the bytes, Parse
// answers (a form or an error with its place), and a form it accepts scores any answers within
// 0 and its maximum.
#include "FormScore.h"
#include "ReviewForm.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFormError error;
    const TReviewForm form =
        TReviewForm::Parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    if (form.IsNull()) {
        if (error.ErrorCode == TFormError::Code::None)
            std::abort();
        return 0;
    }
    // Answers chosen by the input's bytes, one per question.
    TReviewAnswers answers;
    size_t at = 0;
    for (const TReviewSection& s : form.Sections())
        for (const TReviewQuestion& q : s.Questions) {
            const uint8_t b = data[at++ % size];
            if (b % 4 == 3)
                continue;
            answers[q.Id] = q.AnswerKind == TReviewQuestion::Kind::Scale ? TReviewAnswer::Scale(1 + b % 5)
                            : b % 2                                      ? TReviewAnswer::Yes()
                                                                         : TReviewAnswer::No();
        }
    const TFormScore score = TFormScore::Of(form, answers);
    if (!score.Valid || score.Score < 0 || score.Score > form.MaxScore() * (1 + 1e-9))
        std::abort();
    return 0;
}
