#pragma once
// What the records a master's rules and actions name must be for its image to name them: in the
// store, of the kind named, and addressable by that master. A builder refuses a rule or action
// naming anything else rather than leave it out or point it at the master.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>

class CCache;

namespace Ravik2::ImageBuild {

class CDeviceNames;

class CReferences {
public:
    // The devices an image of `master` can name: an RF reader master and its slaves; for an
    // ESPA interface (espa), every RF reader master and their slaves.
    CReferences(CCache& cache, uint32_t master, bool espa);

    // The refusal of the device or device group `device` that the rule or action `user` names
    // as its source or target (not the master itself, 0 or "any device"): missing, a device this
    // master cannot address, or a group holding one or a device the image cannot tell apart
    // (names). Empty when it resolves.
    std::string Device(uint32_t user, uint32_t device, const CDeviceNames& names) const;
    // The refusal of an input rule naming a device (pairs of its "InputDevices") that is missing
    // or that this master cannot address.
    std::string InputDevices(uint32_t rule) const;
    // The refusal of a rule or action whose time frames are all gone from the store (the default
    // frame's id stands for itself): it would run always.
    std::string TimeFrames(uint32_t user) const;
    // The refusal of a rule whose "Outputs" name an action that is missing or another master's
    // (`slots`: this master's written actions).
    std::string Actions(uint32_t rule, const std::map<uint32_t, int>& slots) const;
    // The refusal of a Rule action whose "Devices" name a rule that is missing or another
    // master's.
    std::string Rules(uint32_t action) const;
    // The refusal of an LF rule whose first "Devices" record is none, missing, no LF master or
    // LF unit, or an LF master this master cannot address.
    std::string LfUnit(uint32_t rule) const;

private:
    bool Addressable(uint32_t device) const { return m_devices.count(device) != 0; }
    std::string Missing(uint32_t user, uint32_t named, int kindText) const;
    std::string Foreign(uint32_t user, uint32_t device) const;

    CCache& m_cache;
    uint32_t m_master;
    bool m_espa;
    std::unordered_set<uint32_t> m_devices;
};

// The refusal of what a rule of event `event` names besides its source and time frames: the LF
// unit of an LF rule, the devices of an input rule and, given this master's written actions
// (`actionSlots`; none for an ESPA rule), its actions. Empty when all resolve.
std::string RuleReferenceRefusal(const CReferences& refs, uint32_t rule, uint8_t event,
                                 const std::map<uint32_t, int>* actionSlots);

}  // namespace Ravik2::ImageBuild
