// The program's review store end to end: after the login the archive's review panel keeps a note
// in the program's own history, with the supervisor as its author, and finds the forms.
#include "E2EFixture.h"

#include "HistoryLink.h"
#include "LkAudio.h"
#include "ReportCommand.h"
#include "ReviewPanel.h"
#include "ZolProgram.h"
#include "uProtocol.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 15000;

class ReviewE2E : public SimFixture
{
protected:
    ReviewE2E() : SimFixture(kWaitMs, QSize(1280, 1024)) {}
};

TEST_F(ReviewE2E, TheArchivesNotesGoToTheProgramsHistory)
{
    // A build has a copy of the example forms beside the program; so has this one.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("forms"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOL_FORMS_DIR "/call-quality.json"),
                            m_dir.filePath(QStringLiteral("forms/call-quality.json"))));
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    ASSERT_NO_FATAL_FAILURE(LogIn());
    THistoryLink* history = m_program->History();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->History() != nullptr; }, kWaitMs));
    TReviewPanel* panel = m_program->ArchiveWindow()->ReviewPanel();
    // Run from its build: the forms beside the program.
    ASSERT_FALSE(panel->Forms().Forms().empty());
    EXPECT_EQ(panel->Forms().Forms().front().Id(), QStringLiteral("call-quality"));

    TRecordingReview* review = panel->Review();
    const TRecordingKey key{QByteArray("101_20260314090000000_0_a100.wav"), 16044,
                            QDateTime(QDate(2026, 3, 14), QTime(9, 0))};
    // The history's writer makes its file on its own thread; the store finds it then.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (review->State() != TRecordingReview::TState::Ready)
                review->Open(key, 101);
            QTest::qWait(50);
            return review->State() == TRecordingReview::TState::Ready;
        },
        kWaitMs));
    ASSERT_TRUE(review->AddNote(1000, 1000, QStringLiteral("проверка")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return review->Notes().size() == 1; }, kWaitMs));

    QString error;
    const auto args = TReportCommand::Parse({QStringLiteral("reviews")}, &error);
    ASSERT_TRUE(args) << error.toStdString();
    const auto answer = TReportCommand::Answer(*history->Queries(), *args, &error);
    ASSERT_TRUE(answer) << error.toStdString();
    const QList<QByteArray> lines = answer->trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << answer->constData();
    const QList<QByteArray> row = lines[1].split(',');
    ASSERT_EQ(row.size(), 12) << lines[1].constData();
    EXPECT_EQ(row[0], key.Name);
    EXPECT_EQ(row[3], "note");
    EXPECT_EQ(row[4], QByteArray::number(OperatorNumber()));
    EXPECT_EQ(row[11], QStringLiteral("проверка").toUtf8());
}

} // namespace
