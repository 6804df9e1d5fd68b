#pragma once
// Makes the records of a test's installation in a store: any record from its fields, and the
// usual ones by what tells them apart (devices, slaves of a master, badges, groups, pagers).
// Fields are written in the order given, so a saved store holds them in that order.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/cache.h"
#include "core/records.h"
#include "core/storeread.h"

namespace testsupport {

// Field key -> value, in the order they are written.
using Fields = std::vector<std::pair<std::string, std::string>>;

class CStoreBuilder {
public:
    explicit CStoreBuilder(CCache& store) : m_store(store) {}

    // The System record (unless the store has one); with a user named, that user is the one
    // logged in.
    void System(const std::string& user = {}) const {
        m_store.CreateRecord(Ravik2::RecordType::System);
        if (!user.empty()) m_store.SetString(Ravik2::kSystemRecordId, Ravik2::Key::CurrentUser, user);
    }
    // The device types, as the device manager registers them when it starts.
    void RegisterDeviceTypes() const {
        for (const char* type : Ravik2::kDeviceTypeNames) m_store.AddTypeName(type);
    }
    // A record of the type with the fields.
    uint32_t Record(const std::string& type, const Fields& fields = {}) const {
        const uint32_t id = m_store.CreateRecord(type);
        Set(id, fields);
        return id;
    }
    // A master or standalone device with its name, then the further fields.
    uint32_t Device(const std::string& type, const std::string& name, const Fields& more = {}) const {
        const uint32_t id = Record(type, {{Ravik2::Key::Name, name}});
        Set(id, more);
        return id;
    }
    // A slave of the master with its name, then the further fields.
    uint32_t Slave(const std::string& type, const std::string& name, uint32_t master,
                   const Fields& more = {}) const {
        const uint32_t id =
            Record(type, {{Ravik2::Key::Name, name}, {Ravik2::Key::MasterId, std::to_string(master)}});
        Set(id, more);
        return id;
    }
    // A badge with its Neuron that never expires.
    uint32_t Badge(const std::string& name, const std::string& neuron) const {
        return Record(
            Ravik2::RecordType::Badge,
            {{Ravik2::Key::Name, name}, {Ravik2::Key::Neuron, neuron}, {Ravik2::Key::Expiry, "255"}});
    }
    // A group of the records of the member type; with isAll, the group of all of them.
    uint32_t Group(const std::string& name, const std::string& members, bool isAll = false) const {
        const uint32_t id = Record(Ravik2::RecordType::Group,
                                   {{Ravik2::Key::Name, name}, {Ravik2::Key::MembersPID, members}});
        if (isAll) m_store.SetString(id, Ravik2::Key::IsAll, "1");
        return id;
    }
    // A pager with its number; none when the number is empty.
    uint32_t Pager(const std::string& name, const std::string& number = {}) const {
        const uint32_t id = Record(Ravik2::RecordType::Pager, {{Ravik2::Key::Name, name}});
        if (!number.empty()) m_store.SetString(id, Ravik2::Key::Neuron, number);
        return id;
    }

    std::string Field(uint32_t id, const std::string& key) const { return Ravik2::Text(m_store, id, key); }
    CCache& Store() const { return m_store; }

private:
    void Set(uint32_t id, const Fields& fields) const {
        for (const auto& [key, value] : fields) m_store.SetString(id, key, value);
    }

    CCache& m_store;
};

}  // namespace testsupport
