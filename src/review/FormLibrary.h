#pragma once

#include "ReviewForm.h"

#include <QString>
#include <vector>

// The forms of the forms folder ([Review] Forms): every "*.json" file in it, each one form. All
// versions of a form are kept, since an evaluation is shown with the version it was made with;
// a new evaluation takes the highest. A file that is no valid form is listed with its error and
// skipped; so is a second file with the same id and version.
class TFormLibrary
{
public:
    struct TFileError
    {
        QString File;
        TFormError Error;
    };

    void Load(const QString& folder);

    const std::vector<TReviewForm>& Forms() const { return m_forms; }
    const std::vector<TFileError>& Errors() const { return m_errors; }
    // The highest version of the form, or null.
    const TReviewForm* Latest(const QString& id) const;
    const TReviewForm* Find(const QString& id, int version) const;

private:
    std::vector<TReviewForm> m_forms;
    std::vector<TFileError> m_errors;
};
