#pragma once

#include "ScreenRecordingSettings.h"
#include "Settings.h"

#include <QDialog>

#include <functional>

inline constexpr int SettingsErrorTimeoutSeconds = 30;

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Makes a failed write of the settings show "Unable to write to <file>" once in an error
// message dialog that closes itself after timeoutSeconds, so that an unattended start-up goes
// on. The main window installs it at its creation.
void InstallSettingsErrorDialog(int timeoutSeconds = SettingsErrorTimeoutSeconds);

// The parameters dialog ("Параметры", F9): the reserve server, the two screen-view settings and
// the recording of the recorded workstations' screens. Its first part is not translated by the
// language file; the screen recording group takes its texts from the message table.
class TfmZOLParams : public QDialog
{
    Q_OBJECT
public:
    explicit TfmZOLParams(QWidget* owner = nullptr);

    void SetReserveServer(const QString& address);
    // The edit's text without blanks around it; blanks only give an empty address, which turns
    // the reserve server off.
    QString ReserveServer() const;
    void SetTCPScreenUse(bool use);
    bool TCPScreenUse() const;
    void SetGreyscale(bool greyscale);
    bool Greyscale() const;
    void SetScreenRecording(const TScreenRecordingSettings& settings);
    // The group's values; the folder without blanks around it, empty giving the default.
    TScreenRecordingSettings ScreenRecording() const;

    // Why the values cannot be taken (empty: they can). OK shows it in an error message and keeps
    // the dialog open; without a check every value is taken.
    using TCheck = std::function<QString(const TScreenRecordingSettings&)>;
    void SetCheck(TCheck check) { m_check = std::move(check); }

    // One editing from the functions menu: the dialog shows settings, and on OK they take its
    // values and are written (a failed write is reported through the settings error hook and
    // the new values are still used). True when the dialog was confirmed.
    static bool Edit(QWidget* owner, TZOLSettings& settings, const QString& fileName = SettingsFileName());
    // The same with the screen recording group: screens takes its values on OK. dataDir is the
    // folder a relative screen folder is under; the recordings' archive folder is read from the
    // settings file, as the archive window keeps it, so that screen files never go there.
    static bool Edit(QWidget* owner, TZOLSettings& settings, TScreenRecordingSettings& screens, const QString& dataDir,
                     const QString& fileName = SettingsFileName());

private:
    void TryAccept();

    TCheck m_check;
    QFrame* m_pMain;
    QLabel* m_lbResKernWS;
    QLineEdit* m_edResKernWS;
    QCheckBox* m_cbTCPScreen;
    QCheckBox* m_cbGreyscale;
    QGroupBox* m_gbScreens;
    QCheckBox* m_cbScreenRec;
    QLineEdit* m_edScreenDir;
    QSpinBox* m_seScreenRate;
    QSpinBox* m_seScreenLinks;
    QSpinBox* m_seScreenKeep;
    QFrame* m_pSep;
    QPushButton* m_btOK;
    QPushButton* m_btCancel;
};
