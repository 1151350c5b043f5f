// Declarations of the host classes whose members the libraries bind by their decorated
// names. Only the stand-in host defines these members, and the name checks compile them to
// keep the libraries' name tables equal to what the compilers produce.
#pragma once

namespace EagleFM { namespace Elec { class ItemBase; class Wire; } }  // Wire is an ItemBase

namespace cockpit {
class avSyncable {                        // CockpitBase
public:
    static bool is_fm_master();
    static bool is_multiplayer();
    static bool is_net_master();
    static int  num_slot();
};
class avILS {                             // CockpitBase
public:
    void   setElecPower(bool on);
    void   connectElecPower(EagleFM::Elec::Wire& dc, EagleFM::Elec::Wire& ac);
    bool   getElecPower() const;
    void   setFrequencyMHz(int mhz);
    void   setFrequencyKHz(int khz);
    double getLocalizerDeviation() const;
    double getGlideslopeDeviation() const;
    bool   isInnerMarkerSignal() const;
    bool   isMiddleMarkerSignal() const;
    bool   isOuterMarkerSignal() const;
};
class avSimpleElectricSystem {            // CockpitBase
public:
    EagleFM::Elec::Wire& getDCbus(int n);
    EagleFM::Elec::Wire& getACbus(int n);
};
class ccCockpitContext {                  // CockpitBase
public:
    static ccCockpitContext* contexts[];  // bound by address; entry 6 is read
};
// used by the radio module only
class avCommunicator {
public:
    void setOnOff(bool);
    void setReceiverOnOff(bool);
    void setTransmitterOnOff(bool);
    void setAsCurrent();
};
class avBaseRadio    { public:    avCommunicator& getCommunicator(); };
class avUHF_ARC_164  { protected: void connect_electric(EagleFM::Elec::ItemBase&); };
class avIntercom     { protected: void pushToTalk(bool); };
}  // namespace cockpit

namespace MapCoordsSpace {                // WorldGeneral; bound, never called
class MapCoords { public: double Latitude() const; double Longitude() const; };
}
