#pragma once

#include "uClientTransport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

#include <functional>
#include <vector>

// Receives what a transport component posts, as the main window would.
class EventSink : public QObject {
public:
    struct Posted {
        QEvent::Type type;
        TNUV_TALVClient* component;
        uint32_t lParam;
    };
    std::vector<Posted> posted;
    std::function<void(const Posted&)> onEvent;

    int Count(QEvent::Type type) const
    {
        int n = 0;
        for (const auto& p : posted)
            n += p.type == type;
        return n;
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() < WM_TRANSPORT_DATA || e->type() > WM_TRANSPORT_OVERFLOW)
            return QObject::event(e);
        const auto* t = static_cast<TTransportEvent*>(e);
        posted.push_back({t->type(), t->Component(), t->LParam()});
        if (onEvent)
            onEvent(posted.back());
        return true;
    }
};

// Runs the event loop until pred holds or the time is up.
template <typename Pred>
bool ProcessUntil(Pred pred, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
