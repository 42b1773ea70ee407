#pragma once

// Screen control against the simulator and its screen servers in this process: the demo with
// this process's own workstation addresses, the control menu chosen from, and what was sent.
#include "E2EFixture.h"

#include "ActiveRMTs.h"
#include "BLK.h"
#include "ControlMenu.h"
#include "IntBytes.h"
#include "SimScreen.h"
#include "SimServer.h"
#include "ZolProgram.h"
#include "fmCtrl.h"
#include "fmMain.h"

#include <QAction>
#include <QBuffer>
#include <QImageReader>
#include <QMenu>
#include <QTest>

#include <unistd.h>

inline constexpr int kWaitMs = 15000;

// Loopback addresses of this process's simulated workstations: any 127.x.y.z is this machine,
// and a second octet from 128 up never meets the demo's 127.0.1.N.
inline QString OperatorAddress(int32_t ws)
{
    const pid_t pid = getpid();
    return QStringLiteral("127.%1.%2.%3").arg(128 + ((pid >> 8) & 0x7f)).arg(pid & 0xff).arg(ws);
}

inline QByteArray Bytes32(int32_t v)
{
    return IntBytes(v);
}

inline QImage QtReading(const QByteArray& bitmap)
{
    QBuffer buffer;
    buffer.setData(bitmap);
    QImageReader reader(&buffer, "bmp");
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

inline QImage Greyed(QImage image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const int v = (qBlue(c) + qGreen(c) + qRed(c)) / 3;
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

inline int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c)
            n += (x.pixel(c, r) & 0xffffff) != (y.pixel(c, r) & 0xffffff);
    return n;
}

class ScreenE2E : public SimFixture
{
protected:
    ScreenE2E() : SimFixture(kWaitMs) {}

    // The screen servers go before the simulator they serve.
    void StopServers() override
    {
        m_screens.reset();
        m_sim.reset();
    }

    // The demo with this process's own workstation addresses and screen servers.
    void StartSimulator(talvsim::SimConfig config, const QByteArray& iniExtra = {},
                        talvsim::ScreenOptions screen = SmallScreens())
    {
        for (talvsim::SimOperator& op : config.operators)
            op.address = OperatorAddress(op.workstation);
        config.churnSeconds = 0;
        config.presenceSeconds = 0;
        ASSERT_NO_FATAL_FAILURE(SimFixture::StartSimulator(std::move(config), "[Common]\r\n" + iniExtra));
        m_screens = std::make_unique<talvsim::SimScreens>(*m_sim, screen);
        m_screens->sync();
    }
    static talvsim::ScreenOptions SmallScreens()
    {
        talvsim::ScreenOptions o;
        o.width = 320;
        o.height = 240;
        o.imagesPerSecond = 10;
        return o;
    }

    void StartLoggedIn()
    {
        ASSERT_NO_FATAL_FAILURE(LogIn());
        // The list of workstations and the headset have arrived.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveRMTs().Count() > 0; }, kWaitMs));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return BLK && BLK->HeadsetNode >= 0 && BLK->IsMine(BLK->HeadsetNode); }, kWaitMs));
    }

    TmdichControl& Window() { return *m_program->ControlWindow(); }

    // Opens the control menu from the header and returns what it holds.
    QList<QList<QAction*>> OpenMenu()
    {
        Main().HeaderSectionClicked(1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Main().ActiveRMTMenu()->isVisible(); }, kWaitMs));
        return Window().ControlMenu()->Columns();
    }
    void CloseMenu() { Main().ActiveRMTMenu()->close(); }

    // Chooses "N (operator) name" in column 0 (control) or 1 (accompany).
    void Choose(int32_t ws, int column)
    {
        const auto columns = OpenMenu();
        ASSERT_EQ(columns.size(), 2);
        QAction* item = nullptr;
        for (QAction* a : columns[column])
            if (a->text().startsWith(QString::number(ws) + u' '))
                item = a;
        ASSERT_TRUE(item) << ws;
        CloseMenu();
        item->trigger();
    }

    bool WaitImages(int more)
    {
        const int target = Window().ImagesShown() + more;
        return QTest::qWaitFor([&] { return Window().ImagesShown() >= target; }, kWaitMs);
    }
    static QByteArray Control(int32_t ws, uint8_t mode) { return QByteArray(1, char(27)) + Bytes32(ws) + char(mode); }

    std::unique_ptr<talvsim::SimScreens> m_screens;
};
