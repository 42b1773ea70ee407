#include "InterComSymbols.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr int kSize = 28;
const QRect kCell(0, 0, 50, 30);

// The symbol drawn in black on white into a 60 x 40 image whose cell is kCell (or another).
QImage Drawn(QChar symbol, const QRect& cell = kCell)
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawInterComSymbol(p, cell, cell.left() + 2, kSize, symbol, Qt::black);
    return image;
}

struct Ink
{
    int Count = 0;
    QRect Bounds;
};

Ink InkOf(const QImage& image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                ++ink.Count;
                ink.Bounds |= QRect(x, y, 1, 1);
            }
    return ink;
}

TEST(InterComSymbols, EachSymbolIsAPictureOfItsOwnInsideItsSquare)
{
    const QChar symbols[] = {u'J', u')', u'%'};
    QList<QImage> pictures;
    for (QChar s : symbols) {
        const QImage image = Drawn(s);
        const Ink ink = InkOf(image);
        // A real picture, not a dot and not a filled block.
        EXPECT_GT(ink.Count, kSize * 3) << char(s.unicode());
        EXPECT_LT(ink.Count, kSize * kSize * 3 / 4) << char(s.unicode());
        // Within the square of the row height minus two, two pixels from the cell's left edge,
        // centred vertically in the cell.
        EXPECT_TRUE(QRect(2, 1, kSize, kSize).contains(ink.Bounds))
            << char(s.unicode()) << ": " << ink.Bounds.x() << "," << ink.Bounds.y() << " " << ink.Bounds.width() << "x"
            << ink.Bounds.height();
        EXPECT_GE(ink.Bounds.width(), kSize * 2 / 3) << char(s.unicode());
        pictures << image;
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    EXPECT_NE(pictures[0], pictures[2]);
}

TEST(InterComSymbols, OtherCharactersDrawNothing)
{
    for (QChar s : {QChar(u' '), QChar(u'A'), QChar(u'j'), QChar(u'(')})
        EXPECT_EQ(InkOf(Drawn(s)).Count, 0) << char(s.unicode());
}

TEST(InterComSymbols, ClippedToTheCell)
{
    const QRect narrow(0, 0, 12, 10);
    for (QChar s : {QChar(u'J'), QChar(u')'), QChar(u'%')}) {
        const Ink ink = InkOf(Drawn(s, narrow));
        EXPECT_GT(ink.Count, 0) << char(s.unicode());
        EXPECT_TRUE(narrow.contains(ink.Bounds)) << char(s.unicode());
    }
}

} // namespace
