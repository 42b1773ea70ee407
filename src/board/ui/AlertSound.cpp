#include "AlertSound.h"

#include "QtAudioOutput.h"
#include "WaveHeader.h"

#include <QFile>
#include <QTimer>
#include <cstring>

namespace {
// Longer than any shipped sound; the output is closed after it so the sound server's stream
// does not stay open between alerts.
constexpr int kCloseAfterMs = 3000;
} // namespace

TAlertSound::TAlertSound(Busy recordingPlaying, TAudioOutputFactory factory, QObject* parent)
    : QObject(parent), m_busy(std::move(recordingPlaying)), m_factory(std::move(factory))
{
    if (!m_factory)
        m_factory = [](int rate, int channels) -> std::unique_ptr<TAudioOutput> {
            return std::make_unique<TQtAudioOutput>(ArchiveAudioDevice(), rate, channels);
        };
    for (int i = 0; i < kAlertRuleCount; ++i) {
        QFile file(QStringLiteral(":/alerts/") + AlertRuleWord(AlertRule(i)) + QStringLiteral(".wav"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const auto layout = wavheader::Layout(bytes, bytes.size());
        // Shipped as mono 16-bit PCM; anything else is a packaging fault and stays silent.
        if (!layout || layout->FormatTag != wavheader::kPcm || layout->Channels != 1 || layout->BitsPerSample != 16 ||
            layout->DataOffset + layout->DataBytes > bytes.size())
            continue;
        std::vector<int16_t>& frames = m_frames[size_t(i)];
        frames.resize(size_t(layout->DataBytes / 2));
        std::memcpy(frames.data(), bytes.constData() + layout->DataOffset, frames.size() * 2);
        m_rates[size_t(i)] = int(layout->SampleRate);
    }
}

TAlertSound::~TAlertSound() = default;

bool TAlertSound::OnAlert(const AlertRecord& alert, const TAlertSettings& settings)
{
    if (alert.What != AlertRecord::Change::Raised || alert.Resumed || !settings.SoundOn(alert.Rule))
        return false;
    return Play(alert.Rule);
}

bool TAlertSound::Play(AlertRule rule)
{
    if ((m_busy && m_busy()) || m_frames[size_t(rule)].empty())
        return false;
    m_output.reset();
    m_playing = m_frames[size_t(rule)];
    m_position = 0;
    std::unique_ptr<TAudioOutput> output = m_factory(m_rates[size_t(rule)], 1);
    if (!output)
        return false;
    const bool started = output->Start([this](int16_t* out, int64_t frames) -> int64_t {
        // After the sound: silence, so the output never runs dry before it is closed.
        for (int64_t i = 0; i < frames; ++i)
            out[i] = m_position < m_playing.size() ? m_playing[m_position++] : int16_t(0);
        return frames;
    });
    if (!started)
        return false;
    m_output = std::move(output);
    ++m_played;
    TAudioOutput* sounding = m_output.get();
    QTimer::singleShot(kCloseAfterMs, this, [this, sounding] {
        if (m_output.get() == sounding)
            m_output.reset();
    });
    return true;
}
