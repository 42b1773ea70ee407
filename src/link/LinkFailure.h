#pragma once

#include <QString>

#include <cstdint>

class TNUV_TALVClient;

// Why a link went down or could not come up, in the words of the log and of the status line.
struct TLinkFailure
{
    QString LogText;  // for the diagnostic log, with the connection parameters and the reason code
    QString InfoText; // for the status line's information panel, in Russian; empty: nothing to show
};

// reason: a disconnect reason of the transport library; libraryMissing when the library could not
// be loaded at all. Closing the link ourselves is logged but not shown.
TLinkFailure DescribeLinkFailure(const QString& params, uint32_t reason, bool libraryMissing);
// The same for what the component reports after its last attempt or loss.
TLinkFailure DescribeLinkFailure(const TNUV_TALVClient& client);
