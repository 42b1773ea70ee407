#include "fmSetup.h"

#include "FileLocations.h"
#include "FontUtils.h"
#include "IniFile.h"
#include "IniText.h"
#include "ScreenRecText.h"
#include "ScreenRecorder.h"
#include "dveDialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>

namespace {

constexpr int kClientWidth = 385;
// The first part's height; the screen recording group and the buttons follow.
constexpr int kFirstPartHeight = 86;
constexpr int kGroupHeight = 150;
constexpr int kMainHeight = kFirstPartHeight + kGroupHeight + 8;
constexpr int kClientHeight = kMainHeight + 40;
// Where the archive window keeps the recordings' folder in the same file.
constexpr char16_t kArchiveSection[] = u"AUDIOPLAY";
constexpr char16_t kArchiveDirectoryKey[] = u"AUDIODIRECTORY";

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

    m_pMain = make<QFrame>(this, "pMain", QRect(0, 0, kClientWidth, kMainHeight));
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

    m_gbScreens = make<QGroupBox>(m_pMain, "gbScreens", QRect(8, kFirstPartHeight, kClientWidth - 16, kGroupHeight));
    m_gbScreens->setTitle(ScreenRecText(451));
    m_cbScreenRec = make<QCheckBox>(m_gbScreens, "cbScreenRec", QRect(8, 20, 350, 17));
    m_cbScreenRec->setText(ScreenRecText(452));
    const auto row = [this](int y, const char* labelName, int text, QWidget* field) {
        QLabel* label = make<QLabel>(m_gbScreens, labelName, QRect(8, y + 4, 0, 0));
        label->setText(ScreenRecText(text));
        label->adjustSize();
        label->setBuddy(field);
    };
    m_edScreenDir = make<QLineEdit>(m_gbScreens, "edScreenDir", QRect(111, 44, 247, 21));
    row(44, "lbScreenDir", 453, m_edScreenDir);
    const auto spin = [this](const char* name, int y, int low, int high) {
        auto* box = make<QSpinBox>(m_gbScreens, name, QRect(288, y, 70, 21));
        box->setRange(low, high);
        box->setToolTip(QStringLiteral("%1 … %2").arg(low).arg(high));
        return box;
    };
    m_seScreenRate = spin("seScreenRate", 70, 1, TScreenRecorder::kMaxRate);
    row(70, "lbScreenRate", 454, m_seScreenRate);
    m_seScreenLinks = spin("seScreenLinks", 96, 1, TScreenRecordingSettings::kMaxLinks);
    row(96, "lbScreenLinks", 455, m_seScreenLinks);
    m_seScreenKeep = spin("seScreenKeep", 122, 0, TScreenRecordingSettings::kMaxKeepDays);
    row(122, "lbScreenKeep", 456, m_seScreenKeep);
    SetScreenRecording(TScreenRecordingSettings());

    m_pSep = make<QFrame>(this, "pSep", QRect(0, kMainHeight, kClientWidth, 2));
    m_pSep->setFrameShape(QFrame::HLine);
    m_pSep->setFrameShadow(QFrame::Sunken);

    m_btOK = make<QPushButton>(this, "btOK", QRect(212, kMainHeight + 8, 80, 25));
    m_btOK->setText(QStringLiteral("ОК"));
    m_btOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    m_btOK->setDefault(true);
    connect(m_btOK, &QPushButton::clicked, this, &TfmZOLParams::TryAccept);

    m_btCancel = make<QPushButton>(this, "btCancel", QRect(298, kMainHeight + 8, 80, 25));
    m_btCancel->setText(QStringLiteral("Отмена"));
    m_btCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_btCancel->setAutoDefault(false);
    connect(m_btCancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(m_edResKernWS, m_cbTCPScreen);
    setTabOrder(m_cbTCPScreen, m_cbGreyscale);
    setTabOrder(m_cbGreyscale, m_cbScreenRec);
    setTabOrder(m_cbScreenRec, m_edScreenDir);
    setTabOrder(m_edScreenDir, m_seScreenRate);
    setTabOrder(m_seScreenRate, m_seScreenLinks);
    setTabOrder(m_seScreenLinks, m_seScreenKeep);
    setTabOrder(m_seScreenKeep, m_btOK);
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

void TfmZOLParams::SetScreenRecording(const TScreenRecordingSettings& settings)
{
    m_cbScreenRec->setChecked(settings.Enabled);
    m_edScreenDir->setText(settings.Directory);
    m_seScreenRate->setValue(settings.Rate);
    m_seScreenLinks->setValue(settings.Links);
    m_seScreenKeep->setValue(settings.KeepDays);
}

TScreenRecordingSettings TfmZOLParams::ScreenRecording() const
{
    TScreenRecordingSettings s;
    s.Enabled = m_cbScreenRec->isChecked();
    const QString dir = m_edScreenDir->text().trimmed();
    s.Directory = dir.isEmpty() ? QString::fromLatin1(TScreenRecordingSettings::kDefaultDirectory) : dir;
    s.Rate = m_seScreenRate->value();
    s.Links = m_seScreenLinks->value();
    s.KeepDays = m_seScreenKeep->value();
    return s;
}

void TfmZOLParams::TryAccept()
{
    const QString problem = m_check ? m_check(ScreenRecording()) : QString();
    if (problem.isEmpty()) {
        accept();
        return;
    }
    TimedMessageDlg(problem, dkError, mbOK, 0, mrOk);
    m_edScreenDir->setFocus();
    m_edScreenDir->selectAll();
}

bool TfmZOLParams::Edit(QWidget* owner, TZOLSettings& settings, TScreenRecordingSettings& screens,
                        const QString& dataDir, const QString& fileName)
{
    TfmZOLParams dialog(owner);
    dialog.SetReserveServer(settings.ReserveServerAddress);
    dialog.SetTCPScreenUse(settings.TCPScreenUse);
    dialog.SetGreyscale(settings.Greyscale);
    dialog.SetScreenRecording(screens);
    FileLocations locations = ProgramLocations();
    locations.dataDir = dataDir;
    const QString archive = ResolveArchiveDirectory(
        TIniFile(fileName).ReadString(
            kArchiveSection, kArchiveDirectoryKey,
            TIniFile(SystemSettingsFileName()).ReadString(kArchiveSection, kArchiveDirectoryKey)),
        locations);
    dialog.SetCheck([dataDir, archive](const TScreenRecordingSettings& s) {
        return ScreenRecordingSettingsProblem(s, ResolveScreenDirectory(s.Directory, dataDir), archive);
    });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings.ReserveServerAddress = dialog.ReserveServer();
    settings.TCPScreenUse = dialog.TCPScreenUse();
    settings.Greyscale = dialog.Greyscale();
    screens = dialog.ScreenRecording();
    // One report at most: the second group stops where the first one failed.
    if (WriteSettings(settings, fileName))
        WriteScreenRecordingSettings(screens, fileName);
    return true;
}

bool TfmZOLParams::Edit(QWidget* owner, TZOLSettings& settings, const QString& fileName)
{
    const std::optional<IniText> ini = IniText::load(fileName);
    TScreenRecordingSettings screens = ini ? TScreenRecordingSettings::Read(*ini) : TScreenRecordingSettings();
    return Edit(owner, settings, screens, ProgramLocations().dataDir, fileName);
}

void InstallSettingsErrorDialog(int timeoutSeconds)
{
    SetSettingsErrorHook([timeoutSeconds](const QString& message) { TimedMessage(message, dkError, timeoutSeconds); });
}
