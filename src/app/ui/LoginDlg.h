#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog: operator identifier, password and server address. It only collects and
// checks them and keeps its server list in most-recently-used order; the caller reads the
// results after OK and stores the server address itself.
//
// Every control carries its design name as objectName (edID, edPassword, cbServer, btOK,
// btCancel, btOptions, ...), which is also how the language file and tests find them.
class TLogDlg : public QDialog
{
    Q_OBJECT
public:
    // A text of exactly "-" stands for the default (messages 67 and 68). With captionAsIs the
    // caption is captionText; otherwise it is title + " - " + the default caption, or the
    // design caption when title is empty. serverList is comma text, one item per address.
    TLogDlg(QWidget* owner, const QString& title, bool captionAsIs, const QString& captionText,
            const QString& bannerText, const QString& promptText, const QString& serverText, const QString& serverList,
            bool serverFixed, bool serverRowShown);

    static constexpr int DesignWidth = 398;
    static constexpr int DesignHeight = 263;

    // Results, read after OK.
    QString Identifier() const; // without blanks around it
    QString Password() const;   // as typed
    QString Server() const;     // as typed, not trimmed
    // The server list's items as comma text.
    QString ServerListText() const;

    bool ServerRowShown() const { return m_serverRowShown; }
    void SetServerRowShown(bool shown);
    bool ServerFixed() const { return m_serverFixed; }
    void SetServerFixed(bool fixed);
    bool FemaleIcon() const { return m_femaleIcon; }
    void SetFemaleIcon(bool female);

    // Enables OK exactly when the input can be confirmed; returns that.
    bool Validate();
    // The rule itself: the trimmed identifier is a signed 32-bit integer other than
    // -2147483647 and the trimmed server is neither empty nor "*".
    static bool IsValidInput(const QString& identifier, const QString& server);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnOK();
    void LayoutAnchored();

    QLabel* m_imBanner;
    QLabel* m_lLoginBanner;
    QFrame* m_pLineTop;
    QFrame* m_pFields;
    QLabel* m_imIconMale;
    QLabel* m_imIconFemale;
    QLabel* m_lLoginInfo;
    QLabel* m_lID;
    QLineEdit* m_edID;
    QLabel* m_lPassword;
    QLineEdit* m_edPassword;
    QLabel* m_lServer;
    QComboBox* m_cbServer;
    QFrame* m_pLine;
    QPushButton* m_btOK;
    QPushButton* m_btCancel;
    QPushButton* m_btOptions;

    QString m_defaultCaption;
    QString m_defaultBanner;
    QString m_defaultPrompt;
    bool m_serverRowShown = true;
    bool m_serverFixed = false;
    bool m_femaleIcon = false;
    int m_clientHeight = DesignHeight;
};
