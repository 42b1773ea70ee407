// АДАСЭ(д) lines: an АЛ line whose signalling (LineOptions bit 7) decides how it is seized and
// how it answers.
#include "BLK.h"
#include "BLKCNL.h"
#include "BLKProtocol.h"
#include "HandlerSteps.h"

using namespace cnl;

namespace {

bool LineSignalling(const TBLK& blk, int32_t node)
{
    return (LineOptions(blk, node) & TNodeConfig::kAdaseSignalling) != 0;
}

} // namespace

void TAdaseDInOutHandler::LineOnline(TBLK& blk, int32_t node)
{
    if (In(blk.Node(node).Phase, {ph::Dialling, ph::Seized})) {
        if (LineSignalling(blk, node))
            Answered(blk, node);
        else
            FarEndFree(blk, node);
        return;
    }
    TALInOutHandler::LineOnline(blk, node);
}

void TAdaseDInOutHandler::LineOffline(TBLK& blk, int32_t node)
{
    if (blk.Node(node).Phase == ph::Seized && LineSignalling(blk, node)) {
        blk.Send(hwcmd::Seizure(node));
        return;
    }
    TALInOutHandler::LineOffline(blk, node);
}

void TAdaseDInOutHandler::Seize(TBLK& blk, int32_t node)
{
    if (LineSignalling(blk, node))
        TALInOutHandler::Seize(blk, node);
}

void TAdaseDInOutHandler::Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category)
{
    DialBySwitch(blk, node, digits, extra, category);
}
