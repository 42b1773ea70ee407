// The simulator's receive path: bytes from a client, as a stream, as messages of a registered
// client, or as a registration text. The first byte chooses.

#include "SimCore.h"
#include "SimProtocol.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace talvsim;

namespace {

SimCore makeCore()
{
    SimConfig config = SimConfig::demo();
    config.answerSeconds = 0;
    SimCore::Hooks hooks;
    // What the server says is decoded again, so the readable form is exercised on every layout.
    hooks.send = [](int, const QByteArray& frame) {
        const FrameResult f = decodeFrame(frame);
        if (f.status == FrameStatus::Frame)
            (void)describeServerMessage(unpackEnvelope(f.payload).message);
    };
    return SimCore(config, hooks);
}

QByteArray frameOf(QByteArrayView message)
{
    return encodeFrame(packEnvelope(kExchangeToServer, message));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0] % 3;
    const QByteArrayView rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    SimCore core = makeCore();
    core.clientConnected(1, QStringLiteral("127.0.0.1:1"));

    switch (mode) {
    case 0: {
        // A raw stream cut into pieces whose sizes the bytes themselves give.
        qsizetype at = 0;
        while (at < rest.size()) {
            const qsizetype piece = 1 + uint8_t(rest[at]) % 64;
            const qsizetype n = std::min(piece, rest.size() - at);
            core.clientBytes(1, rest.sliced(at, n));
            at += n;
        }
        break;
    }
    case 1: {
        // A registered supervisor holding its headset, then messages of [length: 1][bytes].
        core.clientBytes(1, frameOf("\x01ServiceType=CWSService,NewOper=25,OldOper=-1,Password=25"));
        QByteArray take(1, char(out::TakeRequest));
        take += QByteArray::fromHex("c800000001") + QByteArray(30, '\0');
        take[6] = char(SimCore::kFirstClientWorkstation);
        core.clientBytes(1, frameOf(take));
        qsizetype at = 0;
        while (at < rest.size()) {
            const qsizetype n = std::min<qsizetype>(uint8_t(rest[at]), rest.size() - at - 1);
            core.clientBytes(1, frameOf(rest.sliced(at + 1, n)));
            at += 1 + n;
            core.tick();
        }
        break;
    }
    case 2:
        core.clientBytes(1, frameOf(QByteArray(1, char(out::Register)) + rest.toByteArray()));
        (void)describeClientMessage(QByteArray(1, char(out::Register)) + rest.toByteArray());
        break;
    }
    core.clientDisconnected(1);
    return 0;
}
