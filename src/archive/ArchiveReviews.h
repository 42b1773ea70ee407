#pragma once

#include "ReviewRecords.h"
#include "ReviewStore.h"

#include <QByteArray>
#include <QHash>
#include <functional>
#include <memory>
#include <vector>

// What the review store keeps about the listed recordings, for the archive list's columns and
// its review criteria: asked for the whole list in one job on the store's thread (which also
// reads each file's size for its key), the answer taken on the owner's thread. A newer question
// for the whole list makes an older one's answer void; Update asks again for a few files.
class TArchiveReviews
{
public:
    using TJob = std::function<void(IReviewStore* store)>;
    using TPost = std::function<void(TJob job)>;
    using TDeliver = std::function<void(std::function<void()> answer)>;

    // No post: no store, nothing is ever known.
    void SetPost(TPost post, TDeliver deliver);

    void Ask(std::vector<QByteArray> nativePaths);
    void Update(std::vector<QByteArray> nativePaths);
    // Null while not known.
    const TReviewSummary* Find(const QByteArray& nativePath) const;
    // False once the store has said it has no database.
    bool Available() const { return m_available; }

    // On the owner's thread, after an answer: the files it was for, and whether it was the
    // answer for the whole list.
    std::function<void(const std::vector<QByteArray>& paths, bool whole)> OnAnswer;

private:
    void Post(std::vector<QByteArray> paths, bool whole);

    TPost m_post;
    TDeliver m_deliver;
    uint64_t m_asked = 0;
    bool m_available = true;
    QHash<QByteArray, TReviewSummary> m_known;
};
