// One definition of every host member declared in platform/host_classes.h, with no bodies
// worth the name. The compilers' manglers turn this file into the names the host exports:
// clang with the MSVC x64 target gives the decorated names, g++ the Itanium ones. Nothing
// links it; it is compiled only to be listed.
#include "platform/host_classes.h"

namespace {
EagleFM::Elec::Wire* g_wire;
cockpit::avCommunicator* g_communicator;
}  // namespace

namespace cockpit {
bool avSyncable::is_fm_master() { return false; }
bool avSyncable::is_multiplayer() { return false; }
bool avSyncable::is_net_master() { return false; }
int avSyncable::num_slot() { return 0; }

void avILS::setElecPower(bool) {}
void avILS::connectElecPower(EagleFM::Elec::Wire&, EagleFM::Elec::Wire&) {}
bool avILS::getElecPower() const { return false; }
void avILS::setFrequencyMHz(int) {}
void avILS::setFrequencyKHz(int) {}
double avILS::getLocalizerDeviation() const { return 0.0; }
double avILS::getGlideslopeDeviation() const { return 0.0; }
bool avILS::isInnerMarkerSignal() const { return false; }
bool avILS::isMiddleMarkerSignal() const { return false; }
bool avILS::isOuterMarkerSignal() const { return false; }

EagleFM::Elec::Wire& avSimpleElectricSystem::getDCbus(int) { return *g_wire; }
EagleFM::Elec::Wire& avSimpleElectricSystem::getACbus(int) { return *g_wire; }

ccCockpitContext* ccCockpitContext::contexts[1];

void avCommunicator::setOnOff(bool) {}
void avCommunicator::setReceiverOnOff(bool) {}
void avCommunicator::setTransmitterOnOff(bool) {}
void avCommunicator::setAsCurrent() {}
avCommunicator& avBaseRadio::getCommunicator() { return *g_communicator; }
void avUHF_ARC_164::connect_electric(EagleFM::Elec::ItemBase&) {}
void avIntercom::pushToTalk(bool) {}
}  // namespace cockpit

namespace MapCoordsSpace {
double MapCoords::Latitude() const { return 0.0; }
double MapCoords::Longitude() const { return 0.0; }
}  // namespace MapCoordsSpace
