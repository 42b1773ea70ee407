#include "ReportRunner.h"

#include <QMetaObject>

TReportRunner::TReportRunner(QObject* parent) : QObject(parent)
{
    // One question per tab at most runs at a time in practice; more threads would only compete
    // for the database.
    m_pool.setMaxThreadCount(2);
}

TReportRunner::~TReportRunner()
{
    m_pool.waitForDone();
}

uint64_t TReportRunner::Start(int channel, Job job)
{
    const uint64_t request = ++m_latest[channel];
    ++m_running[channel];
    m_pool.start([this, channel, request, job = std::move(job)] {
        std::function<void()> apply = job();
        // Queued to this object: it lives until the pool is done (its destructor waits).
        QMetaObject::invokeMethod(
            this, [this, channel, request, apply = std::move(apply)] { Deliver(channel, request, apply); },
            Qt::QueuedConnection);
    });
    return request;
}

bool TReportRunner::Busy(int channel) const
{
    const auto it = m_running.find(channel);
    return it != m_running.end() && it->second > 0;
}

void TReportRunner::Cancel(int channel)
{
    ++m_latest[channel];
}

void TReportRunner::Deliver(int channel, uint64_t request, const std::function<void()>& apply)
{
    --m_running[channel];
    const bool current = m_latest[channel] == request;
    if (current && apply)
        apply();
    emit finished(channel, request, current);
}
