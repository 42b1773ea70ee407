/*
 * Plays 16-bit sound by letting a Qt audio sink pull frames from a callback. Start wraps the
 * callback in a read-only device and hands it to a new sink, which then asks for data at its own
 * pace. Suspend, Resume and PlayedUs act on that sink and are harmless before Start.
 */
#include "QtAudioOutput.h"

#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

// Unbuffered: the sink reads only what it plays next, so no second's worth sits in a buffer of
// QIODevice's own. Pull never gives 0 frames (the keeper gives silence instead), which would make
// the sink idle and never read again.
class TQtAudioOutput::TPullDevice : public QIODevice
{
public:
    TPullDevice(TPull pull, int frameBytes) : m_pull(std::move(pull)), m_frameBytes(frameBytes) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Only whole frames are delivered: with 4-byte stereo frames, a request for 1023 bytes
        // gives 255 frames, or 1020 bytes.
        const int64_t frames = maxSize / m_frameBytes;
        return frames > 0 ? m_pull(reinterpret_cast<int16_t*>(data), frames) * m_frameBytes : 0;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    TPull m_pull;
    int m_frameBytes;
};

QAudioDevice ArchiveAudioDevice()
{
    // A name that matches no output falls through to the default device, which is null when there
    // is none; Start then returns false.
    const QByteArray wanted = qgetenv("PULSE_SINK");
    if (!wanted.isEmpty()) {
        for (const QAudioDevice& d : QMediaDevices::audioOutputs())
            if (d.id() == wanted)
                return d;
    }
    return QMediaDevices::defaultAudioOutput();
}

TQtAudioOutput::TQtAudioOutput(const QAudioDevice& device, int sampleRate, int channels)
    : m_device(device), m_rate(sampleRate), m_channels(channels)
{
}

TQtAudioOutput::~TQtAudioOutput()
{
    if (m_sink) {
        // The sink reads from the pull device, so it goes first.
        m_sink->stop();
        delete m_sink;
    }
    delete m_pullDevice;
}

bool TQtAudioOutput::Start(TPull pull)
{
    if (m_device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(m_rate);
    format.setChannelCount(m_channels);
    format.setSampleFormat(QAudioFormat::Int16);
    m_pullDevice = new TPullDevice(std::move(pull), m_channels * 2);
    m_pullDevice->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_sink = new QAudioSink(m_device, format);
    // bytesForDuration takes microseconds, hence the factor 1000. The size has to be set before
    // start() to take effect.
    m_sink->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
    m_sink->start(m_pullDevice);
    return !Failed();
}

int64_t TQtAudioOutput::PlayedUs() const
{
    return m_sink ? m_sink->processedUSecs() : 0;
}

void TQtAudioOutput::Suspend()
{
    if (m_sink && !Failed())
        m_sink->suspend();
}

void TQtAudioOutput::Resume()
{
    if (m_sink && !Failed())
        m_sink->resume();
}

bool TQtAudioOutput::Failed() const
{
    // Stopped without an error is no failure, nor is an error while the sink is merely idle.
    return !m_sink || (m_sink->state() == QAudio::StoppedState && m_sink->error() != QAudio::NoError);
}
