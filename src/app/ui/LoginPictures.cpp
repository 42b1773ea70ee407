#include "LoginPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QColor kDeepBlue(0x0b, 0x2a, 0x5b);
const QColor kSeaBlue(0x1d, 0x6f, 0xa3);
const QColor kSignal(0xf2, 0xb7, 0x05);

// A headset seen from the front: the band over the head, two ear cups and the microphone boom.
void drawHeadset(QPainter& p, const QRectF& box, const QColor& colour)
{
    const qreal w = box.width();
    const qreal h = box.height();
    QPen pen(colour, w * 0.09, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF band(box.left() + w * 0.15, box.top() + h * 0.08, w * 0.7, h * 0.8);
    p.drawArc(band, 0 * 16, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(box.left() + w * 0.06, box.top() + h * 0.42, w * 0.2, h * 0.32), w * 0.06, w * 0.06);
    p.drawRoundedRect(QRectF(box.left() + w * 0.74, box.top() + h * 0.42, w * 0.2, h * 0.32), w * 0.06, w * 0.06);
    pen.setWidthF(w * 0.06);
    p.setPen(pen);
    QPainterPath boom;
    boom.moveTo(box.left() + w * 0.16, box.top() + h * 0.74);
    boom.quadTo(box.left() + w * 0.2, box.top() + h * 0.95, box.left() + w * 0.5, box.top() + h * 0.93);
    p.setBrush(Qt::NoBrush);
    p.drawPath(boom);
    p.setPen(Qt::NoPen);
    p.setBrush(kSignal);
    p.drawEllipse(QPointF(box.left() + w * 0.52, box.top() + h * 0.93), w * 0.07, w * 0.07);
}

} // namespace

QPixmap LoginBannerPicture()
{
    QPixmap pixmap(398, 78);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 398, 78);
    sky.setColorAt(0, kDeepBlue);
    sky.setColorAt(1, kSeaBlue);
    p.fillRect(pixmap.rect(), sky);

    // Lines of the switch running across the banner behind the text.
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    for (int i = 0; i < 6; ++i) {
        const int y = 10 + i * 12;
        p.drawLine(70, y, 398, y + (i % 2 ? 6 : -6));
    }

    QRadialGradient glow(38, 39, 34);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(38, 39), 34, 34);
    drawHeadset(p, QRectF(12, 12, 52, 52), Qt::white);
    return pixmap;
}

QPixmap OperatorIconPicture(bool female)
{
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = female ? QColor(0xa8, 0x32, 0x6e) : kSeaBlue;

    p.setPen(Qt::NoPen);
    p.setBrush(body);
    QPainterPath shoulders;
    shoulders.moveTo(4, 27);
    shoulders.cubicTo(4, 19, 9, 17, 14, 17);
    shoulders.cubicTo(19, 17, 24, 19, 24, 27);
    shoulders.closeSubpath();
    p.drawPath(shoulders);

    if (female) {
        p.setBrush(QColor(0x5a, 0x3a, 0x22));
        p.drawRoundedRect(QRectF(7.5, 4, 13, 15), 6, 6);
    }
    p.setBrush(QColor(0xf1, 0xc2, 0x9a));
    p.drawEllipse(QPointF(14, 10), 5.2, 6);

    p.setPen(QPen(QColor(0x22, 0x22, 0x22), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(7.5, 2.5, 13, 13), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x22, 0x22, 0x22));
    p.drawRoundedRect(QRectF(6.5, 8, 3, 5), 1, 1);
    p.drawRoundedRect(QRectF(18.5, 8, 3, 5), 1, 1);
    p.setPen(QPen(QColor(0x22, 0x22, 0x22), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 13), QPointF(11.5, 16));
    return pixmap;
}

QIcon LoginWindowIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kDeepBlue);
        p.drawEllipse(QRectF(0, 0, size, size));
        drawHeadset(p, QRectF(size * 0.18, size * 0.16, size * 0.64, size * 0.64), Qt::white);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
