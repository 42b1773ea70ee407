#include "AuditTrail.h"

#include <mutex>

namespace {

std::mutex& sinkLock()
{
    static std::mutex lock;
    return lock;
}

TAuditTrail::Sink& sink()
{
    static TAuditTrail::Sink s;
    return s;
}

} // namespace

void TAuditTrail::Record(const QString& action, int32_t workstation, const QByteArray& detail)
{
    Sink copy;
    {
        std::lock_guard lock(sinkLock());
        copy = sink();
    }
    if (copy)
        copy(action, workstation, detail);
}

void TAuditTrail::SetSink(Sink s)
{
    std::lock_guard lock(sinkLock());
    sink() = std::move(s);
}
