#pragma once

#include <QProxyStyle>

class QMenu;

// The popup menus' look: their pictures come from a list of 24 x 24 images, so every item is at
// least 24 pixels high and pictures are drawn at that size, whether or not an item has one. Style
// sheets cannot promise this: not every widget style honours their item heights.
class TMenuItemStyle : public QProxyStyle
{
    Q_OBJECT
public:
    static constexpr int kImageSize = 24;

    // A fresh instance of the application's style underneath, owned by parent.
    explicit TMenuItemStyle(QObject* parent);

    // Gives menu (and the submenus it has now) this style.
    void Apply(QMenu* menu);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    // An unticked item is drawn as one that cannot be ticked: no empty box or circle.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
