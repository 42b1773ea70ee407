#pragma once

#include "SimConfig.h"
#include "SimTraffic.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace talvsim {

// ---- WAV files --------------------------------------------------------------------------------

// A PCM WAV file of one channel: the RIFF header followed by the samples, written as 16-bit
// signed little-endian or, with bitsPerSample 8, as 8-bit unsigned (half the size on disk).
QByteArray wavBytes(const std::vector<int16_t>& samples, int sampleRate, int bitsPerSample = 16);
// Writes the file whole or not at all (a temporary file renamed into place), so a reader of the
// directory never sees half a recording. False with error set when it cannot be written.
bool writeWavFile(const QString& path, const std::vector<int16_t>& samples, int sampleRate, int bitsPerSample,
                  QString* error = nullptr);

// ---- names ------------------------------------------------------------------------------------

// What the name of a recording carries: the operator, the start as a 17-digit time stamp, a third
// number (the workstation), then tagged fields: "a" the caller's number, "o" the number dialled,
// "b" one per form. Empty numbers are left out.
struct RecordingName
{
    int32_t operatorNumber = 0;
    QDateTime start;
    int32_t third = 0;
    QString caller;
    QString dialled;
    QStringList forms;
};
// e.g. 12_20260314093015123_7_a321_o654_b101_b102.wav
QString recordingFileName(const RecordingName& name);

// ---- conversations ----------------------------------------------------------------------------

constexpr int kRecordingSampleRate = 8000;
constexpr int kRecordingBits = 8;

// A synthetic telephone conversation of the given length: two voices taking turns, one made of
// tone syllables, the other of noise bursts, over a quiet line hiss. The same seed gives the
// same conversation.
std::vector<int16_t> synthesizeConversation(int seconds, uint32_t seed, int sampleRate = kRecordingSampleRate);

// The recorder of the simulated switch: while an operator workstation is recorded, its
// operator has one conversation after another, and each one is written to the archive
// directory when it ends, or when the recording stops in the middle of it. While call traffic
// runs, a recorded operator's conversations are its calls instead: one file a call, named after
// the call's numbers, as long as the part of the call that was recorded.
class SimRecorder
{
public:
    SimRecorder(QString directory, int minSeconds, int maxSeconds, uint32_t seed);

    // Once a second, with the workstations as they are now.
    void tick(const std::vector<SimOperator>& operators, const QDateTime& now);
    // The same while call traffic runs: calls are the calls in progress after this second's
    // changes. Call callsEnded first with the calls that ended this second.
    void tick(const std::vector<SimOperator>& operators, const std::vector<SimCall>& calls, const QDateTime& now);
    // Writes the recordings of calls that ended, each as long as it was recorded.
    void callsEnded(const std::vector<SimCall>& ended);
    // Ends every conversation in progress now and writes what it holds. Returns the files written.
    QStringList finishAll(const QDateTime& now);

    const QString& directory() const { return m_directory; }
    // Every file written so far, in order.
    const QStringList& written() const { return m_written; }
    void setLog(std::function<void(const QString&)> log) { m_log = std::move(log); }

    // Writes a handful of past conversations (several operators, several days, with caller's
    // numbers and numbers dialled) when the directory holds no WAV file yet, so that the
    // archive is never empty on a first run. Returns how many were written.
    static int seedArchive(const QString& directory, const std::vector<SimOperator>& operators, const QDateTime& now,
                           uint32_t seed, QString* error = nullptr);

private:
    struct Conversation
    {
        int32_t workstation = 0;
        int32_t operatorNumber = 0;
        bool talking = false;
        int pauseLeft = 0; // seconds until the next conversation begins
        int length = 0;    // planned seconds
        int elapsed = 0;
        RecordingName name;
        uint32_t voiceSeed = 0;
        uint64_t call = 0;  // the traffic call recorded, 0 for a conversation of the recorder's own
        int callOffset = 0; // seconds of that call gone before the recording began
    };

    void begin(Conversation& c, const QDateTime& now);
    void beginCall(Conversation& c, const SimCall& call, const QDateTime& now);
    // Ends the conversations of workstations no longer recorded; the recorded operators.
    std::vector<const SimOperator*> dropUnrecorded(const std::vector<SimOperator>& operators);
    Conversation& conversationOf(const SimOperator& o, bool* added = nullptr);
    QString write(Conversation& c, int seconds);

    QString m_directory;
    int m_minSeconds;
    int m_maxSeconds;
    std::mt19937 m_random;
    std::map<int32_t, Conversation> m_conversations; // by workstation
    QStringList m_written;
    std::function<void(const QString&)> m_log;
};

} // namespace talvsim
