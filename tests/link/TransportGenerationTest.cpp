// Telling a transport component's notifications from those of its successor.
#include "LinkTestSupport.h"
#include "uClientTransport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// Receives the notifications with the generation that posted them.
class GenerationSink : public QObject
{
public:
    std::vector<uint64_t> generations;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != WM_TRANSPORT_DATA)
            return QObject::event(e);
        generations.push_back(static_cast<TTransportEvent*>(e)->Generation());
        return true;
    }
};

TEST(TransportGeneration, AReplacedComponentsLateNoticesNeverMatchItsSuccessor)
{
    // Components replaced one after another, as the server link is on every reconnect: the
    // allocator mostly hands the new one the old one's address, so only the generation can tell
    // a late notice of the old component from the new one's.
    GenerationSink sink;
    std::set<uint64_t> seen;
    const uint8_t byte = 1;
    for (int i = 0; i < 20; ++i) {
        auto client = std::make_unique<TNUV_TALVClient>();
        client->setWindowHwnd(&sink);
        EXPECT_TRUE(seen.insert(client->Generation()).second) << "generation reused at round " << i;
        client->HandleReceived(&byte, 1);
        const uint64_t generation = client->Generation();
        client.reset();
        // Delivered only now, after its component is gone.
        QCoreApplication::processEvents();
        ASSERT_EQ(sink.generations.size(), size_t(i + 1));
        EXPECT_EQ(sink.generations.back(), generation);
    }
}

} // namespace
