#include "fmSetup.h"

#include "FontUtils.h"
#include "dveDialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr int kClientWidth = 385;
constexpr int kClientHeight = 134;

template <typename W> W* make(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

} // namespace

TfmZOLParams::TfmZOLParams(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fmZOLParams"));
    setWindowTitle(QStringLiteral("Параметры ЗИРК"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(kClientWidth, kClientHeight);

    m_pMain = make<QFrame>(this, "pMain", QRect(0, 0, kClientWidth, 94));
    m_pMain->setFrameShape(QFrame::NoFrame);

    m_lbResKernWS = make<QLabel>(m_pMain, "lbResKernWS", QRect(12, 20, 0, 0));
    m_lbResKernWS->setText(QStringLiteral("Резервный сервер"));
    m_lbResKernWS->adjustSize();

    m_edResKernWS = make<QLineEdit>(m_pMain, "edResKernWS", QRect(119, 16, 253, 21));
    m_lbResKernWS->setBuddy(m_edResKernWS);

    m_cbTCPScreen = make<QCheckBox>(m_pMain, "cbTCPScreen", QRect(12, 44, 350, 17));
    m_cbTCPScreen->setText(QStringLiteral(" Использовать протокол TCP-IP (порт 25001) для связи с РМТ  "));

    m_cbGreyscale = make<QCheckBox>(m_pMain, "cbGreyscale", QRect(12, 64, 350, 17));
    m_cbGreyscale->setText(QStringLiteral(" Монохромное отображение экранов (оттенки серого)  "));

    m_pSep = make<QFrame>(this, "pSep", QRect(0, 94, kClientWidth, 2));
    m_pSep->setFrameShape(QFrame::HLine);
    m_pSep->setFrameShadow(QFrame::Sunken);

    m_btOK = make<QPushButton>(this, "btOK", QRect(212, 102, 80, 25));
    m_btOK->setText(QStringLiteral("ОК"));
    m_btOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    m_btOK->setDefault(true);
    connect(m_btOK, &QPushButton::clicked, this, &QDialog::accept);

    m_btCancel = make<QPushButton>(this, "btCancel", QRect(298, 102, 80, 25));
    m_btCancel->setText(QStringLiteral("Отмена"));
    m_btCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_btCancel->setAutoDefault(false);
    connect(m_btCancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(m_edResKernWS, m_cbTCPScreen);
    setTabOrder(m_cbTCPScreen, m_cbGreyscale);
    setTabOrder(m_cbGreyscale, m_btOK);
    setTabOrder(m_btOK, m_btCancel);
    m_edResKernWS->setFocus();

    FixFonts(this, false);

    const QSize screen = ScreenSize();
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
}

void TfmZOLParams::SetReserveServer(const QString& address)
{
    m_edResKernWS->setText(address);
}

QString TfmZOLParams::ReserveServer() const
{
    return m_edResKernWS->text().trimmed();
}

void TfmZOLParams::SetTCPScreenUse(bool use)
{
    m_cbTCPScreen->setChecked(use);
}

bool TfmZOLParams::TCPScreenUse() const
{
    return m_cbTCPScreen->isChecked();
}

void TfmZOLParams::SetGreyscale(bool greyscale)
{
    m_cbGreyscale->setChecked(greyscale);
}

bool TfmZOLParams::Greyscale() const
{
    return m_cbGreyscale->isChecked();
}

bool TfmZOLParams::Edit(QWidget* owner, TZOLSettings& settings, const QString& fileName)
{
    TfmZOLParams dialog(owner);
    dialog.SetReserveServer(settings.ReserveServerAddress);
    dialog.SetTCPScreenUse(settings.TCPScreenUse);
    dialog.SetGreyscale(settings.Greyscale);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings.ReserveServerAddress = dialog.ReserveServer();
    settings.TCPScreenUse = dialog.TCPScreenUse();
    settings.Greyscale = dialog.Greyscale();
    WriteSettings(settings, fileName);
    return true;
}

void InstallSettingsErrorDialog(int timeoutSeconds)
{
    SetSettingsErrorHook([timeoutSeconds](const QString& message) { TimedMessage(message, dkError, timeoutSeconds); });
}
