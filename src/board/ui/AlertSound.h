#pragma once

#include "AlertRecord.h"
#include "AlertSettings.h"
#include "AudioOutput.h"

#include <QByteArray>
#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// The alerts' sounds: one short WAV per rule, shipped in the program (":/alerts/<rule>.wav"),
// played through the archive's kind of output on the device its player chooses (PULSE_SINK when
// the sound server has it). An alert sounds once, when it is raised and its rule's sound is on;
// never over a recording the archive is playing (it is then left silent: the strip and the blink
// still show it), and an alert continued from an earlier run does not sound again.
class TAlertSound : public QObject
{
    Q_OBJECT
public:
    using Busy = std::function<bool()>; // a recording is playing
    // Without a factory: the archive's Qt output.
    explicit TAlertSound(Busy recordingPlaying, TAudioOutputFactory factory = {}, QObject* parent = nullptr);
    ~TAlertSound() override;

    // For each change the rules report; plays when it is a raise that should sound.
    bool OnAlert(const AlertRecord& alert, const TAlertSettings& settings);
    // Plays a rule's sound now; false when a recording plays, the sound is missing or no output
    // opens.
    bool Play(AlertRule rule);
    int Played() const { return m_played; }
    // The rule's sound as shipped: mono 16-bit frames and their rate; empty when missing.
    const std::vector<int16_t>& Frames(AlertRule rule) const { return m_frames[size_t(rule)]; }

private:
    Busy m_busy;
    TAudioOutputFactory m_factory;
    std::array<std::vector<int16_t>, kAlertRuleCount> m_frames;
    std::array<int, kAlertRuleCount> m_rates{};
    std::unique_ptr<TAudioOutput> m_output; // the one sounding; a new sound replaces it
    std::vector<int16_t> m_playing;
    size_t m_position = 0;
    int m_played = 0;
};
