#include "fmMain.h"

#include "ActiveRMTs.h"
#include "AuditTrail.h"
#include "BLK.h"
#include "ExternalPrograms.h"
#include "FileLocations.h"
#include "FontUtils.h"
#include "HeaderLine.h"
#include "HeadsetVolume.h"
#include "InterCom.h"
#include "LinkFailure.h"
#include "LkAudio.h"
#include "LoginDlg.h"
#include "MenuItemStyle.h"
#include "RecordingMenu.h"
#include "RepeatedLog.h"
#include "RussianFormat.h"
#include "Utilities.h"
#include "Version.h"
#include "dveDialogs.h"
#include "fmCtrl.h"
#include "fmSetup.h"
#include "uClientTransport.h"
#include "uExchange.h"
#include "uLog.h"
#include "uTranslatorStrings.h"
#include "uTranslatorWorks.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QResizeEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QThreadPool>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <unistd.h>

TZOLForm* ZOLForm = nullptr;

namespace {

// How far the window's outer frame reaches beyond each screen edge.
constexpr int kFrameOverhang = 4;
constexpr int kDesignScreenWidth = 1024;
constexpr int kStatusFontPixels = 11;
constexpr int kPanelPadding = 10;

enum HeaderSection { hsInterCom = 0, hsControl = 1, hsRecording = 2, hsFunctions = 3 };

std::array<QString, 4> g_linkStateTexts;

std::function<void()> g_endNow;
std::function<void()> g_quit;

void DefaultEndNow()
{
    // At once: no window is destroyed and nothing is saved; only what was logged is kept.
    std::fflush(nullptr);
    ::_exit(0);
}

void DefaultQuit()
{
    QCoreApplication::quit();
}

} // namespace

void InitializeMainFormUnit()
{
    for (int i = 0; i < 4; ++i)
        g_linkStateTexts[size_t(i)] = Message(i + 1);
}

const std::array<QString, 4>& LinkStateTexts()
{
    return g_linkStateTexts;
}

void TZOLForm::SetProcessEndHooks(std::function<void()> endNow, std::function<void()> quit)
{
    g_endNow = std::move(endNow);
    g_quit = std::move(quit);
}

TZOLForm::TZOLForm(QWidget* parent) : QMainWindow(parent), m_protocol(*this)
{
    ZOLForm = this;
    BuildControls();
    BuildMenus();
    SetServerMessageDispatch([this](QByteArray& payload) {
        m_protocol.DispatchServerMessage(payload);
        emit serverMessageHandled(payload);
    });
    RunCreation();
}

TZOLForm::~TZOLForm()
{
    m_statusLineTimer.stop();
    m_headerLineTimer.stop();
    m_reconnectTimer.stop();
    m_checkForReRecordTimer.stop();
    m_nodeTickTimer.stop();
    SetServerMessageDispatch({});
    m_headsetVolume.reset();
    if (TNUV_TALVClient* client = ServerClient())
        client->setWindowHwnd(nullptr);
    DestroyServerClient();
    if (ZOLForm == this)
        ZOLForm = nullptr;
}

void TZOLForm::BuildControls()
{
    setObjectName(QStringLiteral("ZOLForm"));
    // Not resizable, no maximise: the window always covers the screen.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont designFont(QStringLiteral("MS Sans Serif"));
    designFont.setPixelSize(13);
    setFont(designFont);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_headerLine = new THeaderLine(central);
    layout->addWidget(m_headerLine);
    m_clientArea = new QMdiArea(central);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    m_clientArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_clientArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_clientArea, 1);
    setCentralWidget(central);
    connect(m_headerLine, &THeaderLine::sectionClicked, this, &TZOLForm::HeaderSectionClicked);
    connect(m_headerLine, &THeaderLine::fillerDoubleClicked, this, [this] { ToggleFullScreen(false); });

    m_statusLine = new QStatusBar(this);
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    m_statusLine->setSizeGripEnabled(false);
    m_statusLine->setFixedHeight(kBarHeight);
    QFont statusFont(QStringLiteral("Tahoma"));
    statusFont.setPixelSize(kStatusFontPixels);
    statusFont.setBold(true);
    m_statusLine->setFont(statusFont);
    const std::pair<const char*, int> design[kStatusPanelCount] = {
        {"Моск: 00.00.99 00:00:00", 210}, {"Опер:", 50}, {"Гарн:", 50}, {"Статус", 60}, {"Инфо", 50}};
    for (int i = 0; i < kStatusPanelCount; ++i) {
        auto* panel = new QLabel(QString::fromUtf8(design[i].first), m_statusLine);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFixedWidth(design[i].second);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setForegroundRole(QPalette::ButtonText);
        m_statusLine->addWidget(panel);
        m_panels[size_t(i)] = panel;
    }
    setStatusBar(m_statusLine);

    m_statusLineTimer.setInterval(kStatusInterval);
    connect(&m_statusLineTimer, &QTimer::timeout, this, &TZOLForm::StatusLineTick);
    m_headerLineTimer.setInterval(kHeaderInterval);
    connect(&m_headerLineTimer, &QTimer::timeout, this, &TZOLForm::HeaderLineTick);
    m_reconnectTimer.setInterval(kReconnectInterval);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &TZOLForm::ReconnectTick);
    // The re-issue of recordings to workstations that came back belongs to recording control,
    // which connects to this timer.
    m_checkForReRecordTimer.setInterval(kReRecordInterval);
    m_checkForReRecordTimer.setObjectName(QStringLiteral("tmrCheckForReRecord"));
    m_nodeTickTimer.setInterval(kNodeTickInterval);
    connect(&m_nodeTickTimer, &QTimer::timeout, this, [] {
        if (BLK)
            BLK->Tick();
    });
    m_statusLineTimer.start();
    m_headerLineTimer.start();
    m_nodeTickTimer.start();

    auto* version = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V), this);
    connect(version, &QShortcut::activated, this, &TZOLForm::ShowVersion);
}

void TZOLForm::BuildMenus()
{
    auto makeMenu = [&](const char* name) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QLatin1String(name));
        return menu;
    };
    m_functionsMenu = makeMenu("FunctionsMenu");
    // Built each time they open, by workstation control and recording control.
    m_activeRMTMenu = makeMenu("ActiveRMTMenu");
    m_audioRecordingMenu = makeMenu("AudioRecordingMenu");
    m_recording = new TRecordingMenu(m_audioRecordingMenu, m_recordingStates, this);
    connect(&m_checkForReRecordTimer, &QTimer::timeout, m_recording, &TRecordingMenu::ReRecordTick);

    // A key shown beside an item works from the main window and every window of the program,
    // also while the menu is closed: the action is the main window's too. Alt+F4 stays the
    // window manager's, which closes the window that has it.
    auto item = [&](QMenu* menu, const char* name, const char* caption, const QKeySequence& keys,
                    std::function<void()> action) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        a->setShortcut(keys);
        if (!keys.isEmpty() && keys != QKeySequence(Qt::ALT | Qt::Key_F4)) {
            a->setShortcutContext(Qt::ApplicationShortcut);
            addAction(a);
        } else {
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        if (action)
            connect(a, &QAction::triggered, this, std::move(action));
        return a;
    };
    QMenu* f = m_functionsMenu;
    item(f, "miBoard", "Обзор", QKeySequence(Qt::CTRL | Qt::Key_F3), [this] { OpenBoard(); });
    item(f, "miReports", "Отчёты", QKeySequence(Qt::CTRL | Qt::Key_F7), [this] { OpenReports(); });
    item(f, "miWallboard", "Табло", QKeySequence(), [this] { emit wallboardRequested(); });
    item(f, "miInterCom", "Служебная связь", QKeySequence(Qt::CTRL | Qt::Key_F2), [this] { OpenInterCom(); });
    item(f, "miControl", "Контроль", QKeySequence(Qt::CTRL | Qt::Key_F5),
         [this] { PopupUnderSection(m_activeRMTMenu, hsControl); });
    item(f, "miRMTRecording", "Запись звука", QKeySequence(Qt::CTRL | Qt::Key_F6),
         [this] { PopupUnderSection(m_audioRecordingMenu, hsRecording); });
    // The window manager keeps the caption's double click; Ctrl+F12 is the way back from full
    // screen, where the header line with the functions menu is hidden.
    m_miFullScreen = item(f, "miFullScreen", "Полный экран", QKeySequence(Qt::CTRL | Qt::Key_F12), {});
    m_miFullScreen->setCheckable(true);
    connect(m_miFullScreen, &QAction::triggered, this, [this] { ToggleFullScreen(true); });
    item(f, "miListen", "Прослушивание", QKeySequence(Qt::CTRL | Qt::Key_F11), [this] { OpenArchive(); });
    item(f, "miVersion", "Версия системы", {}, [this] { ShowVersion(); });
    item(f, "miAlerts", "Сигналы", {}, [this] { emit alertsDialogRequested(); });
    f->addSeparator();
    QMenu* volume = f->addMenu(QStringLiteral("Управление громкостью"));
    volume->setObjectName(QStringLiteral("miSelectVolDevice"));
    auto* devices = new QActionGroup(this);
    m_miSoundCard = item(volume, "miSoundCard", "Звуковая карта", {}, [this] { ChooseVolumeDevice(0); });
    m_miBLK = item(volume, "miBLK", "Адаптер БЛК", {}, [this] { ChooseVolumeDevice(1); });
    for (QAction* a : {m_miSoundCard, m_miBLK}) {
        a->setCheckable(true);
        devices->addAction(a);
    }
    m_miSoundCard->setChecked(true);
    item(f, "miMixer", "Микшер", QKeySequence(Qt::Key_F8), [this] { OpenMixer(); });
    item(f, "miParams", "Параметры", QKeySequence(Qt::Key_F9), [this] { EditParameters(); });
    f->addSeparator();
    item(f, "miExit", "Выход", QKeySequence(Qt::ALT | Qt::Key_F4), [this] { close(); });

    auto* style = new TMenuItemStyle(this);
    for (QMenu* menu : {m_functionsMenu, m_activeRMTMenu, m_audioRecordingMenu})
        style->Apply(menu);
}

void TZOLForm::RunCreation()
{
    TranslateForm(this);
    setWindowTitle(ProgramTitle());
    // Out of sight while the login runs; the program entry then covers the screen with it.
    move(-width() - 100, y());
    // The Russian keyboard layout cannot be chosen by a program under X11 or Wayland; the user's
    // layout switcher stays in charge.

    m_infoText.clear();
    m_infoTimeLeft = 0;
    m_settings = ReadSettings();
    InstallSettingsErrorDialog();
    m_miBLK->setChecked(m_settings.VolumeDeviceKind != 0);
    m_miSoundCard->setChecked(m_settings.VolumeDeviceKind == 0);

    TLogDlg dialog(this, ProgramTitle(), false, QStringLiteral("-"), QStringLiteral("-"), Message(17),
                   m_settings.IniServerName, m_settings.IniServerName, false, true);
    const std::optional<TLoginAnswer> login = RunLoginDialog(dialog);
    if (!login) {
        m_loginCancelled = true;
        EndProcessNow();
        return;
    }
    m_protocol.StartLogin(*login);
    WriteServerName(login->Server);

    const double ratio = double(ScreenSize().width()) / kDesignScreenWidth;
    if (ratio > 0) {
        m_statusHeight = int(std::lround(kBarHeight * ratio));
        m_statusLine->setFixedHeight(m_statusHeight);
        QFont statusFont = m_statusLine->font();
        statusFont.setPixelSize(std::max(1, int(std::lround(kStatusFontPixels * ratio))));
        m_statusLine->setFont(statusFont);
    }
    m_headerVisible = true;
    SetControlledRMT(-1);
    m_headsetVolume = std::make_unique<THeadsetVolume>();
    FixFonts(this);
    m_recordingStates.clear();
    m_checkForReRecordTimer.start();
    StatusLineTick();
    HeaderLineTick();
}

std::optional<TLoginAnswer> TZOLForm::RunLoginDialog(TLogDlg& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return TLoginAnswer{dialog.Identifier(), dialog.Password(), dialog.Server()};
}

QMdiSubWindow* TZOLForm::AddChildWindow(QWidget* window, Qt::WindowFlags flags)
{
    return m_clientArea->addSubWindow(window, flags);
}

void TZOLForm::CoverScreen(const QSize& screen)
{
    const QRect outer(-kFrameOverhang, -kFrameOverhang, screen.width() + 2 * kFrameOverhang,
                      screen.height() + 2 * kFrameOverhang);
    // The frame's thickness is known only once the window manager has framed the window;
    // before that it counts as none and the call is repeated after showing.
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    m_coveredScreen = screen;
    m_coverFrameExtra = frameExtra;
    m_coverAt = outer.topLeft();
    move(outer.topLeft());
    // A fixed size is what tells the window manager the border is not resizable, and takes the
    // maximise command off the caption and the window menu.
    setFixedSize(outer.size() - frameExtra);
    if (isVisible() && frameExtra.isEmpty()) {
        m_coverChecks = 0;
        QTimer::singleShot(200, this, &TZOLForm::CoverScreenWhenFramed);
    }
}

void TZOLForm::KeepCoveringScreen()
{
    if (m_coveredScreen.isEmpty() || m_recoverPending)
        return;
    const Qt::WindowStates state = windowState();
    // Minimising stays allowed; anything else the window manager offers ends up covering the
    // screen again.
    if (state & Qt::WindowMinimized)
        return;
    if (!(state & (Qt::WindowMaximized | Qt::WindowFullScreen)) && pos() == m_coverAt)
        return;
    // A window manager that will not place the window where asked must not be argued with
    // without end.
    if (!m_recoverWindow.isValid() || m_recoverWindow.elapsed() > 1000) {
        m_recoverWindow.start();
        m_recoverCount = 0;
    }
    if (++m_recoverCount > kMaxRecoversPerSecond)
        return;
    m_recoverPending = true;
    QTimer::singleShot(0, this, [this] {
        m_recoverPending = false;
        if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        CoverScreen(m_coveredScreen);
    });
}

void TZOLForm::CoverScreenWhenFramed()
{
    // X11 window managers frame a window some time after it is shown, without moving its
    // client area; the caption would then stay above the screen's top edge.
    if (frameGeometry().size() - geometry().size() != m_coverFrameExtra)
        CoverScreen(m_coveredScreen);
    else if (++m_coverChecks < 10)
        QTimer::singleShot(200, this, &TZOLForm::CoverScreenWhenFramed);
}

void TZOLForm::FitControlWindow(QWidget* controlWindow)
{
    if (!controlWindow)
        return;
    auto* sub = qobject_cast<QMdiSubWindow*>(controlWindow->parentWidget());
    if (!sub)
        return;
    // Sized only: maximising would also raise it over the archive or the board the supervisor
    // is looking at, and keep it there. A window maximised elsewhere follows the area itself.
    if (!sub->isMaximized())
        sub->setGeometry(m_clientArea->viewport()->rect());
    if (m_fittedControl != controlWindow) {
        m_fittedControl = controlWindow;
        // The area changes size after this (the window manager frames the main window late, the
        // bars come and go): the control window keeps to it.
        m_clientArea->viewport()->installEventFilter(this);
    }
}

void TZOLForm::FitControlWindow()
{
    FitControlWindow(mdichControl);
}

bool TZOLForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == m_clientArea->viewport()) {
        // A child window that covered the area (the archive, the board) goes on covering it when
        // the bars come or go; none is raised or activated by that.
        const QRect before(QPoint(0, 0), static_cast<QResizeEvent*>(event)->oldSize());
        for (QMdiSubWindow* sub : m_clientArea->subWindowList())
            if (!sub->isMaximized() && !sub->isMinimized() && sub->geometry() == before)
                sub->setGeometry(m_clientArea->viewport()->rect());
        if (m_fittedControl)
            FitControlWindow(m_fittedControl);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TZOLForm::ShowBars(bool visible)
{
    m_headerLine->setFixedHeight(visible ? kBarHeight : 0);
    m_statusLine->setFixedHeight(visible ? m_statusHeight : 0);
    m_headerLine->setVisible(visible);
    m_statusLine->setVisible(visible);
    if (QLayout* layout = centralWidget()->layout())
        layout->activate();
    FitControlWindow();
    m_headerVisible = visible;
}

void TZOLForm::ToggleFullScreen(bool fromMenu)
{
    const bool visible = !m_headerVisible;
    if (fromMenu)
        m_miFullScreen->setChecked(!visible);
    ShowBars(visible);
}

QString TZOLForm::VersionBoxText() const
{
    const TNUV_TALVClient* client = ServerClient();
    if (client && client->Connected())
        return FormatText(Message(111), {ProgramTitle(), VersionText(), VersionToText(ServerVersion())});
    return FormatText(Message(112), {ProgramTitle(), VersionText()});
}

void TZOLForm::ShowVersion()
{
    // The title is what comes before the "#" of the about box's title text.
    const QString title = (Message(101) + QStringLiteral("#Windows")).section(u'#', 0, 0);
    QMessageBox box(QMessageBox::NoIcon, title, VersionBoxText(), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("VersionBox"));
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        box.setIconPixmap(icon.pixmap(48, 48));
        box.setWindowIcon(icon);
    }
    box.exec();
}

QString TZOLForm::StatusPanelText(int panel) const
{
    return panel >= 0 && panel < kStatusPanelCount ? m_panels[size_t(panel)]->text() : QString();
}

int TZOLForm::StatusPanelWidth(int panel) const
{
    return panel >= 0 && panel < kStatusPanelCount ? m_panels[size_t(panel)]->width() : 0;
}

void TZOLForm::SetInfo(const QString& text, int milliseconds)
{
    m_infoText = text;
    m_infoTimeLeft = milliseconds;
}

QString TZOLForm::HeadsetText() const
{
    const QString prefix = Message(26);
    if (!BLK)
        return prefix + Message(27);
    auto guard = BLK->Lock();
    const int32_t h = BLK->HeadsetNode;
    const int32_t a = BLK->ListenNodeA;
    const int32_t b = BLK->ListenNodeB;
    if (!BLK->IsMine(h))
        return prefix + Message(27);
    if (BLK->BlkLost || BLK->Node(h).TakeCause != 0)
        return prefix + Message(28);
    if (a >= 0 && b < 0)
        return prefix + u'(' + QString::number(a) + u')';
    if (b >= 0 && a < 0)
        return prefix + u'(' + QString::number(b) + u')';
    if (a >= 0 && b >= 0)
        return prefix + u'(' + QString::number(a) + u'+' + QString::number(b) + u')';
    return prefix + (BLK->IsMine(h) ? Message(29) : QStringLiteral("...."));
}

void TZOLForm::StatusLineTick()
{
    ProgramRepeatedLog().Flush();
    std::array<QString, kStatusPanelCount> texts;
    {
        // The Russian short date and long time, whatever locale the process runs in.
        std::lock_guard lock(ServerInfoLock());
        texts[0] = Message(30) + RussianFormat::DateTime(QDateTime::currentDateTime());
    }
    texts[1] = Message(31) + QString::number(OperatorNumber());
    texts[2] = HeadsetText();
    texts[3] = LinkStateTexts()[std::min<size_t>(m_protocol.RegState(), 3)];
    texts[4] = m_infoText;
    QString joined;
    QString current;
    for (int i = 0; i < kStatusPanelCount; ++i) {
        texts[size_t(i)].truncate(kStatusTextLimit);
        joined += texts[size_t(i)];
        current += m_panels[size_t(i)]->text();
    }
    // The widths also follow the font: the first ones are measured during the log-in, before the
    // status line is scaled to the screen and the fonts are fixed.
    const QFont font = m_panels[0]->font();
    if (joined != current || font != m_panelFont) {
        m_panelFont = font;
        for (int i = 0; i < kStatusPanelCount; ++i) {
            QLabel* panel = m_panels[size_t(i)];
            panel->setText(texts[size_t(i)]);
            panel->setFixedWidth(panel->fontMetrics().horizontalAdvance(texts[size_t(i)]) + kPanelPadding);
        }
    }
    if (m_infoTimeLeft > 0) {
        m_infoTimeLeft -= kStatusInterval;
        if (m_infoTimeLeft < 1)
            m_infoText.clear();
    }
}

namespace {
// The header's colour names are those of the original framework, not Qt's: its green is half
// bright, so that white bold text on it stays readable.
const QColor kHeaderGreen(0x00, 0x80, 0x00);
const QColor kHeaderBlue(0x00, 0x00, 0xFF);
const QColor kHeaderGrey(0x80, 0x80, 0x80);
} // namespace

void TZOLForm::HeaderLineTick()
{
    ++m_headerTicks;
    const int32_t own = OwnWorkstationId();
    TActiveRMTList& rmts = ActiveRMTs();
    // Workstation numbers are positive: before the registration nothing can be ours.
    const int32_t caller = own > 0 ? rmts.FindCaller(own) : -1;
    const int32_t partner = own > 0 && caller < 0 ? rmts.FindPartner(own) : -1;
    if (caller >= 0) {
        m_headerLine->SetSectionText(hsInterCom, (m_headerTicks & 1) ? QString(8, u' ') : Message(38));
        m_headerLine->SetSectionColors(hsInterCom, kHeaderGreen, QColor(Qt::white));
    } else if (partner >= 0) {
        m_headerLine->SetSectionText(hsInterCom, Message(38) + QStringLiteral(" (") + QString::number(partner) + u')');
        m_headerLine->SetSectionColors(hsInterCom, kHeaderBlue, QColor(Qt::white));
    } else {
        m_headerLine->SetSectionText(hsInterCom, Message(38));
        m_headerLine->SetSectionColors(hsInterCom, QColor(), kHeaderGrey);
    }

    const int32_t controlled = ControlledRMT();
    if (controlled < 0) {
        m_headerLine->SetSectionText(hsControl, Message(40));
    } else if (rmts.FindByNumber(controlled)) {
        m_headerLine->SetSectionText(hsControl, Message(39) + QStringLiteral(" #") + QString::number(controlled));
    } else {
        // The controlled workstation has left the list.
        SetControlledRMT(-1);
        ClearControlPicture();
        m_headerLine->SetSectionText(hsControl, Message(39));
    }
    if (ControlledRMT() > 0)
        m_headerLine->SetSectionColors(hsControl, kHeaderGreen, QColor(Qt::white));
    else
        m_headerLine->SetSectionColors(hsControl, QColor(), QColor());
    if ((m_headerTicks & 1) == 0)
        m_headerLine->update();
    emit headerLineTicked(m_headerTicks);
}

void TZOLForm::ReconnectTick()
{
    if (!m_protocol.ReconnectTick(m_settings.ReserveServerAddress))
        m_reconnectTimer.stop();
}

void TZOLForm::HeaderSectionClicked(int section)
{
    if (m_protocol.RegState() != rsRegistered)
        return;
    switch (section) {
    case hsInterCom:
        OpenInterCom();
        break;
    case hsControl:
        PopupUnderSection(m_activeRMTMenu, hsControl);
        break;
    case hsRecording:
        PopupUnderSection(m_audioRecordingMenu, hsRecording);
        break;
    case hsFunctions:
        PopupUnderSection(m_functionsMenu, hsFunctions);
        break;
    default:
        break;
    }
}

void TZOLForm::PopupUnderSection(QMenu* menu, int section)
{
    const QPoint at = m_headerLine->mapToGlobal(QPoint(m_headerLine->SectionLeft(section), m_headerLine->height()));
    menu->popup(at);
}

void TZOLForm::OpenInterCom()
{
    StopControl();
    if (!InterComForm)
        new TInterComForm(this);
    SendToServerText(QByteArray(1, char(outIntercomOpened)));
    try {
        InterComForm->show();
        InterComForm->raise();
        InterComForm->activateWindow();
    } catch (...) {
    }
}

void TZOLForm::OpenArchive()
{
    if (!fmLkAudio)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(fmLkAudio->parentWidget())) {
        sub->showNormal();
        sub->setGeometry(m_clientArea->viewport()->rect());
        m_clientArea->setActiveSubWindow(sub);
        sub->raise();
    }
    fmLkAudio->show();
}

void TZOLForm::OpenBoard()
{
    emit boardRequested();
}

void TZOLForm::OpenReports()
{
    emit reportsRequested();
}

void TZOLForm::ChooseVolumeDevice(int kind)
{
    m_settings.VolumeDeviceKind = kind == 1 ? 1 : 0;
    WriteVolumeDeviceKind(m_settings.VolumeDeviceKind);
}

void TZOLForm::OpenMixer()
{
    if (m_settings.VolumeDeviceKind != 0) {
        if (m_headsetVolume)
            m_headsetVolume->ShowWindow();
        emit volumeWindowRequested();
        return;
    }
    if (m_openSystemMixer) {
        m_openSystemMixer();
        return;
    }
    if (ShowOrStartProgram(kDefaultMixerCommand, kDefaultMixerWindowClass) == ShowOrStartResult::Failed)
        LogMessage(QStringLiteral("The mixer \"%1\" could not be started").arg(kDefaultMixerCommand));
}

void TZOLForm::EditParameters()
{
    if (!m_screenSettings || !m_applyScreenSettings) {
        TfmZOLParams::Edit(this, m_settings);
        return;
    }
    TScreenRecordingSettings screens = m_screenSettings();
    if (TfmZOLParams::Edit(this, m_settings, screens, ProgramLocations().dataDir))
        m_applyScreenSettings(screens);
}

void TZOLForm::SetScreenRecordingHooks(std::function<TScreenRecordingSettings()> current,
                                       std::function<void(const TScreenRecordingSettings&)> apply)
{
    m_screenSettings = std::move(current);
    m_applyScreenSettings = std::move(apply);
}

// ---- the protocol's host

bool TZOLForm::MessageDlg(const QString& text, DialogKind kind, uint8_t buttons, int timeoutSeconds)
{
    TDialogButtons set = 0;
    if (buttons & ButtonOK)
        set |= mbOK;
    if (buttons & ButtonCancel)
        set |= mbCancel;
    const uint16_t timeoutResult = (buttons & ButtonCancel) ? mrCancel : mrOk;
    return TimedMessageDlg(text, kind == DialogKind::Confirmation ? dkConfirmation : dkError, set, timeoutSeconds,
                           timeoutResult) == mrOk;
}

std::optional<TLoginAnswer> TZOLForm::AskLogin(const QString& serverAddress)
{
    TLogDlg dialog(this, ProgramTitle(), false, QStringLiteral("-"), QStringLiteral("-"), Message(17), serverAddress,
                   serverAddress, false, false);
    std::optional<TLoginAnswer> login = RunLoginDialog(dialog);
    // Every confirmed login keeps its server for the next start.
    if (login)
        WriteServerName(login->Server);
    return login;
}

bool TZOLForm::ConnectServer(const QString& address)
{
    // The link being replaced reports nothing more: its disconnection is not a loss of the
    // server, and a late report could not be told from the new link's.
    if (TNUV_TALVClient* old = ServerClient())
        old->setWindowHwnd(nullptr);
    QCoreApplication::removePostedEvents(this, WM_TRANSPORT_CONNECTED);
    QCoreApplication::removePostedEvents(this, WM_TRANSPORT_DISCONNECTED);
    QString info;
    const bool up = ::ConnectServer(this, address, info);
    // A library that cannot be loaded posts no notice of its own.
    if (TNUV_TALVClient* client = ServerClient(); client && client->LastError() == TNUV_TALVClient::kLibraryMissing)
        ReportLinkFailure(client->Generation());
    return up;
}

void TZOLForm::ReconnectSameServer()
{
    if (TNUV_TALVClient* client = ServerClient()) {
        client->setConnected(true);
        if (client->LastError() == TNUV_TALVClient::kLibraryMissing)
            ReportLinkFailure(client->Generation());
    }
}

QString TZOLForm::ConnectedServerName()
{
    const TNUV_TALVClient* client = ServerClient();
    if (!client)
        return {};
    const QString host = client->ConnectedServerHost();
    if (client->ConnectedServerLookedUp())
        LookUpServerName(host);
    return host;
}

void TZOLForm::LookUpServerName(const QString& host)
{
    // One lookup at a time: a server repeating its acceptance must not queue up resolver calls.
    if (m_lookingUpServerName)
        return;
    m_lookingUpServerName = true;
    QPointer<TZOLForm> self(this);
    QThreadPool::globalInstance()->start([self, host] {
        const QString name = ResolveServerName(host);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, host, name] {
                if (self)
                    self->ShowServerName(host, name);
            },
            Qt::QueuedConnection);
    });
}

void TZOLForm::ShowServerName(const QString& host, const QString& name)
{
    m_lookingUpServerName = false;
    if (name.isEmpty() || name == host)
        return;
    QString caption = windowTitle();
    const QString shown = u'[' + host + u']';
    const qsizetype at = caption.lastIndexOf(shown);
    if (at >= 0)
        setWindowTitle(caption.replace(at, shown.size(), u'[' + name + u']'));
}

void TZOLForm::ReportLinkFailure(uint64_t generation)
{
    // A late notice of a replaced component says nothing about the link in use.
    TNUV_TALVClient* client = ServerClient();
    if (!client || generation != client->Generation())
        return;
    const TLinkFailure failure = DescribeLinkFailure(*client);
    // A server that stays away fails every reconnect: one line, then a count a minute.
    LogRepeated(failure.LogText);
    if (!failure.InfoText.isEmpty())
        SetInfo(failure.InfoText, kLinkFailureInfoMs);
}

void TZOLForm::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void TZOLForm::Beep()
{
    QApplication::beep();
}

void TZOLForm::EndProcessNow()
{
    LogMessage(QStringLiteral("The program ends at once"));
    if (g_endNow)
        g_endNow();
    else
        DefaultEndNow();
}

void TZOLForm::QuitApplication()
{
    if (g_quit)
        g_quit();
    else
        DefaultQuit();
}

void TZOLForm::RefreshIntercom()
{
    if (InterComForm)
        InterComForm->Refresh();
    emit intercomRefreshRequested();
}

void TZOLForm::ClearControlPicture()
{
    emit controlPictureClearRequested();
}

void TZOLForm::StopControl()
{
    emit stopControlRequested();
}

void TZOLForm::StopAllRecordings()
{
    // Stops what the menu last showed as recorded and forgets every state, so nothing is
    // requested again after the link comes back.
    m_recording->StopAllRecording();
    emit stopAllRecordingsRequested();
}

void TZOLForm::StartReconnectTimer()
{
    if (!m_reconnectTimer.isActive())
        m_reconnectTimer.start();
}

void TZOLForm::Defer(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

bool TZOLForm::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == WM_TRANSPORT_DATA) {
        HandleTransportData();
        return true;
    }
    if (type == WM_TRANSPORT_DISCONNECTED)
        ReportLinkFailure(static_cast<TTransportEvent*>(event)->Generation());
    if (type == WM_TRANSPORT_CONNECTED || type == WM_TRANSPORT_DISCONNECTED) {
        // Only the link in use counts; ConnectServer silences the one it replaces.
        const auto* transport = static_cast<TTransportEvent*>(event);
        const TNUV_TALVClient* client = ServerClient();
        if (client && transport->Generation() == client->Generation()) {
            if (type == WM_TRANSPORT_CONNECTED)
                m_protocol.HandleConnected();
            else
                m_protocol.HandleDisconnected();
        }
        return true;
    }
    if (type == WM_TRANSPORT_OVERFLOW) {
        if (TNUV_TALVClient* client = ServerClient())
            LogRepeated(QStringLiteral("The server link's receive queue was full: messages were dropped"), QString(),
                        client->TakeDroppedCount());
        return true;
    }
    if (type == QEvent::Move || type == QEvent::WindowStateChange)
        KeepCoveringScreen();
    if (type == QEvent::NonClientAreaMouseButtonDblClick) {
        ToggleFullScreen(false);
        return true;
    }
    return QMainWindow::event(event);
}

void TZOLForm::closeEvent(QCloseEvent* event)
{
    if (m_closeConfirmed || m_loginCancelled) {
        event->accept();
        emit closed();
        return;
    }
    event->ignore();
    // A second close request while the question is open adds nothing.
    if (m_askingToClose)
        return;
    m_askingToClose = true;
    const int32_t controlled = ControlledRMT();
    if (controlled > 0) {
        m_protocol.SendControl(-controlled, 0);
        ClearControlPicture();
    }
    const int answer = TimedMessageDlg(Message(22), dkConfirmation, mbOK | mbCancel, kExitConfirmSeconds, mrCancel);
    m_askingToClose = false;
    if (answer != mrOk)
        return;
    m_protocol.SendLogOff();
    TAuditTrail::Record(QStringLiteral("logout"));
    showMinimized();
    m_closeConfirmed = true;
    if (fmLkAudio)
        fmLkAudio->close();
    event->accept();
    emit closed();
}
