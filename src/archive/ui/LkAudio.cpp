/*
 * Drives the archive window: it searches a directory for recordings, lists them, plays them singly
 * or as a queue, and deletes, copies and reviews them. Slow disk work runs as jobs on m_jobs; a
 * job copies what it needs beforehand and returns a closure that updates the list and the widgets
 * on the window's thread. m_list owns the matches while m_model holds a bare pointer to them, so a
 * list is swapped or freed only after the model has let go of it. Playback is paced by m_timer:
 * its tick moves the bar, applies the loop and the silence skipping, and hands over to the queue
 * when a recording ends. Searches, review answers and deletions meet at the list's row numbers,
 * which is why some of them wait for a running job.
 */
#include "LkAudio.h"

#include "ArchiveAnalytics.h"
#include "ArchiveErrorText.h"
#include "ArchiveModel.h"
#include "ArchiveRecordingKey.h"
#include "AudioArchivePlayer.h"
#include "AuditTrail.h"
#include "CommaText.h"
#include "CompanionFiles.h"
#include "CopyRecording.h"
#include "DurationCache.h"
#include "FileLocations.h"
#include "FontUtils.h"
#include "IniFile.h"
#include "JobRunner.h"
#include "ListeningKeys.h"
#include "PlayQueue.h"
#include "RecordingAnalysis.h"
#include "RecordingDeletion.h"
#include "ReviewPanel.h"
#include "ReviewTags.h"
#include "ScreenPane.h"
#include "Settings.h"
#include "Utilities.h"
#include "WaveBar.h"
#include "WaveList.h"
#include "WaveName.h"
#include "Waveform.h"
#include "fmCtrl.h"
#include "uLog.h"
#include "uTranslatorStrings.h"
#include "uTranslatorWorks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <numeric>
#include <sys/stat.h>
#include <utility>

// Set as the constructor's last step and cleared by the destructor when it still points to that
// window, so other code can test it for null.
TfmLkAudio* fmLkAudio = nullptr;

namespace {

// The kKey names are entries of the kSection section: LoadSettings reads them and SaveSettings
// writes them. A renamed key loses the value already saved under the old name.
constexpr char16_t kKeyDirectory[] = u"AUDIODIRECTORY";
constexpr char16_t kKeyWidths[] = u"PLColWidths";
// Holds "column,order": "1,1" is column 1 descending, "1,0" the same column ascending, and column
// -1 means no sorting.
constexpr char16_t kKeySort[] = u"PLSort";
// Holds the heights of the review and the list, in that order, as "200,300".
constexpr char16_t kKeyReviewSplit[] = u"PLReviewSplit";
constexpr char16_t kKeySpeed[] = u"PLSpeed";
// Goes into the input masks of the date boxes. ReadDate spells the same dot in its own format
// string, so the two have to change together.
constexpr QChar kDateSeparator = u'.';

// UniLog() may give null; the line is then dropped, so callers need no test of their own.
void Log(const QString& text)
{
    if (tUniLog* log = UniLog())
        log->Write(text);
}

// The questions put to the supervisor are function objects held in m_prompts, so a caller can
// replace them one by one; SetPrompts takes from here those left empty.
TfmLkAudio::TPrompts DefaultPrompts()
{
    TfmLkAudio::TPrompts p;
    // Answers with the button pressed. btnDeleteClick treats No and Cancel alike for its first
    // question but tells them apart for the second, about the screen files.
    p.AskDelete = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::Warning, ProgramTitle(), text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
        // The system's own wording, whatever Qt translations are installed.
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
        box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
        // Enter therefore confirms the deletion.
        box.setDefaultButton(QMessageBox::Yes);
        return QMessageBox::StandardButton(box.exec());
    };
    p.ShowError = [](QWidget* parent, const QString& text) { QMessageBox::critical(parent, ProgramTitle(), text); };
    // An empty string means that nothing was chosen; ChooseArchiveDir and btnExportClick then
    // change nothing.
    p.ChooseDirectory = [](QWidget* parent, const QString& startDir) {
        // Qt's own dialog, so every label speaks the system's language whatever the desktop's.
        QFileDialog dialog(parent, QStringLiteral("Выбор каталога"), startDir);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
        dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Каталог:"));
        dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип:"));
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Выбрать"));
        dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
    return p;
}

// "dd.mm.yyyy" and "hh:nn" as the masked boxes hold them.
std::optional<QDate> ReadDate(const QString& text)
{
    // The mask lets any digits through, so the calendar is checked here: "31.02.2026" and a
    // half-filled box both give nullopt.
    const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// Hours run from 00 to 23, so "23:59" is the latest time accepted; "24:00" fits the mask but gives
// nullopt.
std::optional<QTime> ReadTime(const QString& text)
{
    const QTime t = QTime::fromString(text, QStringLiteral("hh:mm"));
    return t.isValid() ? std::optional<QTime>(t) : std::nullopt;
}

// The queue's marks are the check marks of the list's rows.
class TModelMarks : public TPlayQueue::TMarks
{
public:
    // Borrows the model. Objects of this class are made on the stack for a single call of the
    // queue, so the pointer cannot outlive the window's model.
    explicit TModelMarks(TArchiveModel* model) : m_model(model) {}
    int FirstChecked() const override { return m_model->FirstChecked(); }
    void Uncheck(int row) override { m_model->SetChecked(row, false); }

private:
    TArchiveModel* m_model;
};

// " 12 " gives 12; an empty text, letters or a number too large for an int, such as "99999999999",
// give def. The filter passes -1 as def for its number boxes.
int32_t IntOr(const QString& text, int32_t def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

} // namespace

// The callbacks and timers are set up before BuildControls makes the widgets they use. That works
// because they run from the event loop, which cannot deliver to this window until the constructor
// has returned. LoadSettings needs the widgets and the player, so it comes near the end.
TfmLkAudio::TfmLkAudio(QWidget* parent, TArchivePlayer* player) : QWidget(parent), m_prompts(DefaultPrompts())
{
    setObjectName(QStringLiteral("fmLkAudio"));
    setWindowTitle(QStringLiteral("Просмотр записей разговоров"));
    // The window becomes the parent in both cases, so a player passed in is deleted with the
    // window and the caller must not delete it.
    m_player = player ? player : new TAudioArchivePlayer;
    m_player->setParent(this);
    connect(m_player, &TArchivePlayer::Notify, this, &TfmLkAudio::NextInQueue);
    connect(m_player, &TArchivePlayer::Problem, this, &TfmLkAudio::PlayerProblem);
    m_timer.setInterval(kTimerInterval);
    connect(&m_timer, &QTimer::timeout, this, &TfmLkAudio::tmApplicTimer);
    // Shared with the search jobs, which hold a copy of the pointer while they run; one cache
    // serves every search of this window.
    m_durations = std::make_shared<TDurationCache>();
    m_progressTimer.setInterval(100);
    // Each keystroke restarts this single shot, so the search begins once typing has paused for
    // kNumberSearchDelayMs, not once per digit.
    m_numberDelay.setSingleShot(true);
    m_numberDelay.setInterval(kNumberSearchDelayMs);
    connect(&m_numberDelay, &QTimer::timeout, this, &TfmLkAudio::NumbersTyped);
    // The runner hands its closures over through the event queue, so they run on the window's
    // thread and may touch widgets. Qt drops calls still queued when the window is destroyed.
    m_jobs = std::make_unique<TJobRunner>(
        [this](std::function<void()> f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); });
    const auto post = [this](std::function<void()> f) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    };
    m_analytics = std::make_unique<TArchiveAnalytics>(post, AnalysisCacheFile());
    // The paths of the batch are ignored: the model is told that its figures changed, and looks
    // them up again through the callback given to SetFigures.
    m_analytics->OnBatch = [this](const std::vector<QByteArray>&) {
        m_model->FiguresChanged();
        ShowAnalysis();
    };
    m_analytics->OnFinished = [this] { ShowAnalysis(); };
    // Hides the progress line whatever kind of job ended; for a quiet refresh or a short job it
    // was never shown.
    m_jobs->OnEnded = [this] {
        m_progressTimer.stop();
        for (QWidget* w :
             {static_cast<QWidget*>(lWork), static_cast<QWidget*>(pbWork), static_cast<QWidget*>(btnCancel)})
            w->hide();
    };
    // A search that could not start because a job was running is made up for here. A rebuild shows
    // its progress and replaces the list, while a refresh works quietly and keeps the list's
    // place.
    m_jobs->OnFinished = [this] {
        switch (m_jobs->TakePending()) {
        case TJobRunner::TPending::Rebuild:
            RebuildList();
            break;
        case TJobRunner::TPending::Refresh:
            Refresh();
            break;
        case TJobRunner::TPending::None:
            break;
        }
    };
    m_watcher = new QFileSystemWatcher(this);
    m_refreshDelay.setSingleShot(true);
    m_refreshDelay.setInterval(kRefreshDelayMs);
    // A burst of changes restarts the delay each time, so many files arriving together cause one
    // refresh after the directory has been quiet for kRefreshDelayMs.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_refreshDelay.start(); });
    connect(&m_refreshDelay, &QTimer::timeout, this, &TfmLkAudio::Refresh);
    // Network file systems report no changes: the directory's time stamp is looked at instead.
    m_rescan.setInterval(kRescanIntervalMs);
    connect(&m_rescan, &QTimer::timeout, this, [this] {
        struct stat st
        {
        };
        // A directory that cannot be looked at, for example while a share is away, leaves the list
        // as it stands.
        if (m_list && ::stat(m_list->NativeDir().constData(), &st) == 0) {
            // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005. StartSearch
            // computes m_dirStamp by the same formula, and the comparison holds only while both
            // stay alike.
            const int64_t stamp = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            // With the delay already running a refresh is on its way, and a second one would read
            // the directory twice.
            if (stamp != m_dirStamp && !m_refreshDelay.isActive())
                Refresh();
        }
    });
    connect(&m_progressTimer, &QTimer::timeout, this, &TfmLkAudio::ShowProgress);
    // Appending to a recording changes no directory entry: the rows of recent files follow them.
    m_growth.setInterval(kGrowthIntervalMs);
    connect(&m_growth, &QTimer::timeout, this, [this] { m_model->FollowGrowth(QDateTime::currentMSecsSinceEpoch()); });
    m_growth.start();
    // Column widths are saved once a drag has settled, not on every pixel of it.
    m_saveWidths.setSingleShot(true);
    m_saveWidths.setInterval(300);
    connect(&m_saveWidths, &QTimer::timeout, this, &TfmLkAudio::SaveSettings);

    BuildControls();
    resize(775, 596);
    TranslateForm(this);
    FixFonts(this);

    // A filter with every criterion off lists the whole archive.
    m_filter = TWaveFilter();
    // The boxes are filled even though their criteria are off, because btWavSearchClick wants four
    // readable dates and times before it searches at all.
    const QDateTime now = QDateTime::currentDateTime();
    const QString today = now.date().toString(QStringLiteral("dd.MM.yyyy"));
    meDate1->setText(today);
    meDate2->setText(today);
    meTime1->setText(now.time().toString(QStringLiteral("hh:mm")));
    meTime2->setText(now.time().toString(QStringLiteral("hh:mm")));
    LoadSettings();
    edWaveArchive->setText(m_archiveDir);
    fmLkAudio = this;
}

TfmLkAudio::~TfmLkAudio()
{
    // The running job goes first: its closure refers to this window and to the list, both of which
    // are about to go.
    StopWorker();
    // Its workers post to this window: they end before the window starts going.
    m_model->SetFigures({});
    m_analytics.reset();
    StopWaveform();
    if (fmLkAudio == this)
        fmLkAudio = nullptr;
    // The player is a child object and is deleted by the base class after this class's members are
    // gone; a signal sent by then must find no slot here.
    m_player->disconnect(this);
    // The model, a child object too, outlives m_list, so its pointer to the matches is cleared
    // while they still exist.
    m_model->SetList(nullptr);
    // Destroying a std::thread that is still joinable ends the program, hence the wait for the
    // list being freed.
    if (m_disposer.joinable())
        m_disposer.join();
}

// An empty function in the argument is replaced by the built-in one, which lets the rest of the
// code call all three without testing them.
void TfmLkAudio::SetPrompts(TPrompts prompts)
{
    const TPrompts defaults = DefaultPrompts();
    m_prompts = std::move(prompts);
    if (!m_prompts.AskDelete)
        m_prompts.AskDelete = defaults.AskDelete;
    if (!m_prompts.ShowError)
        m_prompts.ShowError = defaults.ShowError;
    if (!m_prompts.ChooseDirectory)
        m_prompts.ChooseDirectory = defaults.ChooseDirectory;
}

// Builds the widgets in an order that matters in places: the screen pane before the settings box
// that holds its button, the model before the table and ConnectScreen, and the filter boxes before
// the closing CriteriaClicked, which reads them.
void TfmLkAudio::BuildControls()
{
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    // Left column: settings, filters, error list.
    auto* left = new QWidget(this);
    // The left column keeps its width, so whatever the window gains goes to the player and the
    // list.
    left->setFixedWidth(316);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    root->addWidget(left);

    auto* gbSettings = new QGroupBox(QStringLiteral("Настройки"), left);
    gbSettings->setObjectName(QStringLiteral("gbSettings"));
    auto* settingsLayout = new QGridLayout(gbSettings);
    auto* lArchive = new QLabel(QStringLiteral("Каталог архива звукозаписей"), gbSettings);
    lArchive->setObjectName(QStringLiteral("lArchive"));
    edWaveArchive = new QLineEdit(gbSettings);
    edWaveArchive->setObjectName(QStringLiteral("edWaveArchive"));
    edWaveArchive->setReadOnly(true);
    // The box cannot be typed in; eventFilter opens the directory choice on a double click or
    // Enter instead.
    edWaveArchive->installEventFilter(this);
    btArchiveDir = new QToolButton(gbSettings);
    btArchiveDir->setObjectName(QStringLiteral("btArchiveDir"));
    btArchiveDir->setText(QStringLiteral("..."));
    connect(btArchiveDir, &QToolButton::clicked, this, &TfmLkAudio::ChooseArchiveDir);
    settingsLayout->addWidget(lArchive, 0, 0, 1, 2);
    settingsLayout->addWidget(edWaveArchive, 1, 0);
    settingsLayout->addWidget(btArchiveDir, 1, 1);
    // The pane is made here because its open button belongs in this box. The pane itself is moved
    // into the splitter beside the list further down.
    m_screen = new TScreenPane(this);
    settingsLayout->addWidget(m_screen->OpenButton(), 2, 0, 1, 2, Qt::AlignLeft);
    leftLayout->addWidget(gbSettings);

    auto* gbFilter = new QGroupBox(QStringLiteral("Фильтрация записей"), left);
    gbFilter->setObjectName(QStringLiteral("gbFilter"));
    auto* grid = new QGridLayout(gbFilter);
    // Connected to clicked, which the supervisor's action sends and setChecked does not.
    // FilterByOperator can therefore change many boxes and call CriteriaClicked once itself.
    auto makeCheck = [&](const char* name, const QString& text) {
        auto* cb = new QCheckBox(text, gbFilter);
        cb->setObjectName(QString::fromLatin1(name));
        connect(cb, &QCheckBox::clicked, this, &TfmLkAudio::CriteriaClicked);
        return cb;
    };
    auto makeLabel = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, gbFilter);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // The pattern also accepts an empty box, which btWavSearchClick turns into -1 through IntOr.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    // A box gets either a mask or the digits validator; the two number boxes replace that
    // validator later with one that allows wildcards.
    auto makeEdit = [&](const char* name, const QString& mask = QString()) {
        auto* e = new QLineEdit(gbFilter);
        e->setObjectName(QString::fromLatin1(name));
        if (!mask.isEmpty())
            e->setInputMask(mask);
        else
            e->setValidator(digits); // only the digits 0 to 9 can be typed
        return e;
    };
    // Comes out as "99.99.9999;_": eight digits with fixed dots, and an underscore shown where a
    // digit is still to be typed.
    const QString dateMask =
        QStringLiteral("99") + kDateSeparator + QStringLiteral("99") + kDateSeparator + QStringLiteral("9999;_");
    const QString timeMask = QStringLiteral("99:99;_");

    cbByDate = makeCheck("cbByDate", QStringLiteral("по дате "));
    meDate1 = makeEdit("meDate1", dateMask);
    meDate2 = makeEdit("meDate2", dateMask);
    cbByTime = makeCheck("cbByTime", QStringLiteral("по времени "));
    meTime1 = makeEdit("meTime1", timeMask);
    meTime2 = makeEdit("meTime2", timeMask);
    cbByOperator = makeCheck("cbByOperator", QStringLiteral("по оператору "));
    edWaveOper = makeEdit("edWaveOper");
    edWaveOper->setText(QStringLiteral("1"));
    cbByMinDuration = makeCheck("cbByMinDuration", QStringLiteral("мин.  длительности (сек)"));
    seMinDuration = new QSpinBox(gbFilter);
    seMinDuration->setObjectName(QStringLiteral("seMinDuration"));
    seMinDuration->setRange(0, 3600);
    cbByOrderNumber = makeCheck("cbByOrderNumber", QStringLiteral("№заказа"));
    edOrderFrom = makeEdit("edOrderFrom");
    edOrderTo = makeEdit("edOrderTo");
    cbByWorkplace = makeCheck("cbByWorkplace", QStringLiteral("№ рабочего места"));
    edWorkplace = makeEdit("edWorkplace");
    cbByCallerNumber = makeCheck("cbByCallerNumber", QStringLiteral("по АОН "));
    // The number boxes take the wildcards too, and search as the supervisor types.
    auto* numbers = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9*?]*")), this);
    edNumberA = makeEdit("edNumberA");
    // Replaces the validator makeEdit has set. A line edit does not own its validator, so both
    // number boxes share this one, which belongs to the window.
    edNumberA->setValidator(numbers);
    cbByDialledNumber = makeCheck("cbByDialledNumber", QStringLiteral("по номеру дозвона "));
    edNumberB = makeEdit("edNumberB");
    edNumberB->setValidator(numbers);
    cbByLongSilence = makeCheck("cbByLongSilence", Message(411));
    seLongSilence = new QSpinBox(gbFilter);
    seLongSilence->setObjectName(QStringLiteral("seLongSilence"));
    seLongSilence->setRange(1, 3600);
    seLongSilence->setValue(10);
    cbByClipping = makeCheck("cbByClipping", Message(412));
    cbByClipping->setToolTip(QStringLiteral("Больше 0,1 % отсчётов на пределе шкалы"));
    cbByQuiet = makeCheck("cbByQuiet", Message(413));
    cbByQuiet->setToolTip(QStringLiteral("Громкость ниже −35 LUFS"));
    for (QLineEdit* e : {edNumberA, edNumberB}) {
        e->setToolTip(Message(406));
        // textEdited is sent for typing but not for setText, so filling a box from code starts no
        // search.
        connect(e, &QLineEdit::textEdited, this, [this] { m_numberDelay.start(); });
    }

    int row = 0;
    // A range takes a line of its own under its check box, so a whole date fits each box.
    auto addRange = [&](QCheckBox* cb, QWidget* from, QWidget* to, const char* l1, const char* l2) {
        // A range takes two grid rows, one for the check box and one for its two boxes, so row
        // moves on twice.
        grid->addWidget(cb, row++, 0, 1, 3);
        auto* line = new QHBoxLayout;
        line->addSpacing(20);
        // The names given to these labels are the ones CriteriaClicked looks for when it greys
        // them; a renamed label would stay enabled while its criterion is off.
        line->addWidget(makeLabel(l1, QStringLiteral("с")));
        line->addWidget(from, 1);
        line->addWidget(makeLabel(l2, QStringLiteral("по")));
        line->addWidget(to, 1);
        grid->addLayout(line, row++, 0, 1, 3);
    };
    auto addOne = [&](QCheckBox* cb, QWidget* box) {
        grid->addWidget(cb, row, 0);
        grid->addWidget(box, row, 1, 1, 2);
        ++row;
    };
    addRange(cbByDate, meDate1, meDate2, "lDate1", "lDate2");
    addRange(cbByTime, meTime1, meTime2, "lTime1", "lTime2");
    addOne(cbByOperator, edWaveOper);
    addOne(cbByMinDuration, seMinDuration);
    addOne(cbByCallerNumber, edNumberA);
    addOne(cbByDialledNumber, edNumberB);
    addOne(cbByLongSilence, seLongSilence);
    grid->addWidget(cbByClipping, row++, 0, 1, 3);
    grid->addWidget(cbByQuiet, row++, 0, 1, 3);
    // What was kept about the recordings' review.
    cbByWithNotes = new QCheckBox(Message(431), gbFilter);
    cbByWithNotes->setObjectName(QStringLiteral("cbByWithNotes"));
    cbByNotReviewed = new QCheckBox(Message(433), gbFilter);
    cbByNotReviewed->setObjectName(QStringLiteral("cbByNotReviewed"));
    cbByTag = new QCheckBox(Message(419), gbFilter);
    cbByTag->setObjectName(QStringLiteral("cbByTag"));
    cbTag = new QComboBox(gbFilter);
    cbTag->setObjectName(QStringLiteral("cbTag"));
    cbTag->setEditable(true);
    // The built-in tags are suggestions. The box can be edited, and btWavSearchClick normalises
    // whatever it holds before filtering by it.
    cbTag->addItems(reviewtags::BuiltIn());
    // As narrow as the other boxes: the filters' column leaves the list its room.
    cbTag->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbTag->setMinimumContentsLength(6);
    cbByScoreBelow = new QCheckBox(Message(420), gbFilter);
    cbByScoreBelow->setObjectName(QStringLiteral("cbByScoreBelow"));
    seScoreBelow = new QSpinBox(gbFilter);
    seScoreBelow->setObjectName(QStringLiteral("seScoreBelow"));
    // The limit is shown with "<", so the range runs to 101: "< 100 %" leaves out a full score,
    // and "< 101 %" takes it in.
    seScoreBelow->setRange(1, 101);
    seScoreBelow->setValue(80);
    seScoreBelow->setPrefix(QStringLiteral("< "));
    seScoreBelow->setSuffix(QStringLiteral(" %"));
    for (QCheckBox* cb : {cbByWithNotes, cbByNotReviewed, cbByTag, cbByScoreBelow})
        connect(cb, &QCheckBox::clicked, this, &TfmLkAudio::CriteriaClicked);
    grid->addWidget(cbByWithNotes, row++, 0, 1, 3);
    grid->addWidget(cbByNotReviewed, row++, 0, 1, 3);
    addOne(cbByTag, cbTag);
    addOne(cbByScoreBelow, seScoreBelow);
    // The order-number and workplace criteria have no data in the names yet: kept, never shown.
    for (QWidget* w :
         {static_cast<QWidget*>(cbByOrderNumber), static_cast<QWidget*>(edOrderFrom), static_cast<QWidget*>(edOrderTo),
          static_cast<QWidget*>(cbByWorkplace), static_cast<QWidget*>(edWorkplace)}) {
        // They still have to exist, because btWavSearchClick reads their texts when it builds the
        // filter.
        w->setEnabled(false);
        w->hide();
    }
    btWavSearch = new QPushButton(QStringLiteral("Найти"), gbFilter);
    btWavSearch->setObjectName(QStringLiteral("btWavSearch"));
    btWavSearch->setEnabled(false);
    connect(btWavSearch, &QPushButton::clicked, this, &TfmLkAudio::btWavSearchClick);
    grid->addWidget(btWavSearch, row, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    leftLayout->addWidget(gbFilter);

    mLog = new QPlainTextEdit(left);
    mLog->setObjectName(QStringLiteral("mLog"));
    mLog->setReadOnly(true);
    mLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Stays hidden until there is something to say; the code that appends a message also shows the
    // box.
    mLog->hide();
    leftLayout->addWidget(mLog, 1);
    leftLayout->addStretch(0);

    // Right part: player and list.
    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    auto* gbPlayer = new QGroupBox(QStringLiteral("Проигрыватель"), this);
    gbPlayer->setObjectName(QStringLiteral("gbPlayer"));
    auto* playerLayout = new QGridLayout(gbPlayer);
    auto makeTool = [&](const char* name, QStyle::StandardPixmap icon, const QString& hint) {
        auto* b = new QToolButton(gbPlayer);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setIconSize(QSize(24, 24));
        return b;
    };
    btnPlay = makeTool("btnPlay", QStyle::SP_MediaPlay, QStringLiteral("Играть") + u'\n' + Message(400));
    btnPause = makeTool("btnPause", QStyle::SP_MediaPause, QStringLiteral("Пауза") + u'\n' + Message(400));
    btnStop = makeTool("btnStop", QStyle::SP_MediaStop, QStringLiteral("Стоп"));
    btnPause->setEnabled(false);
    btnStop->setEnabled(false);
    btnDelete = new QPushButton(QStringLiteral("Удалить записи"), gbPlayer);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setToolTip(QStringLiteral("Удалить отмеченные записи"));
    lTime = new QLabel(gbPlayer);
    lTime->setObjectName(QStringLiteral("lTime"));
    QFont bold = lTime->font();
    bold.setBold(true);
    lTime->setFont(bold);
    // Keeps room for the time, so the row does not shift when the label is empty or its text
    // changes.
    lTime->setMinimumWidth(110);
    pbPlayback = new TWaveBar(gbPlayer);
    pbPlayback->setObjectName(QStringLiteral("pbPlayback"));
    pbPlayback->setTextVisible(false);
    pbPlayback->setCursor(Qt::PointingHandCursor);
    pbPlayback->setFixedHeight(36);
    // A progress bar has no click signal; eventFilter turns its mouse events into seeking and
    // marking a span.
    pbPlayback->installEventFilter(this);
    pbPlayback->setToolTip(
        QStringList{Message(405), Message(400), Message(401), Message(402), Message(403)}.join(u'\n'));
    // Sets a drawable range from the start, since an empty one would show the bar as busy.
    SetBar(0, 0);
    connect(btnPlay, &QToolButton::clicked, this, &TfmLkAudio::btnPlayClick);
    connect(btnPause, &QToolButton::clicked, this, &TfmLkAudio::btnPauseClick);
    connect(btnStop, &QToolButton::clicked, this, &TfmLkAudio::btnStopClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfmLkAudio::btnDeleteClick);
    cbSpeed = new QComboBox(gbPlayer);
    cbSpeed->setObjectName(QStringLiteral("cbSpeed"));
    cbSpeed->setToolTip(QStringLiteral("Скорость прослушивания") + u'\n' + Message(404));
    // The items stand in the order of kSpeeds, so an item's index is also the index of its speed,
    // which SpeedChanged and LoadSettings rely on. The text is written the Russian way, with a
    // decimal comma, while the item's data holds the number itself.
    for (double v : kSpeeds)
        cbSpeed->addItem(QLocale(QLocale::Russian).toString(v) + QStringLiteral("×"), v);
    cbSpeed->setCurrentIndex(1);
    // activated comes from the supervisor's choice and not from setCurrentIndex, so loading the
    // settings does not save them again. ListeningKey has to call SpeedChanged itself for the same
    // reason.
    connect(cbSpeed, &QComboBox::activated, this, &TfmLkAudio::SpeedChanged);
    cbSkipSilence = new QCheckBox(Message(414), gbPlayer);
    cbSkipSilence->setObjectName(QStringLiteral("cbSkipSilence"));
    cbSkipSilence->setToolTip(Message(416));
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(2500);
    // A further jump restarts the timer, so the notice goes 2.5 seconds after the last one.
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] { pbPlayback->SetNotice(QString()); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPlay);
    buttons->addWidget(btnPause);
    buttons->addWidget(btnStop);
    buttons->addWidget(cbSpeed);
    buttons->addSpacing(16);
    buttons->addWidget(lTime);
    buttons->addStretch(1);
    // Made as a child of the player's box like btnDelete; adding both to the list's layout further
    // down moves them to gbList.
    btnExport = new QPushButton(QStringLiteral("Сохранить копии…"), gbPlayer);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setToolTip(QStringLiteral("Скопировать отмеченные записи (или выделенную) в другой каталог"));
    connect(btnExport, &QPushButton::clicked, this, &TfmLkAudio::btnExportClick);
    playerLayout->addLayout(buttons, 0, 0);
    playerLayout->addWidget(pbPlayback, 1, 0);
    // Long work (a search that reads every file, deleting many) shows its progress here.
    auto* work = new QHBoxLayout;
    lWork = new QLabel(gbPlayer);
    lWork->setObjectName(QStringLiteral("lWork"));
    pbWork = new QProgressBar(gbPlayer);
    pbWork->setObjectName(QStringLiteral("pbWork"));
    pbWork->setMaximumHeight(16);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), gbPlayer);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &TfmLkAudio::btnCancelClick);
    // Under the bar, so that the row of buttons fits a window on a 1024-pixel screen.
    work->addWidget(cbSkipSilence);
    work->addWidget(lWork);
    work->addWidget(pbWork, 1);
    work->addWidget(btnCancel);
    work->addStretch(0);
    playerLayout->addLayout(work, 2, 0);
    // The casts give the braced list a single element type, without which the loop would not
    // compile for widgets of different classes.
    for (QWidget* w : {static_cast<QWidget*>(lWork), static_cast<QWidget*>(pbWork), static_cast<QWidget*>(btnCancel)})
        w->hide();
    right->addWidget(gbPlayer);

    auto* gbList = new QGroupBox(QStringLiteral("Список записей разговоров"), this);
    gbList->setObjectName(QStringLiteral("gbList"));
    auto* listLayout = new QVBoxLayout(gbList);
    listLayout->setContentsMargins(2, 2, 2, 2);
    m_model = new TArchiveModel(this);
    // The model holds no figures or review results of its own: it asks by file path through these
    // callbacks, so what the background work finds needs only a repaint to appear.
    m_model->SetFigures([this](const QByteArray& path) { return m_analytics->Figures(path); });
    m_model->SetReviews([this](const QByteArray& path) { return m_reviewSums.Find(path); });
    vtFiles = new QTableView(gbList);
    vtFiles->setObjectName(QStringLiteral("vtFiles"));
    vtFiles->setModel(m_model);
    vtFiles->setFrameShape(QFrame::NoFrame);
    vtFiles->setFont(QFont(QStringLiteral("Courier New"), 10));
    vtFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    vtFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vtFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vtFiles->setShowGrid(true);
    vtFiles->setWordWrap(false);
    vtFiles->verticalHeader()->hide();
    // With one fixed height the view need not measure its rows, which counts in a list of many
    // thousands.
    vtFiles->verticalHeader()->setDefaultSectionSize(vtFiles->fontMetrics().height() + 4);
    vtFiles->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = vtFiles->horizontalHeader();
    header->setFixedHeight(20);
    // The built-in widths were drawn for the design's small caption font; in the grid's
    // Courier New the longer headers ("Размер файла, Кб") would be cut off.
    header->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    header->setSectionsClickable(true);
    // The arrow stays off until there is a sort column, either from the settings or from a click
    // on a header.
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The narrowest each column is shown: whole times, sizes and hour-long lengths; the numbers
    // and forms may be cut at the narrowest.
    {
        const QFontMetrics fm(vtFiles->font());
        const int pad = 16;
        const int check = style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8;
        const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize) + 4;
        // Three digits of a number are shown at the narrowest, so the analysis fits beside them.
        const int numberMin = fm.horizontalAdvance(QStringLiteral("000")) + pad;
        // The entries stand in the order of the model's columns, and each is measured from a
        // sample text in the grid's font. A column added to the model needs its minimum at the
        // same place here.
        m_columns.SetMinimum({check + icon + fm.horizontalAdvance(QStringLiteral("999")) + pad / 2,
                              fm.horizontalAdvance(QStringLiteral("14.03.2026 09:30:15")) + pad * 3 / 4, numberMin,
                              numberMin, numberMin, fm.horizontalAdvance(QStringLiteral("999\u00A0999")) + pad / 2,
                              fm.horizontalAdvance(QStringLiteral("01:00:00.000")) + pad,
                              fm.horizontalAdvance(QStringLiteral("99 %")) + pad / 2,
                              fm.horizontalAdvance(QStringLiteral("999,9")) + pad / 2,
                              fm.horizontalAdvance(QStringLiteral("\u221299,9")) + pad / 2,
                              // The review: at 1024 pixels only its mark's room is left.
                              fm.horizontalAdvance(QStringLiteral("✓")) + 4});
        // A header refuses widths below its own minimum, so that minimum is lowered to let the
        // review column shrink to its mark. std::min keeps a smaller minimum the style may already
        // have.
        header->setMinimumSectionSize(
            std::min(header->minimumSectionSize(), fm.horizontalAdvance(QStringLiteral("✓")) + 4));
    }
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // FitColumns also resizes sections. Those widths follow from the window's size and must
        // not be taken for the supervisor's wishes.
        if (m_fittingColumns)
            return;
        m_columns.SetWanted(column, width);
        m_saveWidths.start();
    });
    // The viewport's resize is what matters for the columns, as it leaves out the frame and a
    // visible scroll bar.
    vtFiles->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionClicked, this, &TfmLkAudio::SortClicked);
    connect(vtFiles, &QTableView::doubleClicked, this, &TfmLkAudio::vtFilesDblClick);
    vtFiles->installEventFilter(this);
    // The screen of the recording played, beside the list.
    auto* beside = new TScreenSplitter(
        [this] {
            // With no width to share out, Fit gives the columns at their narrowest. The scroll
            // bar, the frame on both sides and two spare pixels come on top, giving the least
            // width the list needs.
            const std::vector<int> narrowest = m_columns.Fit(0);
            return std::accumulate(narrowest.begin(), narrowest.end(), 0) +
                   style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * vtFiles->frameWidth() + 2;
        },
        [this] {
            // The same sum for the widths the supervisor wants, that is, the width beyond which
            // the list gains nothing.
            const std::vector<int>& wanted = m_columns.Wanted();
            return std::accumulate(wanted.begin(), wanted.end(), 0) + style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                   2 * vtFiles->frameWidth() + 2;
        },
        gbList);
    beside->addWidget(vtFiles);
    beside->addWidget(m_screen);
    beside->setStretchFactor(0, 3);
    beside->setStretchFactor(1, 2);
    // Needs both m_screen and m_model, so it cannot move up to where the pane is made.
    ConnectScreen();
    listLayout->addWidget(beside, 1);
    lAnalysis = new QLabel(gbList);
    lAnalysis->setObjectName(QStringLiteral("lAnalysis"));
    lAnalysis->hide();
    // What is done with the marked recordings sits under their list, which leaves the player's
    // row narrow enough for a 1024-pixel screen.
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(lAnalysis);
    listButtons->addStretch(1);
    listButtons->addWidget(btnExport);
    listButtons->addWidget(btnDelete);
    listLayout->addLayout(listButtons);
    // The review of the recording listened to, under the player and over the list, whose
    // columns need the whole width; the splitter lets the supervisor give either more room.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splitReview"));
    m_review = new TReviewPanel(split);
    split->addWidget(m_review);
    split->addWidget(gbList);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    right->addWidget(split, 1);
    m_reviewSplit = split;
    // Shares the delay of the column widths: dragging the splitter ends in one SaveSettings, which
    // writes all the settings anyway.
    connect(split, &QSplitter::splitterMoved, this, [this] { m_saveWidths.start(); });
    // The panel asks for the position when it needs one and so holds no reference to the player.
    m_review->SetPositionSource([this] { return m_player->Position(); });
    // Without a recording playing or paused there is nothing to seek in, so the request is
    // dropped.
    connect(m_review, &TReviewPanel::seekRequested, this, [this](int64_t ms) {
        const auto state = m_player->GetState();
        if (state == TArchivePlayer::State::Playing || state == TArchivePlayer::State::Paused)
            SeekTo(ms);
    });
    // The marks are rebuilt from all the notes, so an added, changed or removed note needs no
    // handling of its own.
    connect(m_review, &TReviewPanel::notesChanged, this, [this] {
        std::vector<std::pair<int64_t, int64_t>> marks;
        for (const TReviewNote& n : m_review->Review()->Notes())
            marks.emplace_back(n.StartMs, n.EndMs);
        pbPlayback->SetMarks(std::move(marks));
        // The list's review columns follow what the supervisor keeps.
        if (m_review->Review()->State() == TRecordingReview::TState::Ready)
            m_reviewSums.Update({m_player->NativeName()});
        // The span chosen for a note belongs to the panel, which may have changed it; the bar
        // copies what the panel now holds.
        pbPlayback->SetDragSpan(m_review->SpanStart(), m_review->SpanEnd());
    });

    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The key works while the focus is in this window or one of its children, and leaves other
    // windows of the program alone.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, &TfmLkAudio::BringControlWindowToFront);

    // The listening keys work wherever the focus is but in a box being typed in, which keeps its
    // own keys (a line edit takes the shortcuts of its text and cursor keys first).
    for (const TListeningKey& key : ListeningKeys()) {
        auto* shortcut = new QShortcut(QKeySequence(key.Key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // Holding the key down must not flip between playing and pausing; the other keys may
        // repeat, as jumps and speed steps do.
        shortcut->setAutoRepeat(key.Action != TListeningAction::PlayPause);
        // The action is copied into the closure, because key is a reference that ends with the
        // loop.
        connect(shortcut, &QShortcut::activated, this, [this, action = key.Action] { ListeningKey(action); });
    }

    // Brings the boxes, labels and search button into line with the check boxes, which all start
    // unticked.
    CriteriaClicked();
}

// The screen pane follows the player, and the list marks the recordings it has screens of.
void TfmLkAudio::ConnectScreen()
{
    // The pane asks for state and position when it wants them. Whatever is neither playing nor
    // paused, such as a player without a file, counts as stopped.
    m_screen->SetAudioClock([this] {
        TScreenPane::TAudio a;
        switch (m_player->GetState()) {
        case TArchivePlayer::State::Playing:
            a.State = TScreenSync::TState::Playing;
            break;
        case TArchivePlayer::State::Paused:
            a.State = TScreenSync::TState::Paused;
            break;
        default:
            a.State = TScreenSync::TState::Stopped;
            break;
        }
        a.PositionMs = m_player->Position();
        return a;
    });
    m_model->SetScreenLookup([this](const TFileNodeData& d) { return m_screen->ScreenOf(d).has_value(); });
    connect(m_screen, &TScreenPane::IndexChanged, this, [this] {
        m_model->Repaint();
        // A recording played before its screen was known gets it now.
        const int row = CurrentRow();
        // Acts only when the current row is known, the player has a file and the pane has opened
        // none, so a screen already showing is not reopened.
        if (row >= 0 && m_screen->OpenedPath().isEmpty() && !m_player->FileName().isEmpty())
            m_screen->FollowRecording(&m_model->NodeData(row));
    });
}

// --- settings ------------------------------------------------------------------------------

void TfmLkAudio::LoadSettings()
{
    const TIniFile ini(SettingsFileName());
    // A relative directory lies beside the program (in the user's data folder when installed),
    // whatever directory the program was started from; an administrator may set the default.
    const TIniFile defaults(SystemSettingsFileName());
    // The user's own entry wins, then the one in the system settings, and the result is resolved
    // to a full directory.
    m_archiveDir =
        ResolveArchiveDirectory(ini.ReadString(kSection, kKeyDirectory, defaults.ReadString(kSection, kKeyDirectory)));
    // Six widths at least (the columns up to the size); an entry that is no integer keeps its
    // column's width. The length column's width is optional, so older settings still apply.
    const QStringList widths = commatext::split(ini.ReadString(kSection, kKeyWidths));
    // With fewer than six entries, such as "40,150,80", the whole setting is ignored. Entries
    // beyond the model's columns are ignored as well.
    if (widths.size() >= TArchiveModel::colDuration) {
        for (int c = 0; c < TArchiveModel::kColumnCount && c < widths.size(); ++c) {
            bool ok = false;
            const int w = widths[c].toInt(&ok);
            // A negative width is passed over like a text that is no number, and the column keeps
            // the width it had.
            if (ok && w >= 0)
                m_columns.SetWanted(c, w);
        }
    }
    // FitColumns does nothing for a width it has already fitted; -1 matches none, so the widths
    // just read take effect even if the list's size is unchanged.
    m_fittedWidth = -1;
    FitColumns();
    m_saveWidths.stop(); // the widths just applied need no saving
    const QStringList heights = ini.ReadString(kSection, kKeyReviewSplit).split(u',');
    // Both heights must be above zero: a zero would open the window with the review or the list
    // folded away.
    if (heights.size() == 2 && IntOr(heights[0], 0) > 0 && IntOr(heights[1], 0) > 0)
        m_reviewSplit->setSizes({IntOr(heights[0], 0), IntOr(heights[1], 0)});
    const QStringList sort = ini.ReadString(kSection, kKeySort).split(u',');
    if (sort.size() == 2) {
        const int column = IntOr(sort[0], -1);
        // A column that cannot be sorted, or text that is no number, gives -1, and the list is
        // left unsorted.
        m_sortColumn = TArchiveModel::IsSortable(column) ? column : -1;
        m_sortOrder = IntOr(sort[1], 0) == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    if (m_sortColumn >= 0) {
        vtFiles->horizontalHeader()->setSortIndicatorShown(true);
        vtFiles->horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
    }
    bool ok = false;
    const double speed = ini.ReadString(kSection, kKeySpeed).toDouble(&ok);
    // A saved speed that is not in kSpeeds takes the nearest one; on a tie the one found first
    // stays. Index 1 is kept when the setting is missing or no number, the same choice
    // BuildControls makes.
    int nearest = 1;
    for (int i = 0; ok && i < int(std::size(kSpeeds)); ++i)
        if (std::abs(kSpeeds[i] - speed) < std::abs(kSpeeds[nearest] - speed))
            nearest = i;
    cbSpeed->setCurrentIndex(nearest);
    // Choosing the item from code sends no activated signal, so the player is told directly.
    m_player->SetTempo(kSpeeds[nearest]);
}

void TfmLkAudio::SaveSettings()
{
    // This save covers whatever the delayed one was waiting to write.
    m_saveWidths.stop();
    QStringList widths;
    // The wanted widths are saved, not those on the screen. Saving the fitted ones would lose the
    // supervisor's choice after one session in a narrow window.
    for (int w : m_columns.Wanted())
        widths << QString::number(w);
    TIniFile ini(SettingsFileName());
    // The chain stops at the first entry that cannot be written, and one message at the end stands
    // for all of them.
    const bool ok =
        ini.WriteString(kSection, kKeyDirectory, m_archiveDir) &&
        ini.WriteString(kSection, kKeyWidths, widths.join(u',')) &&
        ini.WriteString(kSection, kKeySort,
                        QStringLiteral("%1,%2").arg(m_sortColumn).arg(m_sortOrder == Qt::DescendingOrder)) &&
        ini.WriteString(kSection, kKeySpeed, QString::number(Speed()));
    // The heights of the review and the list once the window has been laid out.
    const QList<int> heights = m_reviewSplit->sizes();
    const bool laidOut = heights.size() == 2 && heights[0] > 0 && heights[1] > 0;
    if (!ok || (laidOut &&
                !ini.WriteString(kSection, kKeyReviewSplit, QStringLiteral("%1,%2").arg(heights[0]).arg(heights[1]))))
        ReportSettingsWriteError(ini.FileName());
}

// The columns fill the list's width and no more (a list at 1024 x 768 has no horizontal scroll
// bar), each as wide as wanted where there is room. Only a change of the width refits them, so
// a column being dragged is left to the supervisor.
void TfmLkAudio::FitColumns()
{
    // Zero or less means that the list has not been laid out yet; its first real resize brings the
    // call again.
    const int available = vtFiles->viewport()->width();
    if (available <= 0 || available == m_fittedWidth)
        return;
    m_fittedWidth = available;
    const std::vector<int> widths = m_columns.Fit(available);
    // Set around the loop so that the sectionResized handler does not record the fitted widths as
    // wanted ones.
    m_fittingColumns = true;
    for (int c = 0; c < int(widths.size()); ++c)
        vtFiles->setColumnWidth(c, widths[size_t(c)]);
    m_fittingColumns = false;
}

// --- list and filter -----------------------------------------------------------------------

void TfmLkAudio::showEvent(QShowEvent* event)
{
    // Being shown starts a full search. The frame is guarded here because the window has its
    // sub-window as parent by the time it is shown, which it need not have in the constructor.
    QWidget::showEvent(event);
    GuardFrame();
    RebuildList();
}

// The main window closes this window when the program ends: playback stops and the list goes.
void TfmLkAudio::closeEvent(QCloseEvent* event)
{
    m_timer.stop();
    // Cut off before Stop and Close, so that a signal from the player cannot start the queue's
    // next recording while the window closes.
    m_player->disconnect(this);
    m_player->Stop();
    m_player->Close();
    // No job may still be working when the list is released below.
    StopWorker();
    StopWaveform();
    m_analytics->Cancel();
    m_rescan.stop();
    m_growth.stop();
    m_refreshDelay.stop();
    m_currentRow = QPersistentModelIndex();
    // The model lets go before m_list does; the other way round its pointer would hang for a
    // moment.
    m_model->SetList(nullptr);
    m_list.reset();
    QWidget::closeEvent(event);
}

// A full search: it shows its text and progress, and the list is replaced with the playing row
// looked up anew.
void TfmLkAudio::RebuildList()
{
    StartSearch(false);
}

// Reads the directory again for the filter in force. Before the first search has given a list
// there is nothing to refresh.
void TfmLkAudio::Refresh()
{
    if (!m_list)
        return;
    StartSearch(true);
}

// Starts one job that reads, filters and sorts the archive, and shows the result in its closure.
// Filter, directory and sorting are copied first, on the window's thread, so the supervisor may
// change them while the job runs without disturbing it.
void TfmLkAudio::StartSearch(bool refresh)
{
    // False means that the search cannot start now; OnFinished takes up what was put off when the
    // running job ends.
    if (!m_jobs->AskSearch(refresh))
        return;
    const QString dir = m_archiveDir;
    const TWaveFilter filter = m_filter;
    const int sortColumn = m_sortColumn;
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    std::shared_ptr<TDurationCache> durations = m_durations;
    std::shared_ptr<TAnalysisCache> figures = m_analytics->Cache();
    // The empty text makes a refresh quiet: ShowProgress then leaves the progress line hidden.
    StartJob(refresh ? QString() : Message(160), refresh ? TJobRunner::TKind::Refresh : TJobRunner::TKind::Search,
             [=, this](TWorkControl& control) -> std::function<void()> {
                 // The directory's time stamp first: a change while it is read makes the next look read it again.
                 struct stat st
                 {
                 };
                 // -1 stands for a directory that could not be looked at. Since it differs from a
                 // real stamp, the rescan timer reads the directory once it becomes reachable.
                 const int64_t stamp = ::stat(QFile::encodeName(dir).constData(), &st) == 0
                                           ? int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec
                                           : -1;
                 // A shared pointer, since the closure is kept in a std::function, which must be
                 // copyable, and the list has to outlive the job that made it.
                 auto list = std::make_shared<TFilteredWaveList>(
                     dir, filter, [durations](const QByteArray& path) { return durations->Duration(path); }, &control,
                     [figures](const QByteArray& path) { return analysis::AnalyseFile(path, figures.get()); });
                 // The sort keys are numbered from one and the columns from zero, so column 0
                 // becomes key 1. Sorting here keeps that work off the window's thread.
                 if (sortColumn >= 0 && !control.Cancel)
                     list->SortMatches(TWaveSortKey(sortColumn + 1), descending);
                 // An empty closure leaves the window untouched: a cancelled search keeps the old
                 // list, and the old stamp with it.
                 if (control.Cancel)
                     return {};
                 const auto readAt = std::chrono::steady_clock::now();
                 return [this, list, refresh, stamp, readAt] {
                     m_dirStamp = stamp;
                     m_listReadAt = readAt;
                     // The quiet replacement is for the same directory only. If the list shown
                     // belongs to another one, its rows have nothing in common with the new ones
                     // and the full path below is taken.
                     if (refresh && m_list && m_list->Dir() == list->Dir()) {
                         // The model moves to the new list before KeepList lets the old one go,
                         // since the old one is freed on another thread.
                         m_model->ReplaceList(list.get());
                         KeepList(list);
                         ShowPlayingRow();
                         AnalyseListed();
                         ReviewListed();
                         return;
                     }
                     // The full replacement: the playing row is forgotten, the model is emptied,
                     // the list is swapped and the model gets the new one. KeepList must stay
                     // between the two SetList calls.
                     m_currentRow = QPersistentModelIndex();
                     m_model->SetList(nullptr);
                     KeepList(list);
                     m_model->SetList(m_list.get());
                     ShowPlayingRow();
                     WatchDirectory();
                     AnalyseListed();
                     ReviewListed();
                     // One name without a readable time stamp is reported once for the search; it is left
                     // out and the other recordings are listed.
                     if (const auto& error = m_list->NameError()) {
                         // The message box comes last, when the list is already complete on the
                         // screen, because it runs an event loop of its own.
                         Log(QStringLiteral("Archive: %1: %2").arg(error->FileName, error->Text));
                         m_prompts.ShowError(this, QStringLiteral("%1\r\n%2").arg(error->Text, error->FileName));
                     }
                 };
             });
}

// Every listed recording not yet known is analysed in the background, the cache answering for
// those analysed in an earlier run. Which ones are not known is found off this thread: a refresh
// of 100,000 rows (each new call) would otherwise keep the window late.
void TfmLkAudio::AnalyseListed()
{
    // The paths are copied, so a later search may replace the list while they are still being
    // analysed. Without a list an empty set is handed over.
    std::vector<QByteArray> paths;
    if (m_list) {
        paths.reserve(m_list->Matches().size());
        for (const TWaveMatch& m : m_list->Matches())
            paths.push_back(m.NativePath);
    }
    m_analytics->AnalyseListed(std::move(paths));
    ShowAnalysis();
}

// Called after each batch and at the end. The text reads like "…: 12 из 300", and the label
// disappears as soon as nothing is running.
void TfmLkAudio::ShowAnalysis()
{
    const bool running = m_analytics->Running();
    if (running)
        lAnalysis->setText(
            QStringLiteral("%1: %2 из %3").arg(Message(410)).arg(m_analytics->Done()).arg(m_analytics->Total()));
    lAnalysis->setVisible(running);
}

QString TfmLkAudio::AnalysisCacheFile()
{
    // The file name is appended without a separator: the second case adds its slash itself, and
    // dataDir has to end with one.
    const FileLocations locations = ProgramLocations();
    // An installed program keeps it in the user's data folder; a build run from its folder beside
    // its settings (which tests point elsewhere).
    const QString dir = locations.installed ? locations.dataDir : QFileInfo(SettingsFileName()).absolutePath() + u'/';
    return dir + QStringLiteral("analysis.cache");
}

// Freeing the strings of 100,000 entries takes longer than showing the new ones: the list the
// window lets go of is freed on a thread of its own.
void TfmLkAudio::KeepList(std::shared_ptr<TFilteredWaveList> list)
{
    // Takes over the new list and hands the old one to a thread to be freed. The model must not
    // point to the old list any more when this is called.
    m_screen->Rescan(); // new recordings may have screens too
    std::shared_ptr<TFilteredWaveList> old = std::exchange(m_list, std::move(list));
    if (!old)
        return;
    // Assigning to a std::thread that is still joinable would end the program. The wait is
    // noticeable only if the previous list is still being freed.
    if (m_disposer.joinable())
        m_disposer.join();
    // The thread drops one reference. If a deletion job still holds the same list, its memory goes
    // with that last holder instead.
    m_disposer = std::thread([old = std::move(old)]() mutable { old.reset(); });
}

void TfmLkAudio::WatchDirectory()
{
    // Watching a large directory anew costs more than the rest of a search's ending.
    const QStringList watched = m_watcher->directories();
    const bool exists = QDir(m_archiveDir).exists();
    // Nothing is done when exactly this directory is watched already, which is the usual case
    // after a repeated search.
    if (!(exists && watched.size() == 1 && watched.first() == m_archiveDir)) {
        if (!watched.isEmpty())
            m_watcher->removePaths(watched);
        if (exists)
            m_watcher->addPath(m_archiveDir);
    }
    // Started even for a directory that does not exist: its stamp was kept as -1, so the timer
    // notices when it appears.
    m_rescan.start();
}

// Starts the work and prepares the progress line without showing it. The caller makes sure that no
// other job is running, through AskSearch or Running().
void TfmLkAudio::StartJob(const QString& what, TJobRunner::TKind kind, TJobRunner::TJob work)
{
    m_jobs->Start(kind, std::move(work));
    m_jobQuiet = what.isEmpty();
    lWork->setText(what);
    // An empty range draws a busy bar, right for as long as the total is unknown; ShowProgress
    // sets the real one.
    pbWork->setRange(0, 0);
    // btnCancelClick greys the button, so each job has to enable it again.
    btnCancel->setEnabled(true);
    m_progressTimer.start();
}

// The bar appears only for work that lasts: a quick search does not flash it.
void TfmLkAudio::ShowProgress()
{
    // There is no control without a job, and a quiet refresh has one that is not to be seen.
    const TWorkControl* work = m_jobs->Control();
    if (!work || m_jobQuiet)
        return;
    const int64_t total = work->Total;
    const int64_t done = work->Done;
    if (total > 0) {
        // The bar counts in int, so larger totals are cut to its greatest value; the next line
        // likewise keeps the count within the total.
        pbWork->setRange(0, int(std::min<int64_t>(total, std::numeric_limits<int>::max())));
        pbWork->setValue(int(std::min(done, total)));
    }
    for (QWidget* w : {static_cast<QWidget*>(lWork), static_cast<QWidget*>(pbWork), static_cast<QWidget*>(btnCancel)})
        w->show();
}

// Cancelling is a request: the job ends when it next looks at its flag. The button is greyed
// meanwhile, so the click is seen to have been taken.
void TfmLkAudio::btnCancelClick()
{
    if (m_jobs->Running()) {
        m_jobs->Cancel();
        btnCancel->setEnabled(false);
    }
}

// For closing and destroying the window. The timer is stopped here as well, so no tick looks for
// progress afterwards.
void TfmLkAudio::StopWorker()
{
    m_jobs->Stop();
    m_progressTimer.stop();
}

// Computes the outline and silences of a recording on a thread of its own. StopWaveform must have
// run before: assigning over a thread that is still joinable would end the program.
void TfmLkAudio::StartWaveform(const QByteArray& nativePath)
{
    // Shared by this window and the thread. It carries the cancel flag, and its address also tells
    // one run from the next.
    auto control = std::make_shared<TWorkControl>();
    m_waveWork = control;
    m_waveThread = std::thread([this, control, nativePath] {
        TOutline outline = ComputeOutline(nativePath, kWaveformBuckets, control.get());
        QMetaObject::invokeMethod(
            this,
            [this, control, nativePath, outline = std::move(outline)]() mutable {
                // A result may still be queued when another recording is loaded. By then
                // m_waveWork is null or belongs to a newer run, and the stale outline is thrown
                // away.
                if (control == m_waveWork && m_player->NativeName() == nativePath) {
                    // The silences are needed twice: m_skip gets them first, because the next line
                    // moves them away.
                    m_skip.SetSilences(outline.Silences);
                    pbPlayback->SetSilences(std::move(outline.Silences));
                    pbPlayback->SetPeaks(std::move(outline.Peaks));
                }
            },
            Qt::QueuedConnection);
    });
}

// Asks the thread to stop and waits for it, so after this call no thread refers to the window.
// Without a thread it does nothing and may be called repeatedly.
void TfmLkAudio::StopWaveform()
{
    if (m_waveWork)
        m_waveWork->Cancel = true;
    if (m_waveThread.joinable())
        m_waveThread.join();
    m_waveWork.reset();
}

bool TfmLkAudio::WaitForWork(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Events are handled while waiting, since the jobs deliver their results through the event
    // queue; a plain sleep would never see them end. The result is false if the time ran out
    // first.
    while (Busy() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !Busy();
}

void TfmLkAudio::FilterByOperator(int operatorNumber)
{
    for (QCheckBox* cb : {cbByDate, cbByTime, cbByMinDuration, cbByOrderNumber, cbByWorkplace, cbByCallerNumber,
                          cbByDialledNumber, cbByLongSilence, cbByClipping, cbByQuiet})
        cb->setChecked(false);
    cbByOperator->setChecked(true);
    edWaveOper->setText(QString::number(operatorNumber));
    // setChecked sends no clicked signal, so the boxes are brought into line by hand. One
    // criterion is on, so this call starts no search of its own and the next line makes the only
    // one.
    CriteriaClicked();
    btWavSearchClick();
}

double TfmLkAudio::Speed() const
{
    return cbSpeed->currentData().toDouble();
}

void TfmLkAudio::SpeedChanged(int index)
{
    // The box can report -1 when nothing is chosen, and that must not be used as an index.
    if (index < 0 || index >= int(std::size(kSpeeds)))
        return;
    m_player->SetTempo(kSpeeds[index]);
    SaveSettings();
}

// Enables the boxes of the ticked criteria and the search button. Unticking the last criterion
// lists the whole archive at once, because the button that would do it is greyed at that moment.
void TfmLkAudio::CriteriaClicked()
{
    // Pairs each visible criterion with the boxes it governs; an empty set means that the check
    // box stands alone. A new criterion needs a row here, or ticking it will not enable the
    // search.
    const struct
    {
        QCheckBox* cb;
        std::vector<QWidget*> boxes;
    } rows[] = {
        {cbByDate, {meDate1, meDate2}},
        {cbByTime, {meTime1, meTime2}},
        {cbByOperator, {edWaveOper}},
        {cbByMinDuration, {seMinDuration}},
        {cbByCallerNumber, {edNumberA}},
        {cbByDialledNumber, {edNumberB}},
        {cbByLongSilence, {seLongSilence}},
        {cbByClipping, {}},
        {cbByQuiet, {}},
        {cbByWithNotes, {}},
        {cbByNotReviewed, {}},
        {cbByTag, {cbTag}},
        {cbByScoreBelow, {seScoreBelow}},
    };
    bool any = false;
    for (const auto& r : rows) {
        any = any || r.cb->isChecked();
        for (QWidget* w : r.boxes)
            w->setEnabled(r.cb->isChecked());
    }
    // The labels "с" and "по" follow their criterion.
    for (QLabel* l : findChildren<QLabel*>()) {
        const QString name = l->objectName();
        if (name == u"lDate1" || name == u"lDate2")
            l->setEnabled(cbByDate->isChecked());
        else if (name == u"lTime1" || name == u"lTime2")
            l->setEnabled(cbByTime->isChecked());
    }
    btWavSearch->setEnabled(any);
    // Looks at the filter last searched with, not at the boxes: a criterion ticked and unticked
    // without a search leaves the list as it is.
    if (!any && (m_filter.AnyOn() || m_reviewFilter.AnyOn())) {
        m_filter.Criteria.fill(false);
        m_reviewFilter = TReviewFilter();
        RebuildList();
    }
}

// Reads the boxes into m_filter and m_reviewFilter and searches. An unreadable date or time ends
// it with a message, and the filter in force stays as it was.
void TfmLkAudio::btWavSearchClick()
{
    const auto date1 = ReadDate(meDate1->text());
    const auto date2 = ReadDate(meDate2->text());
    const auto time1 = ReadTime(meTime1->text());
    const auto time2 = ReadTime(meTime2->text());
    // All four are checked even when their criteria are off, because the filter is built from all
    // of them below and an empty optional must not be dereferenced.
    const std::pair<bool, QString> checks[] = {
        {bool(date1), QStringLiteral("'%1' is not a valid date").arg(meDate1->text())},
        {bool(date2), QStringLiteral("'%1' is not a valid date").arg(meDate2->text())},
        {bool(time1), QStringLiteral("'%1' is not a valid time").arg(meTime1->text())},
        {bool(time2), QStringLiteral("'%1' is not a valid time").arg(meTime2->text())},
    };
    for (const auto& [ok, message] : checks) {
        if (!ok) {
            m_prompts.ShowError(this, message);
            return;
        }
    }
    std::array<bool, kCriterionCount> criteria{};
    criteria[ByDate] = cbByDate->isChecked();
    criteria[ByTime] = cbByTime->isChecked();
    criteria[ByOperator] = cbByOperator->isChecked();
    criteria[ByMinDuration] = cbByMinDuration->isChecked();
    criteria[ByOrderNumber] = false;
    criteria[ByWorkplace] = false;
    criteria[ByCallerNumber] = cbByCallerNumber->isChecked();
    criteria[ByDialledNumber] = cbByDialledNumber->isChecked();
    criteria[ByLongSilence] = cbByLongSilence->isChecked();
    criteria[ByClipping] = cbByClipping->isChecked();
    // The review criteria are no part of TWaveFilter: the search lists without them, and
    // ReviewsAnswered takes out the rows that do not pass once their reviews are known.
    m_reviewFilter.WithNotes = cbByWithNotes->isChecked();
    m_reviewFilter.NotReviewed = cbByNotReviewed->isChecked();
    m_reviewFilter.ByTag = cbByTag->isChecked();
    m_reviewFilter.Tag = reviewtags::Normalise(cbTag->currentText());
    m_reviewFilter.ScoreBelow = cbByScoreBelow->isChecked();
    m_reviewFilter.BelowPercent = seScoreBelow->value();
    criteria[ByQuiet] = cbByQuiet->isChecked();
    // True for 22:00 to 06:00, for example. The notice is all that differs; the search is made
    // just the same.
    if (criteria[ByTime] && *time2 < *time1) {
        // A range within one day: said at once, so an empty list is not taken for an empty archive.
        mLog->appendPlainText(Message(164).arg(meTime1->text(), meTime2->text()));
        mLog->show();
    }
    // An empty number box reaches the filter as -1. The two phone numbers go in as text, since
    // they may hold "*" and "?".
    m_filter =
        TWaveFilter(TArchiveTime::FromDateTime(*date1, *time1), TArchiveTime::FromDateTime(*date2, *time2),
                    IntOr(edWaveOper->text(), -1), seMinDuration->value(), criteria, IntOr(edOrderFrom->text(), -1),
                    IntOr(edOrderTo->text(), -1), IntOr(edWorkplace->text(), -1), edNumberA->text(), edNumberB->text());
    m_filter.MinSilence = seLongSilence->value();
    RebuildList();
}

// The number criteria as typed, the others as last searched: only the boxes typed in change what
// is listed. A box typed empty leaves its criterion out until the button searches again.
void TfmLkAudio::NumbersTyped()
{
    const bool caller = cbByCallerNumber->isChecked() && !edNumberA->text().isEmpty();
    const bool dialled = cbByDialledNumber->isChecked() && !edNumberB->text().isEmpty();
    // Nothing to do if the boxes say what is already listed, as when a digit was typed and taken
    // back within the delay.
    if (caller == m_filter.Criteria[ByCallerNumber] && dialled == m_filter.Criteria[ByDialledNumber] &&
        (!caller || m_filter.CallerNumber == edNumberA->text()) &&
        (!dialled || m_filter.DialledNumber == edNumberB->text()))
        return;
    // m_filter is changed in place, so a date edited but not yet searched for stays out of the
    // list until the button is pressed.
    m_filter.Criteria[ByCallerNumber] = caller;
    m_filter.Criteria[ByDialledNumber] = dialled;
    m_filter.CallerNumber = edNumberA->text();
    m_filter.DialledNumber = edNumberB->text();
    RebuildList();
}

void TfmLkAudio::ChooseArchiveDir()
{
    const QString chosen = m_prompts.ChooseDirectory(this, m_archiveDir);
    if (chosen.isEmpty())
        return;
    // The directory is kept with its slash at the end: "/data/rec" becomes "/data/rec/", and a
    // path that has one gets no second.
    m_archiveDir = chosen.endsWith(u'/') ? chosen : chosen + u'/';
    edWaveArchive->setText(m_archiveDir);
    SaveSettings();
    // Searches the new directory with the boxes as they stand; if no criterion is ticked, that
    // lists all of it.
    btWavSearchClick();
}

void TfmLkAudio::SortClicked(int column)
{
    QHeaderView* header = vtFiles->horizontalHeader();
    if (!TArchiveModel::IsSortable(column)) {
        // Size and length would need every file; the order stays as it is.
        if (m_sortColumn >= 0)
            header->setSortIndicator(m_sortColumn, m_sortOrder);
        return;
    }
    // A second click on an ascending column turns it round; a click on another column starts
    // ascending.
    m_sortOrder =
        (column == m_sortColumn && m_sortOrder == Qt::AscendingOrder) ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;
    header->setSortIndicatorShown(true);
    header->setSortIndicator(m_sortColumn, m_sortOrder);
    // Sorts the rows already listed, without reading the directory; later searches sort by the
    // same two members.
    m_model->sort(m_sortColumn, m_sortOrder);
    SaveSettings();
}

// --- player --------------------------------------------------------------------------------

int TfmLkAudio::CurrentRow() const
{
    // The persistent index follows its row when others are removed or sorted, and becomes invalid
    // when the row itself goes; -1 then says that there is none.
    return m_currentRow.isValid() ? m_currentRow.row() : -1;
}

int TfmLkAudio::BarPosition() const
{
    return m_barPos;
}

void TfmLkAudio::SetBar(int maximum, int position)
{
    // m_barMax keeps the true length even when it is zero. The widget is given at least 1, so code
    // that asks whether a recording is loaded must test m_barMax and not the widget's range.
    m_barMax = std::max(maximum, 0);
    m_barPos = std::clamp(position, 0, m_barMax);
    // A range of 0 to 0 would make the bar a busy indicator.
    pbPlayback->setRange(0, std::max(m_barMax, 1));
    pbPlayback->setValue(m_barPos);
}

// Paused and Stopped leave the same buttons enabled; Stopped also takes the bar back to its start.
void TfmLkAudio::SetButtons(Buttons set)
{
    const bool playing = set == Buttons::Playing;
    btnPlay->setEnabled(!playing);
    btnPause->setEnabled(playing);
    btnStop->setEnabled(playing);
    if (set == Buttons::Stopped)
        SetBar(m_barMax, 0);
}

void TfmLkAudio::ShowPlayingRow()
{
    const bool shown =
        m_player->GetState() == TArchivePlayer::State::Playing || m_player->GetState() == TArchivePlayer::State::Paused;
    // The row is found by the file's path rather than by its number, so the mark is still right
    // after the list has been replaced. An empty path marks nothing.
    m_model->SetPlayingFile(shown ? m_player->NativeName() : QByteArray());
    m_model->Repaint();
}

QList<int> TfmLkAudio::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : vtFiles->selectionModel()->selectedRows())
        rows << i.row();
    // The selection comes in no promised order. DeletionDone takes the first report as the topmost
    // row, and FirstSelectedRow takes the first entry, so both depend on this sort.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TfmLkAudio::FirstSelectedRow() const
{
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

// Makes the recording of a row the one loaded, without starting it. What belonged to the previous
// one (loop, outline, silences) is cleared first. A row out of range or a file that cannot be
// opened leaves the player closed, the bar empty and the review and screen without a recording.
void TfmLkAudio::LoadEntry(int row)
{
    m_loop.Clear();
    ShowLoop();
    m_player->Close();
    // Must come before StartWaveform below, which needs the previous thread to be finished.
    StopWaveform();
    pbPlayback->SetPeaks({});
    pbPlayback->SetSilences({});
    m_skip.SetSilences({});
    if (m_list && row >= 0 && row < m_list->MatchCount() &&
        m_player->Open(m_list->Matches()[row].Path, m_list->Matches()[row].NativePath)) {
        StartWaveform(m_list->Matches()[row].NativePath);
        m_review->SetRecording(m_list->Matches()[row].NativePath);
        // The bar counts milliseconds in an int, which is enough for about 24.8 days; a longer
        // length is cut to that.
        SetBar(int(std::min<int64_t>(m_player->Length(), std::numeric_limits<int>::max())), 0);
        btnDelete->setEnabled(true);
        m_screen->FollowRecording(&m_model->NodeData(row));
    } else {
        m_player->Close();
        m_screen->FollowRecording(nullptr);
        SetBar(0, 0);
        btnDelete->setEnabled(false);
        m_review->SetRecording({});
    }
    ShowPlayingRow();
}

// Chooses between three ways of starting. Without check marks it goes on with a paused recording
// or loads the selected row; with check marks it goes on with a paused queue; otherwise it makes
// the queue move to its next recording.
void TfmLkAudio::btnPlayClick()
{
    if (!m_list || m_list->MatchCount() == 0)
        return;
    SetButtons(Buttons::Playing);
    const auto state = m_player->GetState();
    const bool paused = state == TArchivePlayer::State::Paused;
    // A recording still playing is stopped before another is loaded. A paused one is left alone,
    // because it may be about to go on.
    if (!m_player->FileName().isEmpty() && !paused && state != TArchivePlayer::State::Stopped)
        m_player->Stop();
    if (m_model->FirstChecked() < 0) {
        if (!paused) {
            const int row = FirstSelectedRow();
            // Kept as a persistent index, so a refresh or a deletion elsewhere in the list does
            // not make it point to another recording.
            m_currentRow = row >= 0 ? QPersistentModelIndex(m_model->index(row, 0)) : QPersistentModelIndex();
            if (row < 0) {
                ShowPlayingRow();
                return;
            }
            LoadEntry(row);
            const QByteArray& native = m_list->Matches()[row].NativePath;
            // The name alone is recorded: for "/data/rec/a.wav" it is "a.wav", and a path without
            // a slash is taken whole, since -1 + 1 is 0.
            TAuditTrail::Record(QStringLiteral("play"), -1, native.mid(native.lastIndexOf('/') + 1));
        }
        m_player->Play();
        m_timer.start();
    } else if (paused && m_currentRow.isValid()) {
        // A paused queue goes on with the recording it was paused in.
        m_player->Play();
        m_timer.start();
    } else {
        // Lets NextInQueue go past its test that the present recording has ended. It is reset at
        // once, so later calls from the player and the timer are held to that test again.
        m_forceNext = true;
        NextInQueue();
        m_forceNext = false;
    }
    ShowPlayingRow();
}

void TfmLkAudio::btnPauseClick()
{
    m_player->Pause();
    SetButtons(Buttons::Paused);
    // The position stands still while paused, so there is nothing to follow; SeekTo moves the bar
    // itself.
    m_timer.stop();
    ShowPlayingRow();
}

void TfmLkAudio::btnStopClick()
{
    m_player->Stop();
    SetButtons(Buttons::Stopped);
    m_timer.stop();
    m_player->Seek(0);
    SetBar(m_barMax, 0);
    TModelMarks marks(m_model);
    // The queue is told which row was playing, so this has to come before m_currentRow is cleared.
    m_queue.Stop(marks, m_currentRow.isValid() ? m_currentRow.row() : -1);
    m_currentRow = QPersistentModelIndex();
    ShowPlayingRow();
}

// Called by the player's notice, by the timer at the end of the bar and by btnPlayClick. It goes
// on only when the recording has ended or m_forceNext is set, so an early notice cannot cut a
// recording short.
void TfmLkAudio::NextInQueue()
{
    const auto state = m_player->GetState();
    const bool finished = state == TArchivePlayer::State::Stopped || state == TArchivePlayer::State::NotReady ||
                          (state == TArchivePlayer::State::Playing && m_player->Position() >= m_player->Length());
    if (!finished) {
        // A notice that comes while the recording is playing only sets the timer and the buttons
        // right.
        if (state == TArchivePlayer::State::Playing) {
            m_timer.start();
            SetButtons(Buttons::Playing);
        }
        if (!m_forceNext)
            return;
    }
    m_timer.stop();
    // The label shows the full length at the end, since the last tick may have come a little
    // earlier.
    lTime->setText(FormatPlayTime(m_barMax));
    SetButtons(Buttons::Stopped);
    TModelMarks marks(m_model);
    // A negative row means that the queue is exhausted: nothing is loaded and the playing mark
    // goes.
    const int row = m_queue.Advance(marks, m_currentRow.isValid() ? m_currentRow.row() : -1);
    if (row < 0) {
        m_currentRow = QPersistentModelIndex();
        ShowPlayingRow();
        return;
    }
    m_currentRow = QPersistentModelIndex(m_model->index(row, 0));
    // The recording is loaded before Play, and m_currentRow is set before both, so whatever looks
    // at the current row meanwhile sees the new one.
    LoadEntry(row);
    SetButtons(Buttons::Playing);
    m_timer.start();
    m_player->Play();
    ShowPlayingRow();
}

// A player that could not go on is paused where the sound stopped: the buttons say so, and
// the reason is shown once (a missing sound server would otherwise be said at every row).
void TfmLkAudio::PlayerProblem(const QString& text)
{
    // If the player is still playing the text is only a notice, and timer and buttons are left as
    // they are.
    if (m_player->GetState() != TArchivePlayer::State::Playing) {
        m_timer.stop();
        SetButtons(Buttons::Paused);
        if (m_player->GetState() == TArchivePlayer::State::Paused)
            lTime->setText(FormatPlayTime(m_player->Position()));
        ShowPlayingRow();
    }
    if (m_problemsSaid.contains(text))
        return;
    // Remembered by its text for as long as the window lives, so a problem with a different text
    // is still told.
    m_problemsSaid.insert(text);
    Log(QStringLiteral("Archive: told the supervisor: %1").arg(text));
    mLog->appendPlainText(text);
    mLog->show();
}

// One tick of playback. The loop is applied first, then the skipping of silence from the place it
// gave, and the bar and the end test use the final position. A negative answer from WrapTo or
// SkipTo means that there is no jump.
void TfmLkAudio::tmApplicTimer()
{
    int64_t position = m_player->Position();
    if (const int64_t back = m_loop.WrapTo(position);
        back >= 0 && m_player->GetState() == TArchivePlayer::State::Playing) {
        m_player->Seek(back);
        position = back;
    }
    int64_t skipped = 0;
    if (const int64_t to = m_skip.SkipTo(position, &skipped);
        to >= 0 && cbSkipSilence->isChecked() && m_player->GetState() == TArchivePlayer::State::Playing) {
        m_player->Seek(to);
        position = to;
        // The skipped time is in milliseconds and shown in seconds with one decimal: 2500 reads
        // "2,5".
        pbPlayback->SetNotice(Message(415).arg(QLocale(QLocale::Russian).toString(double(skipped) / 1000, 'f', 1)));
        m_noticeTimer.start();
    }
    if (m_barMax != 0) {
        SetBar(m_barMax, int(std::min<int64_t>(position, m_barMax)));
        // The end of the bar is the end of the recording, and NextInQueue checks the player again
        // before it moves on.
        if (m_barMax == position)
            NextInQueue();
    }
    // Asked again here, because NextInQueue may just have loaded another recording or ended the
    // queue.
    const auto state = m_player->GetState();
    if (state == TArchivePlayer::State::Playing || state == TArchivePlayer::State::Paused)
        lTime->setText(FormatPlayTime(m_player->Position()));
    else if (m_barMax != 0)
        lTime->setText(FormatPlayTime(m_barMax));
    else
        lTime->clear();
}

void TfmLkAudio::ListeningKey(TListeningAction action)
{
    using A = TListeningAction;
    const auto state = m_player->GetState();
    const bool loaded = state == TArchivePlayer::State::Playing || state == TArchivePlayer::State::Paused;
    switch (action) {
    case A::PlayPause:
        // Goes through the same handlers as the buttons, so a key and a click leave the window in
        // the same state.
        if (state == TArchivePlayer::State::Playing)
            btnPauseClick();
        else
            btnPlayClick();
        return;
    case A::Faster:
    case A::Slower: {
        const int index = ListeningSpeedIndex(action, cbSpeed->currentIndex(), cbSpeed->count());
        // At the fastest or slowest speed the index does not change, and neither the player nor
        // the settings are touched.
        if (index != cbSpeed->currentIndex()) {
            cbSpeed->setCurrentIndex(index);
            SpeedChanged(index);
        }
        return;
    }
    case A::LoopStart:
    case A::LoopEnd:
        // The ends of a loop are places in a recording, so without one playing or paused there is
        // nothing to mark.
        if (!loaded)
            return;
        if (action == A::LoopStart)
            m_loop.SetStart(m_player->Position());
        else
            m_loop.SetEnd(m_player->Position());
        ShowLoop();
        return;
    case A::LoopClear:
        m_loop.Clear();
        ShowLoop();
        return;
    // The remaining actions are jumps; the new place is worked out from the present position and
    // the length.
    default:
        if (loaded)
            SeekTo(ListeningJump(action, m_player->Position(), m_player->Length()));
        return;
    }
}

// Playing goes on from there; paused stays paused, at the new place.
void TfmLkAudio::SeekTo(int64_t position)
{
    m_player->Seek(position);
    // Set at once instead of at the next tick, because there are no ticks while paused.
    SetBar(m_barMax, int(std::clamp<int64_t>(position, 0, m_barMax)));
    lTime->setText(FormatPlayTime(m_player->Position()));
}

void TfmLkAudio::ShowLoop()
{
    // -1 stands for a mark that is not there. The start appears as soon as it is set, the end only
    // when both make a loop in force.
    pbPlayback->SetLoop(m_loop.HasStart() ? m_loop.Start() : -1, m_loop.Active() ? m_loop.End() : -1);
}

void TfmLkAudio::pbPlaybackPress(int x, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // buttons holds everything pressed at that moment, so a left click with another button held
    // down is ignored too.
    if (buttons != Qt::LeftButton || modifiers != Qt::NoModifier)
        return;
    const auto state = m_player->GetState();
    if ((state != TArchivePlayer::State::Playing && state != TArchivePlayer::State::Paused) || pbPlayback->width() <= 0)
        return;
    // Width 500 and a length of 60000 ms put a click at x = 250 at 30000 ms. The product is taken
    // in 64 bits, since a long recording times the width would not fit an int.
    SeekTo(int64_t(m_barMax) * std::clamp(x, 0, pbPlayback->width()) / pbPlayback->width());
}

void TfmLkAudio::SetReviewSetup(TReviewSetup setup)
{
    // setup.Post is used before setup is moved into the panel below; after that move it must not
    // be read.
    m_reviewSums.SetPost(setup.Post, m_review->Deliver());
    m_reviewSums.OnAnswer = [this](const std::vector<QByteArray>& paths, bool whole) { ReviewsAnswered(paths, whole); };
    m_review->SetSetup(std::move(setup));
    ReviewListed();
    // The panel is given the present recording again under the new setup, or none when nothing is
    // playing or paused.
    m_review->SetRecording(m_player->GetState() == TArchivePlayer::State::Playing ||
                                   m_player->GetState() == TArchivePlayer::State::Paused
                               ? m_player->NativeName()
                               : QByteArray());
}

// Asks for the review results of the listed recordings. The answers come to ReviewsAnswered, which
// also narrows the list when a review criterion is on.
void TfmLkAudio::ReviewListed()
{
    std::vector<QByteArray> paths;
    if (m_list) {
        paths.reserve(size_t(m_list->MatchCount()));
        for (const TWaveMatch& m : m_list->Matches())
            paths.push_back(m.NativePath);
    }
    m_reviewSums.Ask(std::move(paths));
}

// The new results are painted whatever arrived. Rows are taken out only when the answer is whole
// and a review criterion is on.
void TfmLkAudio::ReviewsAnswered(const std::vector<QByteArray>& paths, bool whole)
{
    m_model->ReviewsChanged();
    if (!whole || !m_reviewFilter.AnyOn() || !m_list)
        return;
    // Rows must not move under a deletion or copy in hand: the list is narrowed after it.
    if (m_jobs->Running()) {
        // Asking again also covers a list that changed in the meantime: the next answer is for the
        // rows listed then.
        QTimer::singleShot(200, this, [this] { ReviewListed(); });
        return;
    }
    std::vector<int> dropped;
    for (int r = 0; r < m_list->MatchCount(); ++r) {
        // A recording without a known result stays listed, as nothing says that it fails the
        // criterion.
        const TReviewSummary* s = m_reviewSums.Find(m_list->Matches()[r].NativePath);
        if (s && !m_reviewFilter.Passes(*s))
            dropped.push_back(r);
    }
    Q_UNUSED(paths);
    if (dropped.empty())
        return;
    // The list is changed first and the model told after it, with the same row numbers;
    // DeletionDone keeps this order too.
    m_list->RemoveMatches(dropped);
    m_model->RemoveRowsOfDeletedMatches(dropped);
}

// A drag along the bar marks the span a new note will cover; a plain click only seeks.
void TfmLkAudio::PlaybackDrag(QEvent::Type type, int x)
{
    // A hand that moves fewer than 4 pixels between press and release has clicked, not dragged.
    constexpr int kDragPixels = 4;
    const int width = pbPlayback->width();
    if (width <= 0 || m_barMax <= 0)
        return;
    // The same mapping of pixels to milliseconds as a click uses, clamped so that a drag past
    // either edge ends at the start or end of the recording.
    const auto at = [&](int px) { return int64_t(m_barMax) * std::clamp(px, 0, width) / width; };
    if (type == QEvent::MouseButtonPress) {
        m_dragFromX = x;
        m_dragging = false;
        return;
    }
    // -1 means that no press began on the bar, so moves and releases without one are ignored.
    if (m_dragFromX < 0)
        return;
    // Once begun, a drag stays one even when the pointer comes back to where it started.
    if (std::abs(x - m_dragFromX) >= kDragPixels)
        m_dragging = true;
    if (m_dragging) {
        // A drag to the left gives the ends in reverse; the bar therefore draws the span as the
        // panel reports it, not these two values.
        m_review->SetSpan(at(m_dragFromX), at(x));
        pbPlayback->SetDragSpan(m_review->SpanStart(), m_review->SpanEnd());
    }
    if (type == QEvent::MouseButtonRelease)
        m_dragFromX = -1;
}

// Plays the selected recording alone. The check marks go, since btnPlayClick would otherwise run
// the queue, and a paused recording is stopped, since it would otherwise simply go on.
void TfmLkAudio::vtFilesDblClick()
{
    const auto state = m_player->GetState();
    if (!m_player->FileName().isEmpty() && state != TArchivePlayer::State::Stopped &&
        state != TArchivePlayer::State::NotReady)
        m_player->Stop();
    m_model->ClearChecks();
    btnPlayClick();
}

// --- deleting ------------------------------------------------------------------------------

// A look for new recordings gives way to what the supervisor asks for, and is made again after.
void TfmLkAudio::YieldRefresh()
{
    // Gives way only for a refresh. A search or file work keeps running, so callers must still
    // test Running() afterwards.
    if (m_jobs->Running() && m_jobs->Kind() == TJobRunner::TKind::Refresh) {
        m_jobs->YieldRefresh();
        m_progressTimer.stop();
    }
}

// Asks, collects and starts the deletion; the files are removed in the job and the list follows in
// its closure. It does nothing while a recording is playing or another job is at work.
void TfmLkAudio::btnDeleteClick()
{
    if (m_player->GetState() != TArchivePlayer::State::Playing)
        YieldRefresh();
    if (!m_list || m_jobs->Running() || m_player->GetState() == TArchivePlayer::State::Playing)
        return;
    const QList<int> selected = SelectedRows();
    if (selected.isEmpty())
        return;
    if (m_prompts.AskDelete(this, Message(47)) != QMessageBox::Yes)
        return;
    // Names of screens that recordings outside the selection share are included as kept, so a
    // screen still needed is not deleted.
    auto screens = std::make_shared<TCompanionFiles>(ScreensOf(selected, true));
    if (!screens->Empty()) {
        const QMessageBox::StandardButton also = m_prompts.AskDelete(this, Message(443));
        if (also == QMessageBox::Cancel)
            return;
        // No means recordings only: the set is emptied and the rest goes on unchanged. Cancel,
        // above, gives up the whole deletion.
        if (also != QMessageBox::Yes)
            *screens = TCompanionFiles();
    }
    std::vector<TRecordingDeletion::TItem> items;
    items.reserve(size_t(selected.size()));
    for (int row : selected) {
        const TWaveMatch& m = m_list->Matches()[row];
        items.push_back(TRecordingDeletion::TItem{row, m.NativePath, BaseNameOf(m.Path)});
    }
    auto deletion = std::make_shared<TRecordingDeletion>(m_list->NativeDir(), std::move(items));
    // Held for the time of the job, so the closure can tell whether the rows it deleted are still
    // those of the list on the screen.
    const std::shared_ptr<TFilteredWaveList> list = m_list;
    // Read here because the job must not ask a widget for it from its own thread.
    const QByteArray screenDir = QFile::encodeName(m_screen->Directory());
    StartJob(Message(161), TJobRunner::TKind::Files, [=, this](TWorkControl& control) -> std::function<void()> {
        // What ties each recording to its notes is read while the file is still there.
        auto keys = std::make_shared<std::vector<TRecordingKey>>();
        // One key for each report, in the same order; the closure pairs them by index to tell the
        // review which recordings went.
        for (const TRecordingDeletion::TReport& r : deletion->Reports())
            keys->push_back(ArchiveRecordingKey(r.Item.NativePath));
        deletion->Run(control);
        // A screen goes only once every recording of it has gone.
        auto screenDeletion =
            std::make_shared<TRecordingDeletion>(screenDir, screens->ToDelete(deletion->DeletedRows()));
        // Runs under the same control, so a cancel that stops the recordings applies to the
        // screens too.
        screenDeletion->Run(control);
        return [this, deletion, screenDeletion, list, keys] {
            std::vector<TRecordingKey> deleted;
            for (size_t i = 0; i < deletion->Reports().size() && i < keys->size(); ++i)
                if (deletion->Reports()[i].Deleted)
                    deleted.push_back((*keys)[i]);
            m_review->Review()->MarkDeleted(std::move(deleted));
            DeletionDone(*deletion, list);
            ScreensDeleted(*screenDeletion);
        };
    });
}

void TfmLkAudio::DeletionDone(const TRecordingDeletion& deletion, const std::shared_ptr<TFilteredWaveList>& list)
{
    // The row numbers hold for the list the deletion began with; applied to another they would
    // take out the wrong rows.
    if (list != m_list)
        return;
    for (const TRecordingDeletion::TReport& r : deletion.Reports())
        if (r.Deleted) {
            // The audit keeps the name's bytes as the directory gave them.
            TAuditTrail::Record(QStringLiteral("delete"), -1,
                                r.Item.NativePath.mid(r.Item.NativePath.lastIndexOf('/') + 1));
            Log(QStringLiteral("Archive: deleted %1").arg(r.Item.Name));
        }
    const std::vector<int> deleted = deletion.DeletedRows();
    const QStringList errors = deletion.ErrorLines();
    // The row above the topmost one asked for: rows 5, 6 and 9 give 4. There is at least one
    // report, since an empty selection ends btnDeleteClick early.
    const int before = deletion.Reports().front().Item.Row - 1;
    // A selection that is going anyway is dropped first: the grid would otherwise carry
    // every selected row through the change of layout.
    if (errors.isEmpty())
        vtFiles->clearSelection();
    m_list->RemoveMatches(deleted);
    m_model->RemoveRowsOfDeletedMatches(deleted);
    if (!errors.isEmpty()) {
        for (const QString& line : errors)
            mLog->appendPlainText(line);
        // After a failure the selection is not moved, which leaves the rows that could not be
        // deleted within sight.
        mLog->show();
    } else if (before >= 0 && before < m_model->rowCount()) {
        const QModelIndex focus = m_model->index(before, 0);
        vtFiles->selectionModel()->setCurrentIndex(focus,
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        // The topmost deleted row was the first of the list, so there is no row above it to
        // select.
        vtFiles->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
}

// The screens of the recordings at rows; with others, each that a recording not listed there
// has too is marked as kept. Names alone tell them: no recording's file is looked at.
TCompanionFiles TfmLkAudio::ScreensOf(const QList<int>& rows, bool others) const
{
    TCompanionFiles screens;
    if (!m_list)
        return screens;
    // Finds a screen by the operator and time written in the recording's name. A name without a
    // readable time gives an empty path, meaning no screen.
    auto screenOf = [this](int row) -> QByteArray {
        const QString base = BaseNameOf(m_list->Matches()[row].Path);
        const TRecordTimeResult time = ParseRecordTime(base);
        if (!time.Ok)
            return {};
        const std::optional<TScreenMatch> match = m_screen->ScreenOf(ParseOperator(base), time.Time);
        return match ? match->Screen.NativePath : QByteArray();
    };
    for (int row : rows)
        screens.Add(row, screenOf(row));
    // Going through the other rows is worth it only if a screen was found at all.
    if (others && !screens.Empty()) {
        // A set, because this is asked for each row of a list that may be very long.
        const QSet<int> listed(rows.begin(), rows.end());
        for (int row = 0; row < m_list->MatchCount(); ++row)
            if (!listed.contains(row))
                if (const QByteArray screen = screenOf(row); !screen.isEmpty())
                    screens.Keep(screen);
    }
    return screens;
}

void TfmLkAudio::ScreensDeleted(const TRecordingDeletion& deletion)
{
    QStringList errors;
    for (const TRecordingDeletion::TReport& r : deletion.Reports()) {
        if (r.Deleted) {
            TAuditTrail::Record(QStringLiteral("screen_delete"), -1,
                                r.Item.NativePath.mid(r.Item.NativePath.lastIndexOf('/') + 1));
            Log(QStringLiteral("Archive: deleted the screen file %1").arg(r.Item.Name));
            // The pane is told of each file by its path, so it need not wait for the rescan to
            // learn that the file is gone.
            m_screen->FileDeleted(r.Item.NativePath);
        } else if (r.Tried) {
            // Files that were not reached, as after a cancel, were not tried and are no errors.
            errors << Message(444) + r.Item.Name << QStringLiteral("Ошибка удаления: ") + ArchiveErrorText(r.ErrorCode)
                   << QString();
        }
    }
    for (const QString& line : errors)
        mLog->appendPlainText(line);
    if (!errors.isEmpty())
        mLog->show();
    if (!deletion.Reports().empty())
        m_screen->Rescan();
}

// Copies the recordings together with their screens in a job. The rows are turned into paths
// before the job starts, so it does not depend on the list afterwards.
void TfmLkAudio::btnExportClick()
{
    YieldRefresh();
    if (!m_list || m_jobs->Running())
        return;
    // The marked recordings, or else the selected one.
    std::vector<int> rows;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->IsChecked(r))
            rows.push_back(r);
    if (rows.empty() && FirstSelectedRow() >= 0)
        rows.push_back(FirstSelectedRow());
    if (rows.empty())
        return;
    // Starts at the directory chosen last in this window, or at the home directory the first time.
    const QString target = m_prompts.ChooseDirectory(this, m_exportDir.isEmpty() ? QDir::homePath() : m_exportDir);
    if (target.isEmpty())
        return;
    m_exportDir = target;
    struct TItem
    {
        QByteArray native;
        QString name;
        bool screen = false;
    };
    auto items = std::make_shared<std::vector<TItem>>();
    // Names and native paths are both kept: the bytes of the path are what gets copied, the name
    // is for the messages.
    for (int r : rows)
        items->push_back(TItem{m_list->Matches()[r].NativePath, FileNameOf(m_list->Matches()[r].Path), false});
    // Their screens go with them, each once.
    for (const QByteArray& screen : ScreensOf(QList<int>(rows.begin(), rows.end()), false).Files())
        items->push_back(TItem{screen, QFile::decodeName(screen.mid(screen.lastIndexOf('/') + 1)), true});
    // Made to full size beforehand, so each copy writes to its own place and its result keeps the
    // index of its item.
    auto results = std::make_shared<std::vector<TCopyResult>>(items->size());
    const QByteArray to = QFile::encodeName(target);
    // Recorded before the work begins, one entry for each file asked for, whether or not its copy
    // succeeds later.
    for (const TItem& item : *items)
        TAuditTrail::Record(QStringLiteral("copy"), -1, to + '/' + item.native.mid(item.native.lastIndexOf('/') + 1));
    StartJob(Message(162), TJobRunner::TKind::Files, [=, this](TWorkControl& control) -> std::function<void()> {
        control.Total = int64_t(items->size());
        size_t done = 0;
        for (; done < items->size() && !control.Cancel; ++done) {
            (*results)[done] = CopyRecording((*items)[done].native, to, &control);
            control.Done = int64_t(done + 1);
        }
        // done travels by value and tells how many items were taken up; results beyond it were
        // never filled and are not read.
        return [this, items, results, done, target] {
            QStringList errors;
            for (size_t i = 0; i < done; ++i) {
                const TCopyResult& r = (*results)[i];
                if (r.Copied) {
                    // The target is taken from the result of the copy, not put together from the
                    // directory and the name.
                    Log(QStringLiteral("Archive: copied %1 to %2").arg((*items)[i].name, QFile::decodeName(r.Target)));
                } else if (r.ErrorCode != ECANCELED) {
                    // A copy ended by the supervisor's own cancel comes back as ECANCELED and is
                    // not reported as an error.
                    errors << ((*items)[i].screen ? Message(444) : QStringLiteral("Запись: ")) + (*items)[i].name
                           << Message(163) + ArchiveErrorText(r.ErrorCode) << QString();
                }
            }
            if (!errors.isEmpty()) {
                for (const QString& line : errors)
                    mLog->appendPlainText(line);
                mLog->show();
            }
        };
    });
}

// --- keys, mouse, frame --------------------------------------------------------------------

void TfmLkAudio::BringControlWindowToFront()
{
    // The control window may not exist; the key then does nothing.
    if (!mdichControl)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(mdichControl->parentWidget())) {
        // Inside an MDI area it is the sub-window that has to be activated; raising the inner
        // widget alone would leave it behind this one.
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        sub->raise();
    }
    mdichControl->raise();
    mdichControl->activateWindow();
}

// The window stays where the main window puts it: presses on its caption and frame and the
// frame's menu are swallowed.
void TfmLkAudio::GuardFrame()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Outside an MDI area there is no frame to guard, and one already guarded needs no second
    // round.
    if (!sub || sub == m_guardedFrame)
        return;
    m_guardedFrame = sub;
    sub->setSystemMenu(nullptr);
    sub->installEventFilter(this);
}

// One filter serves the frame, the list and its viewport, the bar and the directory box. True ends
// an event here; false or the base class lets the object have it.
bool TfmLkAudio::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_guardedFrame && m_guardedFrame) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::ContextMenu:
        case QEvent::NonClientAreaMouseButtonPress:
            return true;
        case QEvent::KeyPress:
            // Alt alone is held back from the frame; its other keys pass.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt)
                return true;
            break;
        default:
            break;
        }
        return false;
    }
    // The event goes on afterwards, as the view needs the resize too. The test for null is there
    // because the directory box gets this filter before the table is made.
    if (vtFiles && watched == vtFiles->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    if (watched == pbPlayback && event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        // A press seeks at once and is then remembered as a possible start of a drag, so a click
        // and a drag begin alike.
        pbPlaybackPress(int(e->position().x()), e->buttons(), e->modifiers());
        PlaybackDrag(event->type(), int(e->position().x()));
        return true;
    }
    if (watched == pbPlayback && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease)) {
        PlaybackDrag(event->type(), int(static_cast<QMouseEvent*>(event)->position().x()));
        return true;
    }
    if (watched == edWaveArchive) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            ChooseArchiveDir();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* e = static_cast<QKeyEvent*>(event);
            // Plain Enter, on the main keys or the number pad, does what a double click does.
            if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
                ChooseArchiveDir();
                return true;
            }
        }
    }
    if (watched == vtFiles && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        // Keys with Shift, Ctrl or Alt are left to the table, so Shift+Delete, for instance, does
        // not start a deletion.
        if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
            return false;
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            vtFilesDblClick();
            return true;
        case Qt::Key_Insert: {
            const int row = FirstSelectedRow();
            // Flips the check mark of the topmost selected row only; the key is taken even when
            // nothing is selected.
            if (row >= 0)
                m_model->SetChecked(row, !m_model->IsChecked(row));
            return true;
        }
        case Qt::Key_Delete:
            btnDeleteClick();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
