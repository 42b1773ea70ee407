/*
 * Lists the scripted calls, each a name and a function that fills a TAnalysisMaterial piece by
 * piece. Nothing is synthesised while the list is built; the work happens when Make runs. Each
 * function chains its tool steps through ok, so after one failure the later tool steps are skipped
 * and false comes back. The material should start empty, as the pieces are appended to whatever it
 * holds.
 */
#include "LabelledCalls.h"

namespace {

const QString kA = QString::fromUtf8("Добрый день, служба заказа такси, оператор слушает.");
const QString kB = QString::fromUtf8("Назовите, пожалуйста, адрес, откуда вас забрать и куда поедем.");
const QString kC = QString::fromUtf8("Спасибо, машина будет через десять минут, ожидайте звонка.");

} // namespace

std::vector<TLabelledCall> LabelledCalls()
{
    return {
        {"clean, silences of 1.5 and 3.2 s",
         [](TAnalysisMaterial& m) {
             m.Silence(0.5);
             bool ok = m.Speech(kA);
             m.Silence(1.5);
             ok = ok && m.Speech(kB);
             m.Silence(3.2);
             ok = ok && m.Speech(kC);
             m.Silence(0.4);
             return ok;
         }},
        {"line noise at -50 dBFS",
         [](TAnalysisMaterial& m) {
             m.Silence(1);
             bool ok = m.Speech(kA);
             m.Silence(2.5);
             ok = ok && m.Speech(kB);
             m.Silence(1);
             // Comes last so that the noise lies under the speech and the silences alike.
             m.AddNoise(-50);
             return ok;
         }},
        {"a quiet speaker, 20 dB down",
         [](TAnalysisMaterial& m) {
             m.Silence(1);
             bool ok = m.Speech(kA, -20);
             m.Silence(2);
             ok = ok && m.Speech(kC, -20);
             m.Silence(1);
             return ok;
         }},
        {"a dial tone before and after",
         [](TAnalysisMaterial& m) {
             bool ok = m.Synth(QStringLiteral("sine 425"), 3, -10);
             ok = ok && m.Speech(kA);
             // The truth has tones as non-speech, so the longest silence here is the 3 s of
             // opening tone, not this pause.
             m.Silence(1);
             ok = ok && m.Speech(kB);
             ok = ok && m.Synth(QStringLiteral("sine 425"), 2, -10);
             return ok;
         }},
        {"line noise at -40 dBFS",
         [](TAnalysisMaterial& m) {
             m.Silence(1);
             bool ok = m.Speech(kC);
             m.Silence(2.5);
             ok = ok && m.Speech(kA);
             m.Silence(1);
             // Another seed than the default 1, so the noise is not a louder copy of that in the
             // -50 dBFS call.
             m.AddNoise(-40, 2);
             return ok;
         }},
        {"a second of loud hiss in a silence",
         [](TAnalysisMaterial& m) {
             bool ok = m.Speech(kA);
             m.Silence(1);
             // The hiss is labelled non-speech and joins the pauses around it into one silence of
             // 3 s.
             ok = ok && m.Synth(QStringLiteral("whitenoise"), 1, -20);
             m.Silence(1);
             ok = ok && m.Speech(kB);
             return ok;
         }},
        {"a busy tone after the call",
         [](TAnalysisMaterial& m) {
             bool ok = m.Speech(kA);
             // Five rounds of 0.35 s tone and 0.35 s pause: 3.5 s without speech by the truth.
             for (int i = 0; i < 5; ++i) {
                 ok = ok && m.Synth(QStringLiteral("sine 425"), 0.35, -10);
                 m.Silence(0.35);
             }
             return ok;
         }},
        {"the longest silence at the start",
         [](TAnalysisMaterial& m) {
             m.Silence(4);
             bool ok = m.Speech(kB);
             m.Silence(1);
             return ok;
         }},
    };
}
