/*
 * Writes twelve wave files, one of them damaged, and runs them twice through a three-worker
 * background analyser whose analysis goes through one shared cache. The callbacks fill a map and
 * set a flag under a mutex, while the test thread sleeps on a condition variable until the run has
 * finished. The second round meets a cache that already holds the files, and must give the same
 * results.
 */
#include "AnalysisCache.h"
#include "AnalysisMaterial.h"
#include "BackgroundAnalyser.h"
#include "RecordingAnalysis.h"

#include <QFile>
#include <QTemporaryDir>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace {

// The pieces as the archive puts them together: the background analyser running each file
// through the cache, twice over the same directory.
TEST(ArchiveAnalyser, ADirectoryInTheBackgroundThroughTheCache)
{
    QTemporaryDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        const QString path = dir.filePath(QStringLiteral("%1_20260314093015_1.wav").arg(i));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (i == 5)
            f.write("damaged");
        else
            f.write(TAnalysisMaterial::WaveBytes(std::vector<int16_t>(size_t(800 * (i + 1)), 0), 8000, 1));
        paths.push_back(QFile::encodeName(path).toStdString());
    }
    // Declared before the analyser, like the lock and the results below, so that the analyser is
    // destroyed first and its callbacks never refer to something gone.
    TAnalysisCache cache;
    std::mutex lock;
    std::condition_variable done;
    std::map<size_t, std::optional<TRecordingFigures>> results;
    bool finished = false;
    TBackgroundAnalyser analyser(
        [&](const std::string& p) { return analysis::AnalyseFile(QByteArray::fromStdString(p), &cache); }, 3);
    for (int round = 0; round < 2; ++round) {
        finished = false;
        results.clear();
        analyser.Start(paths, {[&](size_t i, const std::string&, const std::optional<TRecordingFigures>& f) {
                                   std::lock_guard g(lock);
                                   results[i] = f;
                               },
                               nullptr,
                               [&] {
                                   std::lock_guard g(lock);
                                   finished = true;
                                   done.notify_all();
                               }});
        std::unique_lock l(lock);
        ASSERT_TRUE(done.wait_for(l, std::chrono::seconds(30), [&] { return finished; }));
        ASSERT_EQ(results.size(), paths.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            if (i == 5) {
                EXPECT_FALSE(results[i]) << i;
                continue;
            }
            ASSERT_TRUE(results[i]) << i;
            // File i holds 800 * (i + 1) samples at 8000 Hz: file 0 lasts 0.1 s, file 11 lasts 1.2
            // s.
            EXPECT_DOUBLE_EQ(results[i]->Seconds, 0.1 * double(i + 1)) << i;
        }
        // Twelve after either round: the damaged file has an entry as well, and the second round
        // adds none.
        EXPECT_EQ(cache.Count(), int(paths.size()));
    }
}

} // namespace
