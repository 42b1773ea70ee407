#include "ZolProgram.h"

#include "AlertLink.h"
#include "BoardLink.h"
#include "BoardScreens.h"
#include "FileLocations.h"
#include "FloorTracker.h"
#include "FontUtils.h"
#include "HistoryLink.h"
#include "IniFile.h"
#include "InterCom.h"
#include "LayoutShortcuts.h"
#include "LkAudio.h"
#include "LoginPictures.h"
#include "ReportsWindow.h"
#include "ReviewFormsFolder.h"
#include "ReviewPanel.h"
#include "ReviewStoreWorker.h"
#include "RussianFormat.h"
#include "ScreenRecordingLink.h"
#include "Utilities.h"
#include "dveDialogs.h"
#include "fmCtrl.h"
#include "fmMain.h"
#include "uLog.h"
#include "uProtocol.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QThreadPool>

TProgram::TProgram(const QString& lockDirectory) : m_instance(lockDirectory) {}

TProgram::~TProgram()
{
    // Every screen file is closed while the windows whose links feed it still exist.
    m_screens.reset();
    m_alerts.reset();
    // The reports stop asking before the history goes; the history then writes what is queued
    // while the windows still exist.
    if (m_reports)
        m_reports->SetQueries(nullptr);
    // The wallboard asks on the shared pool: a question under way ends before the history goes.
    if (m_board)
        m_board->SetHistory(nullptr);
    QThreadPool::globalInstance()->waitForDone(5000);
    // The archive stops posting before its store's thread goes; what was posted is written.
    if (m_lkAudio && m_reviews)
        m_lkAudio->SetReviewSetup({});
    m_reviews.reset();
    m_history.reset();
    m_board.reset();
    delete m_reports.data();
    delete m_control.data();
    delete m_lkAudio.data();
    delete m_interCom.data();
    m_main.reset();
}

bool TProgram::Start()
{
    // The user interface is Russian on any machine: widgets that format numbers and dates by
    // their locale do so the Russian way, also in a C locale.
    QLocale::setDefault(RussianFormat::Locale());
    // Letter shortcuts by the key, also when the keyboard's only layout is Russian.
    TLayoutShortcuts::Install();
    const FileLocations locations = ProgramLocations();
    // An installed program writes into the user's folders, which a new user does not have yet;
    // a failure shows later as the settings file's own write error.
    locations.CreateUserFolders();
    SetLanguageFile(locations.languageFile);
    TakeProgramNames();
    CreateUniLog();

    if (m_instance.acquire() == SingleInstance::Result::AlreadyRunning) {
        TimedMessage(Message(102), dkError, kRefusalSeconds);
        return false;
    }
    // A marker that cannot be made at all (an unwritable directory) must not keep the
    // supervisor from working; the start goes on unguarded.

    // Every window shows the program's icon, the log-in dialog's headset, unless it has its own.
    QApplication::setWindowIcon(LoginWindowIcon());
    m_main = std::make_unique<TZOLForm>();
    // A cancelled login has ended the process already, unless a test keeps it alive.
    if (m_main->LoginCancelled())
        return false;
    m_interCom = new TInterComForm(m_main.get());
    m_interCom->hide();
    m_lkAudio = new TfmLkAudio;
    m_main->AddChildWindow(m_lkAudio, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    m_control = new TmdichControl;
    m_main->AddChildWindow(m_control, Qt::FramelessWindowHint);
    TZOLForm* main = m_main.get();
    m_control->Attach(
        main->ActiveRMTMenu(), [main] { return main->Settings().TCPScreenUse; },
        [main] { return main->Settings().Greyscale; });
    QObject::connect(main, &TZOLForm::stopControlRequested, m_control, &TmdichControl::StopControl);
    QObject::connect(main, &TZOLForm::controlPictureClearRequested, m_control, &TmdichControl::ClearPicture);
    m_lkAudio->show();
    m_control->show();
    m_board = std::make_unique<TBoardLink>(main, m_control, m_lkAudio);
    m_alerts = std::make_unique<TAlertLink>(main, *m_board, m_lkAudio);
    m_reports = new TReportsWindow;
    m_reports->SetFormsFolder(TReviewFormsFolder::Read(locations));
    QMdiSubWindow* reports =
        m_main->AddChildWindow(m_reports, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    reports->hide();
    QObject::connect(main, &TZOLForm::reportsRequested, m_reports, [main, reports, window = m_reports.data()] {
        reports->showNormal();
        reports->setGeometry(main->ClientArea()->viewport()->rect());
        main->ClientArea()->setActiveSubWindow(reports);
        reports->raise();
        window->show();
        window->setFocus();
    });
    THistoryLink::InstallTerminationHandler();
    m_history = std::make_unique<THistoryLink>(main);
    // The floor's events reach the history from the one tracker; holdings the history still has
    // open keep their starts when the first owner table shows them again.
    TFloorTracker& tracker = m_board->Tracker();
    std::vector<TFloorTracker::KnownStart> known;
    for (const THistoryOpenHolding& h : m_history->KnownOpenHoldings())
        known.push_back({h.Node, h.Workstation, h.StartMs, h.StartSeen});
    tracker.SetKnownStarts(known);
    tracker.Subscribe([history = QPointer<THistoryLink>(m_history.get())](const FloorEvent& e) {
        if (history)
            history->OnFloorEvent(e);
    });
    m_alerts->SetHistorySink([history = QPointer<THistoryLink>(m_history.get())](const AlertRecord& a) {
        if (history)
            history->OnAlert(TAlertLink::HistoryRecordOf(a));
    });
    // The alerts this console left open go on where their cause still holds, else they close.
    QObject::connect(m_history.get(), &THistoryLink::ready, m_alerts.get(),
                     [alerts = m_alerts.get(), history = m_history.get()] {
                         if (history->History())
                             alerts->Resume(history->History()->OpenAlerts().Rows);
                     });
    QObject::connect(m_history.get(), &THistoryLink::ready, m_reports,
                     [reports = m_reports.data(), board = m_board.get(), history = m_history.get()] {
                         reports->SetQueries(history->Queries());
                         board->SetHistory(history->Queries());
                     });
    QObject::connect(m_history.get(), &THistoryLink::ready, m_lkAudio, [this] { StartReviews(); });
    StartReviews();
    if (IHistoryQueries* queries = m_history->Queries()) {
        m_reports->SetQueries(queries);
        m_board->SetHistory(queries);
    }

    // The screens of the recorded workstations, over the one link the console holds to each; a
    // recorded workstation's miniature comes from its recording.
    m_screens = std::make_unique<TScreenRecordingLink>(main, *m_board, m_control);
    m_board->Screens()->SetRecordedPicture(
        [screens = m_screens.get()](int32_t workstation) { return screens->LastPicture(workstation); });

    const QSize screen = ScreenSize();
    m_main->CoverScreen(screen);
    m_main->show();
    m_main->CoverScreen(screen);
    m_main->FitControlWindow(m_control);
    m_main->Protocol().SendStartup();
    return true;
}

void TProgram::StartReviews()
{
    if (m_reviews || !m_history || !m_history->History() || !m_lkAudio)
        return;
    m_reviews = std::make_unique<TReviewStoreWorker>(m_history->History()->Settings().QueriesWhere());
    TReviewSetup setup;
    setup.Post = [worker = m_reviews.get()](TRecordingReview::TJob job) { worker->Post(std::move(job)); };
    setup.OpenError = [worker = m_reviews.get()] { return worker->OpenError(); };
    setup.Evaluator = [] { return OperatorNumber(); };
    setup.FormsFolder = TReviewFormsFolder::Read(ProgramLocations());
    m_lkAudio->SetReviewSetup(std::move(setup));
}

TInterComForm* TProgram::InterComWindow() const
{
    return m_interCom;
}

TReportsWindow* TProgram::ReportsWindow() const
{
    return m_reports;
}

TfmLkAudio* TProgram::ArchiveWindow() const
{
    return m_lkAudio;
}

TmdichControl* TProgram::ControlWindow() const
{
    return m_control;
}

void TProgram::Run()
{
    if (!m_main)
        return;
    // The main window ends the run, also when the intercom window is still open.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(m_main.get(), &TZOLForm::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    QApplication::exec();
}

void TProgram::Finish()
{
    m_instance.release();
    FreeUniLog();
}

int TProgram::Execute()
{
    if (Start())
        Run();
    Finish();
    return 0;
}
