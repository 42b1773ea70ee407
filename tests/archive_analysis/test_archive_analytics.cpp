// The analysis as the archive's list uses it: results reaching the owner's thread in batches,
// the cache kept in a file between runs, and the list's criteria on generated recordings.
#include "AnalysisMaterial.h"
#include "ArchiveAnalytics.h"
#include "RecordingAnalysis.h"
#include "WaveList.h"
#include "Waveform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>

namespace {

// Plays the owner's thread: the workers put closures into a queue through Post(), and the test
// thread takes them out in RunUntil(). The analytics' callbacks therefore run on the test thread,
// and what they change needs no lock.
class TOwner
{
public:
    // The returned function keeps `this`, so a TOwner must be declared before the analytics it is
    // given to and outlive them.
    TArchiveAnalytics::TPost Post()
    {
        return [this](std::function<void()> f) {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(f));
            // Taken after the push and under the lock, so the mark includes the call just added.
            MostWaiting = std::max(MostWaiting, m_queue.size());
            m_cv.notify_all();
        };
    }
    // Runs what was posted until `done` holds (or `limit` passes).
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::steady_clock::duration limit = std::chrono::seconds(20))
    {
        // One deadline for the whole loop, not one per call. It ends the wait on an empty queue;
        // calls already queued are still run after it has passed.
        const auto until = std::chrono::steady_clock::now() + limit;
        // Asked on the test thread between two calls and without the mutex, so it can read
        // counters that the posted calls change.
        while (!done()) {
            std::function<void()> f;
            {
                std::unique_lock lock(m_mutex);
                if (!m_cv.wait_until(lock, until, [this] { return !m_queue.empty(); }))
                    return false;
                // Taken out under the lock but run after the lock is released, so workers can post
                // while the call runs, and a call that posts another one does not block on the
                // mutex.
                f = std::move(m_queue.front());
                m_queue.pop_front();
            }
            ++Calls;
            f();
            // A busy owner: the workers run on meanwhile.
            if (BusyMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(BusyMs));
        }
        return true;
    }
    // Every closure run, whether or not it led to a batch.
    int Calls = 0;
    // Milliseconds the owner sleeps after each call; 0 means no pause.
    int BusyMs = 0;
    // The longest the queue has been; it is never set back.
    size_t MostWaiting = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_queue;
};

// The length of the name serves as the duration, so a result can be traced to its file: "1234"
// gives 4.0.
TRecordingFigures FiguresFor(const std::string& path)
{
    TRecordingFigures f;
    f.Seconds = double(path.size());
    return f;
}

// A slow owner lets results pile up behind it. They must then arrive in few calls of limited size,
// with no file lost and with the unreadable file counted among the known ones.
TEST(ArchiveAnalytics, ResultsArriveInBatchesOfBoundedSize)
{
    TOwner owner;
    owner.BusyMs = 2;
    TArchiveAnalytics analytics(owner.Post(), QString(), 2, [](const std::string& path) {
        return path == "bad" ? std::nullopt : std::optional<TRecordingFigures>(FiguresFor(path));
    });
    std::vector<size_t> batches;
    int finished = 0;
    analytics.OnBatch = [&](const std::vector<QByteArray>& paths) { batches.push_back(paths.size()); };
    analytics.OnFinished = [&] { ++finished; };
    // More than three full batches, so the results need at least four calls of OnBatch.
    const size_t count = 3 * TArchiveAnalytics::kBatchMax + 17;
    std::vector<QByteArray> paths;
    for (size_t i = 0; i < count; ++i)
        paths.push_back(QByteArray::number(qulonglong(i)));
    paths.push_back("bad");
    analytics.Analyse(paths);
    ASSERT_TRUE(owner.RunUntil([&] { return finished == 1; }));
    size_t total = 0;
    for (size_t b : batches) {
        EXPECT_LE(b, TArchiveAnalytics::kBatchMax);
        total += b;
    }
    // The one above `count` is "bad": a file that could not be read is reported in a batch like
    // the others.
    EXPECT_EQ(total, count + 1);
    EXPECT_LT(owner.Calls, int(count / 10)) << "batched, not a call per file";
    EXPECT_LE(owner.MostWaiting, 2u) << "one call waits at a time (and one more for a long batch's rest)";
    EXPECT_EQ(analytics.KnownCount(), int(count + 1));
    // Known() and Figures() differ here: the file has been tried, but there are no figures to
    // give.
    EXPECT_TRUE(analytics.Known("bad"));
    EXPECT_FALSE(analytics.Figures("bad")) << "known as unreadable";
    ASSERT_TRUE(analytics.Figures("1234"));
    EXPECT_EQ(analytics.Figures("1234")->Seconds, 4.0);
    EXPECT_FALSE(analytics.Running());
}

// Two runs are started back to back with one worker. The old one would need at least 500 * 2 ms,
// so the new one replaces it while most of it is still to do.
TEST(ArchiveAnalytics, ANewRunSilencesTheOld)
{
    TOwner owner;
    // Atomic because the worker reads it while the test thread changes it.
    std::atomic<bool> slow{true};
    TArchiveAnalytics analytics(owner.Post(), QString(), 1, [&](const std::string& path) {
        if (slow && path.starts_with("old"))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return std::optional<TRecordingFigures>(FiguresFor(path));
    });
    int finished = 0;
    analytics.OnFinished = [&] { ++finished; };
    std::vector<QByteArray> old;
    for (int i = 0; i < 500; ++i)
        old.push_back("old" + QByteArray::number(i));
    analytics.Analyse(old);
    analytics.Analyse({"new1", "new2"});
    // If the old run still reported its end, the wait would stop on that call, before the new
    // files had to be known.
    ASSERT_TRUE(owner.RunUntil([&] { return finished == 1; }));
    EXPECT_TRUE(analytics.Known("new1") && analytics.Known("new2"));
    // Results of the old run drained before the new started may be there; none after.
    slow = false;
    // A completed old run would have left 500 known files, and the new one two more.
    EXPECT_LT(analytics.KnownCount(), 500);
    EXPECT_EQ(analytics.Done(), analytics.Total());
}

// A whole listing handed over (each refresh of the archive's list) analyses only the files not
// known yet; a listing given after it, or a run asked for, takes its place.
TEST(ArchiveAnalytics, AListingAnalysesOnlyWhatIsNotKnown)
{
    TOwner owner;
    // Guards `analysed`, which two workers write.
    std::mutex lock;
    std::map<std::string, int> analysed;
    TArchiveAnalytics analytics(owner.Post(), QString(), 2, [&](const std::string& path) {
        std::lock_guard guard(lock);
        ++analysed[path];
        return std::optional<TRecordingFigures>(FiguresFor(path));
    });
    int finished = 0;
    analytics.OnFinished = [&] { ++finished; };
    analytics.AnalyseListed({"a", "b", "c"});
    ASSERT_TRUE(owner.RunUntil([&] { return finished == 1; }));
    EXPECT_EQ(analytics.KnownCount(), 3);
    analytics.AnalyseListed({"a", "b", "c", "d"});
    ASSERT_TRUE(owner.RunUntil([&] { return finished == 2; }));
    EXPECT_TRUE(analytics.Known("d"));
    // The total counts the files of the run, not of the listing: of four listed, only "d" was new.
    EXPECT_EQ(analytics.Total(), 1u);
    analytics.AnalyseListed({"d", "c"}); // nothing new: the run ends at once
    ASSERT_TRUE(owner.RunUntil([&] { return finished == 3; }));
    EXPECT_FALSE(analytics.Running());
    std::lock_guard guard(lock);
    // Every count is 1 after three listings: a known file is not analysed again.
    EXPECT_EQ(analysed, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}));
}

// A listing is first searched for unknown files. Another listing, or a run asked for, that comes
// during this search must take its place before any of its files is analysed.
TEST(ArchiveAnalytics, ALaterListingOrRunReplacesOneBeingLookedThrough)
{
    TOwner owner;
    std::mutex lock;
    std::set<std::string> analysed;
    TArchiveAnalytics analytics(owner.Post(), QString(), 1, [&](const std::string& path) {
        std::lock_guard guard(lock);
        analysed.insert(path);
        return std::optional<TRecordingFigures>(FiguresFor(path));
    });
    int finished = 0;
    analytics.OnFinished = [&] { ++finished; };
    std::vector<QByteArray> old;
    // The test relies on this length: the next call has to come while the 20000 names are still
    // being looked through.
    for (int i = 0; i < 20000; ++i)
        old.push_back("old" + QByteArray::number(i));
    analytics.AnalyseListed(old);
    analytics.AnalyseListed({"new"});
    ASSERT_TRUE(owner.RunUntil([&] { return finished == 1; }));
    // None of these names became known the first time, so the whole listing would again be work to
    // do.
    analytics.AnalyseListed(old);
    analytics.Analyse({"asked"});
    ASSERT_TRUE(owner.RunUntil([&] { return finished == 2; }));
    // What the replaced listings found is dropped when it reaches the owner.
    owner.RunUntil([] { return false; }, std::chrono::milliseconds(200));
    std::lock_guard guard(lock);
    // Not one "old" name reached the analysis, although that listing was handed over twice.
    EXPECT_EQ(analysed, (std::set<std::string>{"new", "asked"}));
    EXPECT_EQ(analytics.KnownCount(), 2);
}

// The list's criteria on recordings whose truth is known, and the cache file: a second program
// run finds every figure without analysing again.
TEST(ArchiveAnalytics, TheListsCriteriaAndTheCacheFileBetweenRuns)
{
    if (const QString missing = TAnalysisMaterial::MissingTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QTemporaryDir dir;
    QTemporaryDir data;
    const QString phrase = QStringLiteral("Добрый день, служба заказов, слушаю вас");
    struct TMade
    {
        const char* name;
        double gainDb;
        double gap;
    };
    // Each recording is made to meet one criterion at most. Only the gap of 15 s is over the 10 s
    // the filter asks for, 24 dB of gain drives the speech into clipping, -30 dB makes it quiet,
    // and the first meets none.
    const TMade made[] = {
        {"1_20260314090000000_0_calm", 0, 3},
        {"2_20260314090000000_0_gap", 0, 15},
        {"3_20260314090000000_0_loud", 24, 2},
        {"4_20260314090000000_0_quiet", -30, 2},
    };
    for (const TMade& m : made) {
        TAnalysisMaterial material;
        ASSERT_TRUE(material.Speech(phrase, m.gainDb)) << material.Error().toStdString();
        // The silence lies between two phrases of the same gain, so the gap is inside the
        // recording and the level is the same on both sides of it.
        material.Silence(m.gap);
        ASSERT_TRUE(material.Speech(phrase, m.gainDb)) << material.Error().toStdString();
        ASSERT_TRUE(material.WriteWave(dir.filePath(QLatin1String(m.name) + QStringLiteral(".wav"))));
    }
    const QString cacheFile = data.filePath(QStringLiteral("analysis.cache"));
    // Lists the directory by one criterion and returns the base names that match. The figures come
    // through the cache passed in, so the caller can count afterwards what the lists have put
    // there.
    const auto list = [&](TWaveCriterion criterion, TAnalysisCache& cache) {
        TWaveFilter filter;
        filter.Criteria[criterion] = true;
        filter.MinSilence = 10;
        QStringList names;
        TFilteredWaveList l(dir.path(), filter, {}, nullptr,
                            [&](const QByteArray& path) { return analysis::AnalyseFile(path, &cache); });
        for (const TWaveMatch& m : l.Matches())
            names << QFileInfo(m.Path).completeBaseName();
        return names;
    };
    {
        // This block is the first program run. The analytics are destroyed at its end, and only
        // then is the cache file looked for.
        TOwner owner;
        TArchiveAnalytics analytics(owner.Post(), cacheFile);
        EXPECT_EQ(list(ByLongSilence, *analytics.Cache()), QStringList{"2_20260314090000000_0_gap"});
        EXPECT_EQ(list(ByClipping, *analytics.Cache()), QStringList{"3_20260314090000000_0_loud"});
        EXPECT_EQ(list(ByQuiet, *analytics.Cache()), QStringList{"4_20260314090000000_0_quiet"});
        // Three lists over four files leave four entries: one per file, not one per criterion.
        EXPECT_EQ(analytics.Cache()->Count(), 4);
    }
    ASSERT_TRUE(QFile::exists(cacheFile)) << "kept when the program ends";
    int analysed = 0;
    TOwner owner;
    // This analysis gives no figures and counts its calls, so any figures found below can only
    // have come from the file.
    TArchiveAnalytics again(owner.Post(), cacheFile, 1, [&](const std::string&) {
        ++analysed;
        return std::optional<TRecordingFigures>();
    });
    EXPECT_EQ(again.Cache()->Count(), 4);
    for (const TMade& m : made) {
        std::optional<TRecordingFigures> f;
        const auto key = TAnalysisCache::KeyOf(QFile::encodeName(dir.filePath(QLatin1String(m.name) + ".wav")));
        ASSERT_TRUE(key);
        // The return value tells that there is an entry, `f` that the entry holds figures; a file
        // remembered as unreadable would pass the first check only.
        EXPECT_TRUE(again.Cache()->Find(*key, &f)) << m.name;
        EXPECT_TRUE(f) << m.name;
    }
    EXPECT_EQ(analysed, 0);
}

} // namespace

namespace {

// The bar's outline carries the stretches without speech, within 0.2 s of the truth.
TEST(Outline, TheSilencesBetweenTheSpeech)
{
    if (const QString missing = TAnalysisMaterial::MissingTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QTemporaryDir dir;
    TAnalysisMaterial material;
    const QString phrase = QStringLiteral("Добрый день, служба заказов, слушаю вас");
    ASSERT_TRUE(material.Speech(phrase));
    // Must be taken before the silence is added, because the sample count grows with it.
    const double firstEnd = double(material.Samples().size()) / material.Rate();
    material.Silence(5);
    ASSERT_TRUE(material.Speech(phrase));
    const QString path = dir.filePath(QStringLiteral("1_20260314090000000.wav"));
    ASSERT_TRUE(material.WriteWave(path));
    const TOutline outline = ComputeOutline(QFile::encodeName(path), 100);
    EXPECT_EQ(outline.Peaks.size(), 100u);
    // The phrases may have short pauses of their own, so the longest stretch is taken as the one
    // put in. The pairs are start and end in milliseconds.
    const auto longest = std::max_element(outline.Silences.begin(), outline.Silences.end(),
                                          [](auto a, auto b) { return a.second - a.first < b.second - b.first; });
    // max_element returns end() for an empty list, which must not be dereferenced below.
    ASSERT_NE(longest, outline.Silences.end());
    EXPECT_NEAR(double(longest->first) / 1000, firstEnd, 0.2);
    EXPECT_NEAR(double(longest->second - longest->first) / 1000, 5.0, 0.2);
}

} // namespace
