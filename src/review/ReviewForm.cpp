/*
 * Reads the bytes of a form file into a TReviewForm or into one error that names the place. Parse
 * walks the JSON from the root through the sections to their questions, and the readers of TParser
 * check the fields on the way. The first failure ends the walk with a null form, so a caller gets
 * no half-read one. The error stays a code, a path and a detail until Text finds its words in the
 * message table.
 */
#include "ReviewForm.h"

#include "ReviewMessages.h"
#include "uTranslatorStrings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

namespace {

// Readers for single fields that share one error slot. Each returns false once it has recorded its
// error, so Parse can chain them with || and stop at the first failure. A later Fail would
// overwrite the earlier error, so the chain must not go on after a false.
class TParser
{
public:
    explicit TParser(TFormError* error) : m_error(error) {}

    // Returns false in every case, so a check can fail and leave in one statement. The error
    // pointer may be null when the caller does not want the reason.
    bool Fail(TFormError::Code code, const QString& path, const QString& detail = {})
    {
        if (m_error)
            *m_error = TFormError{code, path, detail};
        return false;
    }
    static QString At(const QString& path, const QString& field)
    {
        return path.isEmpty() ? field : path + QLatin1Char('.') + field;
    }
    bool Text(const QJsonObject& o, const QString& path, const char* field, bool required, QString* to)
    {
        const QString name = QString::fromLatin1(field);
        const QJsonValue v = o.value(name);
        // An absent optional field leaves *to as it was, which is how the defaults of the structs
        // survive. A JSON null is not "undefined": it goes on to the type check and is refused.
        if (v.isUndefined())
            return !required || Fail(TFormError::Code::Missing, At(path, name));
        if (!v.isString())
            return Fail(TFormError::Code::WrongType, At(path, name));
        *to = v.toString().trimmed();
        // Tested after trimming, so a required text of blanks alone is a bad value, not a missing
        // field.
        if (required && to->isEmpty())
            return Fail(TFormError::Code::BadValue, At(path, name));
        return true;
    }
    bool Flag(const QJsonObject& o, const QString& path, const char* field, bool* to)
    {
        const QString name = QString::fromLatin1(field);
        const QJsonValue v = o.value(name);
        if (v.isUndefined())
            return true;
        if (!v.isBool())
            return Fail(TFormError::Code::WrongType, At(path, name));
        *to = v.toBool();
        return true;
    }
    // The range leaves out low and includes high: with 0 and 1000 a weight of 0 is refused and
    // 1000 is accepted.
    bool Number(const QJsonObject& o, const QString& path, const char* field, bool required, double low, double high,
                double* to)
    {
        const QString name = QString::fromLatin1(field);
        const QJsonValue v = o.value(name);
        if (v.isUndefined())
            return !required || Fail(TFormError::Code::Missing, At(path, name));
        if (!v.isDouble())
            return Fail(TFormError::Code::WrongType, At(path, name));
        const double d = v.toDouble();
        if (!std::isfinite(d) || d <= low || d > high)
            return Fail(TFormError::Code::BadValue, At(path, name));
        *to = d;
        return true;
    }
    bool Array(const QJsonObject& o, const QString& path, const char* field, QJsonArray* to)
    {
        const QString name = QString::fromLatin1(field);
        const QJsonValue v = o.value(name);
        if (v.isUndefined())
            return Fail(TFormError::Code::Missing, At(path, name));
        if (!v.isArray())
            return Fail(TFormError::Code::WrongType, At(path, name));
        *to = v.toArray();
        return true;
    }

private:
    TFormError* m_error;
};

} // namespace

QString TFormError::Text() const
{
    int n = 0;
    switch (ErrorCode) {
    case Code::None:
        return {};
    case Code::NotJson:
        n = ReviewMsg::FormNotJson;
        break;
    case Code::NotAnObject:
        n = ReviewMsg::FormNotAnObject;
        break;
    case Code::Missing:
        n = ReviewMsg::FormMissing;
        break;
    case Code::WrongType:
        n = ReviewMsg::FormWrongType;
        break;
    case Code::BadValue:
        n = ReviewMsg::FormBadValue;
        break;
    case Code::UnknownKind:
        n = ReviewMsg::FormUnknownKind;
        break;
    case Code::DuplicateId:
        n = ReviewMsg::FormDuplicateId;
        break;
    case Code::CriticalScale:
        n = ReviewMsg::FormCriticalScale;
        break;
    case Code::NoQuestions:
        n = ReviewMsg::FormNoQuestions;
        break;
    }
    QString what = Message(n);
    if (!Detail.isEmpty())
        what += QStringLiteral(" (") + Detail + QLatin1Char(')');
    // Both arguments go in with one call, so a "%1" or "%2" inside the detail, which can be text
    // from the form file, is not taken for a marker.
    return Path.isEmpty() ? what : Message(ReviewMsg::FormErrorAt).arg(Path, what);
}

TReviewForm TReviewForm::Parse(const QByteArray& json, TFormError* error)
{
    // Cleared first, so after a successful read the caller finds Code::None and not the error of
    // an earlier form.
    if (error)
        *error = {};
    TParser p(error);
    // The size is checked before the JSON is parsed, so an oversized file never becomes a document
    // in memory.
    if (json.size() > kMaxFileBytes) {
        p.Fail(TFormError::Code::BadValue, {}, QString::number(json.size()));
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        p.Fail(TFormError::Code::NotJson, {},
               parseError.errorString() + QStringLiteral(", ") + QString::number(parseError.offset));
        return {};
    }
    if (!doc.isObject()) {
        p.Fail(TFormError::Code::NotAnObject, {});
        return {};
    }
    const QJsonObject root = doc.object();
    TReviewForm form;
    QString id;
    double version = 0;
    QJsonArray sections;
    // The order of the calls decides which error is reported when several fields are wrong.
    // Without "max_score" the form keeps kDefaultMaxScore.
    if (!p.Text(root, {}, "id", true, &id) || !p.Number(root, {}, "version", true, 0, 1e9, &version) ||
        !p.Text(root, {}, "title", true, &form.m_title) ||
        !p.Number(root, {}, "max_score", false, 0, 1e6, &form.m_maxScore) || !p.Array(root, {}, "sections", &sections))
        return {};
    // JSON numbers are doubles: 2.0 passes as version 2, while 2.5 is refused. The limit of 1e9
    // above keeps the conversion to int in range.
    if (version != std::floor(version)) {
        p.Fail(TFormError::Code::BadValue, QStringLiteral("version"));
        return {};
    }
    form.m_version = int(version);
    // One set for the whole form, not one for each section, since answers name a question by its
    // id alone.
    QSet<QString> ids;
    int questions = 0;
    for (qsizetype s = 0; s < sections.size(); ++s) {
        const QString sectionPath = QStringLiteral("sections[%1]").arg(s);
        if (!sections[s].isObject()) {
            p.Fail(TFormError::Code::NotAnObject, sectionPath);
            return {};
        }
        const QJsonObject so = sections[s].toObject();
        TReviewSection section;
        QJsonArray qs;
        if (!p.Text(so, sectionPath, "title", true, &section.Title) || !p.Array(so, sectionPath, "questions", &qs))
            return {};
        for (qsizetype i = 0; i < qs.size(); ++i) {
            const QString path = sectionPath + QStringLiteral(".questions[%1]").arg(i);
            if (!qs[i].isObject()) {
                p.Fail(TFormError::Code::NotAnObject, path);
                return {};
            }
            const QJsonObject qo = qs[i].toObject();
            TReviewQuestion q;
            QString kind;
            if (!p.Text(qo, path, "id", true, &q.Id) || !p.Text(qo, path, "text", true, &q.Text) ||
                !p.Number(qo, path, "weight", true, 0, kMaxWeight, &q.Weight) ||
                !p.Text(qo, path, "kind", true, &kind) || !p.Flag(qo, path, "critical", &q.Critical) ||
                !p.Flag(qo, path, "not_applicable", &q.NotApplicableAllowed))
                return {};
            if (kind == QLatin1String("yes_no")) {
                q.AnswerKind = TReviewQuestion::Kind::YesNo;
            } else if (kind == QLatin1String("scale")) {
                q.AnswerKind = TReviewQuestion::Kind::Scale;
            } else {
                p.Fail(TFormError::Code::UnknownKind, TParser::At(path, QStringLiteral("kind")), kind);
                return {};
            }
            // Needs two fields of the question, so it waits until the kind is known.
            if (q.Critical && q.AnswerKind != TReviewQuestion::Kind::YesNo) {
                p.Fail(TFormError::Code::CriticalScale, TParser::At(path, QStringLiteral("critical")));
                return {};
            }
            // The ids are compared trimmed but with their case: "greeting" and " greeting " clash,
            // "Greeting" is another id.
            if (ids.contains(q.Id)) {
                p.Fail(TFormError::Code::DuplicateId, TParser::At(path, QStringLiteral("id")), q.Id);
                return {};
            }
            ids.insert(q.Id);
            section.Questions.push_back(q);
            ++questions;
        }
        form.m_sections.push_back(std::move(section));
    }
    // A section without questions is accepted; only a form with none at all is refused.
    if (questions == 0) {
        p.Fail(TFormError::Code::NoQuestions, QStringLiteral("sections"));
        return {};
    }
    form.m_id = id;
    return form;
}

// The pointer leads into the form's own vectors, so it is good only while this form lives and is
// not assigned to. Ids are matched with their case.
const TReviewQuestion* TReviewForm::Question(const QString& id) const
{
    for (const TReviewSection& s : m_sections)
        for (const TReviewQuestion& q : s.Questions)
            if (q.Id == id)
                return &q;
    return nullptr;
}
