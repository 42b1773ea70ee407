/*
 * Lays out one stored evaluation as a flat list of labelled lines for a printer, and names the
 * file for it. Lines joins three sources: the evaluation row, the form that words its questions,
 * and the notes of the same recording. The answers are parsed from JSON and looked up by question
 * id, and those the form does not claim are listed after its sections. The scores and the critical
 * result are taken from the row as stored, not worked out again from the answers.
 */
#include "EvaluationSheet.h"

#include "RecordingName.h"
#include "uTranslatorStrings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

// Message numbers: kept from the reports and the review, and the sheet's own.
constexpr int kOperator = 44;
constexpr int kRecordTime = 45;
constexpr int kRecording = 306;
constexpr int kReviewer = 307;
constexpr int kReviewedAt = 308;
constexpr int kScore = 310;
constexpr int kMaxScore = 311;
constexpr int kCriticalFailed = 312;
constexpr int kYes = 313;
constexpr int kTags = 461;
constexpr int kNo = 462;
constexpr int kNotApplicable = 463;
constexpr int kScalePoint = 464;
constexpr int kUnanswered = 465;
constexpr int kWeight = 466;
constexpr int kCriticalMark = 467;
constexpr int kMissingForm = 468;
constexpr int kNotInForm = 469;
constexpr int kNotes = 470;
constexpr int kComment = 471;
constexpr int kDeleted = 478;
constexpr int kTitle = 479;

QString Number(double v)
{
    // Rounded to one decimal, a trailing zero dropped and a decimal comma set: 2.0 gives "2", 2.5
    // gives "2,5". The ".0" must be cut before the point is replaced, as the test looks for a
    // point.
    QString t = QString::number(v, 'f', 1);
    if (t.endsWith(QLatin1String(".0")))
        t.chop(2);
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString Stamp(const QDateTime& t, const QTimeZone& zone)
{
    return t.isValid() ? t.toTimeZone(zone).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString();
}

// The kept answer as the sheet words it: "yes", "no", "na" or a scale point.
QString AnswerText(const QJsonValue& a)
{
    // Looking up an id the answers lack gives an undefined value. It is tested first because
    // toString() would turn it into an empty text, and the sheet would show a blank instead of
    // "unanswered".
    if (a.isUndefined())
        return Message(kUnanswered);
    if (a.isDouble())
        return Message(kScalePoint).arg(a.toInt());
    const QString word = a.toString();
    if (word == QLatin1String("yes"))
        return Message(kYes);
    if (word == QLatin1String("no"))
        return Message(kNo);
    if (word == QLatin1String("na"))
        return Message(kNotApplicable);
    // A word outside the known three is shown as it was stored rather than dropped.
    return RecordingName::Shown(word.toUtf8());
}

TSheetLine Line(TSheetLine::Kind kind, const QString& label, const QString& value, const QString& weight = {})
{
    TSheetLine l;
    l.What = kind;
    l.Label = label;
    l.Value = value;
    l.Weight = weight;
    return l;
}

} // namespace

QString TEvaluationSheet::Moment(int64_t ms)
{
    // Whole seconds, rounded down, with negative moments held at zero: 65999 ms is 65 s and gives
    // "1:05"; -5 gives "0:00". Minutes are not wrapped into hours.
    const int64_t s = std::max<int64_t>(ms, 0) / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

std::vector<TSheetLine> TEvaluationSheet::Lines(const ReviewRow& e, const std::vector<ReviewRow>& notes,
                                                const TReviewForm* form, const QTimeZone& zone)
{
    using K = TSheetLine::Kind;
    std::vector<TSheetLine> out;
    const auto field = [&](int label, const QString& value) { out.push_back(Line(K::Field, Message(label), value)); };
    // Without a form, or with one that has no title, the name stored in the evaluation stands in.
    const QString title = form && !form->Title().isEmpty() ? form->Title() : e.Form;
    out.push_back(Line(K::Title, {}, Message(kTitle).arg(title).arg(e.FormVersion)));
    // The line stays on the sheet with an empty value when no operator number above zero is known.
    field(kOperator, e.Operator > 0 ? QString::number(e.Operator) : QString());
    QString recording = RecordingName::Shown(e.Recording);
    if (e.RecordingDeleted)
        recording += QStringLiteral(" (%1)").arg(Message(kDeleted));
    field(kRecording, recording);
    field(kRecordTime, Stamp(e.RecordedAt, zone));
    field(kReviewer, QString::number(e.Reviewer));
    field(kReviewedAt, Stamp(e.ReviewedAt, zone));

    // Text that does not parse as a JSON object yields an empty one: each question of the form
    // then reads as unanswered, and the rest of the sheet is still built.
    const QJsonObject answers = QJsonDocument::fromJson(e.Answers.toUtf8()).object();
    QStringList rest = answers.keys(); // the answers the form does not ask for
    if (form) {
        for (const TReviewSection& s : form->Sections()) {
            out.push_back(Line(K::Section, {}, s.Title));
            for (const TReviewQuestion& q : s.Questions) {
                const QJsonValue a = answers.value(q.Id);
                // Claimed ids are struck off here, so what remains after the loop is what the form
                // does not ask for.
                rest.removeAll(q.Id);
                TSheetLine line = Line(K::Question, q.Text, AnswerText(a), Message(kWeight).arg(Number(q.Weight)));
                if (q.Critical)
                    line.Weight += QStringLiteral(", ") + Message(kCriticalMark);
                line.Critical = q.Critical;
                // Only an explicit "no" fails a critical question; "na" or a missing answer does
                // not.
                line.Failed = q.Critical && a.toString() == QLatin1String("no");
                out.push_back(std::move(line));
            }
        }
        if (!rest.isEmpty())
            out.push_back(Line(K::Section, {}, Message(kNotInForm)));
    } else {
        // With no form nothing was struck off, so the loop below lists all the answers by id under
        // this remark.
        out.push_back(Line(K::Remark, {}, Message(kMissingForm).arg(e.Form).arg(e.FormVersion)));
    }
    for (const QString& id : rest)
        out.push_back(Line(K::Question, RecordingName::Shown(id.toUtf8()), AnswerText(answers.value(id))));

    out.push_back(Line(K::Score, Message(kScore), Number(e.Score)));
    out.push_back(Line(K::Score, Message(kMaxScore), Number(e.MaxScore)));
    // Uses the flag kept with the evaluation, so the line holds even when the form is gone and no
    // question could be marked critical.
    TSheetLine critical = Line(K::Score, Message(kCriticalFailed), Message(e.CriticalFailed ? kYes : kNo));
    critical.Failed = e.CriticalFailed;
    out.push_back(std::move(critical));
    if (!e.Text.isEmpty())
        field(kComment, e.Text);
    if (!e.Tags.isEmpty())
        field(kTags, e.Tags.join(QStringLiteral(", ")));

    // Pointers into the caller's notes, which spare copying the rows and are used only within this
    // call.
    std::vector<const ReviewRow*> mine;
    for (const ReviewRow& n : notes)
        if (n.What == ReviewRow::Kind::Note && n.RecordingId == e.RecordingId)
            mine.push_back(&n);
    std::stable_sort(mine.begin(), mine.end(), [](const ReviewRow* a, const ReviewRow* b) {
        // By start, then by end, so a note on a single moment comes before a span that begins
        // there. Equal ones keep the order given.
        return a->StartMs != b->StartMs ? a->StartMs < b->StartMs : a->EndMs < b->EndMs;
    });
    if (!mine.empty())
        out.push_back(Line(K::Notes, {}, Message(kNotes)));
    for (const ReviewRow* n : mine) {
        // An end at or before the start means a single moment. A note from 65000 to 80000 ms is
        // labelled "1:05–1:20", one from 65000 to 65000 just "1:05".
        const QString at =
            n->EndMs > n->StartMs ? Moment(n->StartMs) + QChar(0x2013) + Moment(n->EndMs) : Moment(n->StartMs);
        out.push_back(Line(K::Note, at, n->Text));
    }
    return out;
}

QString TEvaluationSheet::FileName(const ReviewRow& e)
{
    // The recording's time is written in the machine's local zone, not the zone passed to Lines.
    // Without a valid time the evaluation's id takes its place: operator 12 and id 345 give
    // "zol-evaluation-12-345.pdf".
    return QStringLiteral("zol-evaluation-%1-%2.pdf")
        .arg(e.Operator > 0 ? e.Operator : 0)
        .arg(e.RecordedAt.isValid() ? e.RecordedAt.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
                                    : QString::number(e.Id));
}
