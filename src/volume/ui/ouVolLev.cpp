#include "ouVolLev.h"

#include "FontUtils.h"
#include "uTranslatorStrings.h"
#include "uTranslatorWorks.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegion>
#include <QSlider>

#include <cmath>

namespace {

constexpr int kDesignScreenWidth = 1024;
constexpr int kBalanceTickInterval = 5;

} // namespace

TouVolLev::TouVolLev(std::span<const TVolumeChannel> channels, int32_t userValue,
                     TVolumeControlDevice::Callback callback, TVolumeControlDevice::Clock clock)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      m_device(channels, userValue, std::move(callback), std::move(clock))
{
    setObjectName(QStringLiteral("ouVolLev"));
    const QSize screen = ScreenSize();
    if (screen.width() > 0 && screen.width() < kDesignScreenWidth)
        m_scale = double(screen.width()) / kDesignScreenWidth;

    QFont designFont(QStringLiteral("MS Sans Serif"));
    designFont.setPointSize(std::max(1, Scaled(kFontPoints)));
    setFont(designFont);

    const int count = m_device.ChannelCount();
    const QSize size(Scaled(kColumnWidth * count + kShadow), Scaled(kHeight));
    setFixedSize(size);
    move((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2);
    // The shadow strips lie outside the window's shape where they do not meet the face.
    const int shadow = Scaled(kShadow);
    setMask(QRegion(0, 0, size.width() - shadow, size.height() - shadow) +
            QRegion(shadow, shadow, size.width() - shadow, size.height() - shadow));

    m_title = new QLabel(Message(kTitleMessage), this);
    m_title->setObjectName(QStringLiteral("lTitle"));
    m_title->setGeometry(0, 0, size.width() - shadow, Scaled(kTitleHeight));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setAutoFillBackground(true);
    // The desktop has no caption colour of its own; the selection colours play its part.
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::Window, palette().color(QPalette::Active, QPalette::Highlight));
    titlePalette.setColor(QPalette::WindowText, palette().color(QPalette::Active, QPalette::HighlightedText));
    m_title->setPalette(titlePalette);
    QFont titleFont = font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    for (int i = 0; i < count; ++i)
        BuildColumn(i);
    m_device.SetPositionsSet([this](int channel) { ShowPositions(channel); });

    // The window sees the keys before its controls do.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    m_holdTimer.setInterval(kHoldCheckInterval);
    connect(&m_holdTimer, &QTimer::timeout, this, [this] { m_device.CheckHolds(); });
    m_holdTimer.start();

    TranslateForm(this);
    FixFonts(this);
}

int TouVolLev::Scaled(int designPixels) const
{
    return int(std::lround(designPixels * m_scale));
}

void TouVolLev::BuildColumn(int channel)
{
    const TVolumeChannel& c = m_device.Channel(channel);
    Column col;
    const int width = Scaled(kColumnWidth);
    const int height = Scaled(kHeight - kShadow - kTitleHeight);
    col.frame = new QWidget(this);
    col.frame->setObjectName(QStringLiteral("Column%1").arg(channel));
    col.frame->setGeometry(Scaled(kColumnWidth * channel), Scaled(kTitleHeight), width, height);

    col.name = new QLabel(c.Name, col.frame);
    col.name->setObjectName(QStringLiteral("lName%1").arg(channel));
    col.name->setGeometry(0, 0, width, Scaled(kLabelHeight));
    col.name->setAlignment(Qt::AlignCenter);

    const bool balanceShown = m_device.BalanceShown(channel);
    col.balance = new QSlider(Qt::Horizontal, col.frame);
    col.balance->setObjectName(QStringLiteral("tbBalance%1").arg(channel));
    col.balance->setGeometry(0, Scaled(kLabelHeight), width, Scaled(kBalanceHeight));
    col.balance->setRange(TVolumeControlDevice::kBalanceSliderMin, TVolumeControlDevice::kBalanceSliderMax);
    col.balance->setValue(m_device.BalancePosition(channel));
    col.balance->setTickPosition(QSlider::TicksBelow);
    col.balance->setTickInterval(kBalanceTickInterval);
    col.balance->setVisible(balanceShown);
    connect(col.balance, &QSlider::valueChanged, this,
            [this, channel](int value) { m_device.UserMovedBalance(channel, value); });

    // The level in decibels sits under the slider, which ends that much higher.
    const int top = Scaled(balanceShown ? kVolumeTopUnderBalance : kVolumeTop);
    const int dbTop = height - Scaled(kVolumeBottomGap + kDbHeight);
    col.volume = new QSlider(Qt::Vertical, col.frame);
    col.volume->setObjectName(QStringLiteral("tbVolume%1").arg(channel));
    col.volume->setGeometry((width - Scaled(kVolumeWidth)) / 2, top, Scaled(kVolumeWidth), dbTop - top);
    col.volume->setRange(TVolumeControlDevice::kVolumeSliderMin, TVolumeControlDevice::kVolumeSliderMax);
    col.volume->setValue(SliderValue(m_device.VolumePosition(channel)));
    col.volume->setTickPosition(QSlider::TicksBothSides);
    connect(col.volume, &QSlider::valueChanged, this, [this, channel](int value) {
        m_device.UserMovedVolume(channel, SliderValue(value));
        ShowDb(channel);
    });

    col.db = new QLabel(col.frame);
    col.db->setObjectName(QStringLiteral("lDb%1").arg(channel));
    col.db->setGeometry(0, dbTop, width, Scaled(kDbHeight));
    col.db->setAlignment(Qt::AlignCenter);

    m_columns.push_back(col);
    ShowDb(channel);
}

void TouVolLev::ShowPositions(int channel)
{
    if (channel < 0 || channel >= int(m_columns.size()))
        return;
    const Column& col = m_columns[size_t(channel)];
    // A report only moves the sliders; it must never come back as the user's move.
    {
        const QSignalBlocker blockBalance(col.balance);
        const QSignalBlocker blockVolume(col.volume);
        col.balance->setValue(m_device.BalancePosition(channel));
        col.volume->setValue(SliderValue(m_device.VolumePosition(channel)));
    }
    ShowDb(channel);
}

void TouVolLev::ShowDb(int channel)
{
    const Column& col = m_columns[size_t(channel)];
    col.db->setText(QStringLiteral("%1 дБ").arg(m_device.CurrentLevels(channel).Volume));
}

int TouVolLev::SliderValue(int position)
{
    // Position and value mirror each other within the same range.
    return TVolumeControlDevice::kVolumeSliderMin + TVolumeControlDevice::kVolumeSliderMax - position;
}

int TouVolLev::VolumeSliderPosition(int channel) const
{
    const QSlider* slider = VolumeSlider(channel);
    return slider ? SliderValue(slider->value()) : -1;
}

QLabel* TouVolLev::NameLabel(int channel) const
{
    return channel >= 0 && channel < int(m_columns.size()) ? m_columns[size_t(channel)].name : nullptr;
}

QLabel* TouVolLev::DbLabel(int channel) const
{
    return channel >= 0 && channel < int(m_columns.size()) ? m_columns[size_t(channel)].db : nullptr;
}

QSlider* TouVolLev::VolumeSlider(int channel) const
{
    return channel >= 0 && channel < int(m_columns.size()) ? m_columns[size_t(channel)].volume : nullptr;
}

QSlider* TouVolLev::BalanceSlider(int channel) const
{
    return channel >= 0 && channel < int(m_columns.size()) ? m_columns[size_t(channel)].balance : nullptr;
}

bool TouVolLev::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        hide();
        return true;
    }
    // The volume slider's top is the loudest: Home goes there and End to the bottom, whereas the
    // slider itself would take Home to its smallest value, which is drawn at the bottom.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        for (const Column& col : m_columns)
            if (watched == col.volume && (key == Qt::Key_Home || key == Qt::Key_End)) {
                col.volume->setValue(key == Qt::Key_Home ? col.volume->maximum() : col.volume->minimum());
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

void TouVolLev::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    const int shadow = Scaled(kShadow);
    painter.fillRect(QRect(shadow, height() - shadow, width() - shadow, shadow), Qt::black);
    painter.fillRect(QRect(width() - shadow, shadow, shadow, height() - shadow), Qt::black);
}
