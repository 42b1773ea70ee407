/*
 * Checks review forms from their JSON to a score, the library that loads a directory of them, and
 * the spelling of tags. Some tests read the form named by ZOL_EXAMPLE_FORM, while others carry
 * their JSON inline or write it to a temporary directory. Most score rows start from a full set of
 * best answers and change a few, so a row shows just what makes its result differ. A malformed
 * form is told by its error code together with the JSON path of the fault.
 */
#include "FormLibrary.h"
#include "FormScore.h"
#include "ReviewForm.h"
#include "ReviewTags.h"
#include "uTranslatorStrings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using A = TReviewAnswer;

// The checks are EXPECT and not ASSERT because gtest's fatal assertions return without a value and
// cannot be used in a function that returns one. After a failure the caller therefore still gets a
// form, possibly a null one.
TReviewForm ExampleForm()
{
    QFile f(QStringLiteral(ZOL_EXAMPLE_FORM));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    TFormError error;
    const TReviewForm form = TReviewForm::Parse(f.readAll(), &error);
    EXPECT_TRUE(!form.IsNull()) << error.Text().toStdString();
    return form;
}

TEST(ReviewForm, TheExampleFormAsWritten)
{
    const TReviewForm form = ExampleForm();
    EXPECT_EQ(form.Id(), QStringLiteral("call-quality"));
    EXPECT_EQ(form.Version(), 1);
    EXPECT_EQ(form.MaxScore(), 100);
    ASSERT_EQ(form.Sections().size(), 3u);
    EXPECT_EQ(form.Sections()[1].Title, QString::fromUtf8("Суть обращения"));
    const TReviewQuestion* data = form.Question(QStringLiteral("data"));
    // Question() returns null for an id the form does not have, so the pointer is tested with a
    // fatal assertion before it is dereferenced.
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->Critical);
    EXPECT_EQ(data->Weight, 3);
    EXPECT_EQ(form.Question(QStringLiteral("need"))->AnswerKind, TReviewQuestion::Kind::Scale);
    EXPECT_TRUE(form.Question(QStringLiteral("hold"))->NotApplicableAllowed);
    EXPECT_FALSE(form.Question(QStringLiteral("greeting"))->NotApplicableAllowed);
    EXPECT_EQ(form.Question(QStringLiteral("nothing")), nullptr);
}

// One set of answers with the result expected of it. Valid defaults to true, so only rows whose
// answers must be refused spell it out.
struct ScoreCase
{
    const char* Name;
    TReviewAnswers Answers;
    double Score;
    bool Critical;
    // The number of questions whose weight entered the sums. Questions answered "not applicable"
    // or not answered are left out, so two n/a among nine give 7.
    int Counted;
    bool Valid = true;
};

// The example form's weights: greeting 2, name 1 (n/a allowed), answer-time 1 (scale), need 3
// (scale), data 3 (critical), hold 1 (n/a allowed), politeness 2 (scale), rudeness 2 (critical),
// closing 1: 16 in all.
TReviewAnswers Best()
{
    // Scale point 5 earns the whole weight just as a yes does, which makes this 16 of 16.
    return {{"greeting", A::Yes()},      {"name", A::Yes()},     {"answer-time", A::Scale(5)},
            {"need", A::Scale(5)},       {"data", A::Yes()},     {"hold", A::Yes()},
            {"politeness", A::Scale(5)}, {"rudeness", A::Yes()}, {"closing", A::Yes()}};
}
// The answers are taken by value, so the change stays in this copy. An id that is not there yet is
// inserted, and the row with the unknown question "extra" relies on that.
TReviewAnswers With(TReviewAnswers a, std::initializer_list<std::pair<const char*, A>> changes)
{
    for (const auto& [id, answer] : changes)
        a[QString::fromLatin1(id)] = answer;
    return a;
}
// Removing an answer leaves the question unanswered, which is counted separately from an explicit
// "not applicable".
TReviewAnswers Without(TReviewAnswers a, std::initializer_list<const char*> ids)
{
    for (const char* id : ids)
        a.remove(QString::fromLatin1(id));
    return a;
}

TEST(FormScore, TheExampleFormsAnswersAndTheirScores)
{
    const TReviewForm form = ExampleForm();
    // A scale point p earns (p - 1) / 4 of the weight: 4 gives 0.75, 3 gives 0.5 and 1 gives
    // nothing. A critical "no" sets the score to 0 but keeps all nine questions counted. One
    // answer that does not fit its question makes the whole set invalid, however good the others
    // are.
    const ScoreCase cases[] = {
        {"everything best", Best(), 100, false, 9},
        {"not applicable leaves both sums", With(Best(), {{"name", A::NotApplicable()}, {"hold", A::NotApplicable()}}),
         100, false, 7},
        // 12 of the 14 counted weights.
        {"greeting missed, two n/a",
         With(Best(), {{"greeting", A::No()}, {"name", A::NotApplicable()}, {"hold", A::NotApplicable()}}),
         100.0 * 12 / 14, false, 7},
        // 2 + 1 + 1x0.75 + 3x0.5 + 3 + 1 + 2x0 + 2 + 1 = 12.25 of 16.
        {"scale points",
         With(Best(), {{"answer-time", A::Scale(4)}, {"need", A::Scale(3)}, {"politeness", A::Scale(1)}}), 76.5625,
         false, 9},
        // The README's example: 100 x (16 - 1.5) / 16.
        {"the README's example", With(Best(), {{"need", A::Scale(3)}}), 90.625, false, 9},
        {"a critical no is zero", With(Best(), {{"data", A::No()}}), 0, true, 9},
        {"the other critical no too", With(Best(), {{"rudeness", A::No()}, {"data", A::Yes()}}), 0, true, 9},
        // Unanswered questions count like n/a: closing 1 of greeting 2 + closing 1.
        {"only some answered", {{"greeting", A::No()}, {"closing", A::Yes()}}, 100.0 / 3, false, 2},
        {"nothing counted", {{"name", A::NotApplicable()}}, 0, false, 0},
        {"no answers", {}, 0, false, 0},
        {"a scale point to a yes/no question", With(Best(), {{"greeting", A::Scale(3)}}), 0, false, 0, false},
        {"a yes to a scale question", With(Best(), {{"need", A::Yes()}}), 0, false, 0, false},
        {"a point beyond 5", With(Best(), {{"need", A::Scale(6)}}), 0, false, 0, false},
        {"a point below 1", With(Best(), {{"need", A::Scale(0)}}), 0, false, 0, false},
        {"n/a where the form allows none", With(Best(), {{"data", A::NotApplicable()}}), 0, false, 0, false},
        {"a question the form has not", With(Best(), {{"extra", A::Yes()}}), 0, false, 0, false},
    };
    for (const ScoreCase& c : cases) {
        const TFormScore s = TFormScore::Of(form, c.Answers);
        EXPECT_NEAR(s.Score, c.Score, 1e-9) << c.Name;
        // The maximum comes from the form, so it is reported for refused answers too.
        EXPECT_EQ(s.MaxScore, 100) << c.Name;
        EXPECT_EQ(s.CriticalFailed, c.Critical) << c.Name;
        EXPECT_EQ(s.Valid, c.Valid) << c.Name;
        // Only the score and the flags are fixed for refused answers; how many questions were
        // counted by then is left open.
        if (c.Valid) {
            EXPECT_EQ(s.Counted, c.Counted) << c.Name;
        }
    }
    EXPECT_EQ(TFormScore::Of(form, Without(Best(), {"closing", "hold"})).Unanswered, 2);
}

// A form without max_score is scored out of 100; here the form sets 10, and the same weighted
// share is taken of that.
TEST(FormScore, MaxScoreOfTheForm)
{
    TFormError e;
    const TReviewForm form = TReviewForm::Parse(R"({"id":"f","version":1,"title":"t","max_score":10,"sections":[
        {"title":"s","questions":[{"id":"a","text":"a","weight":1,"kind":"yes_no"},
                                  {"id":"b","text":"b","weight":3,"kind":"scale"}]}]})",
                                                &e);
    ASSERT_FALSE(form.IsNull()) << e.Text().toStdString();
    // 10 x (1 x 1 + 3 x 0.25) / 4.
    EXPECT_DOUBLE_EQ(TFormScore::Of(form, {{"a", A::Yes()}, {"b", A::Scale(2)}}).Score, 4.375);
}

struct MalformedCase
{
    const char* Json;
    TFormError::Code Code;
    // Leads to the fault with member names and zero-based indexes, as in
    // sections[0].questions[1].weight. It is empty when the document as a whole is wrong.
    const char* Path;
};

TEST(ReviewForm, MalformedFormsSayWhatAndWhere)
{
    // The message table is set up before the first call of Text(), whose wording is compared at
    // the end of the test.
    InitMessageTable();
    using C = TFormError::Code;
    // Several rows also have an empty section list, yet expect the fault in id, version or
    // max_score: those are reported before the lack of questions. A value of the wrong JSON type,
    // such as "1" for the version, is told apart from a number that is not allowed, such as 1.5 or
    // 0. Question ids must be unique across the whole form, not just within a section.
    const MalformedCase cases[] = {
        {"", C::NotJson, ""},
        {"{\"id\": ", C::NotJson, ""},
        {"[1, 2]", C::NotAnObject, ""},
        {R"({"version":1,"title":"t","sections":[]})", C::Missing, "id"},
        {R"({"id":"f","title":"t","sections":[]})", C::Missing, "version"},
        {R"({"id":"f","version":"1","title":"t","sections":[]})", C::WrongType, "version"},
        {R"({"id":"f","version":1.5,"title":"t","sections":[]})", C::BadValue, "version"},
        {R"({"id":"f","version":0,"title":"t","sections":[]})", C::BadValue, "version"},
        {R"({"id":"  ","version":1,"title":"t","sections":[]})", C::BadValue, "id"},
        {R"({"id":"f","version":1,"title":"t","max_score":-5,"sections":[]})", C::BadValue, "max_score"},
        {R"({"id":"f","version":1,"title":"t","sections":{}})", C::WrongType, "sections"},
        {R"({"id":"f","version":1,"title":"t","sections":[]})", C::NoQuestions, "sections"},
        {R"({"id":"f","version":1,"title":"t","sections":[{"title":"s","questions":[]}]})", C::NoQuestions, "sections"},
        {R"({"id":"f","version":1,"title":"t","sections":[7]})", C::NotAnObject, "sections[0]"},
        {R"({"id":"f","version":1,"title":"t","sections":[{"questions":[]}]})", C::Missing, "sections[0].title"},
        {R"({"id":"f","version":1,"title":"t","sections":[{"title":"s","questions":[
            {"id":"a","text":"a","weight":1,"kind":"yes_no"},{"id":"b","text":"b","weight":0,"kind":"yes_no"}]}]})",
         C::BadValue, "sections[0].questions[1].weight"},
        {R"({"id":"f","version":1,"title":"t","sections":[{"title":"s","questions":[
            {"id":"a","text":"a","weight":1e9,"kind":"yes_no"}]}]})",
         C::BadValue, "sections[0].questions[0].weight"},
        {R"({"id":"f","version":1,"title":"t","sections":[{"title":"s","questions":[
            {"id":"a","text":"a","weight":1,"kind":"stars"}]}]})",
         C::UnknownKind, "sections[0].questions[0].kind"},
        {R"({"id":"f","version":1,"title":"t","sections":[{"title":"s","questions":[
            {"id":"a","text":"a","weight":1,"kind":"scale","critical":true}]}]})",
         C::CriticalScale, "sections[0].questions[0].critical"},
        {R"({"id":"f","version":1,"title":"t","sections":[{"title":"s","questions":[
            {"id":"a","text":"a","weight":1,"kind":"yes_no","critical":"yes"}]}]})",
         C::WrongType, "sections[0].questions[0].critical"},
        {R"({"id":"f","version":1,"title":"t","sections":[{"title":"s","questions":[
            {"id":"a","text":"a","weight":1,"kind":"yes_no"}]},{"title":"s2","questions":[
            {"id":"a","text":"again","weight":1,"kind":"yes_no"}]}]})",
         C::DuplicateId, "sections[1].questions[0].id"},
    };
    for (const MalformedCase& c : cases) {
        // A new error object for each row keeps a code or path of the row before from passing for
        // this one's.
        TFormError e;
        EXPECT_TRUE(TReviewForm::Parse(QByteArray(c.Json), &e).IsNull()) << c.Json;
        EXPECT_EQ(e.ErrorCode, c.Code) << c.Json;
        EXPECT_EQ(e.Path, QString::fromLatin1(c.Path)) << c.Json;
        EXPECT_FALSE(e.Text().isEmpty()) << c.Json;
    }
    TFormError e;
    TReviewForm::Parse(R"({"id":"f","version":1,"title":"t","sections":[{"title":"s","questions":[
            {"id":"a","text":"a","weight":1,"kind":"stars"}]}]})",
                       &e);
    // The text is made of the path, the message and, in brackets, the value that was found.
    EXPECT_EQ(e.Text(), QString::fromUtf8("sections[0].questions[0].kind: Неизвестный вид ответа: нужен «yes_no» или "
                                          "«scale» (stars)"));
}

TEST(FormLibrary, EveryVersionKeptBadFilesListed)
{
    QTemporaryDir dir;
    // The file is closed when the lambda returns, so its bytes are on disk before the library
    // loads. A failed ASSERT leaves only the lambda, not the test.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QByteArray v1 = R"({"id":"f","version":1,"title":"t","sections":[{"title":"s","questions":[
            {"id":"a","text":"a","weight":1,"kind":"yes_no"}]}]})";
    QByteArray v2 = v1;
    // The inline JSON has no space after the colon, and the pattern must match that for the second
    // version to come about.
    v2.replace("\"version\":1", "\"version\":2");
    write("a.json", v1);
    write("b.json", v2);
    write("c.json", v1); // the same id and version again
    write("d.json", "{");
    write("e.txt", "not a form");
    // Ten bytes over the limit, so this file must end up among the errors.
    write("f.json", QByteArray(TReviewForm::kMaxFileBytes + 10, ' '));
    TFormLibrary lib;
    lib.Load(dir.path());
    // Of the six files two become forms and three become errors. The .txt file appears in neither
    // list.
    ASSERT_EQ(lib.Forms().size(), 2u);
    EXPECT_EQ(lib.Latest(QStringLiteral("f"))->Version(), 2);
    // Find() wants the exact version, while Latest() takes the highest one of that id.
    EXPECT_TRUE(lib.Find(QStringLiteral("f"), 1));
    EXPECT_FALSE(lib.Find(QStringLiteral("f"), 3));
    EXPECT_FALSE(lib.Latest(QStringLiteral("g")));
    ASSERT_EQ(lib.Errors().size(), 3u);
    // Errors are listed by file name. Of the two files with the same id and version, a.json is
    // kept and the later c.json is reported.
    EXPECT_EQ(lib.Errors()[0].File, QStringLiteral("c.json"));
    EXPECT_EQ(lib.Errors()[1].File, QStringLiteral("d.json"));
    EXPECT_EQ(lib.Errors()[2].File, QStringLiteral("f.json"));
}

TEST(ReviewTags, BuiltInAndTyped)
{
    EXPECT_EQ(reviewtags::BuiltIn(), (QStringList{QString::fromUtf8("Жалоба"), QString::fromUtf8("Образец"),
                                                  QString::fromUtf8("Нарушение"), QString::fromUtf8("Обучение")}));
    // A tag equal to a built-in one apart from case takes the built-in spelling.
    EXPECT_EQ(reviewtags::Normalise(QString::fromUtf8("  жалоба ")), QString::fromUtf8("Жалоба"));
    // Other tags keep their case. Commas and tabs count as blanks, runs of blanks shrink to one,
    // and the ends are trimmed.
    EXPECT_EQ(reviewtags::Normalise(QString::fromUtf8(" грубость,\tповтор  ")), QString::fromUtf8("грубость повтор"));
    EXPECT_EQ(reviewtags::Normalise(QString(100, QLatin1Char('x'))).size(), reviewtags::kMaxTagLength);
    // Entries with nothing left, here the blank and the comma, are dropped. Of entries that differ
    // only in case the first stays, so "VIP" wins over "vip".
    EXPECT_EQ(
        reviewtags::NormaliseAll({QString::fromUtf8("Образец"), " ", QString::fromUtf8("образец"), "VIP", "vip", ","}),
        (QStringList{QString::fromUtf8("Образец"), "VIP"}));
}

} // namespace
