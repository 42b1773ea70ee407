#pragma once

#include "Settings.h"

#include <QDialog>

inline constexpr int SettingsErrorTimeoutSeconds = 30;

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// Makes a failed write of the settings show "Unable to write to <file>" once in an error
// message dialog that closes itself after timeoutSeconds, so that an unattended start-up goes
// on. The main window installs it at its creation.
void InstallSettingsErrorDialog(int timeoutSeconds = SettingsErrorTimeoutSeconds);

// The parameters dialog ("Параметры", F9): the reserve server and the two screen-view settings.
// It is not translated by the language file.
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

    // One editing from the functions menu: the dialog shows settings, and on OK they take its
    // values and are written (a failed write is reported through the settings error hook and
    // the new values are still used). True when the dialog was confirmed.
    static bool Edit(QWidget* owner, TZOLSettings& settings, const QString& fileName = SettingsFileName());

private:
    QFrame* m_pMain;
    QLabel* m_lbResKernWS;
    QLineEdit* m_edResKernWS;
    QCheckBox* m_cbTCPScreen;
    QCheckBox* m_cbGreyscale;
    QFrame* m_pSep;
    QPushButton* m_btOK;
    QPushButton* m_btCancel;
};
