// Screen recording in the real program against the simulator and its screen servers: a recorded
// workstation's screen lands in a screen file as long as its recording, its pictures exactly the
// ones the workstation's screen server sent.
#include "ScreenFixture.h"

#include "ArchiveModel.h"
#include "ArchivePlayer.h"
#include "BoardLink.h"
#include "LkAudio.h"
#include "ScreenFileReader.h"
#include "ScreenPane.h"
#include "ScreenRecordingLink.h"
#include "fmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <mutex>

namespace {

class ScreenRecordingE2E : public ScreenE2E
{
protected:
    struct Sent
    {
        int64_t TimeMs = 0;
        QImage Picture;
    };

    // With an archive, the simulated switch records the conversations of recorded operators
    // into it, one for the whole of a short recording, and the archive window lists them.
    void StartRecordingConsole(bool withArchive = false)
    {
        talvsim::SimConfig config = talvsim::SimConfig::demo();
        config.callSeconds = 0;
        config.trafficCallsPerMinute = 0;
        QByteArray ini = "\r\n[ScreenRecording]\r\nEnabled=1\r\nDirectory=" + QFile::encodeName(ScreenDir()) + "\r\n";
        if (withArchive) {
            config.archiveDir = ArchiveDir();
            config.conversationMinSeconds = config.conversationMaxSeconds = 120;
            ini += "[AUDIOPLAY]\r\nAUDIODIRECTORY=" + QFile::encodeName(ArchiveDir()) + "\r\n";
        }
        ASSERT_NO_FATAL_FAILURE(StartSimulator(std::move(config), ini));
        m_screens->setImageSink([this](int32_t ws, int64_t utcMs, const QImage& picture) {
            if (ws != 1)
                return;
            std::lock_guard lock(m_sentLock);
            m_sent.push_back({utcMs, picture.convertToFormat(QImage::Format_RGB32)});
        });
        ASSERT_NO_FATAL_FAILURE(StartLoggedIn());
        ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveRMTs().FindByNumber(1).has_value(); }, kWaitMs));
    }

    QString ScreenDir() const { return m_dir.path() + QStringLiteral("/screens/"); }
    QString ArchiveDir() const { return m_dir.path() + QStringLiteral("/archive/"); }
    TScreenRecordingManager& Manager() { return m_program->ScreenRecordings()->Manager(); }
    bool ListRecords(int32_t ws)
    {
        const std::optional<TRMTInfo> r = ActiveRMTs().FindByNumber(ws);
        return r && r->Recording != 0;
    }

    std::mutex m_sentLock;
    std::vector<Sent> m_sent;
};

TEST_F(ScreenRecordingE2E, TenSecondsOfRecordingGiveTheirScreenAsTheServerSentIt)
{
    ASSERT_NO_FATAL_FAILURE(StartRecordingConsole());
    m_program->Board()->ToggleRecording(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ListRecords(1); }, kWaitMs));
    QElapsedTimer recording;
    recording.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Manager().FileOf(1).isEmpty(); }, kWaitMs));
    const QString path = Manager().FileOf(1);
    QTest::qWait(10000 - int(recording.elapsed()));
    m_program->Board()->ToggleRecording(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ListRecords(1); }, kWaitMs));
    const int64_t recordedMs = recording.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Manager().FileOf(1).isEmpty(); }, kWaitMs));
    m_screens->setImageSink({});

    TScreenFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error().toStdString();
    EXPECT_FALSE(reader.Damaged());
    EXPECT_EQ(reader.Info().Workstation, 1);
    EXPECT_EQ(reader.Info().OperatorNumber, 101);
    EXPECT_NEAR(double(reader.DurationMs()), double(recordedMs), 1000.0);

    // The picture at 5 s is one the screen server sent shortly before that moment: the link's
    // way and one picture period of the recording (half a second at two a second).
    const std::optional<TScreenFilePicture> at5 = reader.PictureAt(5000);
    ASSERT_TRUE(at5);
    const QImage got(reinterpret_cast<const uchar*>(at5->Rgb32.constData()), at5->Width, at5->Height, at5->Width * 4,
                     QImage::Format_RGB32);
    const int64_t moment = reader.StartUtcMs() + 5000;
    std::lock_guard lock(m_sentLock);
    int64_t matchedAgo = -1;
    int nearest = -1;
    for (const Sent& s : m_sent) {
        if (s.TimeMs > moment || s.TimeMs < moment - 1500)
            continue;
        const int differing = DifferingPixels(got, s.Picture);
        if (differing == 0)
            matchedAgo = moment - s.TimeMs;
        if (nearest < 0 || (differing >= 0 && differing < nearest))
            nearest = differing;
    }
    EXPECT_GE(matchedAgo, 0) << "fewest differing pixels: " << nearest;
    EXPECT_LE(matchedAgo, 1000);
}

// The archive plays the conversation with its screen: at 5 s into the recording the pane shows
// the picture the screen server sent at that moment, as the screen file holds it.
TEST_F(ScreenRecordingE2E, TheArchiveShowsTheScreenAtTheRecordingsPosition)
{
    ASSERT_NO_FATAL_FAILURE(StartRecordingConsole(true));
    ASSERT_TRUE(fmLkAudio);
    m_program->Board()->ToggleRecording(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ListRecords(1); }, kWaitMs));
    QElapsedTimer recording;
    recording.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Manager().FileOf(1).isEmpty(); }, kWaitMs));
    const QString screenPath = Manager().FileOf(1);
    QTest::qWait(10000 - int(recording.elapsed()));
    m_program->Board()->ToggleRecording(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Manager().FileOf(1).isEmpty(); }, kWaitMs));
    m_screens->setImageSink({});

    // The switch's recording appears in the list, marked as having its screen.
    TfmLkAudio& archive = *fmLkAudio;
    TArchiveModel& model = *archive.Model();
    int row = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            archive.Refresh();
            for (int r = 0; r < model.rowCount(); ++r)
                if (model.NodeData(r).OperatorNumber == 101 && model.HasScreen(r))
                    row = r;
            return row >= 0;
        },
        kWaitMs));
    const std::optional<TScreenMatch> match = archive.Screen()->ScreenOf(model.NodeData(row));
    ASSERT_TRUE(match);
    EXPECT_EQ(QFile::decodeName(match->Screen.NativePath), screenPath);
    // The switch and the console each notice the recording's start within a second or so.
    EXPECT_LT(std::abs(match->OffsetMs), 3000);

    archive.vtFiles->selectionModel()->select(model.index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    archive.btnPlayClick();
    archive.btnPauseClick();
    // Without a sound server (scripts/test starts one) nothing can be played, and the window says so.
    QTest::qWaitFor([&] { return archive.mLog->isVisible(); }, 300);
    if (archive.Player()->GetState() == TArchivePlayer::State::NotReady && archive.mLog->isVisible())
        GTEST_SKIP() << archive.mLog->toPlainText().toStdString();
    archive.Player()->Seek(5000);
    ASSERT_EQ(archive.Player()->Position(), 5000);

    TScreenFileReader reader;
    ASSERT_TRUE(reader.Open(screenPath)) << reader.Error().toStdString();
    const std::optional<TScreenFilePicture> want = reader.PictureAt(match->ScreenPosition(5000));
    ASSERT_TRUE(want);
    TScreenPane& pane = *archive.Screen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.PictureTime() == want->PositionMs; }, kWaitMs))
        << pane.PictureTime() << " " << want->PositionMs;
    EXPECT_TRUE(pane.isVisible() || pane.ScreenWindow()->isVisible());
    const QImage shown = pane.Picture();
    const QImage fromFile(reinterpret_cast<const uchar*>(want->Rgb32.constData()), want->Width, want->Height,
                          want->Width * 4, QImage::Format_RGB32);
    EXPECT_EQ(DifferingPixels(shown, fromFile), 0);

    // And that is what the screen server sent shortly before the moment: the link's way and one
    // picture period of the recording.
    const int64_t moment = match->Screen.StartUtcMs + match->ScreenPosition(5000);
    std::lock_guard lock(m_sentLock);
    int64_t matchedAgo = -1;
    for (const Sent& s : m_sent)
        if (s.TimeMs <= moment && s.TimeMs >= moment - 1500 && DifferingPixels(shown, s.Picture) == 0)
            matchedAgo = moment - s.TimeMs;
    EXPECT_GE(matchedAgo, 0);
    EXPECT_LE(matchedAgo, 1000);
    archive.btnStopClick();
}

TEST_F(ScreenRecordingE2E, AWorkstationUnderControlIsRecordedOverTheControlWindowsLinkAlone)
{
    ASSERT_NO_FATAL_FAILURE(StartRecordingConsole());
    // Recorded first over a link of its own, then taken under control: the control window's link
    // carries both and the recording's own link is closed.
    m_program->Board()->ToggleRecording(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Manager().FileOf(1).isEmpty(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_screens->links(1) == 1; }, kWaitMs));
    const QString path = Manager().FileOf(1);
    ASSERT_NO_FATAL_FAILURE(Choose(1, 0));
    ASSERT_TRUE(WaitImages(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_screens->links(1) == 1; }, kWaitMs));
    QElapsedTimer underControl;
    underControl.start();
    QTest::qWait(3000);
    EXPECT_EQ(m_screens->links(1), 1);
    // The board's miniature comes from the recording: still one link.
    EXPECT_FALSE(m_program->ScreenRecordings()->LastPicture(1).isNull());
    m_program->Board()->ToggleRecording(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Manager().FileOf(1).isEmpty(); }, kWaitMs));

    TScreenFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error().toStdString();
    // Pictures kept coming while under control: at two a second, the last one is recent.
    const std::vector<int64_t> times = reader.PictureTimes();
    ASSERT_FALSE(times.empty());
    EXPECT_GE(times.back(), reader.DurationMs() - 1000);
    EXPECT_GE(reader.DurationMs(), 3000);
    EXPECT_TRUE(reader.Gaps().empty());
}

// The parameters dialog switches screen recording off and on without a restart: off closes the
// file of the workstation being recorded and gives its link back, on starts a new file for it.
TEST_F(ScreenRecordingE2E, TheParametersDialogSwitchesItOffAndOnAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartRecordingConsole());
    m_program->Board()->ToggleRecording(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Manager().FileOf(1).isEmpty(); }, kWaitMs));
    const QString first = Manager().FileOf(1);
    QTest::qWait(1500);
    const auto flip = [this] {
        QTimer::singleShot(0, [] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            ASSERT_EQ(modal->objectName(), u"fmZOLParams");
            QTest::mouseClick(modal->findChild<QCheckBox*>(QStringLiteral("cbScreenRec")), Qt::LeftButton);
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("btOK")), Qt::LeftButton);
        });
        m_program->MainForm()->EditParameters();
    };
    flip();
    EXPECT_FALSE(Manager().Settings().Enabled);
    EXPECT_TRUE(Manager().FileOf(1).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_screens->links(1) == 0; }, kWaitMs));
    TScreenFileReader reader;
    ASSERT_TRUE(reader.Open(first)) << reader.Error().toStdString();
    EXPECT_FALSE(reader.Damaged());
    EXPECT_GE(reader.DurationMs(), 1000);

    flip();
    EXPECT_TRUE(Manager().Settings().Enabled);
    const QString second = Manager().FileOf(1);
    EXPECT_FALSE(second.isEmpty());
    EXPECT_NE(second, first);
    m_program->Board()->ToggleRecording(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Manager().FileOf(1).isEmpty(); }, kWaitMs));
}

} // namespace
