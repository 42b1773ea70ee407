/*
 * Keeps evaluations, notes and tags of recordings in SQL tables, each call running named
 * statements over one connection. Open comes first: it connects, migrates the schema and creates
 * m_statements, and until then Query yields null and the calls answer with failure or nothing. A
 * caller's recording key is turned into a row id by Find, or by Keep where a save may add the
 * recording. Saves of evaluations, notes and tags run inside InTransaction, so a newly added
 * recording row and what refers to it are stored together or not at all. Column and placeholder
 * positions here must agree with the SQL texts.
 */
#include "SqlReviewStore.h"

#include "HistorySchema.h"
#include "RecordingMatch.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// An invalid time becomes a NULL that still carries the integer type, so it is stored as "no time"
// and not as some number. A valid one is stored as UTC milliseconds: one second after the epoch
// gives 1000.
QVariant Ms(const QDateTime& t)
{
    return t.isValid() ? QVariant(qint64(t.toMSecsSinceEpoch())) : QVariant(QMetaType::fromType<qint64>());
}

// Reverses Ms: NULL comes back as an invalid QDateTime. Without the null test toLongLong would
// give 0 and the missing time would read as 1970.
QDateTime Time(const QVariant& v)
{
    return v.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(v.toLongLong());
}

// Writes the answers as one JSON object from answer key to value, for example {"a":"yes","b":3}.
// Choices become strings and a scale answer becomes a number; Answers relies on that difference in
// type to tell them apart, so both functions must change together.
QString AnswersText(const TReviewAnswers& answers)
{
    QJsonObject o;
    for (auto it = answers.begin(); it != answers.end(); ++it) {
        switch (it->AnswerKind) {
        case TReviewAnswer::Kind::Yes:
            o.insert(it.key(), QStringLiteral("yes"));
            break;
        case TReviewAnswer::Kind::No:
            o.insert(it.key(), QStringLiteral("no"));
            break;
        case TReviewAnswer::Kind::NotApplicable:
            o.insert(it.key(), QStringLiteral("na"));
            break;
        case TReviewAnswer::Kind::Scale:
            o.insert(it.key(), it->Value);
            break;
        }
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Reads back what AnswersText wrote. Text that is not a JSON object yields no answers, because the
// parsed document then gives an empty object. A string other than "yes" or "no" is taken as not
// applicable, as is a value of another JSON type that is not a number.
TReviewAnswers Answers(const QString& text)
{
    TReviewAnswers out;
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        // The type is tested before the words, since toString gives an empty string for a number
        // and a scale answer would end up as not applicable.
        if (it->isDouble())
            out.insert(it.key(), TReviewAnswer::Scale(it->toInt()));
        else if (it->toString() == QLatin1String("yes"))
            out.insert(it.key(), TReviewAnswer::Yes());
        else if (it->toString() == QLatin1String("no"))
            out.insert(it.key(), TReviewAnswer::No());
        else
            out.insert(it.key(), TReviewAnswer::NotApplicable());
    }
    return out;
}

// Qt binds a null QString as NULL: an empty text is stored as one.
QString Text(const QString& s)
{
    return s.isNull() ? QString::fromLatin1("") : s;
}

// Expects name, size and time in three neighbouring columns: with first = 1 they are columns 1, 2
// and 3. A statement whose rows are read through this must select them in that order.
TRecordingKey KeyAt(const QSqlQuery& q, int first)
{
    return {q.value(first).toByteArray(), q.value(first + 1).toLongLong(), Time(q.value(first + 2))};
}

} // namespace

// Only picks the connection's name; nothing is connected before Open. A name of its own keeps this
// store apart from other connections in Qt's global list.
TSqlReviewStore::TSqlReviewStore(THistoryDatabase where)
    : m_where(std::move(where)), m_connection(THistoryDatabase::UniqueConnectionName("reviews"))
{
}

// The statements go first because they hold queries and a database handle on this connection, and
// Qt requires those to be gone before a connection is removed.
TSqlReviewStore::~TSqlReviewStore()
{
    m_statements.reset();
    THistoryDatabase::CloseConnection(m_connection);
}

bool TSqlReviewStore::Open(QString* error)
{
    // The history store makes the file, the user's alone; this store never creates one.
    if (m_where.Backend == THistoryDatabase::Kind::SQLite && !QFileInfo::exists(m_where.File)) {
        if (error)
            *error = QStringLiteral("no history database at %1").arg(m_where.File);
        return false;
    }
    // A local handle, so the early returns below leave m_statements null and the store counts as
    // not open.
    QString why;
    QSqlDatabase db = m_where.Open(m_connection, false, &why);
    if (!db.isOpen()) {
        if (error)
            *error = why;
        return false;
    }
    const THistorySchema::Outcome outcome = THistorySchema::Migrate(db, m_where.SqlFolder());
    if (outcome.What != THistorySchema::Result::Ready) {
        if (error)
            *error = outcome.Message;
        // This handle still refers to the connection. Assigning an empty one lets go of it, so
        // that the connection can be closed while db is still in scope.
        db = QSqlDatabase();
        THistoryDatabase::CloseConnection(m_connection);
        return false;
    }
    // Created last, after the schema is ready: a non-null m_statements is what Query and
    // InTransaction take as "open".
    m_statements = std::make_unique<THistoryStatements>(db, m_where.SqlFolder());
    return true;
}

// Null means the store is not open or the statement could not be had, with the reason in m_error.
// The query stays the property of m_statements; callers bind, execute and finish it but must not
// delete it.
QSqlQuery* TSqlReviewStore::Query(const char* name) const
{
    if (!m_statements) {
        m_error = QStringLiteral("the review store is not open");
        return nullptr;
    }
    return m_statements->Get(QLatin1String(name), &m_error);
}

// Accepts the null that Query may return, and then leaves m_error alone so that the reason Query
// gave survives.
bool TSqlReviewStore::Exec(QSqlQuery* q) const
{
    if (!q)
        return false;
    if (!q->exec()) {
        m_error = q->lastError().text();
        return false;
    }
    return true;
}

// Commits when work returns true and rolls back when it returns false or the commit itself fails.
// Work must not call InTransaction again, as Qt's transactions do not nest.
bool TSqlReviewStore::InTransaction(const std::function<bool()>& work)
{
    if (!m_statements)
        return false;
    QSqlDatabase& db = m_statements->Database();
    if (!db.transaction()) {
        m_error = db.lastError().text();
        return false;
    }
    if (!work() || !db.commit()) {
        db.rollback();
        return false;
    }
    return true;
}

// Narrows the candidates by exact size in SQL and leaves the final choice to recordingmatch. A
// result with Id -1 stands for both "no match" and a failed statement.
TSqlReviewStore::Kept TSqlReviewStore::Find(const TRecordingKey& recording) const
{
    QSqlQuery* q = Query("review_recordings_sized");
    if (!q)
        return {};
    q->bindValue(0, qint64(recording.Size));
    if (!Exec(q))
        return {};
    // The two vectors grow in step, so the index found among the keys also picks the id and the
    // deleted mark.
    std::vector<TRecordingKey> keys;
    std::vector<Kept> kept;
    while (q->next()) {
        keys.push_back(KeyAt(*q, 1));
        kept.push_back({q->value(0).toLongLong(), q->value(4).toInt() != 0});
    }
    // Ends the read before the caller runs its next statement; an unfinished SELECT can hold a
    // lock in SQLite.
    q->finish();
    const int i = recordingmatch::Find(keys, recording);
    return i < 0 ? Kept{} : kept[size_t(i)];
}

// Called by the saves from within their transaction, so a recording added here disappears again if
// the rest of the save fails. One already kept is returned with its deleted mark and not inserted
// a second time.
TSqlReviewStore::Kept TSqlReviewStore::Keep(const TRecordingKey& recording)
{
    const Kept found = Find(recording);
    if (found.Id >= 0)
        return found;
    QSqlQuery* q = Query("review_recording_insert");
    if (!q)
        return {};
    q->bindValue(0, recording.Name);
    q->bindValue(1, qint64(recording.Size));
    q->bindValue(2, Ms(recording.RecordedAt));
    // The insert is expected to return a row holding the new id, hence next() after a statement
    // that writes.
    if (!Exec(q) || !q->next())
        return {};
    const Kept added{q->value(0).toLongLong(), false};
    q->finish();
    return added;
}

// Id 0 means a new evaluation, which gets an id and revision 1. Otherwise a further state is
// inserted under the same id with the stored revision plus one: 3 in the database is saved as 4,
// whatever number the caller holds. The work is done on a copy, so after a failure or rollback e
// still has its old id and revision.
bool TSqlReviewStore::SaveEvaluation(TEvaluation& e)
{
    TEvaluation saved = e;
    const bool ok = InTransaction([&] {
        int64_t recording = -1;
        if (saved.Id == 0) {
            const Kept r = Keep(saved.Recording);
            QSqlQuery* q = r.Id >= 0 ? Query("review_evaluation_insert") : nullptr;
            if (!q)
                return false;
            q->bindValue(0, qint64(r.Id));
            if (!Exec(q) || !q->next())
                return false;
            saved.Id = q->value(0).toLongLong();
            q->finish();
            saved.Revision = 1;
            saved.RecordingDeleted = r.Deleted;
        } else {
            QSqlQuery* q = Query("review_evaluation_recording");
            if (!q)
                return false;
            q->bindValue(0, qint64(saved.Id));
            if (!Exec(q))
                return false;
            if (!q->next()) {
                m_error = QStringLiteral("no evaluation %1").arg(saved.Id);
                return false;
            }
            recording = q->value(0).toLongLong();
            // The deleted mark and revision come from the database and replace the caller's, which
            // may be out of date.
            saved.RecordingDeleted = q->value(1).toInt() != 0;
            saved.Revision = q->value(2).toInt() + 1;
            q->finish();
            // The key passed in must lead to the recording the evaluation was made for; otherwise
            // a save with a mixed-up key would return an evaluation naming the wrong recording.
            if (Find(saved.Recording).Id != recording) {
                m_error = QStringLiteral("evaluation %1 belongs to another recording").arg(saved.Id);
                return false;
            }
        }
        QSqlQuery* s = Query("review_state_insert");
        if (!s)
            return false;
        // Bound by position, so this order is that of the placeholders in review_state_insert.
        // Text turns null strings into empty ones, which keeps them from being bound as NULL.
        const QVariantList values{
            qint64(saved.Id),    saved.Revision,     saved.OperatorNumber, saved.Evaluator,
            Ms(saved.At),        Text(saved.FormId), saved.FormVersion,    AnswersText(saved.Answers),
            Text(saved.Comment), saved.Score,        saved.MaxScore,       saved.CriticalFailed ? 1 : 0};
        for (int i = 0; i < values.size(); ++i)
            s->bindValue(i, values[i]);
        return Exec(s);
    });
    // Reached after the commit, so the caller sees the new id and revision once they are really
    // stored.
    if (ok)
        e = saved;
    return ok;
}

// Shared by the three evaluation queries, whose statements must therefore return the same sixteen
// columns in the same order. The query arrives with its values bound and is executed here; a
// failure gives an empty list.
std::vector<TEvaluation> TSqlReviewStore::ReadEvaluations(QSqlQuery* q) const
{
    std::vector<TEvaluation> out;
    if (!Exec(q))
        return out;
    while (q->next()) {
        TEvaluation e;
        e.Id = q->value(0).toLongLong();
        e.Recording = KeyAt(*q, 1);
        e.RecordingDeleted = q->value(4).toInt() != 0;
        e.Revision = q->value(5).toInt();
        e.OperatorNumber = q->value(6).toInt();
        e.Evaluator = q->value(7).toInt();
        e.At = Time(q->value(8));
        e.FormId = q->value(9).toString();
        e.FormVersion = q->value(10).toInt();
        e.Answers = Answers(q->value(11).toString());
        e.Comment = q->value(12).toString();
        e.Score = q->value(13).toDouble();
        e.MaxScore = q->value(14).toDouble();
        e.CriticalFailed = q->value(15).toInt() != 0;
        out.push_back(std::move(e));
    }
    q->finish();
    return out;
}

// A recording that is not kept has no evaluations, so the second statement is skipped and the list
// is empty.
std::vector<TEvaluation> TSqlReviewStore::Evaluations(const TRecordingKey& recording) const
{
    const Kept r = Find(recording);
    QSqlQuery* q = r.Id >= 0 ? Query("review_evaluations_of") : nullptr;
    if (!q)
        return {};
    q->bindValue(0, qint64(r.Id));
    return ReadEvaluations(q);
}

// Goes by evaluation id alone, without matching a recording. Its rows are the saved states of one
// evaluation, told apart by Revision.
std::vector<TEvaluation> TSqlReviewStore::EvaluationHistory(int64_t id) const
{
    QSqlQuery* q = Query("review_evaluation_history");
    if (!q)
        return {};
    q->bindValue(0, qint64(id));
    return ReadEvaluations(q);
}

// Selects by time across recordings. The bounds are passed as UTC milliseconds, the unit Ms
// stores, so the time zone of the arguments makes no difference.
std::vector<TEvaluation> TSqlReviewStore::EvaluationsRecorded(const QDateTime& from, const QDateTime& to) const
{
    QSqlQuery* q = Query("review_evaluations_recorded");
    if (!q)
        return {};
    q->bindValue(0, qint64(from.toMSecsSinceEpoch()));
    q->bindValue(1, qint64(to.toMSecsSinceEpoch()));
    return ReadEvaluations(q);
}

// The range is checked before the database is touched: 5000 to 5000 is accepted as a point in
// time, 5000 to 4999 is refused, and so is a negative start. Unlike an evaluation, an existing
// note is updated without a new revision. The caller's note is changed only on success.
bool TSqlReviewStore::SaveNote(TReviewNote& note)
{
    if (note.EndMs < note.StartMs || note.StartMs < 0)
        return false;
    TReviewNote saved = note;
    const bool ok = InTransaction([&] {
        if (saved.Id == 0) {
            const Kept r = Keep(saved.Recording);
            QSqlQuery* q = r.Id >= 0 ? Query("review_note_insert") : nullptr;
            if (!q)
                return false;
            const QVariantList values{qint64(r.Id),          saved.Author,        Ms(saved.At),
                                      qint64(saved.StartMs), qint64(saved.EndMs), Text(saved.Text)};
            for (int i = 0; i < values.size(); ++i)
                q->bindValue(i, values[i]);
            if (!Exec(q) || !q->next())
                return false;
            saved.Id = q->value(0).toLongLong();
            saved.RecordingDeleted = r.Deleted;
            q->finish();
            return true;
        }
        QSqlQuery* q = Query("review_note_recording");
        if (!q)
            return false;
        q->bindValue(0, qint64(saved.Id));
        if (!Exec(q) || !q->next())
            return false;
        const int64_t recording = q->value(0).toLongLong();
        saved.RecordingDeleted = q->value(1).toInt() != 0;
        q->finish();
        // Same guard as for evaluations: a note cannot be saved under the key of a different
        // recording.
        if (Find(saved.Recording).Id != recording)
            return false;
        QSqlQuery* u = Query("review_note_update");
        if (!u)
            return false;
        // Not the order of the insert above: the recording is absent because a note keeps it, and
        // the note's id comes last.
        const QVariantList values{saved.Author,        Ms(saved.At),     qint64(saved.StartMs),
                                  qint64(saved.EndMs), Text(saved.Text), qint64(saved.Id)};
        for (int i = 0; i < values.size(); ++i)
            u->bindValue(i, values[i]);
        return Exec(u);
    });
    if (ok)
        note = saved;
    return ok;
}

// The count of affected rows separates a real removal from a statement that ran but matched
// nothing, so an unknown id gives false.
bool TSqlReviewStore::RemoveNote(int64_t id)
{
    QSqlQuery* q = Query("review_note_delete");
    if (!q)
        return false;
    q->bindValue(0, qint64(id));
    return Exec(q) && q->numRowsAffected() > 0;
}

std::vector<TReviewNote> TSqlReviewStore::Notes(const TRecordingKey& recording) const
{
    std::vector<TReviewNote> out;
    const Kept r = Find(recording);
    QSqlQuery* q = r.Id >= 0 ? Query("review_notes_of") : nullptr;
    if (!q)
        return out;
    q->bindValue(0, qint64(r.Id));
    if (!Exec(q))
        return out;
    // The fields are filled in declaration order, not column order: the deleted mark is column 4
    // but the last field.
    while (q->next())
        out.push_back({q->value(0).toLongLong(), KeyAt(*q, 1), q->value(5).toInt(), Time(q->value(6)),
                       q->value(7).toLongLong(), q->value(8).toLongLong(), q->value(9).toString(),
                       q->value(4).toInt() != 0});
    q->finish();
    return out;
}

// Stores the whole list as one JSON array, such as ["a","b"], so the caller passes the complete
// set and not just the additions. An empty list is stored as [].
bool TSqlReviewStore::SaveTags(const TRecordingTags& tags)
{
    return InTransaction([&] {
        const Kept r = Keep(tags.Recording);
        QSqlQuery* q = r.Id >= 0 ? Query("review_tags_put") : nullptr;
        if (!q)
            return false;
        q->bindValue(0, qint64(r.Id));
        q->bindValue(
            1, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(tags.Tags)).toJson(QJsonDocument::Compact)));
        q->bindValue(2, tags.Author);
        q->bindValue(3, Ms(tags.At));
        return Exec(q);
    });
}

TRecordingTags TSqlReviewStore::Tags(const TRecordingKey& recording) const
{
    // The answer when nothing is stored or a statement fails: no tags, author -1 and an invalid
    // time. Like the normal answer, it carries the caller's key and not the stored one.
    TRecordingTags none{recording, {}, -1, {}, false};
    const Kept r = Find(recording);
    QSqlQuery* q = r.Id >= 0 ? Query("review_tags_of") : nullptr;
    if (!q)
        return none;
    q->bindValue(0, qint64(r.Id));
    if (!Exec(q) || !q->next())
        return none;
    TRecordingTags out{recording, {}, q->value(1).toInt(), Time(q->value(2)), q->value(3).toInt() != 0};
    for (const QJsonValue& v : QJsonDocument::fromJson(q->value(0).toString().toUtf8()).array())
        out.Tags.append(v.toString());
    q->finish();
    return out;
}

// The result has the length and order of the request, so callers can pair them by index. Entries
// without a match, or all of them when the statement fails, stay default summaries.
std::vector<TReviewSummary> TSqlReviewStore::Summaries(const std::vector<TRecordingKey>& recordings) const
{
    // Every kept recording with its figures in one statement (only recordings someone reviewed
    // are kept, far fewer than the archive lists), matched here by the rule of the others.
    std::vector<TReviewSummary> out(recordings.size());
    QSqlQuery* q = Query("review_summaries");
    if (!q || !Exec(q))
        return out;
    std::vector<TRecordingKey> keys;
    std::vector<TReviewSummary> kept;
    while (q->next()) {
        keys.push_back(KeyAt(*q, 1));
        TReviewSummary s;
        s.Notes = q->value(5).toInt();
        s.Evaluations = q->value(6).toInt();
        for (const QJsonValue& v : QJsonDocument::fromJson(q->value(7).toString().toUtf8()).array())
            s.Tags.append(v.toString());
        s.Score = q->value(8).toDouble();
        s.MaxScore = q->value(9).toDouble();
        s.CriticalFailed = q->value(10).toInt() != 0;
        kept.push_back(std::move(s));
    }
    q->finish();
    // For each requested recording this gives an index into keys, and so into kept, or a negative
    // number for no match. Summaries are copied, not moved, because two requests may match the
    // same kept recording.
    const std::vector<int> at = recordingmatch::FindEach(keys, recordings);
    for (size_t i = 0; i < recordings.size(); ++i)
        if (at[i] >= 0)
            out[i] = kept[size_t(at[i])];
    return out;
}

// Uses Find and not Keep, so a recording that is not kept is not added merely to be marked; the
// answer is then false.
bool TSqlReviewStore::MarkDeleted(const TRecordingKey& recording)
{
    const Kept r = Find(recording);
    QSqlQuery* q = r.Id >= 0 ? Query("review_recording_delete") : nullptr;
    if (!q)
        return false;
    q->bindValue(0, qint64(r.Id));
    return Exec(q);
}
