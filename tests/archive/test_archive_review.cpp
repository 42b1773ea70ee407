// The review panel of the archive window: notes, tags and evaluations made through the window,
// against a store in memory and, end to end, against a history file read by zol-report.
#include "ArchiveModel.h"
#include "ArchiveRecordingKey.h"
#include "FakePlayer.h"
#include "HistoryStore.h"
#include "IniFile.h"
#include "LkAudio.h"
#include "MemoryReviewStore.h"
#include "ReviewPanel.h"
#include "ReviewStoreWorker.h"
#include "Settings.h"
#include "SqlReviewStore.h"
#include "WaveBar.h"
#include "WaveList.h"
#include "WaveName.h"
#include "WaveTestFiles.h"
#include "uTranslatorStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// The evaluator number given to the window; it must come back as the author of notes, the
// evaluator of evaluations and the reviewer in the report.
constexpr int32_t kSupervisor = 905;
// The tests rely on the form of these names: 11 is later expected as the operator number and
// 20260314090000000 as the time 2026-03-14T09:00:00. They also rely on the first name being row 0
// of the list and the second row 1.
const QStringList kNames = {"11_20260314090000000_0_a100", "12_20260314100000000_0_a200"};

// Gives each test an archive of two recordings, a settings file of its own and a store in memory.
// Open() is left to the test, so that files and records can be prepared before the window first
// lists them. After that a test acts through the window's widgets, lets events run with Settle()
// and compares what the panel shows with what the store holds.
class ArchiveReview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_ini.isValid());
        // 4000 ms of sound, the same as the length Open() gives the fake player, so times on the
        // bar and in the file agree.
        for (const QString& name : kNames)
            ASSERT_TRUE(WriteWave(m_dir.path(), name + ".wav", 4000));
        // The settings live in a directory apart from the archive, and AUDIODIRECTORY inside them
        // leads the window to the recordings.
        SetSettingsFileName(m_ini.filePath(QStringLiteral("zol.ini")));
        ASSERT_TRUE(WriteFile(m_ini.filePath("zol.ini"),
                              QStringLiteral("[AUDIOPLAY]\nAUDIODIRECTORY=%1\n").arg(m_dir.path()).toUtf8()));
    }
    void TearDown() override
    {
        // The window must go first. The jobs it posts use m_store, which is declared after
        // m_window and would otherwise be destroyed before it, and the settings name must still
        // lead to the test's file while the window closes.
        m_window.reset();
        SetSettingsFileName(QString());
    }
    // The window with a store in memory, which answers on the window's thread as the store's
    // own thread does: queued.
    void Open(bool withStore = true)
    {
        // The fixture only borrows this pointer after handing it to the window: it does not delete
        // it, and another Open() replaces it.
        m_player = new TFakePlayer;
        m_player->DefaultLength = 4000;
        m_window = std::make_unique<TfmLkAudio>(nullptr, m_player);
        TfmLkAudio::TPrompts prompts;
        // Deletion is confirmed and errors are swallowed without a dialog, which would otherwise
        // wait for a user.
        prompts.AskDelete = [](QWidget*, const QString&) { return QMessageBox::Yes; };
        prompts.ShowError = [](QWidget*, const QString&) {};
        m_window->SetPrompts(prompts);
        m_window->resize(1010, 690);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // The first listing is finished before the review setup arrives, so tests start from a
        // filled list.
        ASSERT_TRUE(m_window->WaitForWork());
        if (withStore)
            m_window->SetReviewSetup(Setup([this](TRecordingReview::TJob job) { job(&m_store); }));
    }
    // Post is the one part that differs between tests: it runs the job on the store in memory,
    // runs it with a null store to play a missing database, or hands it to a worker thread.
    TReviewSetup Setup(TRecordingReview::TPost post)
    {
        TReviewSetup s;
        s.Post = std::move(post);
        s.OpenError = [] { return QStringLiteral("no such file"); };
        s.Evaluator = [] { return kSupervisor; };
        s.FormsFolder = QStringLiteral(ZOL_FORMS_DIR);
        return s;
    }
    TReviewPanel& Panel() { return *m_window->ReviewPanel(); }
    void Play(int row)
    {
        // The handler works on the current row, so the row is selected first. The single pass of
        // Settle() does not promise that the review has loaded; tests wait for its state
        // separately.
        m_window->vtFiles->selectionModel()->setCurrentIndex(
            m_window->Model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_window->vtFilesDblClick();
        Settle();
    }
    // Lets queued answers arrive, until `until` holds.
    bool Settle(const std::function<bool()>& until = {}, int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        // Events are processed before the first check, so even a condition that already holds sees
        // one pass. Without a condition that one pass is all, and the result is true; with one,
        // false means that the time ran out.
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!until)
                return true;
            if (until())
                return true;
        } while (t.elapsed() < timeoutMs);
        return false;
    }
    // Keys are made from the encoded bytes of the path, the form in which the file system knows
    // the file.
    QByteArray Native(const QString& name) const { return QFile::encodeName(m_dir.path() + u'/' + name + ".wav"); }
    QStringList NoteLines()
    {
        QStringList out;
        for (int i = 0; i < Panel().lwNotes->count(); ++i)
            out << Panel().lwNotes->item(i)->text();
        return out;
    }
    void Drag(int fromX, int toX)
    {
        TWaveBar* bar = m_window->pbPlayback;
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(fromX, bar->height() / 2));
        // Built by hand so that the left button counts as held during the move, while no button is
        // named as its cause. sendEvent() delivers it at once, between the press and the release.
        QMouseEvent move(QEvent::MouseMove, QPointF(toX, bar->height() / 2), bar->mapToGlobal(QPointF(toX, 1)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &move);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(toX, bar->height() / 2));
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_ini;
    std::unique_ptr<TfmLkAudio> m_window;
    TFakePlayer* m_player = nullptr;
    // Belongs to the fixture and not to the window, so a test can fill it before Open() and
    // inspect it directly afterwards.
    TMemoryReviewStore m_store;
};

TEST_F(ArchiveReview, NotesAtThePositionOrADraggedSpanAreListedMarkedAndSeekTo)
{
    Open();
    Play(0);
    ASSERT_TRUE(Settle([&] { return Panel().Review()->State() == TRecordingReview::TState::Ready; }));
    EXPECT_FALSE(Panel().lState->isVisibleTo(&Panel()));

    // With no span dragged, the note takes the player's position as both its start and its end.
    m_player->SetPosition(1500);
    Panel().edNote->setText(QStringLiteral("поздоровался"));
    Panel().btnAddNote->click();
    ASSERT_TRUE(Settle([&] { return Panel().lwNotes->count() == 1; }));
    EXPECT_TRUE(Panel().edNote->text().isEmpty());

    // A drag over the second and third quarter of the bar.
    const int w = m_window->pbPlayback->width();
    // Dragged from right to left, yet the span must come out with the earlier time first. On a bar
    // 800 pixels wide this goes from 400 to 200 and gives 1000 to 2000 ms.
    Drag(w / 2, w / 4);
    // The division by 4 comes first because the mouse lands on a whole pixel. With a width of 801
    // that is pixel 200, and 4000 * 200 / 801 gives 998 ms, not 1000.
    const int64_t from = int64_t(4000) * (w / 4) / w;
    const int64_t to = int64_t(4000) * (w / 2) / w;
    EXPECT_EQ(m_window->pbPlayback->DragSpan(), std::make_pair(from, to));
    Panel().edNote->setText(QStringLiteral("долгая пауза"));
    // Return in the field adds the note just as the button does.
    QTest::keyClick(Panel().edNote, Qt::Key_Return);
    ASSERT_TRUE(Settle([&] { return Panel().lwNotes->count() == 2; }));

    const std::vector<TReviewNote> kept = m_store.Notes(ArchiveRecordingKey(Native(kNames[0])));
    ASSERT_EQ(kept.size(), 2u);
    // Notes are ordered by start time and not by when they were added: the span begins near 1000
    // ms, so it precedes the earlier note at 1500.
    EXPECT_EQ(kept[0].StartMs, from);
    EXPECT_EQ(kept[0].EndMs, to);
    EXPECT_EQ(kept[1].StartMs, 1500);
    EXPECT_EQ(kept[1].EndMs, 1500);
    EXPECT_EQ(kept[1].Author, kSupervisor);
    EXPECT_EQ(kept[0].Recording.Name, QFile::encodeName(kNames[0] + ".wav"));
    EXPECT_EQ(NoteLines()[1], QStringLiteral("00:01.500  поздоровался"));
    EXPECT_EQ(m_window->pbPlayback->Marks(), (std::vector<std::pair<int64_t, int64_t>>{{from, to}, {1500, 1500}}));
    // Adding the note used up the dragged span; -1 as its start means that there is none.
    EXPECT_EQ(m_window->pbPlayback->DragSpan().first, -1);

    // A click on a note plays from there, and offers its text to change.
    m_player->Journal.clear();
    QListWidgetItem* item = Panel().lwNotes->item(1);
    Panel().lwNotes->setCurrentItem(item);
    // Setting the current item does not emit itemClicked, so the click is signalled by hand.
    emit Panel().lwNotes->itemClicked(item);
    EXPECT_TRUE(m_player->Journal.contains(QStringLiteral("seek 1500"))) << m_player->Journal.join(';').toStdString();
    EXPECT_EQ(Panel().edNote->text(), QStringLiteral("поздоровался"));
    Panel().edNote->setText(QStringLiteral("поздоровался не сразу"));
    Panel().btnEditNote->click();
    ASSERT_TRUE(Settle([&] { return NoteLines().contains(QStringLiteral("00:01.500  поздоровался не сразу")); }));
    // Row 0 is the dragged note, so the edited one at 1500 ms is what remains.
    Panel().lwNotes->setCurrentItem(Panel().lwNotes->item(0));
    Panel().btnRemoveNote->click();
    ASSERT_TRUE(Settle([&] { return Panel().lwNotes->count() == 1; }));
    EXPECT_EQ(m_store.Notes(ArchiveRecordingKey(Native(kNames[0]))).size(), 1u);
    EXPECT_EQ(m_window->pbPlayback->Marks().size(), 1u);

    // The other recording has its own (none).
    Play(1);
    ASSERT_TRUE(Settle([&] { return Panel().Review()->State() == TRecordingReview::TState::Ready; }));
    EXPECT_EQ(Panel().lwNotes->count(), 0);
    EXPECT_TRUE(m_window->pbPlayback->Marks().empty());
}

TEST_F(ArchiveReview, TagsBuiltInAndTyped)
{
    Open();
    Play(0);
    ASSERT_TRUE(Settle([&] { return Panel().Review()->State() == TRecordingReview::TState::Ready; }));
    QStringList offered;
    for (int i = 0; i < Panel().lwTags->count(); ++i)
        offered << Panel().lwTags->item(i)->text();
    // A recording without tags is still offered the four built-in ones.
    EXPECT_EQ(offered, (QStringList{"Жалоба", "Образец", "Нарушение", "Обучение"}));
    Panel().lwTags->item(2)->setCheckState(Qt::Checked);
    // The comma goes, the outer spaces are trimmed and the inner run shrinks to one, so this makes
    // the single tag "тариф спор" and not two.
    Panel().edTag->setText(QStringLiteral("  тариф,  спор "));
    QTest::keyClick(Panel().edTag, Qt::Key_Return);
    Settle();
    const TRecordingKey key = ArchiveRecordingKey(Native(kNames[0]));
    EXPECT_EQ(m_store.Tags(key).Tags, (QStringList{"Нарушение", "тариф спор"}));
    // The typed tag joins the list after the built-in four and is already checked.
    ASSERT_EQ(Panel().lwTags->count(), 5);
    EXPECT_EQ(Panel().lwTags->item(4)->checkState(), Qt::Checked);
    // Unchecking takes the tag out of the store and leaves the typed one in place.
    Panel().lwTags->item(2)->setCheckState(Qt::Unchecked);
    Settle();
    EXPECT_EQ(m_store.Tags(key).Tags, QStringList{"тариф спор"});
}

TEST_F(ArchiveReview, AnEvaluationIsScoredWhileFilledAndChangedAsANewRevision)
{
    Open();
    Play(0);
    ASSERT_TRUE(Settle([&] { return Panel().Review()->State() == TRecordingReview::TState::Ready; }));
    ASSERT_NE(Panel().ShownForm(), nullptr);
    EXPECT_EQ(Panel().ShownForm()->Id(), QStringLiteral("call-quality"));
    struct Step
    {
        const char* Question;
        TReviewAnswer Answer;
        const char* Score;
    };
    // The example form's weights: greeting 2, need 3 (scale), rudeness 2 (critical).
    const Step steps[] = {
        {"greeting", TReviewAnswer::Yes(), "Оценка: 100 из 100"},
        {"need", TReviewAnswer::Scale(3), "Оценка: 70 из 100"}, // (2 + 1.5) / 5
        {"name", TReviewAnswer::NotApplicable(), "Оценка: 70 из 100"},
        {"rudeness", TReviewAnswer::No(), "Оценка: 0 из 100 — Критическая ошибка"},
        {"rudeness", TReviewAnswer::Yes(), "Оценка: 78,6 из 100"}, // 5.5 / 7
    };
    // Answers add up from step to step. Greeting alone earns 2 of 2; a 3 on the scale earns half
    // of need's weight, so 3.5 of 5 is 70. A question marked not applicable changes neither sum.
    // Failing rudeness forces 0 whatever else was earned, and passing it brings 5.5 of 7, which is
    // 78.57 and is shown as 78,6.
    for (const Step& s : steps) {
        ASSERT_TRUE(Panel().ChooseAnswer(QString::fromLatin1(s.Question), s.Answer)) << s.Question;
        EXPECT_EQ(Panel().lScore->text(), QString::fromUtf8(s.Score)) << s.Question;
    }
    Panel().edComment->setText(QStringLiteral("вежливо"));
    Panel().btnSaveEvaluation->click();
    // The label is filled once the save has been answered, so text in it shows that the store can
    // be read.
    ASSERT_TRUE(Settle([&] { return !Panel().lSaved->text().isEmpty(); }));
    const TRecordingKey key = ArchiveRecordingKey(Native(kNames[0]));
    ASSERT_EQ(m_store.Evaluations(key).size(), 1u);
    // A copy, so that it still describes the first revision after the second is saved.
    const TEvaluation first = m_store.Evaluations(key)[0];
    EXPECT_EQ(first.Evaluator, kSupervisor);
    EXPECT_EQ(first.OperatorNumber, 11);
    EXPECT_EQ(first.FormVersion, 1);
    // The store keeps the full score; only the label rounds it.
    EXPECT_NEAR(first.Score, 100.0 * 5.5 / 7, 1e-9);

    // Heard again: the saved answers are shown, and a change is a new revision of the same one.
    Play(1);
    ASSERT_TRUE(Settle([&] { return Panel().Review()->State() == TRecordingReview::TState::Ready; }));
    // Answers given for one recording must not carry over to the next.
    EXPECT_TRUE(Panel().ChosenAnswers().isEmpty());
    Play(0);
    // Waits for the evaluation itself, as the checks below read what it put into the panel.
    ASSERT_TRUE(Settle([&] { return Panel().Review()->Evaluation() != nullptr; }));
    EXPECT_EQ(Panel().ChosenAnswers(), first.Answers);
    EXPECT_EQ(Panel().edComment->text(), QStringLiteral("вежливо"));
    EXPECT_TRUE(Panel().lSaved->text().endsWith(QStringLiteral("редакция 1"))) << Panel().lSaved->text().toStdString();
    ASSERT_TRUE(Panel().ChooseAnswer(QStringLiteral("rudeness"), TReviewAnswer::No()));
    Panel().btnSaveEvaluation->click();
    ASSERT_TRUE(Settle([&] { return Panel().lSaved->text().endsWith(QStringLiteral("редакция 2")); }));
    // A second save adds no second evaluation: Evaluations() returns the latest revision only,
    // while EvaluationHistory() finds both under the unchanged Id.
    ASSERT_EQ(m_store.Evaluations(key).size(), 1u);
    EXPECT_TRUE(m_store.Evaluations(key)[0].CriticalFailed);
    EXPECT_EQ(m_store.EvaluationHistory(first.Id).size(), 2u);
}

// Another form chosen and half filled stays as it is while notes and tags change around it.
TEST_F(ArchiveReview, AFormBeingFilledIsLeftAloneByOtherChanges)
{
    QTemporaryDir forms;
    ASSERT_TRUE(forms.isValid());
    // Two forms are needed here, so that the panel has another one to switch to.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOL_FORMS_DIR "/call-quality.json"), forms.filePath("call-quality.json")));
    ASSERT_TRUE(WriteFile(forms.filePath("short.json"),
                          R"({"id": "short", "version": 1, "title": "Коротко", "sections": [{"title": "s",
                              "questions": [{"id": "ok", "text": "Всё верно", "weight": 1, "kind": "yes_no"}]}]})"));
    // The saved evaluation makes the panel open with call-quality. If a later note or tag made the
    // panel show the saved evaluation again, the switch to the other form would be lost, and the
    // last checks would catch it.
    TEvaluation e;
    e.Recording = ArchiveRecordingKey(Native(kNames[0]));
    e.FormId = QStringLiteral("call-quality");
    e.FormVersion = 1;
    e.Answers = {{"greeting", TReviewAnswer::Yes()}};
    ASSERT_TRUE(m_store.SaveEvaluation(e));
    // Opened without a store, so that the setup with the test's own forms folder is the first one
    // the window gets.
    Open(false);
    TReviewSetup setup = Setup([this](TRecordingReview::TJob job) { job(&m_store); });
    setup.FormsFolder = forms.path();
    m_window->SetReviewSetup(std::move(setup));
    Play(0);
    ASSERT_TRUE(Settle([&] { return Panel().Review()->Evaluation() != nullptr; }));
    ASSERT_EQ(Panel().ShownForm()->Id(), QStringLiteral("call-quality"));
    const int shortIndex = Panel().cbForm->findData(QStringLiteral("short"));
    ASSERT_GE(shortIndex, 0);
    Panel().cbForm->setCurrentIndex(shortIndex);
    // Changing the index from code does not emit activated, which Qt keeps for a choice made by
    // the user.
    emit Panel().cbForm->activated(shortIndex);
    ASSERT_EQ(Panel().ShownForm()->Id(), QStringLiteral("short"));
    // This answer is not saved, so it exists only in the panel and a rebuild of the form would
    // lose it.
    ASSERT_TRUE(Panel().ChooseAnswer(QStringLiteral("ok"), TReviewAnswer::No()));
    Panel().edNote->setText(QStringLiteral("заметка"));
    Panel().btnAddNote->click();
    ASSERT_TRUE(Settle([&] { return Panel().lwNotes->count() == 1; }));
    Panel().lwTags->item(0)->setCheckState(Qt::Checked);
    Settle();
    ASSERT_EQ(Panel().ShownForm()->Id(), QStringLiteral("short"));
    EXPECT_EQ(Panel().ChosenAnswers(), (TReviewAnswers{{"ok", TReviewAnswer::No()}}));
}

TEST_F(ArchiveReview, WithoutTheDatabaseThePanelSaysSoAndTheArchiveWorks)
{
    Open(false);
    // The job still runs, but with a null store: that is how the review learns that there is no
    // database.
    m_window->SetReviewSetup(Setup([](TRecordingReview::TJob job) { job(nullptr); }));
    Play(0);
    ASSERT_TRUE(Settle([&] { return Panel().Review()->State() == TRecordingReview::TState::Unavailable; }));
    EXPECT_TRUE(Panel().lState->isVisibleTo(&Panel()));
    // The text comes from OpenError in the setup, placed into the program's own message.
    EXPECT_EQ(Panel().lState->text(), Message(429).arg(QStringLiteral("no such file")));
    EXPECT_FALSE(Panel().btnAddNote->isEnabled());
    // The failure stays inside the panel: the recording plays and both files are still listed.
    EXPECT_EQ(m_player->GetState(), TArchivePlayer::State::Playing);
    EXPECT_EQ(m_window->Model()->rowCount(), 2);
}

// The room the supervisor gave the review over the list is kept for the next time.
TEST_F(ArchiveReview, TheReviewsHeightIsKeptInTheSettings)
{
    Open();
    auto* split = m_window->findChild<QSplitter*>(QStringLiteral("splitReview"));
    ASSERT_NE(split, nullptr);
    const QList<int> before = split->sizes();
    ASSERT_EQ(before.size(), 2);
    const int total = before[0] + before[1];
    // A quarter for one pane and three quarters for the other.
    split->setSizes({total / 4, total - total / 4});
    // Read back, since the splitter may adjust the request to the minimum sizes of its panes. The
    // check that follows makes sure that the split really moved; otherwise the test would prove
    // nothing.
    const QList<int> chosen = split->sizes();
    ASSERT_NE(chosen, before);
    // setSizes() does not emit splitterMoved, so the user's drag is signalled by hand.
    emit split->splitterMoved(chosen[0], 1);
    const auto kept = [&] {
        // Opens the settings file anew at each check, so what counts is the value on disk. It has
        // to be there before the window is destroyed below.
        return TIniFile(m_ini.filePath(QStringLiteral("zol.ini")))
                   .ReadString(u"AUDIOPLAY", u"PLReviewSplit")
                   .isEmpty() == false;
    };
    ASSERT_TRUE(Settle(kept));
    m_window.reset();
    Open();
    // Open() gives both windows the same size, so the pane sizes can be compared directly.
    EXPECT_EQ(m_window->findChild<QSplitter*>(QStringLiteral("splitReview"))->sizes(), chosen);
}

TEST(ArchiveModelReview, TheReviewColumnsText)
{
    const auto summary = [](int notes, int evaluations, double score, bool critical, QStringList tags) {
        TReviewSummary s;
        s.Notes = notes;
        s.Evaluations = evaluations;
        s.Score = score;
        s.MaxScore = 100;
        s.CriticalFailed = critical;
        s.Tags = std::move(tags);
        return s;
    };
    // An evaluation shows its score, even when there are notes as well; notes or tags without one
    // show a tick. Scores have at most one decimal, with a comma: 78.56 becomes 78,6 and 80 stays
    // 80. A critical failure adds an exclamation mark, and tags follow after two spaces.
    const struct
    {
        TReviewSummary Summary;
        const char* Text;
    } cases[] = {
        {summary(0, 0, 0, false, {}), ""},
        {summary(2, 0, 0, false, {}), "✓"},
        {summary(0, 0, 0, false, {"VIP"}), "✓  VIP"},
        {summary(0, 1, 78.56, false, {}), "78,6"},
        {summary(0, 1, 80, false, {}), "80"},
        {summary(1, 2, 0, true, {}), "0 !"},
        {summary(0, 1, 42.5, false, {QStringLiteral("Жалоба"), "VIP"}), "42,5  Жалоба, VIP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TArchiveModel::ReviewText(c.Summary), QString::fromUtf8(c.Text)) << c.Text;
}

TEST_F(ArchiveReview, TheListShowsAndFiltersWhatWasKept)
{
    const QString third = QStringLiteral("13_20260314110000000_0_a300");
    // Written before Open(), so the first listing already has three rows.
    ASSERT_TRUE(WriteWave(m_dir.path(), third + ".wav", 4000));
    // The first has a note; the second a complaint and a low score; the third nothing.
    TReviewNote note{0, ArchiveRecordingKey(Native(kNames[0])), 900, {}, 0, 0, QStringLiteral("n"), false};
    ASSERT_TRUE(m_store.SaveNote(note));
    const TRecordingKey second = ArchiveRecordingKey(Native(kNames[1]));
    ASSERT_TRUE(m_store.SaveTags({second, {QStringLiteral("Жалоба"), "VIP"}, 900, {}, false}));
    TEvaluation e;
    e.Recording = second;
    e.FormId = QStringLiteral("call-quality");
    e.Score = 42.5;
    e.MaxScore = 100;
    ASSERT_TRUE(m_store.SaveEvaluation(e));
    Open();
    const auto text = [&](int row, int column) { return m_window->Model()->index(row, column).data().toString(); };
    ASSERT_EQ(m_window->Model()->rowCount(), 3);
    // The summaries come from the store after the rows are listed, so the column starts out empty
    // and is waited for.
    ASSERT_TRUE(Settle([&] { return !text(0, TArchiveModel::colReview).isEmpty(); }));
    EXPECT_EQ(text(0, TArchiveModel::colReview), QStringLiteral("✓"));
    EXPECT_EQ(text(1, TArchiveModel::colReview), QStringLiteral("42,5  Жалоба, VIP"));
    EXPECT_EQ(m_window->Model()->index(1, TArchiveModel::colReview).data(Qt::ToolTipRole).toString(),
              QStringLiteral("42,5  Жалоба, VIP"));
    EXPECT_EQ(text(2, TArchiveModel::colReview), QString());
    EXPECT_EQ(m_window->Model()->headerData(TArchiveModel::colReview, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Разбор записи"));

    // The scores are tried on both sides of 42.5: below 50 finds the second recording and below 40
    // finds none, so a recording without a score does not count as a low one. A note is enough to
    // count as reviewed, and the tag is found whatever its letter case.
    const struct
    {
        const char* Name;
        QCheckBox* Box;
        std::function<void()> Set;
        QStringList Listed;
    } cases[] = {
        {"with notes", m_window->cbByWithNotes, [] {}, {kNames[0]}},
        {"not yet reviewed", m_window->cbByNotReviewed, [] {}, {third}},
        {"tag", m_window->cbByTag, [&] { m_window->cbTag->setEditText(QStringLiteral("жалоба")); }, {kNames[1]}},
        {"score below 50", m_window->cbByScoreBelow, [&] { m_window->seScoreBelow->setValue(50); }, {kNames[1]}},
        {"score below 40", m_window->cbByScoreBelow, [&] { m_window->seScoreBelow->setValue(40); }, {}},
    };
    for (const auto& c : cases) {
        c.Box->setChecked(true);
        c.Set();
        // Called directly because setChecked() does not emit clicked.
        m_window->CriteriaClicked();
        m_window->btWavSearchClick();
        ASSERT_TRUE(m_window->WaitForWork());
        ASSERT_TRUE(Settle([&] { return m_window->Model()->rowCount() == c.Listed.size(); })) << c.Name;
        // One more pass after the count is right, so that a late answer which changes the list
        // again would show in the comparison.
        Settle();
        QStringList listed;
        for (const TWaveMatch& m : m_window->List()->Matches())
            listed << BaseNameOf(m.Path);
        EXPECT_EQ(listed, c.Listed) << c.Name;
        // Each case must begin from the full list of three, or its criterion would be combined
        // with the one before.
        c.Box->setChecked(false);
        m_window->CriteriaClicked(); // every criterion off: the whole archive again
        ASSERT_TRUE(m_window->WaitForWork());
        ASSERT_TRUE(Settle([&] { return m_window->Model()->rowCount() == 3; })) << c.Name;
    }
}

// End to end: through the window into a history file on the store's own thread, read back by
// the report program; a rename outside the program and a deletion from the window.
TEST_F(ArchiveReview, NotesAndEvaluationsReachTheReportAndFollowARenameAndADeletion)
{
    QTemporaryDir dbDir;
    ASSERT_TRUE(dbDir.isValid());
    THistoryDatabase where;
    where.File = dbDir.filePath(QStringLiteral("zol-history.sqlite3"));
    {
        // Opened and closed within this block, so the history file is ready and released before
        // the worker uses it.
        THistoryStore history(where);
        QString error;
        THistoryStore::Fault fault;
        ASSERT_TRUE(history.Open(&error, &fault)) << error.toStdString();
    }
    auto worker = std::make_unique<TReviewStoreWorker>(where);
    // Everything posted so far has run on the store's thread.
    const auto drain = [&] {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        // The job refers to locals of this call, which is sound because the caller waits until
        // done is set. Notifying under the lock keeps the waiter from leaving, and destroying the
        // condition variable, before notify_one() has returned.
        worker->Post([&](IReviewStore*) {
            std::lock_guard lock(m);
            done = true;
            cv.notify_one();
        });
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return done; });
    };
    Open(false);
    // Holds a plain pointer to the worker, so the window must be given another setup before the
    // worker is destroyed.
    m_window->SetReviewSetup(Setup([w = worker.get()](TRecordingReview::TJob job) { w->Post(std::move(job)); }));
    Play(0);
    ASSERT_TRUE(Settle([&] { return Panel().Review()->State() == TRecordingReview::TState::Ready; }));
    m_player->SetPosition(2250);
    Panel().edNote->setText(QStringLiteral("абонент переспросил адрес"));
    Panel().btnAddNote->click();
    ASSERT_TRUE(Settle([&] { return Panel().lwNotes->count() == 1; }));
    // The remaining questions stay unanswered and do not count: the weights 2, 3, 2, 1 and 2 are
    // all earned, 10 of 10.
    for (const char* q : {"greeting", "data", "rudeness", "closing"})
        ASSERT_TRUE(Panel().ChooseAnswer(QString::fromLatin1(q), TReviewAnswer::Yes()));
    ASSERT_TRUE(Panel().ChooseAnswer(QStringLiteral("politeness"), TReviewAnswer::Scale(5)));
    Panel().btnSaveEvaluation->click();
    ASSERT_TRUE(Settle([&] { return !Panel().lSaved->text().isEmpty(); }));

    // Renamed outside the program: other name bytes, the same size and recording time.
    const QString renamed = QStringLiteral("11_20260314090000000_0_a999");
    ASSERT_TRUE(QFile::rename(m_dir.filePath(kNames[0] + ".wav"), m_dir.filePath(renamed + ".wav")));
    m_window->Refresh();
    ASSERT_TRUE(m_window->WaitForWork());
    int row = -1;
    // Looked up by path, since the rename may have changed the row.
    for (int r = 0; r < m_window->Model()->rowCount(); ++r)
        if (m_window->List()->Matches()[r].NativePath == Native(renamed))
            row = r;
    ASSERT_GE(row, 0);
    Play(row);
    // The note was saved under the old name; the recording is recognised again although its name
    // bytes differ.
    ASSERT_TRUE(Settle([&] { return Panel().lwNotes->count() == 1; }));
    EXPECT_EQ(NoteLines()[0], QStringLiteral("00:02.250  абонент переспросил адрес"));
    ASSERT_NE(Panel().Review()->Evaluation(), nullptr);

    QProcess report;
    // A separate process reads the file while the worker still exists, so the records must already
    // be visible outside this program.
    report.start(QStringLiteral(ZOL_REPORT_PROGRAM), {"--database", where.File, "reviews"});
    ASSERT_TRUE(report.waitForFinished(30000));
    ASSERT_EQ(report.exitCode(), 0) << report.readAllStandardError().constData();
    const QList<QByteArray> lines = report.readAllStandardOutput().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "recording,operator,recorded_at,kind,reviewer,reviewed_at,form,score,max_score,"
                        "critical_failed,tags,text");
    QList<QByteArray> evaluation, note;
    for (const QByteArray& line : lines.mid(1)) {
        // A plain split is enough because the cells of the expected rows contain no comma. The 12
        // cells match the 12 names in the header.
        const QList<QByteArray> cells = line.split(',');
        if (cells.size() == 12 && cells[3] == "evaluation")
            evaluation = cells;
        if (cells.size() == 12 && cells[3] == "note")
            note = cells;
    }
    ASSERT_FALSE(evaluation.isEmpty()) << lines.join('|').constData();
    ASSERT_FALSE(note.isEmpty()) << lines.join('|').constData();
    // The report names the recording as it was called when the records were made, not by its new
    // name.
    const QByteArray kept = QFile::encodeName(kNames[0] + ".wav");
    // greeting 2, data 3, rudeness 2, closing 1 yes and politeness 2 at the top: all of it.
    EXPECT_EQ(evaluation[0], kept);
    EXPECT_EQ(evaluation[1], "11");
    EXPECT_TRUE(evaluation[2].startsWith("2026-03-14T09:00:00")) << evaluation[2].constData();
    EXPECT_EQ(evaluation[4], QByteArray::number(kSupervisor));
    EXPECT_EQ(evaluation[6], "call-quality");
    EXPECT_EQ(evaluation[7], "100.000");
    EXPECT_EQ(evaluation[8], "100.000");
    EXPECT_EQ(evaluation[9], "0");
    EXPECT_EQ(note[0], kept);
    EXPECT_EQ(note[4], QByteArray::number(kSupervisor));
    EXPECT_EQ(note[11], QStringLiteral("абонент переспросил адрес").toUtf8());

    // Deleted from the window: its records stay, marked.
    const TRecordingKey renamedKey = ArchiveRecordingKey(Native(renamed));
    m_window->vtFiles->selectionModel()->setCurrentIndex(
        m_window->Model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The recording was playing since Play(row), so it is stopped before it is deleted. The prompt
    // set in Open() answers yes.
    m_window->btnStopClick();
    m_window->btnDeleteClick();
    ASSERT_TRUE(m_window->WaitForWork());
    ASSERT_FALSE(QFile::exists(m_dir.filePath(renamed + ".wav")));
    // The file being gone does not mean that its records are marked yet: that job goes through the
    // worker's queue.
    drain();
    // An empty setup takes the worker's pointer away from the window before the worker is
    // destroyed.
    m_window->SetReviewSetup({});
    worker.reset();
    // A new store on the same file, so the checks see what was written to disk.
    TSqlReviewStore store(where);
    QString error;
    ASSERT_TRUE(store.Open(&error)) << error.toStdString();
    const std::vector<TReviewNote> notes = store.Notes(renamedKey);
    // Deleting a recording does not delete its records: they are still found by key and carry the
    // mark.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].RecordingDeleted);
    const std::vector<TEvaluation> evaluations = store.Evaluations(renamedKey);
    ASSERT_EQ(evaluations.size(), 1u);
    EXPECT_TRUE(evaluations[0].RecordingDeleted);
    // The other recording is untouched.
    EXPECT_TRUE(store.Notes(ArchiveRecordingKey(Native(kNames[1]))).empty());
}

} // namespace
