// The archive window's listening keys as a supervisor types them: a real X server with a window
// manager delivers them to the real window, whose focus is in the list of recordings.
#include "X11Session.h"

#include "../archive/FakePlayer.h"
#include "E2EFixture.h"
#include "LkAudio.h"
#include "Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 10000;

class ArchiveKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X11();
        ASSERT_TRUE(m_dir.isValid() && m_ini.isValid());
        for (const char* name : {"1_20260314090000000_0_a100", "2_20260314100000000_0_a200"})
            WriteFile(m_dir.filePath(QLatin1String(name) + QStringLiteral(".wav")), QByteArray(100, '\0'));
        SetSettingsFileName(m_ini.filePath(QStringLiteral("zol.ini")));
        WriteFile(m_ini.filePath(QStringLiteral("zol.ini")),
                  QStringLiteral("[AUDIOPLAY]\nAUDIODIRECTORY=%1\n").arg(m_dir.path()).toUtf8());
        m_player = new TFakePlayer;
        m_player->DefaultLength = 60000;
        m_window = std::make_unique<TfmLkAudio>(nullptr, m_player);
        m_window->resize(1000, 700);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        ASSERT_TRUE(m_window->WaitForWork());
        const QStringList activate = {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                      QString::number(m_window->winId())};
        ASSERT_TRUE(QTest::qWaitFor([&] { return X11Session::Xdotool(activate); }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == m_window.get(); }, kWaitMs));
        m_window->vtFiles->setFocus();
        m_window->vtFiles->selectRow(0);
    }
    void TearDown() override
    {
        m_window.reset();
        SetSettingsFileName(QString());
    }
    // Types one key (an xdotool key name, with modifiers as "shift+Right") and lets it arrive.
    void Type(const char* key, const std::function<bool()>& arrived)
    {
        ASSERT_TRUE(X11Session::Xdotool({QStringLiteral("key"), QLatin1String(key)})) << key;
        EXPECT_TRUE(QTest::qWaitFor(arrived, kWaitMs))
            << key << ": " << m_player->Journal.join(u',').toStdString() << " at " << m_player->Position();
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_ini;
    TFakePlayer* m_player = nullptr;
    std::unique_ptr<TfmLkAudio> m_window;
};

TEST_F(ArchiveKeys, SpaceArrowsHomeEndLoopAndSpeed)
{
    using S = TArchivePlayer::State;
    Type("space", [&] { return m_player->GetState() == S::Playing; });
    m_player->SetPosition(12000);
    const struct
    {
        const char* key;
        int64_t to;
    } jumps[] = {{"Right", 17000},      {"shift+Right", 18000}, {"Left", 13000},
                 {"shift+Left", 12000}, {"End", 60000},         {"Home", 0}};
    for (const auto& j : jumps)
        Type(j.key, [&] { return m_player->Position() == j.to; });
    EXPECT_EQ(m_window->CurrentRow(), 0);

    m_player->SetPosition(2000);
    Type("bracketleft", [&] { return m_window->Loop().HasStart(); });
    m_player->SetPosition(4000);
    Type("bracketright", [&] { return m_window->Loop().Active(); });
    EXPECT_EQ(m_window->Loop().Start(), 2000);
    EXPECT_EQ(m_window->Loop().End(), 4000);
    // Played on past the end, it goes round.
    m_player->SetPosition(4050);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_player->Position() == 2000; }, kWaitMs));
    Type("backslash", [&] { return !m_window->Loop().HasStart(); });

    Type("plus", [&] { return m_player->Tempo == 1.25; });
    Type("KP_Subtract", [&] { return m_player->Tempo == 1.0; });
    Type("minus", [&] { return m_player->Tempo == 0.75; });

    Type("space", [&] { return m_player->GetState() == S::Paused; });
    const int64_t paused = m_player->Position();
    Type("Right", [&] { return m_player->Position() == paused + 5000; });
    EXPECT_EQ(m_player->GetState(), S::Paused);
}

TEST_F(ArchiveKeys, ABoxBeingTypedInKeepsSpaceAndTheArrows)
{
    m_window->cbByOperator->setChecked(true);
    m_window->CriteriaClicked();
    m_window->edWaveOper->setFocus();
    m_window->edWaveOper->clear();
    Type("1", [&] { return m_window->edWaveOper->text() == QStringLiteral("1"); });
    Type("2", [&] { return m_window->edWaveOper->text() == QStringLiteral("12"); });
    Type("Left", [&] { return m_window->edWaveOper->cursorPosition() == 1; });
    Type("space", [] { return true; });
    Type("3", [&] { return m_window->edWaveOper->text() == QStringLiteral("132"); });
    EXPECT_EQ(m_player->GetState(), TArchivePlayer::State::NotReady);
}

} // namespace
