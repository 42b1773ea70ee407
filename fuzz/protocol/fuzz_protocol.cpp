// Feeds server messages to the application protocol with the node table and the workstation
// list behind it. Input: byte 0 picks the registration state and the answers of the dialogs;
// then messages, each a 16-bit little-endian length and that many bytes.
#include "ActiveRMTs.h"
#include "BLK.h"
#include "Version.h"
#include "uProtocol.h"
#include "uTranslatorStrings.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class FuzzHost : public TProtocolHost
{
public:
    explicit FuzzHost(uint8_t choices) : m_choices(choices) {}

    bool MessageDlg(const QString&, DialogKind, uint8_t, int) override { return m_choices & 0x04; }
    std::optional<TLoginAnswer> AskLogin(const QString& server) override
    {
        // At most a few repeated log-ins per input, then the "process ends".
        if (++m_logins > 3 || !(m_choices & 0x08))
            return std::nullopt;
        return TLoginAnswer{QStringLiteral("25"), QStringLiteral("25"),
                            (m_choices & 0x10) ? server : QStringLiteral("other:1")};
    }
    bool ConnectServer(const QString&) override { return m_choices & 0x20; }
    void ReconnectSameServer() override {}
    QString ConnectedServerName() override { return QStringLiteral("server"); }
    void SetCaption(const QString&) override {}
    void Beep() override {}
    void EndProcessNow() override {}
    void QuitApplication() override {}
    void RefreshIntercom() override {}
    void ClearControlPicture() override {}
    void StopControl() override {}
    void StopAllRecordings() override {}
    void StartReconnectTimer() override {}

private:
    uint8_t m_choices;
    int m_logins = 0;
};

// One node table for the whole run: building its 7680 nodes for every input would leave little
// time for the inputs themselves.
struct Setup
{
    Setup()
    {
        InitMessageTable();
        InitializeVersion();
        ReplaceBLK(std::make_unique<TBLK>([](const QByteArray&) {}));
        BLK->SetLogSink([](const QString&, const QString&) {});
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 1)
        return 0;
    TActiveRMTsScope rmts;
    ResetIdentity();
    FuzzHost host(data[0]);
    TServerProtocol protocol(host, [](QByteArrayView) {});
    protocol.SetRegState(TRegState(data[0] & 0x03));
    protocol.SetServerAddress(QStringLiteral("server:1"));

    size_t pos = 1;
    while (pos + 2 <= size) {
        const size_t length = std::min<size_t>(data[pos] | size_t(data[pos + 1]) << 8, size - pos - 2);
        pos += 2;
        QByteArray payload(reinterpret_cast<const char*>(data + pos), qsizetype(length));
        pos += length;
        protocol.DispatchServerMessage(payload);
    }
    BLK->Tick();
    if (data[0] & 0x40)
        protocol.HandleDisconnected();
    return 0;
}
