#include "StripPacer.h"

#include "ScreenBitmap.h"

#include <utility>

namespace screen {

namespace {

int32_t StripIndex(QByteArrayView strip)
{
    if (strip.size() < kStripIndexOffset + 4)
        return -1;
    const auto* p = reinterpret_cast<const uint8_t*>(strip.data()) + kStripIndexOffset;
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

} // namespace

bool TStripPacer::Due(int64_t nowUs) const
{
    return !m_began || nowUs - m_lastBeganUs >= m_intervalUs;
}

TStripPacer::Action TStripPacer::Offer(QByteArrayView strip, int64_t nowUs)
{
    const int32_t index = StripIndex(strip);
    if (index == 0) {
        // A held image is older than this one: this one is shown in its place, now or later.
        m_live = Due(nowUs);
        if (m_live) {
            m_collectingValid = false;
            m_held.Bytes.truncate(0);
            m_held.Offsets.clear();
            m_began = true;
            m_lastBeganUs = nowUs;
            return Action::Decode;
        }
        m_collecting.Bytes.truncate(0);
        m_collecting.Offsets.clear();
        m_collectingValid = true;
    }
    if (m_live)
        return Action::Decode;
    // Copied as it is; the assembler checks it when its turn comes. Strips out of order lose the
    // image, as the assembler would.
    if (!m_collectingValid || index != int32_t(m_collecting.Offsets.size())) {
        m_collectingValid = false;
        return Action::Held;
    }
    m_collecting.Offsets.push_back(m_collecting.Bytes.size());
    m_collecting.Bytes.append(strip.data(), strip.size());
    if (int(m_collecting.Offsets.size()) == kStripsPerImage) {
        std::swap(m_held, m_collecting);
        m_collecting.Bytes.truncate(0);
        m_collecting.Offsets.clear();
        m_collectingValid = false;
    }
    return Action::Held;
}

const std::vector<QByteArrayView>& TStripPacer::TakeDue(int64_t nowUs)
{
    m_due.clear();
    if (!HoldsImage() || !Due(nowUs))
        return m_due;
    // The copy stays as it is until the next call: the views point into it.
    std::swap(m_held, m_spare);
    m_held.Bytes.truncate(0);
    m_held.Offsets.clear();
    m_began = true;
    m_lastBeganUs = nowUs;
    const qsizetype end = m_spare.Bytes.size();
    for (size_t i = 0; i < m_spare.Offsets.size(); ++i) {
        const qsizetype from = m_spare.Offsets[i];
        const qsizetype to = i + 1 < m_spare.Offsets.size() ? m_spare.Offsets[i + 1] : end;
        m_due.emplace_back(m_spare.Bytes.constData() + from, to - from);
    }
    return m_due;
}

int64_t TStripPacer::DueInUs(int64_t nowUs) const
{
    if (!HoldsImage())
        return -1;
    if (Due(nowUs))
        return 0;
    return m_lastBeganUs + m_intervalUs - nowUs;
}

void TStripPacer::Reset()
{
    m_began = false;
    m_live = false;
    m_collectingValid = false;
    m_collecting.Bytes.truncate(0);
    m_collecting.Offsets.clear();
    m_held.Bytes.truncate(0);
    m_held.Offsets.clear();
    m_due.clear();
}

} // namespace screen
