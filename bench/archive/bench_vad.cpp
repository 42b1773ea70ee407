// The voice activity detectors against labelled material: the archive's own (energy and zero
// crossings) and the WebRTC detector of Debian's webrtc-audio-processing, at each of its four
// likelihood settings, both followed by the same joining of frames into stretches of speech.
// For each scenario: the frames' precision and recall of speech, the error of the speech time
// and of the longest silence in seconds; then each detector's time for an hour of 8 kHz audio.
// Needs espeak-ng and sox. Usage: bench_vad
#include "AnalysisMaterial.h"
#include "LabelledCalls.h"
#include "VoiceActivity.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using TDetector = std::function<std::vector<bool>(const std::vector<int16_t>&, int rate)>;

// Returns the decisions before any joining, because Score joins the frames of every detector in
// the same way. Finish comes before the frames are read.
std::vector<bool> Own(const std::vector<int16_t>& s, int rate)
{
    TVoiceActivity vad(rate);
    vad.Add(s.data(), int64_t(s.size()));
    vad.Finish();
    return vad.RawFrames();
}

// The processor is made inside the returned function, so each call starts with fresh state and
// nothing learnt from one scenario reaches the next. Its creation counts in the hour's timing too.
TDetector WebRtc(webrtc::VoiceDetection::Likelihood likelihood)
{
    return [likelihood](const std::vector<int16_t>& s, int rate) {
        std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create());
        apm->voice_detection()->Enable(true);
        apm->voice_detection()->set_likelihood(likelihood);
        apm->voice_detection()->set_frame_size_ms(10);
        webrtc::AudioFrame f;
        f.sample_rate_hz_ = rate;
        f.num_channels_ = 1;
        // Ten milliseconds of samples, matching the frame size set above: 80 at 8 kHz.
        f.samples_per_channel_ = size_t(rate / 100);
        const size_t n = f.samples_per_channel_;
        std::vector<bool> active;
        for (size_t i = 0; i < s.size(); i += n) {
            const size_t len = std::min(n, s.size() - i);
            // Zeros first, so that a short last frame is padded with silence and not with samples
            // of the previous one. 200 samples give three frames, the last holding 40 samples and
            // 40 zeros.
            std::fill(f.data_, f.data_ + n, 0);
            std::copy(s.begin() + long(i), s.begin() + long(i + len), f.data_);
            apm->ProcessStream(&f);
            active.push_back(apm->voice_detection()->stream_has_voice());
        }
        return active;
    };
}

// Both errors are in seconds and signed, detected minus true: a positive SpeechError means too
// much was taken for speech.
struct TScore
{
    double Precision = 0, Recall = 0, SpeechError = 0, SilenceError = 0;
};

// Joins the raw frames into stretches, then compares them with the truth sample by sample, so a
// frame that straddles a boundary is partly right and partly wrong.
TScore Score(const TAnalysisMaterial& m, const std::vector<bool>& active)
{
    const int frame = m.Rate() / 100;
    // The frame length here has to equal the one the detectors used, a hundredth of a second, or
    // decisions would be laid over the wrong samples.
    const auto st = TVoiceActivity::Stretches(active, frame, int64_t(m.Samples().size()));
    int64_t tp = 0, fp = 0, fn = 0;
    for (size_t i = 0; i < m.Truth().size(); ++i) {
        const size_t f = i / size_t(frame);
        // A sample past the last frame counts as silence. At 8 kHz sample 805 belongs to frame 10.
        const bool said = f < st.Speech.size() && st.Speech[f];
        tp += said && m.Truth()[i];
        fp += said && !m.Truth()[i];
        fn += !said && m.Truth()[i];
    }
    TScore s;
    // With no speech detected there is no false claim, so precision is 1; likewise recall is 1
    // when the truth holds no speech. This also avoids dividing zero by zero. With tp 80, fp 20
    // and fn 0, precision is 0.8 and recall 1.
    s.Precision = tp + fp ? double(tp) / double(tp + fp) : 1;
    s.Recall = tp + fn ? double(tp) / double(tp + fn) : 1;
    s.SpeechError = double(st.SpeechSamples) / m.Rate() - m.SpeechSeconds();
    s.SilenceError = double(st.LongestSilenceSamples) / m.Rate() - m.LongestSilence();
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!TAnalysisMaterial::MissingTools().isEmpty()) {
        std::fprintf(stderr, "bench_vad: missing %s\n", qPrintable(TAnalysisMaterial::MissingTools()));
        return 2;
    }
    const std::vector<std::pair<const char*, TDetector>> detectors = {
        {"own", Own},
        {"webrtc very low", WebRtc(webrtc::VoiceDetection::kVeryLowLikelihood)},
        {"webrtc low", WebRtc(webrtc::VoiceDetection::kLowLikelihood)},
        {"webrtc moderate", WebRtc(webrtc::VoiceDetection::kModerateLikelihood)},
        {"webrtc high", WebRtc(webrtc::VoiceDetection::kHighLikelihood)},
    };
    const std::vector<TLabelledCall> calls = LabelledCalls();
    std::vector<TAnalysisMaterial> material;
    for (const auto& sc : calls) {
        material.emplace_back(8000);
        // Built in place and in the order of calls, so that material[i] and calls[i] are the same
        // scenario in the table below.
        if (!sc.Make(material.back())) {
            std::fprintf(stderr, "bench_vad: %s\n", qPrintable(material.back().Error()));
            return 2;
        }
    }
    std::printf("%-34s %-16s %9s %7s %9s %10s\n", "scenario", "detector", "precision", "recall", "speech s",
                "silence s");
    for (const auto& [name, detect] : detectors) {
        double worstSpeech = 0, worstSilence = 0, p = 0, r = 0;
        for (size_t i = 0; i < material.size(); ++i) {
            const TScore s = Score(material[i], detect(material[i].Samples(), 8000));
            std::printf("%-34s %-16s %9.3f %7.3f %+9.2f %+10.2f\n", calls[i].Name, name, s.Precision, s.Recall,
                        s.SpeechError, s.SilenceError);
            // Worst errors are taken by size without sign, so -1.5 s outweighs +1.0 s; the rows
            // above keep the sign.
            worstSpeech = std::max(worstSpeech, std::abs(s.SpeechError));
            worstSilence = std::max(worstSilence, std::abs(s.SilenceError));
            // Every scenario weighs the same in the mean, however long it is.
            p += s.Precision / double(material.size());
            r += s.Recall / double(material.size());
        }
        std::printf("%-34s %-16s %9.3f %7.3f %9.2f %10.2f  (mean; worst errors)\n\n", "ALL", name, p, r, worstSpeech,
                    worstSilence);
    }
    // An hour of the call with line noise repeated.
    std::vector<int16_t> hour;
    // Whole copies are appended until the hour is reached or passed, and the resize cuts the
    // excess. The call must hold samples, since only growth ends the loop.
    while (hour.size() < size_t(3600 * 8000))
        hour.insert(hour.end(), material[1].Samples().begin(), material[1].Samples().end());
    hour.resize(size_t(3600 * 8000));
    // Picked by position in the table above: the archive's own and WebRTC at moderate. Reordering
    // that table changes what is timed.
    for (const auto& [name, detect] : {detectors[0], detectors[3]}) {
        QElapsedTimer t;
        t.start();
        const auto active = detect(hour, 8000);
        std::printf("%-16s an hour at 8 kHz in %.3f s (%zu frames)\n", name, double(t.nsecsElapsed()) / 1e9,
                    active.size());
    }
    return 0;
}
