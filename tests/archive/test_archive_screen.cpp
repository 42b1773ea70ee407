// The archive window with a folder of screen files: which recordings are marked as having a
// screen, and the picture its pane shows as the audio plays, pauses, seeks and loops.
#include "ArchiveModel.h"
#include "FakePlayer.h"
#include "LkAudio.h"
#include "ScreenPane.h"
#include "ScreenRecTestSupport.h"
#include "ScreenRecorder.h"
#include "Settings.h"
#include "WaveTestFiles.h"
#include "uTranslatorStrings.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kW = 320;
constexpr int kH = 200;
// A screen file begins a little after its recording: the console notices the recording first.
constexpr int64_t kLateMs = 300;

// Operator 1's recording has a screen of 10 s; operator 2's at the same time has none (the
// screen of operator 3 then is another's), nor has operator 1's recording an hour later.
const QStringList kNames = {"1_20260314090000000_7_a100", "2_20260314090000000_8_a200", "1_20260314100000000_7_a300"};

int64_t LocalMs(const QString& stamp)
{
    return QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmmsszzz")).toMSecsSinceEpoch();
}

// The picture the screen showed at ms from the screen's start: one every 500 ms.
TScreenFrame FrameAt(int64_t ms)
{
    return MakeFrame(kW, kH, int(ms / 500), 0);
}

std::string Compare(const TScreenFrame& want, const QImage& got)
{
    if (got.isNull())
        return "no picture";
    const QImage rgb = got.convertToFormat(QImage::Format_RGB32);
    TScreenFilePicture p;
    p.Width = rgb.width();
    p.Height = rgb.height();
    for (int y = 0; y < rgb.height(); ++y)
        p.Rgb32.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 4);
    return CompareRgb(want, p);
}

QString RecordScreen(const QString& dir, int32_t op, int64_t startUtc, int pictures, int64_t lengthMs)
{
    TScreenRecordingInfo info;
    info.OperatorNumber = op;
    info.Workstation = 7;
    info.StartUtcMs = startUtc;
    TScreenRecorder rec(dir, info);
    if (!rec.Open())
        return {};
    for (int i = 0; i < pictures; ++i) {
        rec.Offer(MakeFrame(kW, kH, i, startUtc + i * 500));
        rec.Tick(startUtc + i * 500 + 10);
    }
    rec.Close(startUtc + lengthMs);
    return rec.FilePath();
}

class ArchiveScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid() && m_ini.isValid() && m_screens.isValid());
        for (const QString& name : kNames)
            ASSERT_TRUE(WriteWave(m_dir.path(), name + ".wav", 200));
        m_screenFile = RecordScreen(m_screens.path(), 1, LocalMs("20260314090000000") + kLateMs, 20, 10000);
        ASSERT_FALSE(m_screenFile.isEmpty());
        ASSERT_FALSE(RecordScreen(m_screens.path(), 3, LocalMs("20260314090000000"), 4, 2000).isEmpty());
        SetSettingsFileName(m_ini.filePath(QStringLiteral("zol.ini")));
        WriteIni(QString());
    }
    void TearDown() override
    {
        m_window.reset();
        SetSettingsFileName(QString());
    }
    void WriteIni(const QString& more)
    {
        const QString text = QStringLiteral("[AUDIOPLAY]\nAUDIODIRECTORY=%1\n%2[ScreenRecording]\nDirectory=%3\n")
                                 .arg(m_dir.path(), more, m_screens.path() + u'/');
        ASSERT_TRUE(WriteFile(m_ini.filePath("zol.ini"), text.toUtf8()));
    }
    void Open()
    {
        m_player = new TFakePlayer;
        m_player->DefaultLength = 10000;
        m_window = std::make_unique<TfmLkAudio>(nullptr, m_player);
        TfmLkAudio::TPrompts prompts;
        prompts.AskDelete = [this](QWidget*, const QString& text) {
            Questions << text;
            return Answers.isEmpty() ? QMessageBox::Cancel : Answers.takeFirst();
        };
        prompts.ChooseDirectory = [this](QWidget*, const QString&) { return m_target.path(); };
        m_window->SetPrompts(prompts);
        // A 1024 x 768 screen less the main window's frame, header line and status line.
        m_window->resize(1010, 690);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        ASSERT_TRUE(m_window->WaitForWork());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Pane().Scanning(); }, 20000));
    }
    TArchiveModel& Model() { return *m_window->Model(); }
    TScreenPane& Pane() { return *m_window->Screen(); }
    int RowOf(const QString& name)
    {
        for (int r = 0; r < Model().rowCount(); ++r)
            if (Model().NodeData(r).BaseName == name)
                return r;
        return -1;
    }
    void PlayRow(int row)
    {
        m_window->vtFiles->clearSelection();
        m_window->vtFiles->selectionModel()->select(Model().index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_window->btnPlayClick();
    }
    // The pane shows the picture of the screen at screenMs (from the screen's start).
    bool Shows(int64_t screenMs)
    {
        // The recorder holds the last picture to the end: written once more at 10 s.
        const int64_t due = std::min<int64_t>(screenMs, 10000) / 500 * 500;
        if (!QTest::qWaitFor([&] { return Pane().PictureTime() == due; }, 10000)) {
            ADD_FAILURE() << "shows " << Pane().PictureTime() << ", not " << due;
            return false;
        }
        const std::string differs = Compare(FrameAt(std::min<int64_t>(due, 9500)), Pane().Picture());
        EXPECT_EQ(differs, "") << due;
        return differs.empty();
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_ini;
    QTemporaryDir m_screens;
    QTemporaryDir m_target;
    QString m_screenFile;
    QStringList Questions;
    QList<QMessageBox::StandardButton> Answers;
    std::unique_ptr<TfmLkAudio> m_window;
    TFakePlayer* m_player = nullptr;
};

} // namespace

TEST_F(ArchiveScreen, RecordingsWithAScreenAreMarked)
{
    Open();
    ASSERT_EQ(Model().rowCount(), 3);
    const struct
    {
        QString name;
        bool marked;
    } cases[] = {{kNames[0], true}, {kNames[1], false}, {kNames[2], false}};
    for (const auto& c : cases) {
        const int row = RowOf(c.name);
        ASSERT_GE(row, 0) << c.name.toStdString();
        EXPECT_EQ(Model().HasScreen(row), c.marked) << c.name.toStdString();
        const QModelIndex first = Model().index(row, TArchiveModel::colOperator);
        EXPECT_EQ(!Model().data(first, Qt::DecorationRole).isNull(), c.marked) << c.name.toStdString();
        EXPECT_EQ(Model().data(first, Qt::ToolTipRole).toString(), c.marked ? Message(435) : QString());
    }
    // A screen that appears later marks its recording once the folder is read again.
    const int later = RowOf(kNames[2]);
    ASSERT_FALSE(RecordScreen(m_screens.path(), 1, LocalMs("20260314100000000") + 50, 2, 1000).isEmpty());
    QSignalSpy changed(&Pane(), &TScreenPane::IndexChanged);
    Pane().Rescan();
    ASSERT_TRUE(changed.wait(20000));
    EXPECT_TRUE(Model().HasScreen(later));
    // The list still fits its width with the pane beside it, and without.
    EXPECT_FALSE(m_window->vtFiles->horizontalScrollBar()->isVisible());
}

TEST_F(ArchiveScreen, ThePaneShowsThePictureAtTheAudioPosition)
{
    Open();
    const int row = RowOf(kNames[0]);
    PlayRow(row);
    ASSERT_EQ(m_player->GetState(), TArchivePlayer::State::Playing);
    EXPECT_TRUE(Pane().isVisible());
    EXPECT_EQ(QFile::decodeName(Pane().OpenedPath()), m_screenFile);
    EXPECT_EQ(Pane().Sync().OffsetMs(), -kLateMs);
    EXPECT_TRUE(Pane().Note().isEmpty());
    // Audio positions through play, a seek back, a pause with a seek, and a loop's jump back;
    // before the screen began, its first picture.
    const int64_t audio[] = {0, 5000, 5400, 2000, 9999, 700, 10300};
    for (int64_t a : audio) {
        if (a == 9999)
            m_window->btnPauseClick();
        if (a == 700)
            m_window->btnPlayClick();
        m_player->SetPosition(a);
        EXPECT_TRUE(Shows(std::max<int64_t>(0, a - kLateMs))) << a;
    }
    // Another speed changes nothing of where the picture is.
    m_window->SpeedChanged(4);
    m_player->SetPosition(3000);
    EXPECT_TRUE(Shows(3000 - kLateMs));
    // A recording without a screen closes the pane.
    m_window->vtFilesDblClick();
    PlayRow(RowOf(kNames[1]));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Pane().isVisible(); }, 5000));
    EXPECT_TRUE(Pane().OpenedPath().isEmpty());
}

TEST_F(ArchiveScreen, ADamagedScreenShowsWhatCanBeReadAndSaysSo)
{
    QFile whole(m_screenFile);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    ASSERT_TRUE(WriteFile(m_screenFile, bytes.left(bytes.size() * 2 / 3)));
    Open();
    PlayRow(RowOf(kNames[0]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pane().IsOpened(); }, 10000));
    EXPECT_EQ(Pane().Note(), Message(441));
    EXPECT_TRUE(Pane().findChild<QLabel*>(QStringLiteral("lScreenNote"))->isVisible());
    EXPECT_LT(Pane().Sync().DurationMs(), 9500);
    m_player->SetPosition(1000);
    EXPECT_TRUE(Shows(1000 - kLateMs));
    // Past what the file still holds: its last picture.
    m_player->SetPosition(9900);
    const int64_t last = Pane().Sync().DurationMs();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pane().PictureTime() == last / 500 * 500; }, 10000));
}

TEST_F(ArchiveScreen, AScreenFileAlonePlaysOnItsOwnClock)
{
    Open();
    Pane().OpenAlone(QFile::encodeName(m_screenFile));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pane().IsOpened(); }, 10000));
    EXPECT_TRUE(Pane().Sync().IsAlone());
    EXPECT_TRUE(Shows(0));
    Pane().PlayAlone();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pane().PictureTime() >= 1000; }, 10000));
    Pane().PauseAlone();
    QTest::qWait(200);
    const int64_t held = Pane().PictureTime();
    QTest::qWait(700);
    EXPECT_EQ(Pane().PictureTime(), held);
    Pane().SeekAlone(6200);
    EXPECT_TRUE(Shows(6200));
    // Played to its end it holds the last picture.
    Pane().SeekAlone(9400);
    Pane().PlayAlone();
    EXPECT_TRUE(Shows(10000));
    EXPECT_EQ(Pane().Sync().State(INT64_MAX / 4), TScreenSync::TState::Paused);
}

TEST_F(ArchiveScreen, TheScreensOwnWindowIsKeptInTheSettings)
{
    Open();
    EXPECT_FALSE(Pane().InWindow());
    auto* box = Pane().findChild<QCheckBox*>(QStringLiteral("cbScreenWindow"));
    ASSERT_TRUE(box);
    box->click();
    EXPECT_TRUE(Pane().InWindow());
    PlayRow(RowOf(kNames[0]));
    m_player->SetPosition(2000);
    EXPECT_TRUE(Shows(2000 - kLateMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pane().ScreenWindow()->isVisible(); }, 5000));
    EXPECT_FALSE(Pane().isVisible());
    // At the screen's size: the picture unscaled.
    EXPECT_GE(Pane().ScreenWindow()->width(), kW);
    EXPECT_GE(Pane().ScreenWindow()->height(), kH);
    m_window.reset();

    Open();
    EXPECT_TRUE(Pane().InWindow());
    // Its controls went with it to the window.
    box = Pane().ScreenWindow()->findChild<QCheckBox*>(QStringLiteral("cbScreenWindow"));
    ASSERT_TRUE(box);
    box->click();
    m_window.reset();
    Open();
    EXPECT_FALSE(Pane().InWindow());
}

// "Сохранить копии…" copies the recordings' screens along with them, each once.
TEST_F(ArchiveScreen, CopiesTakeTheScreensAlong)
{
    ASSERT_TRUE(WriteWave(m_dir.path(), QStringLiteral("1_20260314090004000_7_a101.wav"), 200));
    Open();
    for (const QString& name : {kNames[0], kNames[1], QStringLiteral("1_20260314090004000_7_a101")})
        Model().SetChecked(RowOf(name), true);
    m_window->btnExportClick();
    ASSERT_TRUE(m_window->WaitForWork());
    const QString screenName = QFileInfo(m_screenFile).fileName();
    QStringList want = {kNames[0] + ".wav", kNames[1] + ".wav", QStringLiteral("1_20260314090004000_7_a101.wav"),
                        screenName};
    want.sort();
    EXPECT_EQ(QDir(m_target.path()).entryList(QDir::Files, QDir::Name), want);
    QFile a(m_screenFile), b(m_target.filePath(screenName));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll());
}

// Deleting recordings asks once more about their screens: Yes takes them too, No leaves them,
// Cancel deletes nothing. A screen another recording still has stays, and a recording without a
// screen is asked about once.
TEST_F(ArchiveScreen, DeletingAsksWhetherTheScreensGoToo)
{
    using B = QMessageBox::StandardButton;
    const QString other = QStringLiteral("1_20260314090004000_7_a101"); // in the same screen period
    ASSERT_TRUE(WriteWave(m_dir.path(), other + ".wav", 200));
    Open();
    auto remove = [&](const QStringList& names, QList<B> answers) {
        Questions.clear();
        Answers = answers;
        m_window->vtFiles->clearSelection();
        for (const QString& n : names)
            m_window->vtFiles->selectionModel()->select(Model().index(RowOf(n), 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_window->btnDeleteClick();
        ASSERT_TRUE(m_window->WaitForWork());
    };
    const QStringList both = {Message(47), Message(443)};

    remove({kNames[0]}, {B::Yes, B::Cancel});
    EXPECT_EQ(Questions, both);
    EXPECT_TRUE(QFile::exists(m_dir.filePath(kNames[0] + ".wav")));
    EXPECT_TRUE(QFile::exists(m_screenFile));

    // The other recording of that screen stays: the screen stays with it.
    remove({kNames[0]}, {B::Yes, B::Yes});
    EXPECT_EQ(Questions, both);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(kNames[0] + ".wav")));
    EXPECT_TRUE(QFile::exists(m_screenFile));

    remove({kNames[1]}, {B::Yes});
    EXPECT_EQ(Questions, QStringList{Message(47)});
    EXPECT_FALSE(QFile::exists(m_dir.filePath(kNames[1] + ".wav")));

    remove({other}, {B::Yes, B::No});
    EXPECT_EQ(Questions, both);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(other + ".wav")));
    EXPECT_TRUE(QFile::exists(m_screenFile));
    EXPECT_TRUE(QDir(m_screens.path()).entryList(QDir::Files).contains(QFileInfo(m_screenFile).fileName()));
}

// The last recording of a screen goes with its screen, and the screen of another operator at
// that time stays; the pane showing it closes.
TEST_F(ArchiveScreen, DeletingTheLastRecordingOfAScreenDeletesIt)
{
    using B = QMessageBox::StandardButton;
    Open();
    PlayRow(RowOf(kNames[0]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pane().IsOpened(); }, 10000));
    m_window->btnStopClick();
    Answers = {B::Yes, B::Yes};
    m_window->vtFiles->selectionModel()->select(Model().index(RowOf(kNames[0]), 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_window->btnDeleteClick();
    ASSERT_TRUE(m_window->WaitForWork());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(kNames[0] + ".wav")));
    EXPECT_FALSE(QFile::exists(m_screenFile));
    EXPECT_EQ(QDir(m_screens.path()).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(Pane().OpenedPath().isEmpty());
    EXPECT_FALSE(m_window->mLog->isVisible());
}

// Beside the list where the list keeps its narrowest columns and the pane its width, under it
// otherwise; either way the list needs no horizontal scroll bar.
TEST_F(ArchiveScreen, ThePaneGoesBesideTheListWhereThereIsRoom)
{
    Open();
    PlayRow(RowOf(kNames[0]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pane().isVisible() && Pane().PictureTime() >= 0; }, 10000));
    auto* splitter = dynamic_cast<TScreenSplitter*>(Pane().parentWidget());
    ASSERT_TRUE(splitter);
    const struct
    {
        int width;
        Qt::Orientation orientation;
    } cases[] = {{1016, Qt::Vertical}, {1900, Qt::Horizontal}, {1016, Qt::Vertical}};
    for (const auto& c : cases) {
        m_window->resize(c.width, 700);
        ASSERT_TRUE(QTest::qWaitFor([&] { return splitter->orientation() == c.orientation; }, 5000)) << c.width;
        QTest::qWait(50);
        EXPECT_FALSE(m_window->vtFiles->horizontalScrollBar()->isVisible()) << c.width;
        EXPECT_GE(Pane().width(), c.orientation == Qt::Horizontal ? TScreenSplitter::kPaneWidth : 300) << c.width;
    }
}
