#include "BLKCNL.h"

namespace {

template <typename Handler> std::unique_ptr<TChanelHandler> Make(int32_t kindCode)
{
    return std::make_unique<Handler>(kindCode);
}

} // namespace

TChannelTypes::TChannelTypes()
{
    // One instance per key, in this order; the order is the lookup order of the old list.
    auto add = [this](const char* key, std::unique_ptr<TChanelHandler> handler) {
        m_entries.emplace_back(QString::fromUtf8(key), std::move(handler));
    };
    add("ПА\\", Make<TPAHandler>(4));
    add("ПА\\двунапр", Make<TPAHandler>(4));
    add("гарнитура\\", Make<TGarnHandler>(64));
    add("гарнитура\\двунапр", Make<TGarnHandler>(64));
    add("СЛМ\\исход", Make<TSLMoutHandler>(49));
    add("СЛ\\исход", Make<TSLMoutHandler>(48));
    add("СЛМ\\входящ", Make<TSLinHandler>(22));
    add("СЛ\\входящ", Make<TSLinHandler>(22));
    add("МГЛ\\двунапр", Make<TMGLHandler>(0));
    add("МГЛ\\", Make<TMGLHandler>(0));
    add("АЛ\\входящ", Make<TALInOutHandler>(6));
    add("АЛ\\исход", Make<TALInOutHandler>(40));
    add("АЛ\\двунапр", Make<TALInOutHandler>(46));
    add("СЛМ\\двунапр", Make<TSLMInOutHandler>(63));
    add("СЛ\\двунапр", Make<TSLMInOutHandler>(62));
    add("АДАСЭ(а)\\двунапр", Make<TSLMInOutHandler>(46));
    add("АДАСЭ(д)\\двунапр", Make<TAdaseDInOutHandler>(132));
    add("ММедиа\\двунапр", Make<TMMediaHandler>(0));
    add("ММедиа\\", Make<TMMediaHandler>(0));
    add("ММедиа\\входящ", Make<TMMediaHandler>(0));
    add("ММедиа\\исход", Make<TMMediaHandler>(0));
}

TChanelHandler* TChannelTypes::Find(const QString& key) const
{
    for (const auto& [name, handler] : m_entries) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return handler.get();
    }
    return nullptr;
}

const TChannelTypes& ChannelTypes()
{
    static const TChannelTypes registry;
    return registry;
}
