// The archive window offscreen over a directory of short WAV files, with a fake player for the
// queue and one run of the real player.
#include "ArchiveAnalytics.h"
#include "ArchiveModel.h"
#include "AudioArchivePlayer.h"
#include "FakePlayer.h"
#include "LkAudio.h"
#include "QtAudioOutput.h"
#include "Settings.h"
#include "Utilities.h"
#include "WaveBar.h"
#include "WaveList.h"
#include "WaveName.h"
#include "WaveTestFiles.h"
#include "fmCtrl.h"
#include "uTranslatorStrings.h"

#include <QAudioDevice>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMediaDevices>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Operator, time stamp, a middle field and the number, joined by underscores:
// "1_20260314090000000_0_a100" is expected in the grid as operator 1, 14.03.2026 09:00:00, caller
// number 100. The list is in the grid's default order, so kNames[r] is row r after a plain Open().
// The last entry differs on purpose: it lies on the next day, and its number starts with "o", so
// it is not found by caller number.
const QStringList kNames = {"1_20260314090000000_0_a100", "2_20260314100000000_0_a200", "3_20260314110000000_0_a300",
                            "4_20260314120000000_0_a400", "5_20260315120000000_0_o500"};

// Each test gets its own archive directory and its own settings file, then calls Open() itself, so
// it can still add recordings or rewrite the settings beforehand. After that it drives the real
// window through its widgets and the fake player by hand: SetPosition() moves the place, Finish()
// ends a recording, and tmApplicTimer() stands for one tick of the progress timer. Journal holds
// what the window asked of the player. The player's reports are posted, so their effects show only
// after Settle().
class ArchiveWindow : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running. The settings name is global to the
    // process, which is why TearDown() has to take it back.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_ini.isValid());
        // 200 ms each, while the fake player has a length of its own (1000 by default). A test
        // that expects 1000 on the bar is therefore reading the player's length and not the
        // file's.
        for (const QString& name : kNames)
            ASSERT_TRUE(WriteWave(m_dir.path(), name + ".wav", 200));
        SetSettingsFileName(m_ini.filePath(QStringLiteral("zol.ini")));
        WriteIni(QStringLiteral("[AUDIOPLAY]\nAUDIODIRECTORY=%1\n").arg(m_dir.path()));
    }
    void TearDown() override
    {
        // The window goes while its settings name still holds, so whatever it writes on closing
        // lands in this test's temporary directory.
        m_window.reset();
        SetSettingsFileName(QString());
    }
    // Replaces the whole settings file. The ASSERT leaves only this helper, not the calling test.
    void WriteIni(const QString& text) { ASSERT_TRUE(WriteFile(m_ini.filePath("zol.ini"), text.toUtf8())); }

    // Builds the window on a new fake player and returns once the first listing is done, so row
    // counts can be checked straight away. Settings and files meant for that listing must be in
    // place before the call. To open a second time, reset m_window first: plain assignment would
    // build the new window before the old one is destroyed.
    void Open()
    {
        m_player = new TFakePlayer;
        m_window = std::make_unique<TfmLkAudio>(nullptr, m_player);
        TfmLkAudio::TPrompts prompts;
        // The prompts stand in for modal dialogs, which would block a test with nobody to answer.
        // They read m_answer and m_chosenDir at the time of the call, so a test may change either
        // after Open().
        prompts.AskDelete = [this](QWidget*, const QString& text) {
            Questions << text;
            return m_answer;
        };
        prompts.ShowError = [this](QWidget*, const QString& text) { Errors << text; };
        prompts.ChooseDirectory = [this](QWidget*, const QString&) { return m_chosenDir; };
        m_window->SetPrompts(prompts);
        m_window->resize(900, 600);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // The directory is listed in the background; without this wait the model could still be
        // empty.
        ASSERT_TRUE(m_window->WaitForWork());
    }
    TArchiveModel& Model() { return *m_window->Model(); }
    // Adds marks and leaves earlier ones in place, unlike Select(), which starts from a cleared
    // selection.
    void Check(std::initializer_list<int> rows)
    {
        for (int r : rows)
            Model().SetChecked(r, true);
    }
    // Replaces the selection with whole rows. The current index is left alone, so a test that
    // cares about the focused row has to set it separately.
    void Select(std::initializer_list<int> rows)
    {
        m_window->vtFiles->clearSelection();
        for (int r : rows)
            m_window->vtFiles->selectionModel()->select(Model().index(r, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // One entry per row in the order now shown, so a comparison checks both the marks and the
    // number of rows.
    QList<bool> Checks()
    {
        QList<bool> c;
        for (int r = 0; r < Model().rowCount(); ++r)
            c << Model().IsChecked(r);
        return c;
    }
    // Lets the player's posted reports arrive.
    void Settle() { QCoreApplication::processEvents(); }
    // Plays the current recording to its end. The window moves to the next marked row only when
    // the posted report is handled, hence the two steps together.
    void FinishAndSettle()
    {
        m_player->Finish();
        Settle();
    }
    // Empty when the player has no file loaded.
    QString Playing() const { return BaseNameOf(m_player->FileName()); }
    // True when the buttons stand as they do during playback. It looks at the buttons alone; one
    // test gets this state with nothing playing at all.
    bool PlaySet() const
    {
        return !m_window->btnPlay->isEnabled() && m_window->btnPause->isEnabled() && m_window->btnStop->isEnabled();
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_ini;
    std::unique_ptr<TfmLkAudio> m_window;
    // Belongs to the window of the latest Open(). Every Open() replaces it, so set fields such as
    // DefaultLength or NoOutput after opening, not before.
    TFakePlayer* m_player = nullptr;
    // Yes by default, so a test that deletes without setting this gets its files removed.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    // Empty stands for a cancelled directory dialog.
    QString m_chosenDir;
    QStringList Questions;
    QStringList Errors;
};

TEST_F(ArchiveWindow, ShowsTheArchiveWithItsColumns)
{
    Open();
    ASSERT_EQ(Model().rowCount(), 5);
    EXPECT_EQ(m_window->edWaveArchive->text(), m_dir.path() + "/");
    // Only the first seven columns are compared. The analysis columns after them fill in from the
    // background, so their text at this moment is not fixed. The size is whole kilobytes rounded
    // down: 200 ms at 16 bytes per ms plus the 44-byte header is 3244 bytes, shown as 3.
    const QStringList row0 = {"1", "14.03.2026 09:00:00", "100", "", "", "3", "00:00.200"};
    for (int c = 0; c < row0.size(); ++c)
        EXPECT_EQ(Model().index(0, c).data().toString(), row0[c]) << c;
    const QStringList headers = {"Оператор", "Время записи",     "АОН",         "Номер дозвона",
                                 "Бланки",   "Размер файла, Кб", "Длительность"};
    for (int c = 0; c < headers.size(); ++c) {
        EXPECT_EQ(Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
        // A title cut short in a narrow column is whole on hovering.
        EXPECT_EQ(Model().headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), headers[c]);
    }
    EXPECT_EQ(Model().index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // With no criterion ticked there is nothing to search for, so the button and the criteria
    // boxes start disabled.
    EXPECT_FALSE(m_window->btWavSearch->isEnabled());
    EXPECT_FALSE(m_window->meDate1->isEnabled());
    EXPECT_FALSE(m_window->mLog->isVisible());
    EXPECT_TRUE(m_window->cbByMinDuration->isVisible());
    EXPECT_FALSE(m_window->cbByOrderNumber->isVisible());
}

// Russian grouping (a no-break space) in whatever locale the program runs, the C locale too.
TEST_F(ArchiveWindow, SizesGetRussianThousandsSeparators)
{
    // 80000 ms x 16 bytes + 44 = 1 280 044 bytes, and divided by 1024 that is 1250 whole
    // kilobytes: just enough digits to need a separator.
    ASSERT_TRUE(WriteWave(m_dir.path(), "6_20260316120000000.wav", 80000)); // 1 280 044 bytes
    // The default locale belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    const QLocale before;
    // The C locale groups no digits and the US one uses commas, so a cell that followed the
    // default locale would differ from the expected text in both rounds.
    for (const QLocale& process : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(process);
        Open();
        EXPECT_EQ(Model().index(5, TArchiveModel::colSize).data().toString(), QStringLiteral("1\u00A0250"))
            << process.name().toStdString();
        // The name has no fields after the time stamp, and the time is still read. The date keeps
        // its form under either locale too.
        EXPECT_EQ(Model().index(5, TArchiveModel::colRecordTime).data().toString(),
                  QStringLiteral("16.03.2026 12:00:00"));
        // Closed here so that the next round builds its window under the next locale.
        m_window.reset();
    }
    QLocale::setDefault(before);
}

// A recording still being written (the data size left at 0xFFFFFFFF, as streaming writers do)
// grows without a change of the directory: its row follows its size and length.
TEST_F(ArchiveWindow, ARecordingBeingWrittenShowsItsGrowth)
{
    QByteArray streaming = MakeWaveBytes(1000);
    // In a plain 44-byte WAV header the data size is the four bytes at offset 40. With that field
    // unusable, the length has to come from the size of the file.
    streaming.replace(40, 4, QByteArray("\xff\xff\xff\xff", 4));
    const QString path = m_dir.filePath("6_20260316120000000.wav");
    ASSERT_TRUE(WriteFile(path, streaming));
    Open();
    ASSERT_EQ(Model().rowCount(), 6);
    EXPECT_EQ(Model().index(5, TArchiveModel::colDuration).data().toString(), QStringLiteral("00:01.000"));
    // 16044 bytes are 15.67 KB, cut to 15.
    EXPECT_EQ(Model().index(5, TArchiveModel::colSize).data().toString(), QStringLiteral("15"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Sound takes 16000 bytes a second here, so 64000 bytes add 4 s to the first one. The file
    // becomes 80044 bytes, which is 78 whole kilobytes.
    ASSERT_EQ(f.write(QByteArray(64000, '\0')), 64000); // 4 s more
    f.close();
    // The growth is picked up by a periodic check, so up to three of its intervals are allowed
    // before this counts as a failure.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Model().index(5, TArchiveModel::colDuration).data().toString() == u"00:05.000"; },
                        3 * TfmLkAudio::kGrowthIntervalMs));
    EXPECT_EQ(Model().index(5, TArchiveModel::colSize).data().toString(), QStringLiteral("78"));
    // A finished recording keeps its figures while its neighbour grows.
    EXPECT_EQ(Model().index(0, TArchiveModel::colDuration).data().toString(), QStringLiteral("00:00.200"));
}

TEST_F(ArchiveWindow, PrepareOnlyTheRowsShown)
{
    // Empty files are enough, since only the number of rows matters. The zero-padded index keeps
    // the names distinct.
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(WriteFile(m_dir.filePath(QStringLiteral("7_20260101%1000_0.wav").arg(i, 5, 10, QChar(u'0'))), {}));
    Open();
    // Gives the view a chance to paint, which is when it asks the model for the rows it shows.
    QCoreApplication::processEvents();
    ASSERT_EQ(Model().rowCount(), 2005);
    EXPECT_GT(Model().PreparedCount(), 0);
    // A window 600 pixels high shows far fewer than 100 rows. A count near 2005 would mean that
    // opening a large archive reads every file in it.
    EXPECT_LT(Model().PreparedCount(), 100);
}

TEST_F(ArchiveWindow, MissingDirectoryShowsAnEmptyGridWithoutMessage)
{
    // The parent exists but "none" does not, so the listing itself meets a missing directory.
    WriteIni(QStringLiteral("[AUDIOPLAY]\nAUDIODIRECTORY=%1/none\n").arg(m_dir.path()));
    Open();
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(ArchiveWindow, ARelativeDirectoryLiesBesideTheProgram)
{
    QTemporaryDir program;
    ASSERT_TRUE(QDir(program.path()).mkdir("Archive"));
    ASSERT_TRUE(WriteWave(program.filePath("Archive"), "7_20260101000000000.wav", 100));
    // A relative path is resolved against the directory of the program file, so a made-up program
    // path moves the archive into a temporary place. It must be set before Open(), which lists the
    // directory.
    SetProgramFilePath(program.filePath("zol"));
    WriteIni(QStringLiteral("[AUDIOPLAY]\nAUDIODIRECTORY=Archive\n"));
    Open();
    // Also global to the process, so it is cleared as soon as the listing is done.
    SetProgramFilePath(QString());
    // The stored path is made absolute and ends in a slash, though the setting was the single word
    // "Archive".
    EXPECT_EQ(m_window->ArchiveDir(), program.path() + "/Archive/");
    EXPECT_EQ(Model().rowCount(), 1);
}

TEST_F(ArchiveWindow, PlayWithNothingSelectedSwitchesButtonsAndPlaysNothing)
{
    Open();
    // Nothing is marked and nothing selected, so Play finds no row to start. The buttons still
    // change to their playing state, while the journal shows that the player was never asked for
    // anything.
    m_window->btnPlay->click();
    EXPECT_TRUE(PlaySet());
    EXPECT_TRUE(m_player->Journal.isEmpty());
    EXPECT_EQ(m_window->CurrentRow(), -1);
}

// Without a sound server every row fails to open; the window says why, once, with what to install.
TEST_F(ArchiveWindow, NoSoundServerIsSaidOnce)
{
    Open();
    // Gives the fake the text it reports when there is no sound output. Both rows are then tried,
    // so the same problem is reported twice.
    m_player->NoOutput = Message(200);
    Select({0});
    m_window->vtFilesDblClick();
    Settle();
    Select({1});
    m_window->vtFilesDblClick();
    Settle();
    EXPECT_TRUE(m_window->mLog->isVisible());
    // The whole text is compared, so a second copy of the message from the second row would fail
    // here.
    EXPECT_EQ(m_window->mLog->toPlainText(), Message(200));
    EXPECT_TRUE(m_window->mLog->toPlainText().contains(QStringLiteral("pulseaudio")));
    EXPECT_TRUE(m_window->btnPlay->isEnabled());
}

// A lost sound server is no end of the recording: the queue stays, the place stays, the
// window says so and Play goes on from there.
TEST_F(ArchiveWindow, ALostSoundServerPausesWhereItWas)
{
    Open();
    Check({0, 1});
    m_window->btnPlay->click();
    m_player->SetPosition(400);
    // Brings the window's bar and clock to 400 before the loss, so the checks below show that the
    // loss leaves them there.
    m_window->tmApplicTimer();
    // The message carries the place where playback stopped, in the same form as the clock label.
    const QString text = Message(201).arg(QStringLiteral("00:00.400"));
    m_player->Lose(text);
    Settle();
    EXPECT_EQ(Playing(), kNames[0]);
    // Both marks stay, since a row loses its mark when its recording ends or is stopped, and a
    // lost server is neither.
    EXPECT_EQ(Checks(), (QList<bool>{true, true, false, false, false}));
    EXPECT_TRUE(m_window->btnPlay->isEnabled());
    EXPECT_FALSE(m_window->btnPause->isEnabled());
    EXPECT_FALSE(m_window->TimerActive());
    EXPECT_EQ(m_window->BarPosition(), 400);
    EXPECT_EQ(m_window->lTime->text(), QStringLiteral("00:00.400"));
    EXPECT_TRUE(m_window->mLog->toPlainText().contains(text));
    m_window->btnPlay->click();
    // Play resumes the loaded recording at 400; it does not start the queue over from its first
    // mark.
    EXPECT_EQ(m_player->Journal.last(), QStringLiteral("play ") + kNames[0]);
    EXPECT_EQ(m_player->Position(), 400);
}

TEST_F(ArchiveWindow, CheckedRowsPlayInOrderEachLosingItsMark)
{
    Open();
    // Row 1 is left out, so the queue has to skip a row and not just step to the next one.
    Check({0, 2, 3});
    m_window->btnPlay->click();
    EXPECT_EQ(Playing(), kNames[0]);
    EXPECT_EQ(m_window->CurrentRow(), 0);
    EXPECT_TRUE(PlaySet());
    EXPECT_TRUE(m_window->TimerActive());
    // The fake's length, 1000, and not the 200 ms of the file: the bar takes its range from the
    // player.
    EXPECT_EQ(m_window->BarMaximum(), 1000);
    EXPECT_FALSE(Model().index(0, 0).data(Qt::DecorationRole).isNull()); // the playing picture
    FinishAndSettle();
    EXPECT_EQ(Playing(), kNames[2]);
    // Row 0 lost its mark when it ended, while row 2 is playing and still has its own. The mark of
    // the playing row goes at the end of its recording, not at the start.
    EXPECT_EQ(Checks(), (QList<bool>{false, false, true, true, false}));
    EXPECT_TRUE(Model().index(0, 0).data(Qt::DecorationRole).isNull());
    FinishAndSettle();
    EXPECT_EQ(Playing(), kNames[3]);
    FinishAndSettle();
    EXPECT_EQ(Checks(), (QList<bool>{false, false, false, false, false}));
    EXPECT_EQ(m_window->CurrentRow(), -1);
    EXPECT_FALSE(m_window->TimerActive());
    EXPECT_TRUE(m_window->btnPlay->isEnabled());
    // The filter drops the other journal entries. Comparing the whole list shows the order and
    // also that nothing was played twice.
    EXPECT_EQ(m_player->Journal.filter("play "),
              (QStringList{"play " + kNames[0], "play " + kNames[2], "play " + kNames[3]}));
    // The clock stays at the length of the last recording when the queue runs out; it does not go
    // back to zero.
    EXPECT_EQ(m_window->lTime->text(), QStringLiteral("00:01.000"));
}

TEST_F(ArchiveWindow, StopDuringTheSecondLeavesTheThirdMarked)
{
    Open();
    Check({0, 1, 2});
    m_window->btnPlay->click();
    FinishAndSettle();
    ASSERT_EQ(Playing(), kNames[1]);
    m_window->btnStop->click();
    // The request stands between the click and the player's report. It is what tells an
    // interruption from a natural end, which would start the next marked row.
    EXPECT_TRUE(m_window->StopRequested());
    Settle(); // the player's report of the interruption
    EXPECT_FALSE(m_window->StopRequested());
    // The stopped recording loses its mark as if it had been heard; row 2 keeps its mark for the
    // next Play.
    EXPECT_EQ(Checks(), (QList<bool>{false, false, true, false, false}));
    EXPECT_EQ(m_player->Journal.filter("play ").size(), 2);
    EXPECT_EQ(m_window->BarPosition(), 0);
    EXPECT_TRUE(m_window->btnPlay->isEnabled());
    EXPECT_FALSE(m_window->btnStop->isEnabled());

    // Play again goes on with the third.
    m_window->btnPlay->click();
    EXPECT_EQ(Playing(), kNames[2]);
}

TEST_F(ArchiveWindow, DoubleClickDuringAQueuePlaysOnlyThatRow)
{
    Open();
    Check({0, 1, 2});
    m_window->btnPlay->click();
    ASSERT_EQ(Playing(), kNames[0]);
    // A cell in the time column, away from the check box in column 0, so the clicks cannot change
    // a mark.
    const QRect cell = m_window->vtFiles->visualRect(Model().index(4, TArchiveModel::colRecordTime));
    QTest::mouseClick(m_window->vtFiles->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(m_window->vtFiles->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(Playing(), kNames[4]);
    // A double click gives up the queue: all marks go at once, including that of the recording it
    // interrupts.
    EXPECT_EQ(Checks(), (QList<bool>{false, false, false, false, false}));
    // The report about row 0 arrives when row 4 is already playing. Taken for the end of row 4, it
    // would stop or advance the wrong recording.
    Settle(); // the interruption of the first does not advance anything
    EXPECT_EQ(Playing(), kNames[4]);
    EXPECT_EQ(m_player->GetState(), TArchivePlayer::State::Playing);
    FinishAndSettle();
    // Rows 1 and 2 were marked but never played, so the queue did not come back after the chosen
    // row ended.
    EXPECT_EQ(m_player->Journal.filter("play "), (QStringList{"play " + kNames[0], "play " + kNames[4]}));

    // Enter in the grid is a double click.
    Check({0});
    Select({2});
    QTest::keyClick(m_window->vtFiles, Qt::Key_Return);
    EXPECT_EQ(Playing(), kNames[2]);
    EXPECT_EQ(Checks(), (QList<bool>{false, false, false, false, false}));
}

TEST_F(ArchiveWindow, PauseAndResume)
{
    Open();
    Select({1});
    m_window->btnPlay->click();
    ASSERT_EQ(Playing(), kNames[1]);
    m_player->SetPosition(400);
    m_window->btnPause->click();
    EXPECT_EQ(m_player->GetState(), TArchivePlayer::State::Paused);
    // The timer rests during a pause, so the next line but two calls the tick by hand to bring the
    // clock up to date.
    EXPECT_FALSE(m_window->TimerActive());
    EXPECT_TRUE(m_window->btnPlay->isEnabled());
    EXPECT_FALSE(m_window->btnPause->isEnabled());
    m_window->tmApplicTimer();
    EXPECT_EQ(m_window->lTime->text(), QStringLiteral("00:00.400"));
    m_window->btnPlay->click();
    EXPECT_EQ(m_player->GetState(), TArchivePlayer::State::Playing);
    EXPECT_EQ(m_player->Position(), 400);
    // Only one "open": resuming goes on with the loaded file. Opening it again would lose the
    // place.
    EXPECT_EQ(m_player->Journal.filter("open ").size(), 1);
}

TEST_F(ArchiveWindow, PausedQueueResumesTheSameRecording)
{
    Open();
    Check({0, 1});
    m_window->btnPlay->click();
    m_player->SetPosition(300);
    // While something is paused, Play means resume. Were the queue looked at first, row 0 would
    // start again from its beginning, as it is still the first marked row.
    m_window->btnPause->click();
    m_window->btnPlay->click();
    EXPECT_EQ(Playing(), kNames[0]);
    EXPECT_EQ(m_player->Position(), 300);
    // Pausing and resuming use up no mark.
    EXPECT_EQ(Checks(), (QList<bool>{true, true, false, false, false}));
    FinishAndSettle();
    EXPECT_EQ(Playing(), kNames[1]);
}

TEST_F(ArchiveWindow, ProgressFollowsThePlayerAndEndsTheFile)
{
    Open();
    Check({0, 1});
    m_window->btnPlay->click();
    m_player->SetPosition(250);
    m_window->tmApplicTimer();
    EXPECT_EQ(m_window->BarPosition(), 250);
    // The widget's own value is checked as well as the window's idea of it, so the two cannot
    // drift apart.
    EXPECT_EQ(m_window->pbPlayback->value(), 250);
    EXPECT_EQ(m_window->lTime->text(), QStringLiteral("00:00.250"));
    // At the end of the file the timer moves the queue on.
    m_player->SetPosition(1000);
    // Finish() is never called here. The position having reached the length of 1000 is enough for
    // the tick to end this recording and start the next.
    m_window->tmApplicTimer();
    EXPECT_EQ(Playing(), kNames[1]);
}

TEST_F(ArchiveWindow, AClickOnTheBarSeeksWhilePlayingAndWhilePaused)
{
    Open();
    Select({0});
    m_window->btnPlay->click();
    QProgressBar* bar = m_window->pbPlayback;
    // The width depends on the layout, so the expected places are worked out from it.
    const int width = bar->width();
    ASSERT_GT(width, 10);
    const QPoint quarter(width / 4, bar->height() / 2);
    const QPoint half(width / 2, bar->height() / 2);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, quarter);
    EXPECT_EQ(m_player->Journal.filter("seek ").size(), 1);
    // Place = length x click / width in whole numbers. On a bar 402 pixels wide the quarter is x =
    // 100, and 1000 x 100 / 402 gives 248. The test divides in the same order, because rounding
    // differently would be off by one.
    EXPECT_EQ(m_player->Position(), int64_t(1000) * (width / 4) / width);
    // Neither a click with Shift nor one with the right button may seek; the list at the end would
    // show them.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::ShiftModifier, quarter);
    QTest::mouseClick(bar, Qt::RightButton, Qt::NoModifier, quarter);
    m_window->btnPause->click();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, half);
    EXPECT_EQ(m_player->GetState(), TArchivePlayer::State::Paused) << "a seek while paused stays paused";
    EXPECT_EQ(m_window->BarPosition(), 1000 * (width / 2) / width);
    m_window->btnStopClick();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, quarter);
    // The plain left presses while playing or paused seeked; the others, and the one after Stop, did not.
    EXPECT_EQ(m_player->Journal.filter("seek "),
              (QStringList{QStringLiteral("seek %1").arg(1000 * (width / 4) / width),
                           QStringLiteral("seek %1").arg(1000 * (width / 2) / width), QStringLiteral("seek 0")}));
}

// The listening keys as the window gets them, wherever the focus is but in a box being typed in.
TEST_F(ArchiveWindow, ListeningKeys)
{
    Open();
    // Set before the first Play, so there is a minute of sound to jump about in. With the usual
    // 1000 the jumps of 5 s would run into the end.
    m_player->DefaultLength = 60000;
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    Select({1});
    QWidget* list = m_window->vtFiles;
    list->setFocus();
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(list, k, m); };

    key(Qt::Key_Space);
    ASSERT_EQ(m_player->GetState(), TArchivePlayer::State::Playing);
    EXPECT_EQ(Playing(), kNames[1]);
    m_player->SetPosition(12000);
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int64_t to;
    } jumps[] = {
        {Qt::Key_Right, Qt::NoModifier, 17000}, {Qt::Key_Right, Qt::ShiftModifier, 18000},
        {Qt::Key_Left, Qt::NoModifier, 13000},  {Qt::Key_Left, Qt::ShiftModifier, 12000},
        {Qt::Key_End, Qt::NoModifier, 60000},   {Qt::Key_Home, Qt::NoModifier, 0},
    };
    for (const auto& j : jumps) {
        key(j.key, j.modifiers);
        EXPECT_EQ(m_player->Position(), j.to) << j.key;
        EXPECT_EQ(m_window->BarPosition(), j.to) << j.key;
    }
    EXPECT_EQ(m_window->CurrentRow(), 1) << "Home and End move within the recording, not the list";

    // A loop from 2 s to 4 s: playing past its end goes back to its start, until cleared.
    m_player->SetPosition(2000);
    key(Qt::Key_BracketLeft);
    m_player->SetPosition(4000);
    key(Qt::Key_BracketRight);
    EXPECT_TRUE(m_window->Loop().Active());
    m_player->SetPosition(4100);
    // The loop acts on the timer tick: 4100 is past the end at 4000, so this tick seeks back to
    // 2000.
    m_window->tmApplicTimer();
    EXPECT_EQ(m_player->Position(), 2000);
    EXPECT_EQ(m_player->Journal.last(), QStringLiteral("seek 2000"));
    key(Qt::Key_Backslash);
    EXPECT_FALSE(m_window->Loop().Active());
    m_player->SetPosition(4100);
    // The same place as before, but with the loop cleared the tick leaves it alone.
    m_window->tmApplicTimer();
    EXPECT_EQ(m_player->Position(), 4100);

    key(Qt::Key_Plus);
    // The steps are a quarter: 1.0 up to 1.25, then down through 1.0 to 0.75. The third minus
    // finds nothing slower and changes nothing.
    EXPECT_DOUBLE_EQ(m_player->Tempo, 1.25);
    key(Qt::Key_Minus);
    key(Qt::Key_Minus);
    key(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(m_player->Tempo, 0.75) << "the slowest speed holds";

    // Paused, a jump moves the place and stays paused.
    key(Qt::Key_Space);
    ASSERT_EQ(m_player->GetState(), TArchivePlayer::State::Paused);
    key(Qt::Key_Right);
    // 4100, where the cleared loop left it, plus the plain arrow's 5000.
    EXPECT_EQ(m_player->Position(), 9100);
    EXPECT_EQ(m_player->GetState(), TArchivePlayer::State::Paused);

    // A box being typed in keeps its keys.
    m_window->cbByOperator->setChecked(true);
    // setChecked() does not send the clicked signal, so the handler that enables the boxes is
    // called directly.
    m_window->CriteriaClicked();
    m_window->edWaveOper->setFocus();
    m_window->edWaveOper->setText(QStringLiteral("12"));
    QTest::keyClick(m_window->edWaveOper, Qt::Key_Left);
    QTest::keyClick(m_window->edWaveOper, Qt::Key_3);
    QTest::keyClick(m_window->edWaveOper, Qt::Key_Space);
    // The cursor starts behind "12"; Left puts it between the digits, and 3 goes in there. The
    // space neither enters the box nor starts playback, as the next check shows.
    EXPECT_EQ(m_window->edWaveOper->text(), QStringLiteral("132")) << "the cursor moved in the box";
    EXPECT_EQ(m_player->GetState(), TArchivePlayer::State::Paused);
    EXPECT_EQ(m_player->Position(), 9100);

    // A new recording starts without the old loop.
    list->setFocus();
    // The start alone: HasStart() is true, though a loop needs its end too before it can act.
    key(Qt::Key_BracketLeft);
    EXPECT_TRUE(m_window->Loop().HasStart());
    Select({3});
    m_window->vtFilesDblClick();
    EXPECT_FALSE(m_window->Loop().HasStart());
}

TEST_F(ArchiveWindow, AFileThatCannotBeOpenedLeavesNothingLoaded)
{
    Open();
    // The fake refuses this one name. The window must then show that nothing is loaded: no file
    // name, an empty bar and no deletion.
    m_player->Unopenable.insert(kNames[2]);
    Select({2});
    m_window->btnPlay->click();
    EXPECT_TRUE(m_player->FileName().isEmpty());
    EXPECT_EQ(m_window->BarMaximum(), 0);
    EXPECT_FALSE(m_window->btnDelete->isEnabled());
    // A failed opening raises no error dialog.
    EXPECT_TRUE(Errors.isEmpty());
    Select({1});
    m_window->vtFilesDblClick();
    // The next recording that opens brings the button back.
    EXPECT_TRUE(m_window->btnDelete->isEnabled());
}

TEST_F(ArchiveWindow, InsertTogglesTheMarkOfTheFirstSelectedRow)
{
    Open();
    // Row 3 is selected before row 1, yet row 1 gets the mark: "first" means the topmost row, not
    // the one chosen first.
    Select({3, 1});
    QTest::keyClick(m_window->vtFiles, Qt::Key_Insert);
    EXPECT_EQ(Checks(), (QList<bool>{false, true, false, false, false}));
    QTest::keyClick(m_window->vtFiles, Qt::Key_Insert);
    EXPECT_EQ(Checks(), (QList<bool>{false, false, false, false, false}));
}

TEST_F(ArchiveWindow, DeleteWhilePlayingDoesNothing)
{
    Open();
    Select({0});
    m_window->btnPlay->click();
    QTest::keyClick(m_window->vtFiles, Qt::Key_Delete);
    // Deletion works in the background, so the test waits before looking. Otherwise it would pass
    // merely by checking too early.
    ASSERT_TRUE(m_window->WaitForWork());
    m_window->btnDelete->click();
    ASSERT_TRUE(m_window->WaitForWork());
    // The refusal comes before the question, for the key and for the button alike.
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_EQ(Model().rowCount(), 5);
    EXPECT_TRUE(QFile::exists(m_dir.filePath(kNames[0] + ".wav")));
}

TEST_F(ArchiveWindow, DeleteAsksThenRemovesTheSelectedFiles)
{
    Open();
    Select({1, 3});
    // With No the question is asked and the files stay. The same selection then serves for the
    // second try.
    m_answer = QMessageBox::No;
    m_window->btnDelete->click();
    ASSERT_TRUE(m_window->WaitForWork());
    EXPECT_EQ(Questions, QStringList{"Удалить выбранные звуковые файлы?"});
    EXPECT_EQ(Model().rowCount(), 5);

    m_answer = QMessageBox::Yes;
    QTest::keyClick(m_window->vtFiles, Qt::Key_Delete);
    ASSERT_TRUE(m_window->WaitForWork());
    EXPECT_EQ(Model().rowCount(), 3);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(kNames[1] + ".wav")));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(kNames[3] + ".wav")));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 3);
    // Rows 1 and 3 are gone, so the old row 2 is now row 1.
    EXPECT_EQ(Model().NodeData(1).BaseName, kNames[2]);
    // The row before the first deleted one is focused and selected.
    EXPECT_EQ(m_window->vtFiles->currentIndex().row(), 0);
    EXPECT_EQ(m_window->vtFiles->selectionModel()->selectedRows().size(), 1);

    // From the first row on, no row is focused afterwards.
    Select({0});
    QTest::keyClick(m_window->vtFiles, Qt::Key_Delete);
    ASSERT_TRUE(m_window->WaitForWork());
    // Here the topmost deleted row was 0, and there is no row before it: the grid ends up with
    // neither a current row nor a selection.
    EXPECT_EQ(Model().rowCount(), 2);
    EXPECT_FALSE(m_window->vtFiles->currentIndex().isValid());
    EXPECT_TRUE(m_window->vtFiles->selectionModel()->selectedRows().isEmpty());
}

TEST_F(ArchiveWindow, AFailingDeletionIsListedWithTheSystemsMessage)
{
    // A directory named like a recording is listed as one but cannot be deleted as a file, which
    // gives a dependable failure even for a user with full rights. Its name sorts just after
    // kNames[1], so it becomes row 2.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("2_20260314100000000_0_a201.wav"));
    Open();
    ASSERT_EQ(Model().rowCount(), 6);
    Select({2, 3}); // the directory, then a file
    m_window->btnDelete->click();
    ASSERT_TRUE(m_window->WaitForWork());
    EXPECT_TRUE(m_window->mLog->isVisible());
    // The row that failed comes first in the selection, and the file after it is still deleted:
    // one failure does not end the pass.
    EXPECT_EQ(m_window->mLog->toPlainText(), QStringLiteral("Запись: 2_20260314100000000_0_a201\n"
                                                            "Ошибка удаления: Является каталогом (Is a directory)\n"));
    EXPECT_EQ(Model().rowCount(), 5);
    // What could not be deleted stays in the list, in its place.
    EXPECT_EQ(Model().NodeData(2).BaseName, QStringLiteral("2_20260314100000000_0_a201"));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(kNames[2] + ".wav")));
    // The error list keeps earlier lines.
    Select({2});
    m_window->btnDelete->click();
    ASSERT_TRUE(m_window->WaitForWork());
    // The same directory fails again and adds a second entry under the first.
    EXPECT_EQ(m_window->mLog->toPlainText().count(QStringLiteral("Запись: ")), 2);
}

TEST_F(ArchiveWindow, ColumnWidthsFromTheSettings)
{
    const struct
    {
        const char* value;
        QList<int> expected;
    } cases[] = {
        {"40,50,60,70,80", {80, 170, 120, 120, 120, 110, 120, 60, 90, 110, 150}},   // five entries: ignored
        {"40,50,x,70,80,90", {40, 50, 120, 70, 80, 90, 120, 60, 90, 110, 150}},     // "x" keeps its column
        {"40,50,60,70,80,90,100", {40, 50, 60, 70, 80, 90, 100, 60, 90, 110, 150}}, // from before the analysis
        {"40,50,60,70,80,90,100,61,91,111", {40, 50, 60, 70, 80, 90, 100, 61, 91, 111, 150}}, // before the review
    };
    for (const auto& c : cases) {
        WriteIni(QStringLiteral("[AUDIOPLAY]\nAUDIODIRECTORY=%1\nPLColWidths=%2\n").arg(m_dir.path(), c.value));
        Open();
        // The wanted widths are compared, not those on screen, which are narrowed when the window
        // has no room for them.
        const std::vector<int>& wanted = m_window->WantedColumnWidths();
        EXPECT_EQ(QList<int>(wanted.begin(), wanted.end()), c.expected) << c.value;
        // Closed before the next round rewrites the settings, so nothing the old window saves can
        // end up over the new case.
        m_window.reset();
    }
}

// The list's columns fit the archive window's width at 1024 x 768 (no horizontal scroll bar) and
// at every width the length column holds an hour-long recording's length whole; where there is
// room every column is as wide as wanted.
TEST_F(ArchiveWindow, ColumnsFitTheWidthAndHoldAnHoursLength)
{
    ASSERT_TRUE(WriteWave(m_dir.path(), "6_20260316120000000.wav", 100));
    Open();
    // Measured in the list's own font, since a fixed number of pixels would not hold on every
    // machine. The 8 added below leaves room for the cell's margins.
    const int hour = QFontMetrics(m_window->vtFiles->font()).horizontalAdvance(QStringLiteral("01:00:00.000"));
    // 1024 x 768 less the main window's frame, header line and status line; then 1920 x 1080.
    for (const QSize size : {QSize(1010, 690), QSize(1900, 1000)}) {
        m_window->resize(size);
        // The column widths follow the resize through events, so these have to be handled before
        // measuring.
        QCoreApplication::processEvents();
        QTableView* list = m_window->vtFiles;
        int total = 0;
        for (int c = 0; c < TArchiveModel::kColumnCount; ++c)
            total += list->columnWidth(c);
        EXPECT_LE(total, list->viewport()->width()) << size.width();
        // A maximum of 0 means there is nothing to scroll sideways.
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << size.width();
        EXPECT_GE(list->columnWidth(TArchiveModel::colDuration), hour + 8) << size.width();
        EXPECT_GE(list->columnWidth(TArchiveModel::colRecordTime),
                  QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("14.03.2026 09:30:15")) + 8);
    }
    // Still at the larger size. The built-in widths add up to 1250, more than the first window has
    // and less than the second, so here every column must have got its full width.
    for (int c = 0; c < TArchiveModel::kColumnCount; ++c)
        EXPECT_EQ(m_window->vtFiles->columnWidth(c), TfmLkAudio::kBuiltInWidths[c]) << c;
}

TEST_F(ArchiveWindow, SavesDirectoryAndWidthsAndChangesDirectory)
{
    QTemporaryDir other;
    ASSERT_TRUE(WriteWave(other.path(), "9_20260101000000000.wav", 100));
    Open();
    // Stands for the user dragging a column border; only this column should differ in the saved
    // line.
    m_window->vtFiles->setColumnWidth(1, 200);
    m_chosenDir = other.path();
    m_window->ChooseArchiveDir();
    ASSERT_TRUE(m_window->WaitForWork());
    EXPECT_EQ(m_window->ArchiveDir(), other.path() + "/");
    EXPECT_EQ(Model().rowCount(), 1);
    QFile ini(m_ini.filePath("zol.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains("AUDIODIRECTORY=" + other.path() + "/")) << text.toStdString();
    // The window is too narrow for 1250 pixels of columns, yet the untouched ones are saved at
    // their wanted widths. Saving the narrowed ones would shrink the columns a little more with
    // each run.
    EXPECT_TRUE(text.contains("PLColWidths=80,200,120,120,120,110,120,60,90,110,150")) << text.toStdString();
    m_chosenDir.clear(); // cancelled: nothing changes
    m_window->ChooseArchiveDir();
    ASSERT_TRUE(m_window->WaitForWork());
    EXPECT_EQ(m_window->ArchiveDir(), other.path() + "/");
}

TEST_F(ArchiveWindow, CriteriaPanelAndSearch)
{
    // The operator field is a letter but the time is good, so it can match by date and by the
    // empty operator box.
    ASSERT_TRUE(WriteFile(m_dir.filePath("x_20260314090000000.wav"), {}));
    ASSERT_TRUE(WriteFile(m_dir.filePath("6_20260314.wav"), {})); // no readable time stamp
    Open();
    ASSERT_EQ(Model().rowCount(), 7);
    // A real click, which runs the window's handler; setChecked() alone would not.
    m_window->cbByOperator->click();
    ASSERT_TRUE(m_window->WaitForWork());
    EXPECT_TRUE(m_window->btWavSearch->isEnabled());
    EXPECT_TRUE(m_window->edWaveOper->isEnabled());
    EXPECT_EQ(Model().rowCount(), 7); // nothing is searched before "Найти"
    m_window->edWaveOper->clear();
    m_window->btWavSearch->click();
    ASSERT_TRUE(m_window->WaitForWork());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join("|").toStdString();
    ASSERT_EQ(Model().rowCount(), 1); // empty operator box: operator fields that are no number
    EXPECT_EQ(Model().NodeData(0).BaseName, QStringLiteral("x_20260314090000000"));

    m_window->cbByOperator->click(); // all cleared: the whole archive at once
    ASSERT_TRUE(m_window->WaitForWork());
    EXPECT_FALSE(m_window->btWavSearch->isEnabled());
    EXPECT_EQ(Model().rowCount(), 7);

    m_window->cbByDate->click();
    ASSERT_TRUE(m_window->WaitForWork());
    m_window->meDate1->setText("14.03.2026");
    m_window->meDate2->setText("14.03.2026");
    m_window->btWavSearch->click();
    ASSERT_TRUE(m_window->WaitForWork());
    // Four of the five recordings are from 14 March, and the "x" one makes five. kNames[4] is from
    // the 15th.
    EXPECT_EQ(Model().rowCount(), 5);
    // The file without a readable time is named in a message and left out; the search goes on with
    // the rest.
    EXPECT_EQ(Errors, QStringList{"Некорректная дата\r\n6_20260314.wav"});

    // There is no 31 February: the date is refused before anything is searched.
    m_window->meDate2->setText("31.02.2026");
    m_window->btWavSearch->click();
    ASSERT_TRUE(m_window->WaitForWork());
    EXPECT_EQ(Errors.last(), QStringLiteral("'31.02.2026' is not a valid date"));
    EXPECT_EQ(Model().rowCount(), 5); // the list stays as it was
}

TEST_F(ArchiveWindow, MinimumDurationCriterion)
{
    ASSERT_TRUE(WriteWave(m_dir.path(), "8_20260314090000000.wav", 2500));
    // A file without a readable length does not match, and it must not upset the search either.
    ASSERT_TRUE(WriteFile(m_dir.filePath("9_20260314090000000.wav"), "not a wave"));
    Open();
    m_window->cbByMinDuration->click();
    ASSERT_TRUE(m_window->WaitForWork());
    // The box counts in seconds: 2500 ms passes a minimum of 2, the 200 ms recordings do not.
    m_window->seMinDuration->setValue(2);
    m_window->btWavSearch->click();
    ASSERT_TRUE(m_window->WaitForWork());
    ASSERT_EQ(Model().rowCount(), 1);
    EXPECT_EQ(Model().NodeData(0).BaseName, QStringLiteral("8_20260314090000000"));
}

TEST_F(ArchiveWindow, ATimeRangeEndingBeforeItStartsSaysHowItWasRead)
{
    Open();
    m_window->cbByTime->click();
    ASSERT_TRUE(m_window->WaitForWork());
    m_window->meTime1->setText("22:00");
    m_window->meTime2->setText("02:00");
    m_window->btWavSearch->click();
    ASSERT_TRUE(m_window->WaitForWork());
    // The range does not run over midnight, so it matches nothing; the log line tells the user why
    // the list is empty.
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_TRUE(m_window->mLog->isVisible());
    EXPECT_TRUE(m_window->mLog->toPlainText().contains(QStringLiteral("Время с 22:00 по 02:00: конец раньше начала")))
        << m_window->mLog->toPlainText().toStdString();
}

// The number boxes search once typing pauses, without the button; the other criteria stay as
// last searched.
TEST_F(ArchiveWindow, TheNumberBoxesSearchAsTheSupervisorTypes)
{
    Open();
    ASSERT_EQ(Model().rowCount(), 5);
    m_window->cbByMinDuration->click(); // checked but not searched: it stays out
    // None of these recordings lasts 100 s, so if this criterion slipped into the search the list
    // would be empty at the first step.
    m_window->seMinDuration->setValue(100);
    m_window->cbByCallerNumber->click();
    QLineEdit* box = m_window->edNumberA;
    const struct
    {
        const char* typed;
        QStringList rows;
    } steps[] = {
        {"2", {kNames[1]}},
        {"*", {kNames[1]}},                                 // "2*": numbers beginning 2
        {"", {kNames[0], kNames[1], kNames[2], kNames[3]}}, // cleared below, then "?00"
    };
    const auto rows = [&] {
        QStringList names;
        for (int r = 0; r < Model().rowCount(); ++r)
            names << Model().NodeData(r).BaseName;
        return names;
    };
    for (const auto& step : steps) {
        if (*step.typed) {
            QTest::keyClicks(box, QLatin1String(step.typed));
        } else {
            // "?0x0" ends up as "?00": any one character and then two zeros, which fits 100, 200,
            // 300 and 400. The last recording's 500 is not a caller number and stays out.
            box->clear();
            QTest::keyClicks(box, QStringLiteral("?0x0")); // the letter is refused
        }
        // Right after the last key the search is only planned. Were it started on every key,
        // Busy() would already be true.
        EXPECT_TRUE(m_window->NumberSearchPending()) << "a pause first";
        EXPECT_FALSE(m_window->Busy());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_window->NumberSearchPending(); }, 3000));
        ASSERT_TRUE(m_window->WaitForWork());
        EXPECT_EQ(rows(), step.rows) << box->text().toStdString();
    }
    EXPECT_EQ(box->text(), QStringLiteral("?00"));
    EXPECT_FALSE(m_window->Filter().Criteria[ByMinDuration]);
    // Emptied, the box leaves its criterion out.
    box->clear();
    // Typing a digit and removing it leaves the box empty through real keys. Qt tells an edit by
    // the user from a clear() made by the program, so this is the surer way to set the pause
    // going.
    QTest::keyClick(box, Qt::Key_1);
    QTest::keyClick(box, Qt::Key_Backspace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_window->NumberSearchPending(); }, 3000));
    ASSERT_TRUE(m_window->WaitForWork());
    EXPECT_EQ(Model().rowCount(), 5);
}

// Every listed recording is analysed in the background once: the columns fill in as results
// arrive, and the figures are kept beside the settings for the next run.
TEST_F(ArchiveWindow, TheAnalysisColumnsFillInAndAreKept)
{
    Open();
    EXPECT_EQ(Model().headerData(TArchiveModel::colSpeech, Qt::Horizontal, Qt::DisplayRole).toString(), u"Речь");
    EXPECT_EQ(Model().headerData(TArchiveModel::colSilence, Qt::Horizontal, Qt::DisplayRole).toString(),
              u"Молчание, с");
    EXPECT_EQ(Model().headerData(TArchiveModel::colLoudness, Qt::Horizontal, Qt::DisplayRole).toString(),
              u"Громкость, LUFS");
    // Waits for the count of known results, since the order in which they arrive is not fixed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->Analytics()->KnownCount() == 5; }, 10000));
    EXPECT_FALSE(m_window->lAnalysis->isVisible()) << "the progress goes once all is known";
    for (int r = 0; r < 5; ++r) {
        EXPECT_TRUE(Model().index(r, TArchiveModel::colSpeech).data().toString().endsWith(u" %")) << r;
        EXPECT_FALSE(Model().index(r, TArchiveModel::colSilence).data().toString().isEmpty()) << r;
        EXPECT_FALSE(Model().index(r, TArchiveModel::colLoudness).data().toString().isEmpty()) << r;
    }
    // The file is looked for only after the window has gone, so whatever is saved on closing
    // counts too.
    m_window.reset();
    EXPECT_TRUE(QFile::exists(m_ini.filePath(QStringLiteral("analysis.cache"))));
}

TEST(ArchiveModelFigures, TheTextsOfTheAnalysisColumns)
{
    // FigureText() needs no window and no model, so the rounding and the signs can be checked
    // directly.
    TRecordingFigures f;
    f.SpeechShare = 0.874;
    f.LongestSilence = 12.36;
    f.LoudnessLufs = -23.14;
    // 0.874 becomes 87 %, and 12.36 becomes 12,4 with a decimal comma. The minus is the true minus
    // sign U+2212, not the hyphen.
    EXPECT_EQ(TArchiveModel::FigureText(TArchiveModel::colSpeech, f), QStringLiteral("87 %"));
    EXPECT_EQ(TArchiveModel::FigureText(TArchiveModel::colSilence, f), QStringLiteral("12,4"));
    EXPECT_EQ(TArchiveModel::FigureText(TArchiveModel::colLoudness, f), QStringLiteral("\u221223,1"));
    // Digital silence has a loudness of minus infinity; a dash is shown in place of a number.
    f.LoudnessLufs = -std::numeric_limits<double>::infinity();
    EXPECT_EQ(TArchiveModel::FigureText(TArchiveModel::colLoudness, f), QStringLiteral("—"));
}

// The bar shows the stretches without speech (a steady tone is none), and "Пропускать тишину"
// steps over a long one while playing, saying so on the bar.
TEST_F(ArchiveWindow, SilencesOnTheBarAndSkipped)
{
    // The "0" puts it in row 0, ahead of the usual five.
    ASSERT_TRUE(WriteWave(m_dir.path(), "0_20260313090000000.wav", 6000));
    Open();
    // Made equal to the file's 6000 ms, so that places on the bar and stretches found in the file
    // are on the same scale.
    m_player->DefaultLength = 6000;
    Select({0});
    m_window->btnPlay->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_window->pbPlayback->Silences().empty(); }, 10000));
    const auto silence = m_window->pbPlayback->Silences().front();
    EXPECT_EQ(silence.first, 0);
    // The whole tone counts as one stretch. 20 ms either way allows for analysis in blocks that
    // need not end exactly with the file.
    EXPECT_NEAR(double(silence.second), 6000.0, 20.0);
    m_player->SetPosition(1000);
    m_window->tmApplicTimer();
    EXPECT_EQ(m_player->Position(), 1000) << "off by default";
    m_window->cbSkipSilence->setChecked(true);
    m_window->tmApplicTimer();
    // The jump ends kLeadInMs before the stretch does, so that the start of what follows is not
    // cut off.
    EXPECT_EQ(m_player->Position(), silence.second - TSilenceSkip::kLeadInMs);
    EXPECT_TRUE(m_window->pbPlayback->Notice().startsWith(QStringLiteral("Тишина пропущена: ")))
        << m_window->pbPlayback->Notice().toStdString();
    // Paused, nothing is skipped.
    m_window->btnPauseClick();
    m_player->SetPosition(1000);
    m_window->tmApplicTimer();
    EXPECT_EQ(m_player->Position(), 1000);
}

TEST_F(ArchiveWindow, FromTheBoardOnlyThatOperatorsRecordings)
{
    Open();
    // Ticked beforehand to show that coming from the board clears the other criteria and does not
    // add to them.
    m_window->cbByCallerNumber->click();
    m_window->cbByMinDuration->click();
    ASSERT_TRUE(m_window->WaitForWork());
    // Ticks the box, fills in the number and searches by itself; no click on the search button is
    // needed.
    m_window->FilterByOperator(3);
    ASSERT_TRUE(m_window->WaitForWork());
    EXPECT_TRUE(m_window->cbByOperator->isChecked());
    EXPECT_FALSE(m_window->cbByCallerNumber->isChecked());
    EXPECT_FALSE(m_window->cbByMinDuration->isChecked());
    EXPECT_EQ(m_window->edWaveOper->text(), QStringLiteral("3"));
    ASSERT_EQ(Model().rowCount(), 1);
    EXPECT_EQ(Model().NodeData(0).BaseName, kNames[2]);
}

TEST_F(ArchiveWindow, SpeedIsAppliedAndRemembered)
{
    Open();
    EXPECT_EQ(m_window->Speed(), 1.0);
    m_window->cbSpeed->setCurrentIndex(3);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so it is sent by hand.
    emit m_window->cbSpeed->activated(3);
    EXPECT_EQ(m_player->Tempo, 1.5);
    EXPECT_EQ(m_window->cbSpeed->currentText(), QStringLiteral("1,5×"));
    m_window.reset();
    Open();
    EXPECT_EQ(m_window->Speed(), 1.5);
    // This is a new fake player, so the remembered speed was handed to it during opening, before
    // anything was played.
    EXPECT_EQ(m_player->Tempo, 1.5);
}

// Many rows go in one pass: the grid is told once, the marks of the rows that stay stay with
// them, and exactly the selected files leave the disk.
TEST_F(ArchiveWindow, DeletingManyRowsAtOnce)
{
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(
            WriteWave(m_dir.path(), QStringLiteral("7_202603141%1000000_0.wav").arg(i, 2, 10, QChar(u'0')), 10));
    Open();
    ASSERT_EQ(Model().rowCount(), 45);
    // One mark above the deleted rows and one below: the first must stay where it is, the second
    // has to move.
    Check({4, 44});
    m_window->vtFiles->clearSelection();
    // Every other row from 5 to 43, which makes 20 of them, with a row that stays between each
    // two.
    for (int r = 5; r < 44; r += 2)
        m_window->vtFiles->selectionModel()->select(Model().index(r, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QSignalSpy layouts(&Model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy removals(&Model(), &QAbstractItemModel::rowsRemoved);
    m_window->btnDelete->click();
    ASSERT_TRUE(m_window->WaitForWork());
    // One layout change for the whole pass. Telling the grid row by row would make it rearrange
    // itself 20 times.
    EXPECT_EQ(layouts.size(), 1);
    EXPECT_EQ(removals.size(), 0);
    ASSERT_EQ(Model().rowCount(), 25);
    EXPECT_EQ(QDir(m_dir.path()).entryList({"*.wav"}, QDir::Files).size(), 25);
    EXPECT_TRUE(Model().IsChecked(4));
    // Row 44 had 20 deleted rows above it: 44 - 20 = 24.
    EXPECT_TRUE(Model().IsChecked(24));
    EXPECT_EQ(Model().FirstChecked(), 4);
    // Checks the other direction too: each row left in the list still has its file.
    for (int r = 0; r < Model().rowCount(); ++r)
        EXPECT_TRUE(QFile::exists(m_window->List()->Matches()[r].Path)) << r;
}

// Recordings written or removed while the window is open show within 2 s, in their sorted
// place and only when they match, while the selection, the marks and the playing row stay with
// their recordings.
TEST_F(ArchiveWindow, NewRecordingsAppearByThemselves)
{
    Open();
    m_window->cbByOperator->click();
    m_window->edWaveOper->setText("2");
    ASSERT_TRUE(m_window->WaitForWork());
    // Operator 2 only: 2_2026...100000 first.
    m_window->btWavSearch->click();
    ASSERT_TRUE(m_window->WaitForWork());
    ASSERT_EQ(Model().rowCount(), 1);
    // Selection, mark and playback are all put on the one row, so the row that arrives above it
    // has to push all three down together.
    Select({0});
    Check({0});
    m_window->btnPlay->click();
    ASSERT_EQ(Playing(), kNames[1]);

    ASSERT_TRUE(WriteWave(m_dir.path(), "2_20260314080000000_0_a1.wav", 10)); // sorts before
    ASSERT_TRUE(WriteWave(m_dir.path(), "9_20260314080000000_0_a1.wav", 10)); // another operator
    QElapsedTimer clock;
    clock.start();
    // Waits longer than the limit checked below, so a late arrival is reported with its real time
    // and not just as missing.
    while (Model().rowCount() != 2 && clock.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_LE(clock.elapsed(), 2000);
    ASSERT_EQ(Model().rowCount(), 2);
    EXPECT_EQ(Model().NodeData(0).BaseName, QStringLiteral("2_20260314080000000_0_a1"));
    EXPECT_EQ(Model().NodeData(1).BaseName, kNames[1]);
    // The old recording is now row 1, and the selection, the mark and the playing row have gone
    // with it. The new row 0 gets none of them.
    EXPECT_EQ(m_window->FirstSelectedRowForTest(), 1);
    EXPECT_TRUE(Model().IsChecked(1));
    EXPECT_FALSE(Model().IsChecked(0));
    EXPECT_EQ(m_window->CurrentRow(), 1);

    ASSERT_TRUE(QFile::remove(m_dir.filePath("2_20260314080000000_0_a1.wav")));
    clock.restart();
    while (Model().rowCount() != 1 && clock.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_LE(clock.elapsed(), 2000);
    ASSERT_EQ(Model().rowCount(), 1);
    // Removing the upper row brings the same recording back to row 0, still playing and selected.
    EXPECT_EQ(m_window->CurrentRow(), 0);
    EXPECT_EQ(m_window->FirstSelectedRowForTest(), 0);
}

// A search keeps watching the directory it lists: after a new search in the same directory and
// after a change of directory, a new recording shows within the watch's short delay, well
// before the periodic look at the directory (2 s after the search) would find it; the old
// directory is no longer followed.
TEST_F(ArchiveWindow, TheWatchFollowsTheListedDirectory)
{
    QTemporaryDir other;
    ASSERT_TRUE(WriteWave(other.path(), "9_20260101000000000.wav", 100));
    Open();
    // Returns the milliseconds until the list has the given number of rows, or -1 if the file
    // could not be written or the count was not reached in 5 s. Callers check for at least 0
    // first, since -1 would pass the upper limit.
    auto appearsWithin = [&](const QString& dir, const QString& name, int rows) {
        if (!WriteWave(dir, name, 10))
            return qint64(-1);
        QElapsedTimer clock;
        clock.start();
        while (Model().rowCount() != rows && clock.elapsed() < 5000)
            QTest::qWait(20);
        return Model().rowCount() == rows ? clock.elapsed() : qint64(-1);
    };
    m_window->btWavSearch->click();
    ASSERT_TRUE(m_window->WaitForWork());
    qint64 ms = appearsWithin(m_dir.path(), "6_20260316120000000.wav", 6);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 1500);

    m_chosenDir = other.path();
    m_window->ChooseArchiveDir();
    ASSERT_TRUE(m_window->WaitForWork());
    ASSERT_EQ(Model().rowCount(), 1);
    ms = appearsWithin(other.path(), "8_20260101000000000.wav", 2);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 1500);
    ASSERT_TRUE(WriteWave(m_dir.path(), "7_20260316120000000.wav", 10));
    // Longer than the 2 s of the periodic look, so both ways of noticing the file in the old
    // directory have had their chance.
    QTest::qWait(2500);
    EXPECT_EQ(Model().rowCount(), 2);
}

TEST_F(ArchiveWindow, ThePlayingRecordingsOutlineFillsTheBar)
{
    Open();
    EXPECT_FALSE(m_window->pbPlayback->HasPeaks());
    Select({1});
    m_window->btnPlay->click();
    ASSERT_EQ(Playing(), kNames[1]);
    // The outline is read in the background after playback has started, so the bar is polled for
    // it.
    QElapsedTimer clock;
    clock.start();
    while (!m_window->pbPlayback->HasPeaks() && clock.elapsed() < 5000)
        QTest::qWait(10);
    EXPECT_TRUE(m_window->pbPlayback->HasPeaks());
    // A click on the outline still seeks.
    QTest::mouseClick(m_window->pbPlayback, Qt::LeftButton, Qt::NoModifier,
                      QPoint(m_window->pbPlayback->width() / 2, m_window->pbPlayback->height() / 2));
    EXPECT_EQ(m_player->Journal.filter(QStringLiteral("seek ")).size(), 1);
}

TEST_F(ArchiveWindow, CopiesOfTheMarkedRecordings)
{
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    // Already there under the same name. The copy must not overwrite it and goes to "... (2).wav"
    // beside it.
    ASSERT_TRUE(WriteFile(target.filePath(kNames[0] + ".wav"), "kept"));
    m_chosenDir = target.path();
    Open();
    Check({0, 2});
    // A FIFO named like a recording. Opening one for reading normally blocks until somebody
    // writes, so copying it has to fail and not hang. It is made after Open(), so it is not in the
    // list yet and does not disturb the marks.
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_dir.filePath("4_20260314120000001.wav")).constData(), 0600), 0);
    m_window->btnExport->click();
    ASSERT_TRUE(m_window->WaitForWork());
    // The names come sorted, and a space sorts before a full stop, which puts the "(2)" copy
    // first.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files),
              (QStringList{kNames[0] + " (2).wav", kNames[0] + ".wav", kNames[2] + ".wav"}));
    EXPECT_FALSE(m_window->mLog->isVisible());

    // Without marks the selected row is copied; a failure is named in the error list.
    Model().ClearChecks();
    ASSERT_TRUE(m_window->WaitForWork(5000)); // the FIFO made above shows as a row of its own
    QElapsedTimer clock;
    clock.start();
    while (Model().rowCount() != 6 && clock.elapsed() < 5000)
        QTest::qWait(20);
    ASSERT_EQ(Model().rowCount(), 6);
    Select({4});
    // Makes sure row 4 really is the FIFO before the export, since its time stamp sorts it just
    // behind kNames[3].
    ASSERT_EQ(BaseNameOf(m_window->List()->Matches()[4].Path), QStringLiteral("4_20260314120000001"));
    m_window->btnExport->click();
    ASSERT_TRUE(m_window->WaitForWork());
    EXPECT_TRUE(m_window->mLog->isVisible());
    EXPECT_TRUE(m_window->mLog->toPlainText().contains(QStringLiteral("Запись: 4_20260314120000001.wav")));
    // Still three: the failed copy leaves no partial file behind.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files).size(), 3);
}

// A look for new recordings under way never swallows a deletion asked for meanwhile.
TEST_F(ArchiveWindow, DeletingWhileTheListIsRefreshed)
{
    Open();
    Select({0});
    // Not waited for, so the deletion is asked for while the refresh may still be running.
    m_window->Refresh();
    m_window->btnDelete->click();
    ASSERT_TRUE(m_window->WaitForWork());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(kNames[0] + ".wav")));
    EXPECT_EQ(Model().rowCount(), 4);
}

// A refresh that brings a new recording keeps the marks, the current row and the selection on
// their recordings, which have moved down a row.
TEST_F(ArchiveWindow, RefreshKeepsMarksCurrentRowAndSelectionOnTheirRecordings)
{
    Open();
    Check({1, 3});
    // Set before Select(), which clears the selection but not the current row. The current row, 2,
    // is thus separate from the marks at 1 and 3.
    m_window->vtFiles->setCurrentIndex(Model().index(2, 0));
    Select({2, 4});
    // Sorts ahead of all the others, so each row number checked below is the old one plus 1.
    ASSERT_TRUE(WriteWave(m_dir.path(), "0_20260313090000000_0_a050.wav", 200));
    m_window->Refresh();
    ASSERT_TRUE(m_window->WaitForWork());
    ASSERT_EQ(Model().rowCount(), 6);
    EXPECT_EQ(Model().NodeData(0).BaseName, u"0_20260313090000000_0_a050");
    EXPECT_EQ(Checks(), (QList<bool>{false, false, true, false, true, false}));
    EXPECT_EQ(m_window->vtFiles->currentIndex().row(), 3);
    QList<int> selected;
    for (const QModelIndex& i : m_window->vtFiles->selectionModel()->selectedRows())
        selected << i.row();
    // The selection model promises no order for its rows.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (QList<int>{3, 5}));
}

TEST_F(ArchiveWindow, SortByAColumnKeepsMarksAndIsRemembered)
{
    Open();
    Check({0});
    // The header's signal is sent directly, which spares the test from finding the right pixel.
    m_window->vtFiles->horizontalHeader()->sectionClicked(0);
    m_window->vtFiles->horizontalHeader()->sectionClicked(0); // second click: descending
    EXPECT_EQ(Model().NodeData(0).BaseName, kNames[4]);
    // Row 0 has become row 4, and its mark went with it.
    EXPECT_EQ(Checks(), (QList<bool>{false, false, false, false, true}));
    // A click on a column without sorting changes neither the order nor the direction.
    m_window->vtFiles->horizontalHeader()->sectionClicked(TArchiveModel::colSize); // not sortable
    EXPECT_EQ(Model().NodeData(0).BaseName, kNames[4]);
    m_window.reset();
    Open();
    // The order is read back from the settings by a new window that nobody has clicked in.
    EXPECT_EQ(Model().NodeData(0).BaseName, kNames[4]);
}

TEST_F(ArchiveWindow, EscBringsTheControlWindowToTheFront)
{
    QMdiArea area;
    area.resize(1000, 700);
    auto* control = new TmdichControl;
    // The MDI area takes the control window over and deletes it with itself, so the test does not.
    QMdiSubWindow* controlFrame = area.addSubWindow(control, Qt::FramelessWindowHint);
    Open();
    QMdiSubWindow* archiveFrame = area.addSubWindow(m_window.get());
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    area.setActiveSubWindow(archiveFrame);
    ASSERT_EQ(area.currentSubWindow(), archiveFrame);
    // Esc is pressed in the list, where the focus usually is, so the key has to reach the window
    // from there.
    m_window->vtFiles->setFocus();
    QTest::keyClick(m_window->vtFiles, Qt::Key_Escape);
    EXPECT_EQ(area.currentSubWindow(), controlFrame);
    // The area would delete the archive window as its child, and m_window would then delete it
    // again. Both steps free it while the area still exists, since the area goes at the end of
    // this body and m_window only in TearDown().
    area.removeSubWindow(m_window.get());
    m_window->setParent(nullptr);
}

// The real player on the machine's default output (a PulseAudio null sink serves). Without any
// audio output a file cannot be opened, like a file that is no recording.
TEST(AudioPlayer, PlaysAShortWaveToItsEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteWave(dir.path(), "1_20260101000000000.wav", 300));
    // Begins like a WAV file but has nothing behind the tag, so looking at the first four bytes
    // alone is not enough to accept it.
    ASSERT_TRUE(WriteFile(dir.filePath("2_20260101000000000.wav"), "RIFFnope"));
    TAudioArchivePlayer player;
    const QString bad = dir.filePath("2_20260101000000000.wav");
    EXPECT_FALSE(player.Open(bad, QFile::encodeName(bad)));
    EXPECT_TRUE(player.FileName().isEmpty());
    const QString good = dir.filePath("1_20260101000000000.wav");
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        // Checked before skipping: without an output even a good file must be refused.
        EXPECT_FALSE(player.Open(good, QFile::encodeName(good)));
        GTEST_SKIP() << "no audio output on this machine";
    }
    ASSERT_TRUE(player.Open(good, QFile::encodeName(good)));
    EXPECT_EQ(player.Length(), 300);
    EXPECT_EQ(player.GetState(), TArchivePlayer::State::Stopped);
    QSignalSpy notify(&player, &TArchivePlayer::Notify);
    player.Play();
    EXPECT_EQ(player.GetState(), TArchivePlayer::State::Playing);
    // The wait runs the event loop that the player needs for its report. 15 s is far more than 300
    // ms of sound, to allow for a slow start of the audio device.
    ASSERT_TRUE(notify.wait(15000));
    EXPECT_EQ(player.GetState(), TArchivePlayer::State::Stopped);
    EXPECT_EQ(player.Position(), 300);
    // The end is reported once, not a second time when the output itself falls idle.
    EXPECT_EQ(notify.size(), 1);
    // Played again from the end, it starts over.
    player.Play();
    // Without starting over the position would still be 300 and playback would end at once.
    EXPECT_LT(player.Position(), 300);
    player.Stop();
}

// The end is reported once the output has played the recording's last frame, not when the last
// frame was handed to it.
TEST(AudioPlayer, TheLastFramesAreHeardBeforeTheEnd)
{
    if (QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "no audio output on this machine";
    QTemporaryDir dir;
    ASSERT_TRUE(WriteWave(dir.path(), "1.wav", 500));
    const QString path = dir.filePath("1.wav");
    TQtAudioOutput* output = nullptr;
    // The player is given a function that makes its output, so the test can keep a pointer to it.
    // The player owns the output; the plain pointer is good only while the player keeps it.
    TAudioArchivePlayer player(nullptr, [&](int rate, int channels) {
        auto o = std::make_unique<TQtAudioOutput>(ArchiveAudioDevice(), rate, channels);
        output = o.get();
        return o;
    });
    ASSERT_TRUE(player.Open(path, QFile::encodeName(path)));
    QSignalSpy notify(&player, &TArchivePlayer::Notify);
    int64_t playedAtEnd = -1;
    // Reads the output's counter inside the signal, at the moment of the report. Read after the
    // wait, it could have moved on and hidden an early report.
    QObject::connect(&player, &TArchivePlayer::Notify, [&] { playedAtEnd = output->PlayedUs(); });
    player.Play();
    ASSERT_TRUE(notify.wait(15000));
    // 500 ms are 500000 microseconds; 1 ms is allowed for rounding.
    EXPECT_GE(playedAtEnd, 499000);
    EXPECT_EQ(player.Position(), 500);
}

// The reported abort came at Stop after two tempo changes, each of which made a new output: one
// output serves the recording through every seek, pause and change of tempo.
TEST(AudioPlayer, OneOutputThroughSeeksPausesAndTempoChanges)
{
    if (QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "no audio output on this machine";
    QTemporaryDir dir;
    ASSERT_TRUE(WriteWave(dir.path(), "1.wav", 3000));
    const QString path = dir.filePath("1.wav");
    TAudioArchivePlayer player;
    // Repeated because the trouble depended on timing. The short waits let sound reach the output
    // between the steps.
    for (int round = 0; round < 8; ++round) {
        ASSERT_TRUE(player.Open(path, QFile::encodeName(path)));
        // The round before left the tempo at 2.0.
        player.SetTempo(1.0);
        player.Play();
        QTest::qWait(60);
        player.Seek(1500);
        QTest::qWait(30);
        player.Pause();
        player.Play();
        player.SetTempo(1.5);
        QTest::qWait(30);
        player.SetTempo(2.0);
        QTest::qWait(30);
        // Still 1 after a seek, a pause and two changes of tempo, and in each round, though the
        // file is opened anew every time.
        EXPECT_EQ(player.OutputsMade(), 1) << round;
        EXPECT_EQ(player.GetState(), TArchivePlayer::State::Playing) << round;
        player.Stop();
        EXPECT_EQ(player.Position(), 0);
    }
}

// PULSE_SINK names the output, as for every other client of the sound server.
TEST(AudioPlayer, PulseSinkChoosesTheOutput)
{
    // Adding a sink can change the default output under any test running at the same time, so this
    // one asks for an environment variable.
    if (qEnvironmentVariableIsEmpty("ZOL_TEST_SINKS_ALONE"))
        GTEST_SKIP() << "changes the sound server's sinks: run alone as archive_player_pulse_sink";
    if (QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "no audio output on this machine";
    QProcess load;
    load.start(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                         QStringLiteral("sink_name=zol_archive_test_sink")});
    if (!load.waitForFinished(5000) || load.exitCode() != 0)
        GTEST_SKIP() << "pactl cannot add a sink here";
    // pactl prints the number of the loaded module, which is needed to unload it again.
    const QByteArray module = load.readAllStandardOutput().trimmed();
    // Qt learns of the new sink through its own notice from the sound server, a moment after pactl
    // has finished.
    const bool seen = QTest::qWaitFor(
        [] {
            for (const QAudioDevice& d : QMediaDevices::audioOutputs())
                if (d.id() == "zol_archive_test_sink")
                    return true;
            return false;
        },
        5000);
    qputenv("PULSE_SINK", "zol_archive_test_sink");
    const QByteArray chosen = ArchiveAudioDevice().id();
    // A name that no sink has must lead to the default output, not to silence.
    qputenv("PULSE_SINK", "no_such_sink");
    const QByteArray fallback = ArchiveAudioDevice().id();
    // The default while the test sink is there: a server that had only its automatic null sink
    // makes the new sink its default and takes the automatic one back.
    const QByteArray defaultThen = QMediaDevices::defaultAudioOutput().id();
    // Everything is put back before the first assertion, because a fatal one returns at once and
    // would leave the extra sink and the variable behind.
    qunsetenv("PULSE_SINK");
    QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), QString::fromLatin1(module)});
    ASSERT_TRUE(seen);
    EXPECT_EQ(chosen, QByteArray("zol_archive_test_sink"));
    EXPECT_EQ(fallback, defaultThen);
}

// Run with PULSE_SERVER naming no server (a test of its own in CMake): nothing opens, and the
// player says there is no sound server and what to install.
TEST(AudioPlayer, WithoutASoundServerItSaysSo)
{
    if (!QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "a sound server runs here";
    QTemporaryDir dir;
    ASSERT_TRUE(WriteWave(dir.path(), "1.wav", 300));
    const QString path = dir.filePath("1.wav");
    TAudioArchivePlayer player;
    QSignalSpy problem(&player, &TArchivePlayer::Problem);
    EXPECT_FALSE(player.Open(path, QFile::encodeName(path)));
    // The spy's wait counts only signals sent while it waits, so the report comes through the
    // event loop after Open() has returned false. A caller has time to finish handling the failure
    // first.
    ASSERT_TRUE(problem.wait(2000));
    EXPECT_EQ(problem.first().first().toString(), Message(200));
}

// Pausing keeps the place exactly; a seek is taken in every state.
TEST(AudioPlayer, PauseAndSeekKeepThePlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteWave(dir.path(), "1.wav", 3000));
    const QString path = dir.filePath("1.wav");
    TAudioArchivePlayer player;
    if (QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "no audio output on this machine";
    ASSERT_TRUE(player.Open(path, QFile::encodeName(path)));
    // A place chosen before the first Play is kept, and playback starts from there.
    player.Seek(1000); // stopped
    EXPECT_EQ(player.Position(), 1000);
    player.Play();
    QTest::qWait(300);
    player.Pause();
    const int64_t paused = player.Position();
    // 300 ms were waited, so about 1300 at most is expected. The upper limit leaves room for a
    // slow machine; the lower one catches a start from 0.
    EXPECT_GE(paused, 1000);
    EXPECT_LE(paused, 1500);
    QTest::qWait(200);
    // The position must not creep on while paused, for instance from sound the output still had in
    // hand.
    EXPECT_EQ(player.Position(), paused);
    player.Seek(2000); // paused
    EXPECT_EQ(player.Position(), 2000);
    EXPECT_EQ(player.GetState(), TArchivePlayer::State::Paused);
    player.Play();
    EXPECT_GE(player.Position(), 2000);
    player.Seek(500); // playing
    // Playback goes on between the seek and the reading, so a range is checked and not 500 itself.
    EXPECT_GE(player.Position(), 500);
    EXPECT_LT(player.Position(), 700);
    player.Stop();
    // Stop rewinds, unlike Pause.
    EXPECT_EQ(player.Position(), 0);
}

} // namespace
