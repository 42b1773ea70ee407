/*
 * Reads a folder of JSON forms into memory and looks them up by id and version. Load replaces the
 * forms and the errors together; the lookups return pointers into m_forms, so a pointer holds only
 * until the next Load.
 */
#include "FormLibrary.h"

#include <QDir>
#include <QFile>

void TFormLibrary::Load(const QString& folder)
{
    m_forms.clear();
    m_errors.clear();
    const QDir dir(folder);
    // Sorted by name, which decides duplicates: of two files with the same id and version, the
    // first by name is kept and the later one is listed as an error.
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        TFormError error;
        if (!f.open(QIODevice::ReadOnly)) {
            error.ErrorCode = TFormError::Code::NotJson;
            error.Detail = f.errorString();
            m_errors.push_back({name, error});
            continue;
        }
        // Read one byte past the limit so an oversized file is refused, never read whole.
        const TReviewForm form = TReviewForm::Parse(f.read(TReviewForm::kMaxFileBytes + 1), &error);
        if (form.IsNull()) {
            m_errors.push_back({name, error});
            continue;
        }
        if (Find(form.Id(), form.Version())) {
            m_errors.push_back({name, TFormError{TFormError::Code::DuplicateId, QStringLiteral("version"),
                                                 form.Id() + QLatin1Char(' ') + QString::number(form.Version())}});
            continue;
        }
        m_forms.push_back(form);
    }
}

const TReviewForm* TFormLibrary::Latest(const QString& id) const
{
    const TReviewForm* best = nullptr;
    // Load keeps id and version pairs unique, so two forms cannot tie here; versions 1, 3, 2 give
    // 3.
    for (const TReviewForm& f : m_forms)
        if (f.Id() == id && (!best || f.Version() > best->Version()))
            best = &f;
    return best;
}

const TReviewForm* TFormLibrary::Find(const QString& id, int version) const
{
    for (const TReviewForm& f : m_forms)
        if (f.Id() == id && f.Version() == version)
            return &f;
    return nullptr;
}
