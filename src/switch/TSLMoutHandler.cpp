// Outgoing trunks (СЛМ, СЛ).
#include "BLK.h"
#include "BLKCNL.h"
#include "HandlerSteps.h"

using namespace cnl;

void TSLMoutHandler::CommandTimedOut(TBLK& blk, int32_t node)
{
    if (blk.Node(node).Phase == ph::Dial5)
        TrunkDialStepTimedOut(*this, blk, node);
    else
        TDefaultHandler::CommandTimedOut(blk, node);
}

void TSLMoutHandler::LineOnline(TBLK& blk, int32_t node)
{
    if (In(blk.Node(node).Phase, {ph::Releasing, ph::JustTaken}))
        ReadyTransition(blk, node);
}

void TSLMoutHandler::FarEndFree(TBLK& blk, int32_t node)
{
    TrunkFarEndFree(*this, blk, node);
}

// An outgoing trunk is seized by dialling on it.
void TSLMoutHandler::Seize(TBLK&, int32_t) {}

void TSLMoutHandler::Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category)
{
    TrunkDial(blk, node, digits, extra, category);
}

void TSLMoutHandler::RepeatCall(TBLK& blk, int32_t node)
{
    TrunkRepeatCall(blk, node);
}
