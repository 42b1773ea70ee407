/*
 * Turns a transport disconnect reason into an English log line and a Russian status text. A
 * missing library is handled first, then the reason is looked up in a table, and an unlisted code
 * is reported by its number. The overload for a client just gathers these inputs from it.
 */
#include "LinkFailure.h"

#include "cl_talv_transport.h"
#include "uClientTransport.h"

namespace {

struct TReasonText
{
    uint32_t reason;
    const char* log;
    const char16_t* info;
};

// An empty info text marks a reason that is logged but not shown. A reason added here needs both
// texts; the first matching row wins.
constexpr TReasonText kReasons[] = {
    {CLT_REASON_CLOSED_HERE, "closed here", u""},
    {CLT_REASON_CLOSED_BY_PEER, "closed by the server", u"сервер закрыл соединение"},
    {CLT_REASON_RESET, "reset", u"соединение разорвано"},
    {CLT_REASON_REFUSED, "connection refused", u"сервер отказал в соединении"},
    {CLT_REASON_UNRESOLVED, "the server's name does not resolve", u"имя сервера не найдено"},
    {CLT_REASON_PROTOCOL, "the server sent a frame longer than allowed", u"ошибка протокола обмена"},
    {CLT_REASON_BAD_PARAMS, "the address is not understood", u"неверный адрес сервера"},
    {CLT_REASON_TIMEOUT, "the server does not answer", u"сервер не отвечает"},
    {CLT_REASON_BIND_FAILED, "the local address cannot be bound", u"локальный адрес занят или недоступен"},
    {CLT_REASON_SEND_OVERFLOW, "the server stopped reading", u"сервер не принимает данные"},
};

} // namespace

// libraryMissing overrides the reason, which is then left out of the log text too.
TLinkFailure DescribeLinkFailure(const QString& params, uint32_t reason, bool libraryMissing)
{
    const QString prefix = QStringLiteral("Нет связи с сервером: ");
    if (libraryMissing)
        return {QStringLiteral("Server link \"%1\": the transport library cannot be loaded").arg(params),
                prefix + QStringLiteral("нет библиотеки транспорта")};
    for (const TReasonText& r : kReasons)
        if (r.reason == reason) {
            // The prefix is added only to a non-empty text; otherwise a link closed here would
            // show a bare prefix.
            const QString info = QString::fromUtf16(r.info);
            return {QStringLiteral("Server link \"%1\": %2 (reason %3)").arg(params, QLatin1String(r.log)).arg(reason),
                    info.isEmpty() ? QString() : prefix + info};
        }
    // An unlisted reason, say 99, still shows its number in both texts.
    return {QStringLiteral("Server link \"%1\": down (reason %2)").arg(params).arg(reason),
            prefix + QStringLiteral("код %1").arg(reason)};
}

TLinkFailure DescribeLinkFailure(const TNUV_TALVClient& client)
{
    return DescribeLinkFailure(client.ConnectionParams(), client.LastConnectionErr(),
                               client.LastError() == TNUV_TALVClient::kLibraryMissing);
}
