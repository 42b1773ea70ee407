#pragma once

#include "ScreenRecordingSettings.h"
#include "Settings.h"
#include "uProtocol.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class THeaderLine;
class THeadsetVolume;
class TRecordingMenu;
class TLogDlg;
class TNUV_TALVClient;

// The status line's link-state texts, copied from messages 1 to 4 while the units start, before
// the language file is read: the status line always shows the built-in wording.
void InitializeMainFormUnit();
const std::array<QString, 4>& LinkStateTexts();

// The frame of the whole program: it covers the screen, holds the archive and control windows
// as child windows in its client area, shows the system's state in the header line and the
// status line, and opens every function through the popup menus under the header's sections.
// Its creation runs the log-in, the first connection and the registration; it hosts the
// application protocol and receives the server link's notifications.
class TZOLForm : public QMainWindow, public TProtocolHost
{
    Q_OBJECT
public:
    static constexpr int kStatusInterval = 250;
    static constexpr int kHeaderInterval = 500;
    static constexpr int kReconnectInterval = 2000;
    static constexpr int kReRecordInterval = 2000;
    static constexpr int kNodeTickInterval = 1000;
    static constexpr int kBarHeight = 30;
    static constexpr int kExitConfirmSeconds = 10;
    // A link failure stays in the info panel while the reconnect attempts go on failing.
    static constexpr int kLinkFailureInfoMs = 2 * kReconnectInterval + kStatusInterval;
    static constexpr int kStatusPanelCount = 5;
    static constexpr int kStatusTextLimit = 255;

    // Runs the creation sequence: settings, login dialog, connection, registration. When the
    // login dialog is cancelled the process ends at once (see SetProcessEndHooks); the window
    // then stays empty and LoginCancelled() is true.
    explicit TZOLForm(QWidget* parent = nullptr);
    ~TZOLForm() override;

    bool LoginCancelled() const { return m_loginCancelled; }

    QMdiArea* ClientArea() const { return m_clientArea; }
    // Puts a window into the client area as a child window and returns its frame there.
    QMdiSubWindow* AddChildWindow(QWidget* window, Qt::WindowFlags flags = {});

    // Outer bounds including the window frame: the screen plus 4 pixels on every side, so the
    // frame lies outside the screen and the caption stays visible at the top.
    void CoverScreen(const QSize& screen);
    // Places the control window over the free part of the client area.
    void FitControlWindow(QWidget* controlWindow);
    void FitControlWindow();
    // Header and status line at their height (true) or hidden (full screen).
    void ShowBars(bool visible);
    bool HeaderVisible() const { return m_headerVisible; }
    void ShowVersion();
    QString VersionBoxText() const;

    TServerProtocol& Protocol() { return m_protocol; }
    TZOLSettings& Settings() { return m_settings; }
    THeaderLine* HeaderLine() const { return m_headerLine; }
    QStatusBar* StatusLine() const { return m_statusLine; }
    QString StatusPanelText(int panel) const;
    int StatusPanelWidth(int panel) const;
    QMenu* FunctionsMenu() const { return m_functionsMenu; }
    QMenu* ActiveRMTMenu() const { return m_activeRMTMenu; }
    QMenu* AudioRecordingMenu() const { return m_audioRecordingMenu; }
    QTimer& ReconnectTimer() { return m_reconnectTimer; }
    QStringList& RecordingStates() { return m_recordingStates; }
    TRecordingMenu* Recording() const { return m_recording; }

    QString InfoText() const { return m_infoText; }
    void SetInfo(const QString& text, int milliseconds);

    // How the process ends: at once (login cancelled, another server version) and in order (the
    // server announced another version). By default _exit(0) and QCoreApplication::quit();
    // tests install their own. Empty functions restore the defaults.
    static void SetProcessEndHooks(std::function<void()> endNow, std::function<void()> quit);

    // One run of each timer, for tests that do not want to wait for them.
    void StatusLineTick();
    void HeaderLineTick();
    void ReconnectTick();

    // Menu items and header clicks.
    void HeaderSectionClicked(int section);
    void OpenInterCom();
    // The floor board, over the other child windows (menu item and Ctrl+F3).
    void OpenBoard();
    void OpenReports();
    void ToggleFullScreen(bool fromMenu);
    void OpenArchive();
    void ChooseVolumeDevice(int kind);
    void OpenMixer();
    // The headset's volume control on the switch; null until the login is done.
    THeadsetVolume* HeadsetVolume() const { return m_headsetVolume.get(); }
    // How the desktop's mixer is opened when the sound card is chosen; empty restores the default.
    void SetSystemMixerOpener(std::function<void()> open) { m_openSystemMixer = std::move(open); }
    void EditParameters();
    // The screen recordings' settings the parameters dialog shows, and where its new ones go
    // (applied at once); without them the dialog shows what the settings file holds.
    void SetScreenRecordingHooks(std::function<TScreenRecordingSettings()> current,
                                 std::function<void(const TScreenRecordingSettings&)> apply);

    // TProtocolHost
    bool MessageDlg(const QString& text, DialogKind kind, uint8_t buttons, int timeoutSeconds) override;
    std::optional<TLoginAnswer> AskLogin(const QString& serverAddress) override;
    bool ConnectServer(const QString& address) override;
    void ReconnectSameServer() override;
    QString ConnectedServerName() override;
    void SetCaption(const QString& caption) override;
    void Beep() override;
    void EndProcessNow() override;
    void QuitApplication() override;
    void RefreshIntercom() override;
    void ClearControlPicture() override;
    void StopControl() override;
    void StopAllRecordings() override;
    void StartReconnectTimer() override;
    void Defer(std::function<void()> work) override;

signals:
    // The window accepted a close: the program's message loop ends.
    void closed();
    // Hooks for the supervision, archive and volume windows.
    void intercomRefreshRequested();
    void controlPictureClearRequested();
    void stopControlRequested();
    void stopAllRecordingsRequested();
    void volumeWindowRequested();
    void boardRequested();
    // The wallboard "Табло", a window of its own.
    void wallboardRequested();
    void reportsRequested();
    // The header line's 500-ms tick, for whatever blinks with it (the alerts).
    void headerLineTicked(int32_t tick);
    void alertsDialogRequested();
    // A server message after the protocol has dispatched it (a message the protocol took over
    // arrives empty): the board follows the node messages here.
    void serverMessageHandled(const QByteArray& payload);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The screen CoverScreen was asked to cover and the frame thickness it knew of then; a window
    // manager frames the window only after it is shown, and the bounds are redone once it has.
    QSize m_coveredScreen;
    QSize m_coverFrameExtra;
    int m_coverChecks = 0;
    void CoverScreenWhenFramed();
    // Where CoverScreen put the window; a window manager that moves, maximises or restores it is
    // followed by covering the screen again.
    QPoint m_coverAt;
    bool m_recoverPending = false;
    QElapsedTimer m_recoverWindow;
    int m_recoverCount = 0;
    static constexpr int kMaxRecoversPerSecond = 5;
    void KeepCoveringScreen();
    // The control window FitControlWindow keeps to the client area's size.
    QPointer<QWidget> m_fittedControl;

    void BuildControls();
    void BuildMenus();
    void RunCreation();
    std::optional<TLoginAnswer> RunLoginDialog(TLogDlg& dialog);
    void PopupUnderSection(QMenu* menu, int section);
    QString HeadsetText() const;
    // A failed attempt or a lost link of the server link in use: to the log and the info panel.
    void ReportLinkFailure(uint64_t generation);
    // The caption names the server by its host until the resolver, asked off this thread, answers.
    void LookUpServerName(const QString& host);
    void ShowServerName(const QString& host, const QString& name);

    TServerProtocol m_protocol;
    TZOLSettings m_settings;

    QMdiArea* m_clientArea = nullptr;
    THeaderLine* m_headerLine = nullptr;
    QStatusBar* m_statusLine = nullptr;
    std::array<QLabel*, kStatusPanelCount> m_panels{};
    QMenu* m_functionsMenu = nullptr;
    QMenu* m_activeRMTMenu = nullptr;
    QMenu* m_audioRecordingMenu = nullptr;
    QAction* m_miFullScreen = nullptr;
    QAction* m_miSoundCard = nullptr;
    QAction* m_miBLK = nullptr;

    QTimer m_statusLineTimer;
    QTimer m_headerLineTimer;
    QTimer m_reconnectTimer;
    QTimer m_checkForReRecordTimer;
    QTimer m_nodeTickTimer;
    int32_t m_headerTicks = 0;

    bool m_headerVisible = true;
    bool m_loginCancelled = false;
    bool m_closeConfirmed = false;
    bool m_askingToClose = false;
    bool m_lookingUpServerName = false;
    int m_statusHeight = kBarHeight;
    // The font the status panels' widths were last measured in.
    QFont m_panelFont;
    QString m_infoText;
    int32_t m_infoTimeLeft = 0;
    QStringList m_recordingStates;
    std::unique_ptr<THeadsetVolume> m_headsetVolume;
    std::function<void()> m_openSystemMixer;
    std::function<TScreenRecordingSettings()> m_screenSettings;
    std::function<void(const TScreenRecordingSettings&)> m_applyScreenSettings;
    TRecordingMenu* m_recording = nullptr;
};

// The program's main window while it exists.
extern TZOLForm* ZOLForm;
