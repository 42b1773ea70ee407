#include "MenuItemStyle.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyleOptionMenuItem>

TMenuItemStyle::TMenuItemStyle(QObject* parent) : QProxyStyle(QApplication::style()->name())
{
    setParent(parent);
}

void TMenuItemStyle::Apply(QMenu* menu)
{
    if (!menu)
        return;
    menu->setStyle(this);
    for (QAction* action : menu->actions())
        Apply(action->menu());
}

int TMenuItemStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_SmallIconSize && qobject_cast<const QMenu*>(widget))
        return kImageSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void TMenuItemStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuItem && item && item->checkType != QStyleOptionMenuItem::NotCheckable && !item->checked) {
        QStyleOptionMenuItem plain(*item);
        plain.checkType = QStyleOptionMenuItem::NotCheckable;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize TMenuItemStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item && item->menuItemType != QStyleOptionMenuItem::Separator)
            result.setHeight(std::max(result.height(), kImageSize));
    }
    return result;
}
