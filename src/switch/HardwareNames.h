#pragma once

#include <QString>
#include <cstdint>

// The codes of the hardware control protocol: commands (cm) travel to the switch inside server
// message 8, messages (ms) come back inside server message 109. Only the codes this program
// builds or parses are named constants; every named code is in the name tables.
namespace hw {

// Server message codes that carry node data.
enum ServerCode : uint8_t {
    smCommand = 8,
    smTakeRequest = 7,
    smResync = 11,
    smEndIntercom = 28,
    smServiceNotify = 40,
    smServiceRequest = 212,
    smNodeConfig = 14,
    smTakeResult = 107,
    smHardwareMessage = 109,
    smOwnerTable = 111,
    smBlkLinkState = 112,
};

enum Command : uint8_t {
    cmSeizure = 1,
    cmConnect = 2,
    cmDisconnect = 3,
    cmHold = 4,
    cmRepeatCall = 5,
    cmStoreNumber = 6,
    cmFree = 8,
    cmOperConnect = 10,
    cmSpeechGain = 11,
    cmCreateConference = 16,
    cmDestroyConference = 17,
    cmAddNodeToConference = 19,
    cmAddNodeToConferenceIn = 20,
    cmRemoveNodeFromConference = 21,
    cmConnectVoice = 22,
    cmGetNodeStatus = 25,
    cmModemOperation = 32,
};

enum Message : uint8_t {
    msOffline = 0,
    msNumber = 1,
    msOnline = 2,
    msCall = 3,
    msFree = 4,
    msAnswer = 5,
    msBusy = 6,
    msWaitReset = 7,
    msReadyForNum = 8,
    msConnected = 9,
    msOperConnected = 10,
    msAON = 11,
    msBlocking = 12,
    msLineError = 15,
    msConferenceInfo = 16,
    msVoiceOperation = 18,
    msCallInfo = 20,
    msModemOperation = 32,
    msNodeParams = 67,
    msNoTransite = 207,
};

// Names by code, empty where the protocol gives none.
QString CommandName(uint8_t code);
QString MessageName(uint8_t code);

} // namespace hw
