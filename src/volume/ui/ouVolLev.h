#pragma once

#include "VolumeControlDevice.h"

#include <QTimer>
#include <QWidget>

#include <span>
#include <vector>

class QLabel;
class QSlider;

// The volume control's own window: borderless with a shadow, a title strip and one column per
// channel with the channel's name, a balance slider when the channel has a balance range, and a
// vertical volume slider with the level it stands for in decibels under it. It only shows the
// device's positions and hands it the user's moves; Esc hides it.
class TouVolLev : public QWidget
{
    Q_OBJECT
public:
    // The design's sizes, for a screen 1024 pixels wide.
    static constexpr int kColumnWidth = 100;
    static constexpr int kShadow = 10;
    static constexpr int kHeight = 250;
    static constexpr int kTitleHeight = 30;
    static constexpr int kLabelHeight = 25;
    static constexpr int kBalanceHeight = 35;
    static constexpr int kVolumeWidth = 35;
    // The volume slider's top, from the column's top, with and without a balance slider.
    static constexpr int kVolumeTopUnderBalance = 70;
    static constexpr int kVolumeTop = 35;
    static constexpr int kVolumeBottomGap = 10;
    static constexpr int kDbHeight = 20;
    static constexpr int kFontPoints = 12;
    static constexpr int kHoldCheckInterval = 100;
    static constexpr int kTitleMessage = 73;

    TouVolLev(std::span<const TVolumeChannel> channels, int32_t userValue, TVolumeControlDevice::Callback callback,
              TVolumeControlDevice::Clock clock = {});

    TVolumeControlDevice& Device() { return m_device; }
    QLabel* Title() const { return m_title; }
    QLabel* NameLabel(int channel) const;
    QLabel* DbLabel(int channel) const;
    QSlider* VolumeSlider(int channel) const;
    // The position the volume slider shows, 0 at the top. The slider itself counts from the
    // bottom, so that its filled part grows with the volume.
    int VolumeSliderPosition(int channel) const;
    QSlider* BalanceSlider(int channel) const;
    // The screen width / 1024 below 1024 pixels, else 1.
    double Scale() const { return m_scale; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Column
    {
        QWidget* frame = nullptr;
        QLabel* name = nullptr;
        QSlider* balance = nullptr;
        QSlider* volume = nullptr;
        QLabel* db = nullptr;
    };

    int Scaled(int designPixels) const;
    void BuildColumn(int channel);
    void ShowPositions(int channel);
    void ShowDb(int channel);
    static int SliderValue(int position);

    TVolumeControlDevice m_device;
    double m_scale = 1.0;
    QLabel* m_title = nullptr;
    std::vector<Column> m_columns;
    QTimer m_holdTimer;
};
