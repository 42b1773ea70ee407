#pragma once

#include "AudioOutput.h"

#include <QAudioDevice>
#include <QByteArray>

class QAudioSink;
class QIODevice;

// The output the archive plays on: the one PULSE_SINK names when the sound server has it (as every
// other PulseAudio client does), else the server's default. Null when there is no sound server.
QAudioDevice ArchiveAudioDevice();

// TAudioOutput over a QAudioSink (PulseAudio on Linux) that pulls its frames. The sink's buffer is
// short, so a seek is heard soon although the frames already handed over still play.
class TQtAudioOutput : public TAudioOutput
{
public:
    static constexpr int kBufferMs = 100;

    TQtAudioOutput(const QAudioDevice& device, int sampleRate, int channels);
    ~TQtAudioOutput() override;

    bool Start(TPull pull) override;
    int64_t PlayedUs() const override;
    void Suspend() override;
    void Resume() override;
    bool Failed() const override;

    QByteArray DeviceId() const { return m_device.id(); }
    // For tests: the sink itself, to see that it stays the same one.
    const QAudioSink* Sink() const { return m_sink; }

private:
    class TPullDevice;

    QAudioDevice m_device;
    int m_rate;
    int m_channels;
    QAudioSink* m_sink = nullptr;
    TPullDevice* m_pullDevice = nullptr;
};
