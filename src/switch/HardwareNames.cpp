#include "HardwareNames.h"

#include <array>

namespace hw {
namespace {

struct NamedCode {
    uint8_t code;
    const char* name;
};

constexpr NamedCode kCommands[] = {
    {1, "cmSeizure"}, {2, "cmConnect"}, {3, "cmDisconnect"}, {4, "cmHold"}, {5, "cmRepeatCall"},
    {6, "cmStoreNumber"}, {8, "cmFree"}, {9, "cmLockIncomingCall"}, {10, "cmOperConnect"},
    {11, "cmSpeechGain"}, {12, "cmBlocking"}, {16, "cmCreateConference"}, {17, "cmDestroyConference"},
    {18, "cmGetConferenceInfo"}, {19, "cmAddNodeToConference"}, {20, "cmAddNodeToConferenceIn"},
    {21, "cmRemoveNodeFromConference"}, {22, "cmConnectVoice"}, {23, "cmSetupVoiceSystem"},
    {24, "cmGetNodeInfo"}, {25, "cmGetNodeStatus"}, {26, "cmGetReady"}, {27, "cmGetVersion"},
    {28, "cmGetVoices"}, {31, "cmSetAccessMode"}, {32, "cmModemOperation"}, {43, "cmTransitDirection"},
    {64, "cmGetPortData"}, {65, "cmSetPortData"}, {66, "cmTechSupport"}, {67, "cmNodeParams"},
    {68, "cmConnectMatrix"}, {69, "cmDisconnectMatrix"}, {70, "cmGetSignalLevel"}, {71, "cmSetAON"},
    {72, "cmRecorderSetup"}, {73, "cmRecordedVoice"}, {74, "cmStopVoice"}, {75, "cmPlayVoice"},
    {76, "cmWriteVoice"}, {77, "cmAllocateVoice"}, {78, "cmEraseVoiceData"}, {79, "cmCopyVoiceToRAM"},
    {80, "cmReadVoice"}, {81, "cmGeneratorParams"}, {82, "cmDSP_Params"}, {83, "cmGetHrdInfo"},
    {84, "cmGetDSP_Params"}, {85, "cmSetClockSource"}, {86, "cmSetNodeType"}, {87, "cmFixNodesCfg"},
    {88, "cmGetFlashInfo"}, {89, "cmSetFlashPointer"}, {90, "cmPutFlashData"}, {91, "cmGetFlashData"},
    {92, "cmEraseFlashData"}, {93, "cmReadVoiceBlock"}, {94, "cmRestartProgram"}, {95, "cmEnterToLoader"},
    {96, "cmGetSerialInfo"}, {97, "cmCPUConfig"}, {98, "cmCreateNumberGroup"}, {99, "cmAddNumberRange"},
    {100, "cmReplaceNumberRange"}, {101, "cmCleanNumbersGroup"}, {102, "cmSetPermConnection"},
    {103, "cmStartMacroRecord"}, {104, "cmStopMacroRecord"}, {105, "cmEraseMacro"},
    {106, "cmGetMacroCommand"}, {108, "cmEraseConfig"}, {110, "cmRecordCommand"}, {111, "cmTransitPool"},
    {112, "cmLinkConfig"}, {113, "cmLinkState"}, {114, "cmHDLC"}, {115, "cmRouteConfig"},
    {116, "cmLogSetting"}, {117, "cmAttachMVIP"}, {118, "cmDetachMVIP"}, {119, "cmUserDataSetting"},
    {120, "cmAddToConfEx"}, {121, "cmGenerateToneSequence"}, {122, "cmResourceBlockOperation"},
    {125, "cmISDNLinkConfig"}, {126, "cmISDNLinkState"}, {128, "cmGetData"}, {129, "cmWriteWord"},
    {130, "cmWriteByte"}, {131, "cmGetDSPData"}, {132, "cmWriteDSPWordDm"}, {133, "cmWriteDSPWordPm"},
    {134, "cmResetDSP"}, {135, "cmGetMatrData"}, {136, "cmWriteMatrData"}, {137, "cmReadMatr"},
    {138, "cmResetMatr"}, {139, "cmActivateMatr"}, {140, "cmSetBaudRate"}, {144, "cmReadMux"},
    {159, "cmMPIQuery"}, {160, "cmGetPortDataEx"}, {161, "cmSetPortDataEx"}, {162, "cmWriteFramer"},
    {163, "cmReadFramer"}, {165, "cmDspWritePrgBuf"}, {166, "cmDSPStart"}, {176, "cmResetCodecs"},
    {178, "cmQslacTest"}, {179, "cmTestSDRAM"}, {180, "cmInitGsm"}, {181, "cmInitHDLCChannel"},
    {182, "cmTransmitHDLCMessage"}, {184, "cmReadMPI"}, {185, "cmWriteMPI"}, {186, "cmSetTimer"},
    {187, "cmResetTimer"}, {192, "cmRxOverflow"}, {193, "cmTxOverflow"}, {194, "cmLostSU"},
    {195, "cmInvalidSQ"}, {196, "cmLostSrvSU"}, {197, "cmReplaceSU"}, {198, "cmInteruptSU"},
    {199, "cmRxEmpty"}, {200, "cmTxEmpty"}, {201, "cmRQInvalidID"}, {206, "cmTakeNode"},
};

constexpr NamedCode kMessages[] = {
    {0, "msOffline"}, {1, "msNumber"}, {2, "msOnline"}, {3, "msCall"}, {4, "msFree"}, {5, "msAnswer"},
    {6, "msBusy"}, {7, "msWaitReset"}, {8, "msReadyForNum"}, {9, "msConnected"}, {10, "msOperConnected"},
    {11, "msAON"}, {12, "msBlocking"}, {15, "msLineError"}, {16, "msConferenceInfo"}, {17, "msCheckTalkSlot"},
    {18, "msVoiceOperation"}, {19, "msVoicesInSystem"}, {20, "msCallInfo"}, {21, "msIncomingCallLocked"},
    {23, "msVoiceData"}, {24, "msNodeInfo"}, {26, "msReady"}, {27, "msMainProgramRun"}, {28, "msLoaderRun"},
    {29, "msNodesInSystem"}, {30, "msHardError"}, {31, "msCommandNotComplete"}, {32, "msModemOperation"},
    {40, "msPermLocked"}, {41, "msPermUnLocked"}, {43, "msTransitDirection"}, {64, "msPortData"},
    {66, "msTechSupport_Event"}, {67, "msNodeParams"}, {68, "msMatrixConnected"},
    {69, "msMatrixDisConnected"}, {70, "msSignalLevel"}, {72, "msRecorderReady"}, {73, "msVoiceRecorded"},
    {77, "msVoiceAllocated"}, {78, "msVoiceDataErased"}, {80, "msHrdInfoEx"}, {81, "msGeneratorParams"},
    {82, "msDSP_Params"}, {83, "msHrdInfo"}, {84, "msDSPProgs"}, {85, "msClockSource"}, {88, "msFlashInfo"},
    {89, "msFlashPointer"}, {90, "msFlashDataAlloc"}, {91, "msFlashData"}, {92, "msFlashErased"},
    {93, "msFlashFixed"}, {94, "msNodesCfgFixed"}, {97, "msCPUConfig"}, {98, "msNumberGroupInfo"},
    {99, "msNumberRange"}, {102, "msPermConnection"}, {104, "msMacroRecordInfo"}, {106, "msMacroCommand"},
    {108, "msEraseConfig"}, {111, "msTransitPool"}, {112, "msLinkConfig"}, {113, "msLinkState"},
    {114, "msHDLC"}, {115, "msRouteConfig"}, {116, "msLogSetting"}, {117, "msAttachedMVIP"},
    {118, "msAttachedMVIPError"}, {119, "msDetachedMVIP"}, {121, "msGenerateToneSequenceStatus"},
    {122, "msResourceBlockOperation"}, {123, "msClockState"}, {125, "msISDNLinkConfig"},
    {126, "msISDNLinkState"}, {128, "msDump"}, {131, "msDSPDump"}, {132, "msTechInternal"},
    {137, "msMatrValue"}, {139, "msMatrState"}, {140, "msDSPResourceInfo"}, {141, "msTime"},
    {144, "msMuxData"}, {145, "msHardUnderLoader"}, {159, "msMPIQueryResult"}, {160, "msPortDataEx"},
    {161, "msPortWritten"}, {163, "msFramerData"}, {164, "msFramerInt"}, {166, "msDSPPrgBufWritten"},
    {168, "msDebugUnderLoader"}, {178, "msQslacTest"}, {179, "msTestSDRAMResult"}, {181, "msHDLCChannelInit"},
    {182, "msHDLCMsgPut"}, {183, "msHDLCMessage"}, {184, "msMPIData"}, {186, "msTimerSet"},
    {187, "msTimerReset"}, {188, "msTimerEvent"}, {192, "msRxOverflow"}, {193, "msTxOverflow"},
    {194, "msLostSU"}, {195, "msInvalidSQ"}, {196, "msLostSrvSU"}, {197, "msReplaceSU"},
    {198, "msInteruptSU"}, {199, "msRxEmpty"}, {200, "msTxEmpty"}, {201, "msRQInvalidID"},
    {206, "msTakeNode"}, {207, "msNoTransite"},
};

using NameTable = std::array<QString, 256>;

template <size_t N>
NameTable MakeTable(const NamedCode (&codes)[N])
{
    NameTable table;
    for (const NamedCode& entry : codes)
        table[entry.code] = QString::fromLatin1(entry.name);
    return table;
}

// Built on first use and kept for the whole run; nothing else in the program reads them.
const NameTable& CommandTable()
{
    static const NameTable table = MakeTable(kCommands);
    return table;
}

const NameTable& MessageTable()
{
    static const NameTable table = MakeTable(kMessages);
    return table;
}

} // namespace

QString CommandName(uint8_t code)
{
    return CommandTable()[code];
}

QString MessageName(uint8_t code)
{
    return MessageTable()[code];
}

} // namespace hw
