/*
 * Fetches review summaries through a posted job and keeps them by path. The job builds the keys
 * and queries the store; the delivered answer then fills m_known and calls OnAnswer. Each job
 * carries the value of m_asked, and its answer counts only while that is unchanged.
 */
#include "ArchiveReviews.h"

#include "ArchiveRecordingKey.h"

void TArchiveReviews::SetPost(TPost post, TDeliver deliver)
{
    m_post = std::move(post);
    m_deliver = std::move(deliver);
    m_available = bool(m_post);
    m_known.clear();
    // Voids answers still under way from the former post.
    ++m_asked;
}

void TArchiveReviews::Ask(std::vector<QByteArray> nativePaths)
{
    ++m_asked;
    Post(std::move(nativePaths), true);
}

void TArchiveReviews::Update(std::vector<QByteArray> nativePaths)
{
    if (!nativePaths.empty())
        Post(std::move(nativePaths), false);
}

void TArchiveReviews::Post(std::vector<QByteArray> paths, bool whole)
{
    if (!m_post || !m_deliver)
        return;
    // Update does not raise the number: if Ask made it 5, an Update also carries 5, and the next
    // Ask voids both.
    const uint64_t asked = m_asked;
    m_post([paths = std::move(paths), whole, asked, deliver = m_deliver, self = this](IReviewStore* store) mutable {
        std::vector<TReviewSummary> summaries;
        if (store) {
            std::vector<TRecordingKey> keys;
            keys.reserve(paths.size());
            for (const QByteArray& p : paths)
                keys.push_back(ArchiveRecordingKey(p));
            summaries = store->Summaries(keys);
        }
        const bool available = store != nullptr;
        deliver([self, paths = std::move(paths), summaries = std::move(summaries), whole, asked, available] {
            if (asked != self->m_asked)
                return;
            self->m_available = available;
            if (!available)
                return;
            for (size_t i = 0; i < paths.size() && i < summaries.size(); ++i)
                self->m_known.insert(paths[i], summaries[i]);
            if (self->OnAnswer)
                self->OnAnswer(paths, whole);
        });
    });
}

// Points into the hash, so it must not be kept across a later insert or SetPost.
const TReviewSummary* TArchiveReviews::Find(const QByteArray& nativePath) const
{
    const auto it = m_known.constFind(nativePath);
    return it == m_known.constEnd() ? nullptr : &*it;
}
