/*
 * Makes up telephone conversations for recorded operators and stores each as a WAV file whose name
 * carries the operator number, start time and phone numbers. Both tick overloads first go through
 * dropUnrecorded, then start or end one conversation per workstation in m_conversations: the
 * overload without calls invents its own, the other follows the switch's calls. No sound exists
 * while a conversation runs; write synthesizes it at the end from the stored seed and the seconds
 * reached. Pass finished calls to callsEnded before the tick whose list lacks them, or that tick
 * closes the conversation with the elapsed time it last saw. seedArchive works apart from this
 * state.
 */
#include "SimRecorder.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace talvsim {

namespace {

// WAV numbers are little-endian; shifting gives that order on any host, so 0x1234 goes out as 34
// 12.
void putU16(QByteArray& b, uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void putU32(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// Both ends are included. A high below low is raised to low, because the distribution requires an
// ordered range.
int uniform(std::mt19937& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, std::max(low, high))(random);
}

// The first digit is drawn from 1 to 9, so the number never starts with zero; a count of 0 gives
// an empty string.
QString digits(std::mt19937& random, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(u'0' + uniform(random, i == 0 ? 1 : 0, 9));
    return s;
}

// Caller's numbers are city numbers, or none when the line does not show them; numbers dialled
// are city numbers or short service numbers.
void chooseNumbers(std::mt19937& random, RecordingName& name)
{
    // One draw in six leaves the caller empty, and recordingFileName then omits that part.
    name.caller = uniform(random, 0, 5) == 0 ? QString() : digits(random, 7);
    // One draw in three gives a three-digit number such as 012; digits itself cannot produce the
    // leading zero, so it is put in front.
    name.dialled = uniform(random, 0, 2) == 0 ? QStringLiteral("0") + digits(random, 2) : digits(random, 7);
    name.forms.clear();
    // Four names in five get no form number, the rest get one or two.
    const int forms = uniform(random, 0, 4) == 0 ? uniform(random, 1, 2) : 0;
    for (int i = 0; i < forms; ++i)
        name.forms << QString::number(uniform(random, 100, 999));
}

} // namespace

// Builds the whole file in memory: a 44-byte header, then mono PCM. Any bitsPerSample other than 8
// is written as 16 bits, and the header states the width really used.
QByteArray wavBytes(const std::vector<int16_t>& samples, int sampleRate, int bitsPerSample)
{
    const int bytesPerSample = bitsPerSample == 8 ? 1 : 2;
    const uint32_t dataSize = uint32_t(samples.size()) * uint32_t(bytesPerSample);
    QByteArray b;
    b.reserve(44 + qsizetype(dataSize));
    b.append("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the data. Two
    // 16-bit samples give 40.
    putU32(b, 36 + dataSize);
    b.append("WAVE");
    b.append("fmt ");
    putU32(b, 16);
    putU16(b, 1); // PCM
    putU16(b, 1); // one channel
    putU32(b, uint32_t(sampleRate));
    putU32(b, uint32_t(sampleRate * bytesPerSample));
    putU16(b, uint16_t(bytesPerSample));
    putU16(b, uint16_t(bytesPerSample * 8));
    b.append("data");
    putU32(b, dataSize);
    for (int16_t s : samples) {
        // 8-bit WAV samples are unsigned with silence at 128, so the range is shifted before the
        // low byte is dropped: -32768 becomes 0, 0 becomes 128, 32767 becomes 255.
        if (bytesPerSample == 1)
            b.append(char(uint8_t((int(s) + 32768) >> 8)));
        else
            putU16(b, uint16_t(s));
    }
    return b;
}

bool writeWavFile(const QString& path, const std::vector<int16_t>& samples, int sampleRate, int bitsPerSample,
                  QString* error)
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a reader of the
    // directory never meets a half-written recording, and a failure leaves an existing file as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wavBytes(samples, sampleRate, bitsPerSample)) < 0 ||
        !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// The first three fields are always there, the start as 17 digits down to the millisecond. The
// letters a, o and b mark the optional ones, so a name with dialled number 012 and form 345 but no
// caller ends in _o012_b345.wav.
QString recordingFileName(const RecordingName& name)
{
    QString base = QStringLiteral("%1_%2_%3")
                       .arg(name.operatorNumber)
                       .arg(name.start.toString(QStringLiteral("yyyyMMddHHmmsszzz")))
                       .arg(name.third);
    if (!name.caller.isEmpty())
        base += QStringLiteral("_a") + name.caller;
    if (!name.dialled.isEmpty())
        base += QStringLiteral("_o") + name.dialled;
    for (const QString& form : name.forms)
        base += QStringLiteral("_b") + form;
    return base + QStringLiteral(".wav");
}

// Two voices take turns over a faint hiss, one built of tones and one of filtered noise. The same
// seconds, seed and rate repeat the same samples, which lets callers keep just a seed. Zero or
// negative seconds give an empty result.
std::vector<int16_t> synthesizeConversation(int seconds, uint32_t seed, int sampleRate)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const size_t total = size_t(std::max(0, seconds)) * size_t(sampleRate);
    std::vector<int16_t> out(total);
    // Line hiss under everything.
    for (int16_t& s : out)
        s = int16_t(std::lround(noise(random) * 120));

    const double pitchA = uniform(random, 170, 260);              // the tone voice
    const double colourB = 0.15 + uniform(random, 0, 20) / 100.0; // the noise voice's low-pass
    // The first turn starts after a quarter of a second of hiss alone.
    size_t at = size_t(sampleRate) / 4;
    bool voiceA = true;
    while (at < total) {
        // Turn lengths are drawn in milliseconds and converted to samples: 800 ms at a rate of
        // 8000 is 6400 samples. The cut at total keeps the last turn inside the buffer.
        const size_t turnEnd = std::min(total, at + size_t(uniform(random, 800, 3500)) * size_t(sampleRate) / 1000);
        double lowPass = 0;
        while (at < turnEnd) {
            const size_t syllable = size_t(uniform(random, 120, 320)) * size_t(sampleRate) / 1000;
            const size_t end = std::min(turnEnd, at + syllable);
            const double pitch = pitchA * (1.0 + uniform(random, -12, 12) / 100.0);
            for (size_t i = at; i < end; ++i) {
                const double t = double(i - at) / double(end - at);
                // Half a sine wave raises each syllable from zero and lets it fall back towards
                // zero, so syllables join the hiss without clicks.
                const double envelope = std::sin(std::numbers::pi * t);
                double v;
                if (voiceA) {
                    const double phase = 2 * std::numbers::pi * pitch * double(i) / sampleRate;
                    v = 0.6 * std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase);
                } else {
                    // A one-pole low-pass: each sample moves by the share colourB towards fresh
                    // noise. The state lives through the syllables of a turn and restarts at zero
                    // with the next turn.
                    lowPass += colourB * (noise(random) - lowPass);
                    v = 2.2 * lowPass;
                }
                const double mixed = out[i] + envelope * v * 9000;
                // The tone voice stays below 0.97 * 9000 = 8730, but the noise voice has no fixed
                // bound, so the sum is clamped before it is narrowed to 16 bits.
                out[i] = int16_t(std::clamp(std::lround(mixed), -32768L, 32767L));
            }
            at = end + size_t(uniform(random, 30, 120)) * size_t(sampleRate) / 1000;
        }
        at += size_t(uniform(random, 200, 700)) * size_t(sampleRate) / 1000;
        voiceA = !voiceA;
    }
    return out;
}

// Limits are put in order here: 0 and -5 become 1 and 1. The maximum is computed from
// m_minSeconds, so that member must be declared, and thus initialised, before m_maxSeconds.
SimRecorder::SimRecorder(QString directory, int minSeconds, int maxSeconds, uint32_t seed)
    : m_directory(std::move(directory)), m_minSeconds(std::max(1, minSeconds)),
      m_maxSeconds(std::max(m_minSeconds, maxSeconds)), m_random(seed)
{
}

void SimRecorder::begin(Conversation& c, const QDateTime& now)
{
    c.talking = true;
    // Zero marks a conversation of the recorder's own; both tick overloads tell it from a switch
    // call by this value.
    c.call = 0;
    c.elapsed = 0;
    c.length = uniform(m_random, m_minSeconds, m_maxSeconds);
    c.name.operatorNumber = c.operatorNumber;
    c.name.start = now;
    c.name.third = c.workstation;
    chooseNumbers(m_random, c.name);
    c.voiceSeed = uint32_t(m_random());
}

// Ends the conversation whatever happens to the file: talking is cleared and a new pause drawn
// before anything can fail. Returns an empty path when less than a second was reached or the file
// could not be written; such a conversation is not retried.
QString SimRecorder::write(Conversation& c, int seconds)
{
    c.talking = false;
    c.pauseLeft = uniform(m_random, 2, 8);
    if (seconds < 1)
        return {};
    QDir().mkpath(m_directory);
    const QString path = QDir(m_directory).filePath(recordingFileName(c.name));
    QString error;
    if (!writeWavFile(path, synthesizeConversation(seconds, c.voiceSeed), kRecordingSampleRate, kRecordingBits,
                      &error)) {
        if (m_log)
            m_log(QStringLiteral("recording of workstation %1 not written to %2: %3")
                      .arg(c.workstation)
                      .arg(path, error));
        return {};
    }
    m_written << path;
    if (m_log)
        m_log(QStringLiteral("recording of workstation %1 (operator %2), %3 s: %4")
                  .arg(c.workstation)
                  .arg(c.operatorNumber)
                  .arg(seconds)
                  .arg(path));
    return path;
}

// Closes and forgets conversations whose operator is gone, absent, a supervisor or no longer
// recorded. The result points into operators, so it is valid only while that vector is unchanged.
std::vector<const SimOperator*> SimRecorder::dropUnrecorded(const std::vector<SimOperator>& operators)
{
    const auto isRecorded = [](const SimOperator& o) { return o.present && o.recording && !o.supervisor; };
    for (auto it = m_conversations.begin(); it != m_conversations.end();) {
        const auto op = std::find_if(operators.begin(), operators.end(),
                                     [&](const SimOperator& o) { return o.workstation == it->first; });
        if (op != operators.end() && isRecorded(*op)) {
            ++it;
            continue;
        }
        // The recording stopped: the conversation in progress is kept up to here.
        if (it->second.talking)
            write(it->second, it->second.elapsed);
        // erase returns the next element, which keeps the loop valid while entries are removed.
        it = m_conversations.erase(it);
    }
    std::vector<const SimOperator*> recorded;
    for (const SimOperator& o : operators)
        if (isRecorded(o))
            recorded.push_back(&o);
    return recorded;
}

SimRecorder::Conversation& SimRecorder::conversationOf(const SimOperator& o, bool* added)
{
    auto [it, isNew] = m_conversations.try_emplace(o.workstation);
    if (isNew) {
        it->second.workstation = o.workstation;
        it->second.operatorNumber = o.operatorNumber;
    }
    if (added)
        *added = isNew;
    return it->second;
}

// Every call counts as one second. With length 5, the conversation begins in one tick and is
// written in the fifth tick after it; a pause of 2 then lets the next begin on the second tick
// after that.
void SimRecorder::tick(const std::vector<SimOperator>& operators, const QDateTime& now)
{
    for (const SimOperator* o : dropUnrecorded(operators)) {
        bool added = false;
        Conversation& c = conversationOf(*o, &added);
        if (added) {
            begin(c, now);
            continue;
        }
        // A traffic call that the switch forgot after the traffic stopped ends with it.
        if (c.talking && c.call != 0) {
            write(c, c.elapsed);
            continue;
        }
        if (c.talking) {
            if (++c.elapsed >= c.length)
                write(c, c.length);
        } else if (--c.pauseLeft <= 0) {
            begin(c, now);
        }
    }
}

void SimRecorder::beginCall(Conversation& c, const SimCall& call, const QDateTime& now)
{
    c.talking = true;
    c.call = call.serial;
    // Recording may start in the middle of a call. For a call of 60 s joined at 12, the offset is
    // 12 and the length 48; when the call reaches 40, 28 seconds have been recorded.
    c.callOffset = call.elapsed;
    c.elapsed = 0;
    c.length = call.seconds - call.elapsed;
    c.name.operatorNumber = c.operatorNumber;
    c.name.start = now;
    c.name.third = c.workstation;
    c.name.caller = QString::fromLatin1(call.caller);
    c.name.dialled = QString::fromLatin1(call.dialled);
    c.name.forms.clear();
    c.voiceSeed = uint32_t(m_random());
}

void SimRecorder::tick(const std::vector<SimOperator>& operators, const std::vector<SimCall>& calls,
                       const QDateTime& now)
{
    // A call is recorded up to this second even when its recording stops now.
    for (auto& [ws, c] : m_conversations) {
        // This update must come before dropUnrecorded, which writes a stopped recording with the
        // elapsed value it finds.
        if (!c.talking || c.call == 0)
            continue;
        // A structured binding cannot be captured by clang 14's lambdas: the serial goes by value.
        const auto serial = c.call;
        const auto call =
            std::find_if(calls.begin(), calls.end(), [serial](const SimCall& k) { return k.serial == serial; });
        if (call != calls.end())
            c.elapsed = call->elapsed - c.callOffset;
    }
    for (const SimOperator* o : dropUnrecorded(operators)) {
        Conversation& c = conversationOf(*o);
        const auto call =
            std::find_if(calls.begin(), calls.end(), [&](const SimCall& k) { return k.workstation == o->workstation; });
        const bool onCall = call != calls.end();
        // A conversation of the recorder's own, or a call the switch forgot, ends here.
        if (c.talking && (!onCall || call->serial != c.call))
            write(c, c.elapsed);
        // write has just cleared talking if another call took the workstation, so the new one
        // starts in the same tick without waiting for the pause.
        if (onCall && !c.talking)
            beginCall(c, *call, now);
    }
}

void SimRecorder::callsEnded(const std::vector<SimCall>& ended)
{
    for (const SimCall& call : ended) {
        const auto it = m_conversations.find(call.workstation);
        // The serial must match, so an ended call cannot close a conversation that belongs to
        // another call. One already written is no longer talking and is not written twice.
        if (it != m_conversations.end() && it->second.talking && it->second.call == call.serial)
            write(it->second, call.elapsed - it->second.callOffset);
    }
}

QStringList SimRecorder::finishAll(const QDateTime&)
{
    QStringList files;
    for (auto& [ws, c] : m_conversations)
        if (c.talking) {
            // A conversation that has only just begun counts as one second, since write makes no
            // file for less.
            const QString path = write(c, std::max(1, c.elapsed));
            if (!path.isEmpty())
                files << path;
        }
    return files;
}

// Fills a directory that holds no WAV files with eight made-up recordings and returns how many
// were written. Zero also means that recordings were already there, in which case error is left
// untouched. After failed writes, error holds the last reason.
int SimRecorder::seedArchive(const QString& directory, const std::vector<SimOperator>& operators, const QDateTime& now,
                             uint32_t seed, QString* error)
{
    QDir dir(directory);
    if (!dir.exists() && !QDir().mkpath(directory)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(directory);
        return 0;
    }
    if (!dir.entryList({QStringLiteral("*.wav")}, QDir::Files).isEmpty())
        return 0;
    std::vector<std::pair<int32_t, int32_t>> people; // operator number, workstation
    for (const SimOperator& o : operators)
        if (!o.supervisor)
            people.emplace_back(o.operatorNumber, o.workstation);
    if (people.empty())
        people = {{101, 1}, {102, 2}, {103, 3}};
    std::mt19937 random(seed);
    constexpr int kSeeded = 8;
    int written = 0;
    for (int i = 0; i < kSeeded; ++i) {
        // People are taken in rotation, so with three of them the fourth recording belongs to the
        // first again.
        const auto& [op, ws] = people[size_t(i) % people.size()];
        RecordingName name;
        name.operatorNumber = op;
        name.third = ws;
        // Days run from yesterday to four days back and repeat: i = 0 and i = 4 both give
        // yesterday, and none falls on today.
        const QDate day = now.date().addDays(-(1 + i % 4));
        name.start = QDateTime(day, QTime(uniform(random, 8, 19), uniform(random, 0, 59), uniform(random, 0, 59),
                                          uniform(random, 0, 999)));
        chooseNumbers(random, name);
        if (i == 0) // one with everything a name can carry
            name.forms = {QStringLiteral("101"), QStringLiteral("102")};
        if (i == 0 && name.caller.isEmpty())
            name.caller = digits(random, 7);
        // A few seconds to a few minutes; one long conversation among them.
        const int seconds = i == 3 ? 150 : uniform(random, 5, 90);
        QString why;
        if (writeWavFile(dir.filePath(recordingFileName(name)), synthesizeConversation(seconds, uint32_t(random())),
                         kRecordingSampleRate, kRecordingBits, &why))
            ++written;
        else if (error)
            *error = why;
    }
    return written;
}

} // namespace talvsim
