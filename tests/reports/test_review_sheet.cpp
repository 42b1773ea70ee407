// The scores tab's models without a window: the chart's lines, the sheet of one evaluation and
// recording names made safe to show.
#include "EvaluationSheet.h"
#include "RecordingName.h"
#include "ReviewChart.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Tests fix the zone so that days, weeks and printed times come out the same on any machine.
// Moscow is three hours ahead of UTC: 10:00 here is 07:00 UTC.
const QTimeZone kZone(QByteArray("Europe/Moscow"));

// The default hour of 10 keeps a moment on the same date in UTC as in the zone; hour 0 would fall
// on the day before.
QDateTime Local(int y, int m, int d, int h = 10)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), kZone);
}

// Rows carry their moment in UTC, so the report has to bring it back to the zone to find the day.
// With 100 as the maximum, a score of 50 is a share of 0.5 in the chart.
TEvaluationRow Eval(int32_t op, const QDateTime& recorded, double score)
{
    TEvaluationRow r;
    r.OperatorNumber = op;
    r.RecordedAt = recorded.toUTC();
    r.Score = score;
    r.MaxScore = 100;
    return r;
}

// The period is the whole of 2026 in the zone, wide enough for each row these tests make.
TReviewsReport ReportOf(std::vector<TEvaluationRow> rows)
{
    TReviewsReport report;
    report.SetRows(std::move(rows), Local(2026, 1, 1, 0), Local(2027, 1, 1, 0), kZone);
    return report;
}

// Gives the lines' numbers in the order they are drawn, which the cases check together with the
// choice. The floor's line shows up as number 0.
std::vector<int32_t> Operators(const TReviewChart& c)
{
    std::vector<int32_t> out;
    for (const auto& l : c.Lines)
        out.push_back(l.OperatorNumber);
    return out;
}

// Ten operators, operator n scoring 10 × n in the week of 2 March: the eight lowest are drawn,
// by number, after the floor's line.
TEST(ReviewChart, ManyOperatorsDrawTheLowestAndTheFloor)
{
    // 4 March 2026 is a Wednesday, so all ten rows fall in one week and differ only by score:
    // operator 1 has 10, operator 10 has 100.
    std::vector<TEvaluationRow> rows;
    for (int op = 1; op <= 10; ++op)
        rows.push_back(Eval(op, Local(2026, 3, 4), 10.0 * op));
    const TReviewsReport report = ReportOf(rows);

    struct Case
    {
        const char* Name;
        // Chosen operators are drawn in the order given, the same one once. Numbers without
        // evaluations are dropped: {4, 4, 77} leaves just 4, and {77} leaves nobody, so the lowest
        // are drawn as if none were chosen.
        std::vector<int32_t> Chosen;
        // The cap counts operators, not lines: {9, 8, 7} with a cap of 2 gives 9 and 8 plus the
        // floor's line.
        int Cap;
        std::vector<int32_t> Lines;
    } cases[] = {
        {"none chosen", {}, 8, {0, 1, 2, 3, 4, 5, 6, 7, 8}},        {"chosen, in their order", {10, 3}, 8, {0, 10, 3}},
        {"chosen twice or unknown", {4, 4, 77}, 8, {0, 4}},         {"chosen beyond the cap", {9, 8, 7}, 2, {0, 9, 8}},
        {"only unknown chosen: as if none", {77}, 3, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TReviewChart chart = TReviewChart::Of(report, c.Chosen, c.Cap);
        EXPECT_EQ(Operators(chart), c.Lines);
        EXPECT_EQ(chart.Operators, 10);
        // The floor's line is not counted as drawn: nine lines in the first case mean eight
        // operators, while Operators stays at all ten in the report.
        EXPECT_EQ(chart.Drawn, int(c.Lines.size()) - 1);
    }
}

// The weeks run on without gaps from the first evaluated to the last; the floor's average is
// over its evaluations, not over the operators' averages; one operator alone has no floor line.
TEST(ReviewChart, WeeksInARowAndTheFloorOverItsEvaluations)
{
    // 8 March is a Sunday, so operator 2's zero still belongs to the week that starts on Monday 2
    // March. 18 March falls in the week of the 16th, which leaves the week of the 9th empty.
    const TReviewsReport report = ReportOf({Eval(1, Local(2026, 3, 2), 100), Eval(1, Local(2026, 3, 3), 50),
                                            Eval(2, Local(2026, 3, 8), 0), Eval(1, Local(2026, 3, 18), 80)});
    const TReviewChart chart = TReviewChart::Of(report);
    EXPECT_EQ(chart.Weeks, (std::vector<QDate>{QDate(2026, 3, 2), QDate(2026, 3, 9), QDate(2026, 3, 16)}));
    ASSERT_EQ(chart.Lines.size(), 3u);
    // The empty week is in Weeks but has no point: the points' first numbers are indexes into
    // Weeks and go from 0 straight to 2.
    ASSERT_EQ(chart.Lines[0].Points.size(), 2u);
    // Averaging the two operators' averages, 0.75 and 0, would give 0.375 instead.
    EXPECT_DOUBLE_EQ(chart.Lines[0].Points[0].second, 0.5); // (1 + 0.5 + 0) / 3
    EXPECT_EQ(chart.Lines[0].Points[1], std::make_pair(2, 0.8));
    EXPECT_EQ(chart.Lines[1].Points, (std::vector<std::pair<int, double>>{{0, 0.75}, {2, 0.8}}));

    // With a single operator the floor's line would repeat that operator's own, so only number 5
    // is expected, without a 0.
    const TReviewChart alone = TReviewChart::Of(ReportOf({Eval(5, Local(2026, 3, 2), 70)}));
    EXPECT_EQ(Operators(alone), std::vector<int32_t>{5});
    EXPECT_TRUE(TReviewChart::Of(ReportOf({})).Lines.empty());
}

TEST(RecordingName, NamesAreShownSafely)
{
    // Characters that could break the line, hide or reorder the text are each replaced by this
    // one, so the reader sees that something stood there.
    const QString r(QChar::ReplacementCharacter);
    struct Case
    {
        const char* Name;
        // Names come as raw bytes, since a file's name need not be valid UTF-8. The Windows-1251
        // case is not, and is read in that encoding instead. Some literals are split before "b"
        // because a hex escape would otherwise take the letter as one more digit.
        QByteArray Bytes;
        // A long name is cut to 160 units with the ellipsis: 159 letters and "…". In the last case
        // the 159th unit is the first half of a surrogate pair, so the cut moves back to 158
        // rather than leave half a character.
        QString Shown;
    } cases[] = {
        {"plain", "101_20260314093015123_7.wav", "101_20260314093015123_7.wav"},
        {"UTF-8", "101_\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd.wav", QString::fromUtf8("101_Иван.wav")},
        {"Windows-1251", "101_\xc8\xe2\xe0\xed.wav", QString::fromUtf8("101_Иван.wav")},
        {"a line break and a tab", "a\nb\tc.wav", "a" + r + "b" + r + "c.wav"},
        {"a right-to-left override", "x\xe2\x80\xaevaw.exe", "x" + r + "vaw.exe"},
        {"a zero-width space",
         "a\xe2\x80\x8b"
         "b",
         "a" + r + "b"},
        {"a line separator",
         "a\xe2\x80\xa8"
         "b",
         "a" + r + "b"},
        {"too long", QByteArray(200, 'a'), QString(159, QLatin1Char('a')) + QChar(0x2026)},
        {"too long at a pair", QByteArray(158, 'a') + "\xf0\x9f\x93\x9e" + "bbb",
         QString(158, QLatin1Char('a')) + QChar(0x2026)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RecordingName::Shown(c.Bytes), c.Shown);
    }
}

TEST(EvaluationSheet, MomentsAsMinutesAndSeconds)
{
    // Parts of a second are dropped, not rounded, so 999 ms is still 0:00. Minutes run past the
    // hour: 3661 s is 61 × 60 + 1, hence 61:01. A negative moment is shown as zero.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0:00"}, {999, "0:00"}, {65000, "1:05"}, {3661000, "61:01"}, {-5, "0:00"}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(TEvaluationSheet::Moment(ms), QString::fromLatin1(text)) << ms;
}

// Holds the example form and one filled-in evaluation of it. GoogleTest builds a new fixture for
// each test, so a test may alter m_e freely before asking for the lines.
class EvaluationSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile f(QStringLiteral(ZOL_EXAMPLE_FORM));
        // A fatal failure in SetUp keeps the test's body from running, so no test works with a
        // form that was not read or parsed.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        TFormError error;
        m_form = TReviewForm::Parse(f.readAll(), &error);
        ASSERT_FALSE(m_form.IsNull());

        m_e.What = ReviewRow::Kind::Evaluation;
        m_e.Id = 12;
        m_e.RecordingId = 3;
        // The line break inside the name is deliberate: the sheet must show it replaced, as
        // RecordingName does.
        m_e.Recording = QByteArray("101_20261229100000000_7_a\n.wav");
        m_e.Operator = 101;
        m_e.RecordedAt = Local(2026, 12, 29).toUTC();
        m_e.Reviewer = 900;
        m_e.ReviewedAt = QDateTime(QDate(2026, 12, 30), QTime(15, 4, 5), kZone).toUTC();
        m_e.Form = QStringLiteral("call-quality");
        m_e.FormVersion = 1;
        // Eight of the form's nine questions are answered: "closing" is left out to get the "no
        // answer" text. The values cover yes, no, not applicable and a mark out of 5.
        m_e.Answers = QStringLiteral(R"({"greeting":"yes","name":"na","answer-time":5,"need":3,"data":"no",)"
                                     R"("hold":"yes","politeness":4,"rudeness":"yes"})");
        // Score and the critical flag are set by hand, as nothing here works them out from the
        // answers. A test that changes the answers sets them too where it checks them.
        m_e.Score = 0;
        m_e.MaxScore = 100;
        m_e.CriticalFailed = true;
        m_e.Tags = {QString::fromUtf8("Жалоба"), QString::fromUtf8("Обучение")};
        m_e.Text = QString::fromUtf8("Адрес не повторён");
    }
    // The default recording, 3, is the one m_e belongs to; another number makes a note of some
    // other recording.
    ReviewRow NoteAt(int64_t start, int64_t end, const char* text, int64_t recording = 3) const
    {
        ReviewRow n;
        n.What = ReviewRow::Kind::Note;
        n.RecordingId = recording;
        n.StartMs = start;
        n.EndMs = end;
        n.Text = QString::fromUtf8(text);
        return n;
    }
    // Picks the lines of one kind and keeps their order, so that a test can check one part of the
    // sheet without counting the lines before it.
    static std::vector<TSheetLine> Of(const std::vector<TSheetLine>& lines, TSheetLine::Kind kind)
    {
        std::vector<TSheetLine> out;
        for (const TSheetLine& l : lines)
            if (l.What == kind)
                out.push_back(l);
        return out;
    }
    TReviewForm m_form;
    ReviewRow m_e;
};

using K = TSheetLine::Kind;

// The example form with the critical "data" answered no: the sheet as the operator gets it.
TEST_F(EvaluationSheetTest, TheFormsSectionsQuestionsAnswersAndScore)
{
    // The notes are given out of order, and the last one belongs to recording 4, so the sheet has
    // to sort them and leave that one out.
    const auto lines = TEvaluationSheet::Lines(
        m_e, {NoteAt(65000, 80000, "адрес"), NoteAt(5000, 5000, "приветствие"), NoteAt(1000, 1000, "чужая", 4)},
        &m_form, kZone);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], (TSheetLine{K::Title, {}, QString::fromUtf8("Качество обслуживания вызова, версия 1")}));
    const std::vector<TSheetLine> head(lines.begin() + 1, lines.begin() + 6);
    const QString r(QChar::ReplacementCharacter);
    // The moments held in UTC are printed in the zone given to Lines: 07:00 UTC becomes 10:00:00.
    EXPECT_EQ(head, (std::vector<TSheetLine>{
                        {K::Field, QString::fromUtf8("Оператор"), "101"},
                        {K::Field, QString::fromUtf8("Запись"), "101_20261229100000000_7_a" + r + ".wav"},
                        {K::Field, QString::fromUtf8("Время записи"), "29.12.2026 10:00:00"},
                        {K::Field, QString::fromUtf8("Оценщик"), "900"},
                        {K::Field, QString::fromUtf8("Время оценки"), "30.12.2026 15:04:05"},
                    }));
    std::vector<QString> sections;
    for (const TSheetLine& l : Of(lines, K::Section))
        sections.push_back(l.Value);
    EXPECT_EQ(sections,
              (std::vector<QString>{QString::fromUtf8("Начало разговора"), QString::fromUtf8("Суть обращения"),
                                    QString::fromUtf8("Манера и завершение")}));
    const auto questions = Of(lines, K::Question);
    // Nine, though only eight are answered: the questions come from the form, not from the
    // answers.
    ASSERT_EQ(questions.size(), 9u);
    TSheetLine data{K::Question, QString::fromUtf8("Адрес и номер записаны и повторены абоненту"),
                    QString::fromUtf8("нет"), QString::fromUtf8("вес 3, критический")};
    // Critical comes from the form, Failed from the answer too: "data" is critical and answered
    // no, so both are set, while "rudeness" is critical but answered yes and only Critical is set.
    data.Critical = true;
    data.Failed = true;
    TSheetLine rudeness{K::Question, QString::fromUtf8("Разговор без грубости и пререканий"), QString::fromUtf8("да"),
                        QString::fromUtf8("вес 2, критический")};
    rudeness.Critical = true;
    const std::vector<TSheetLine> expected = {
        {K::Question, QString::fromUtf8("Оператор поздоровался и назвал службу"), QString::fromUtf8("да"),
         QString::fromUtf8("вес 2")},
        {K::Question, QString::fromUtf8("Оператор назвал своё имя или номер"), QString::fromUtf8("не применимо"),
         QString::fromUtf8("вес 1")},
        {K::Question, QString::fromUtf8("Ответ без долгого ожидания"), QString::fromUtf8("5 из 5"),
         QString::fromUtf8("вес 1")},
        {K::Question, QString::fromUtf8("Оператор выяснил, что нужно абоненту"), QString::fromUtf8("3 из 5"),
         QString::fromUtf8("вес 3")},
        data,
        {K::Question, QString::fromUtf8("Перед ожиданием оператор предупредил абонента"), QString::fromUtf8("да"),
         QString::fromUtf8("вес 1")},
        {K::Question, QString::fromUtf8("Вежливость и спокойный тон"), QString::fromUtf8("4 из 5"),
         QString::fromUtf8("вес 2")},
        rudeness,
        {K::Question, QString::fromUtf8("Оператор попрощался и подтвердил итог"), QString::fromUtf8("нет ответа"),
         QString::fromUtf8("вес 1")},
    };
    EXPECT_EQ(questions, expected);
    TSheetLine failed{K::Score, QString::fromUtf8("Критическая ошибка"), QString::fromUtf8("да")};
    failed.Failed = true;
    EXPECT_EQ(Of(lines, K::Score),
              (std::vector<TSheetLine>{
                  {K::Score, QString::fromUtf8("Балл"), "0"}, {K::Score, QString::fromUtf8("Из"), "100"}, failed}));
    // Counting from the end also proves that the other recording's note is gone, as one more line
    // would shift these five. A note whose start and end are equal prints one moment, 0:05; 65000
    // to 80000 ms prints as a span.
    const std::vector<TSheetLine> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, (std::vector<TSheetLine>{
                        {K::Field, QString::fromUtf8("Комментарий"), QString::fromUtf8("Адрес не повторён")},
                        {K::Field, QString::fromUtf8("Теги"), QString::fromUtf8("Жалоба, Обучение")},
                        {K::Notes, {}, QString::fromUtf8("Заметки")},
                        {K::Note, "0:05", QString::fromUtf8("приветствие")},
                        {K::Note, QString::fromUtf8("1:05–1:20"), QString::fromUtf8("адрес")},
                    }));
    // Nothing to remark on: the form was given.
    EXPECT_TRUE(Of(lines, K::Remark).empty());
}

// The worked example of the README: all yes and 5 but a 3 on "need" gives 90.6 of 100.
TEST_F(EvaluationSheetTest, AScoreWithADecimalAndNoCriticalFailure)
{
    m_e.Answers = QStringLiteral(R"({"greeting":"yes","name":"yes","answer-time":5,"need":3,"data":"yes",)"
                                 R"("hold":"yes","politeness":5,"rudeness":"yes","closing":"yes"})");
    // By the weights in the test above, the total is 16. The 3 out of 5 on "need" earns half of
    // its weight of 3, so 14.5 / 16 = 0.90625. The sheet prints one decimal after a comma, while
    // whole scores such as 0 and 100 have none.
    m_e.Score = 90.625;
    m_e.CriticalFailed = false;
    m_e.Tags.clear();
    m_e.Text.clear();
    const auto lines = TEvaluationSheet::Lines(m_e, {}, &m_form, kZone);
    EXPECT_EQ(Of(lines, K::Score)[0].Value, QStringLiteral("90,6"));
    EXPECT_EQ(Of(lines, K::Score)[2],
              (TSheetLine{K::Score, QString::fromUtf8("Критическая ошибка"), QString::fromUtf8("нет")}));
    for (const TSheetLine& l : Of(lines, K::Question))
        EXPECT_FALSE(l.Failed) << l.Label.toStdString();
    EXPECT_TRUE(Of(lines, K::Notes).empty());
    // With no text, tags or notes their lines are left out altogether, headings included, so the
    // score ends the sheet.
    EXPECT_EQ(lines.back().What, K::Score);
}

// A form's version the forms folder no longer holds: the answers are printed by their ids, with
// a remark; an answer to a question the version lacks is listed after the form's own.
TEST_F(EvaluationSheetTest, AMissingFormOrQuestionStillPrintsTheAnswers)
{
    m_e.FormVersion = 3;
    m_e.Answers = QStringLiteral(R"({"greeting":"yes","data":"no","empathy":4})");
    // A null form stands for a version that was not found. The title then falls back to the form's
    // id.
    const auto lines = TEvaluationSheet::Lines(m_e, {}, nullptr, kZone);
    EXPECT_EQ(lines[0].Value, QString::fromUtf8("call-quality, версия 3"));
    EXPECT_EQ(Of(lines, K::Remark),
              (std::vector<TSheetLine>{{K::Remark,
                                        {},
                                        QString::fromUtf8("Формы «call-quality» версии 3 нет в папке форм: ответы "
                                                          "показаны по кодам вопросов")}}));
    EXPECT_TRUE(Of(lines, K::Section).empty());
    // Sorted by id, not in the order of the JSON. Weights and the critical mark are known only
    // from the form, so even "data" answered no stands here without them.
    EXPECT_EQ(Of(lines, K::Question), (std::vector<TSheetLine>{{K::Question, "data", QString::fromUtf8("нет")},
                                                               {K::Question, "empathy", QString::fromUtf8("4 из 5")},
                                                               {K::Question, "greeting", QString::fromUtf8("да")}}));

    m_e.FormVersion = 1;
    const auto withForm = TEvaluationSheet::Lines(m_e, {}, &m_form, kZone);
    const auto sections = Of(withForm, K::Section);
    // The form's three sections and one more for "empathy", which this version does not ask.
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[3].Value, QString::fromUtf8("Ответы на вопросы, которых нет в этой версии формы"));
    const auto questions = Of(withForm, K::Question);
    ASSERT_EQ(questions.size(), 10u);
    EXPECT_EQ(questions[9], (TSheetLine{K::Question, "empathy", QString::fromUtf8("4 из 5")}));
    // The form's last question, "closing", keeps its place before the extra answer even though it
    // has none.
    EXPECT_EQ(questions[8].Value, QString::fromUtf8("нет ответа"));
}

TEST_F(EvaluationSheetTest, ADeletedRecordingSaysSo)
{
    m_e.RecordingDeleted = true;
    m_e.Recording = QByteArray("101_x.wav");
    const auto lines = TEvaluationSheet::Lines(m_e, {}, &m_form, kZone);
    // Index 2 is the recording's line, after the title and the operator. The name stays and the
    // remark is added to it.
    EXPECT_EQ(lines[2].Value, QString::fromUtf8("101_x.wav (запись удалена)"));
}

} // namespace
