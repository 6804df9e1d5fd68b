#include "core/cache.h"

// Placeholder bodies until the store lands.
struct CCache::Impl {
    std::string path, dir;
};
CCache::CCache() : m_impl(std::make_unique<Impl>()) {}
CCache::CCache(const std::string& f) : m_impl(std::make_unique<Impl>()) {
    m_impl->path = f;
}
CCache::~CCache() = default;
CCache g_Cache;
bool CCache::Load(const std::string& /*path*/) {
    return false;
}
bool CCache::Save(const std::string& /*path*/) {
    return false;
}
void CCache::SetFileName(const std::string& /*name*/) {}
bool CCache::ReadFile() {
    return false;
}
bool CCache::WriteFile() {
    return false;
}
bool CCache::Dump(std::FILE* /*stream*/) {
    return false;
}
bool CCache::Serialize(std::string& /*out*/) {
    return false;
}
const std::string& CCache::GetPath() const {
    return m_impl->path;
}
const std::string& CCache::GetDirectory() const {
    return m_impl->dir;
}
bool CCache::LoadFailed() const {
    return false;
}
std::string CCache::GetLastError() const {
    return {};
}
uint32_t CCache::CreateRecord(const std::string& /*type*/) {
    return 0;
}
bool CCache::Exists(uint32_t /*id*/) {
    return false;
}
bool CCache::HasRecord(const std::string& /*idText*/) {
    return false;
}
bool CCache::IsEnabled(uint32_t /*id*/) {
    return false;
}
bool CCache::HasField(uint32_t /*id*/, const std::string& /*key*/) {
    return false;
}
bool CCache::HasField(const std::string& /*idText*/, const std::string& /*key*/) {
    return false;
}
bool CCache::DeleteField(uint32_t /*id*/, const std::string& /*key*/) {
    return false;
}
bool CCache::DeleteField(const std::string& /*idText*/, const std::string& /*key*/) {
    return false;
}
bool CCache::GetString(uint32_t /*id*/, const std::string& /*key*/, std::string& /*out*/) {
    return false;
}
bool CCache::GetValue(const std::string& /*idText*/, const std::string& /*key*/, std::string& /*out*/) {
    return false;
}
bool CCache::GetStdString(uint32_t /*id*/, const std::string& /*key*/, std::string& /*out*/) {
    return false;
}
bool CCache::GetStdString(const std::string& /*idText*/, const std::string& /*key*/, std::string& /*out*/) {
    return false;
}
bool CCache::GetULong(uint32_t /*id*/, const std::string& /*key*/, uint32_t& /*out*/) {
    return false;
}
bool CCache::GetULong(const std::string& /*idText*/, const std::string& /*key*/, uint32_t& /*out*/) {
    return false;
}
bool CCache::GetDWord(uint32_t /*id*/, const std::string& /*key*/, uint32_t& /*out*/) {
    return false;
}
bool CCache::GetDWord(const std::string& /*idText*/, const std::string& /*key*/, uint32_t& /*out*/) {
    return false;
}
bool CCache::GetInt(uint32_t /*id*/, const std::string& /*key*/, int& /*out*/) {
    return false;
}
bool CCache::GetInt(const std::string& /*idText*/, const std::string& /*key*/, int& /*out*/) {
    return false;
}
bool CCache::GetDouble(uint32_t /*id*/, const std::string& /*key*/, double& /*out*/) {
    return false;
}
bool CCache::GetDouble(const std::string& /*idText*/, const std::string& /*key*/, double& /*out*/) {
    return false;
}
bool CCache::GetNeuron(std::string& /*out*/, uint32_t /*id*/) {
    return false;
}
bool CCache::GetRecordName(std::string& /*out*/, uint32_t /*id*/) {
    return false;
}
bool CCache::GetProgramId(std::string& /*out*/, uint32_t /*id*/) {
    return false;
}
bool CCache::SetValue(const std::string& /*idText*/, const std::string& /*key*/,
                      const std::string& /*value*/) {
    return false;
}
bool CCache::SetString(uint32_t /*id*/, const std::string& /*key*/, const std::string& /*value*/) {
    return false;
}
bool CCache::SetStdString(uint32_t /*id*/, const std::string& /*key*/, const std::string& /*value*/) {
    return false;
}
bool CCache::SetStdString(const std::string& /*idText*/, const std::string& /*key*/,
                          const std::string& /*value*/) {
    return false;
}
bool CCache::SetInt(uint32_t /*id*/, const std::string& /*key*/, int /*value*/) {
    return false;
}
bool CCache::SetInt(const std::string& /*idText*/, const std::string& /*key*/, int /*value*/) {
    return false;
}
bool CCache::SetULong(uint32_t /*id*/, const std::string& /*key*/, uint32_t /*value*/) {
    return false;
}
bool CCache::SetULong(const std::string& /*idText*/, const std::string& /*key*/, uint32_t /*value*/) {
    return false;
}
bool CCache::SetDouble(uint32_t /*id*/, const std::string& /*key*/, double /*value*/) {
    return false;
}
bool CCache::SetDouble(const std::string& /*idText*/, const std::string& /*key*/, double /*value*/) {
    return false;
}
bool CCache::SetPadded(uint32_t /*id*/, const std::string& /*key*/, const unsigned char* /*bytes*/,
                       int /*count*/) {
    return false;
}
bool CCache::SetPadded(const std::string& /*idText*/, const std::string& /*key*/,
                       const unsigned char* /*bytes*/, int /*count*/) {
    return false;
}
bool CCache::GetIdList(uint32_t /*id*/, const std::string& /*key*/, CDWordArray& /*out*/) {
    return false;
}
bool CCache::SetIdList(uint32_t /*id*/, const std::string& /*key*/, const CDWordArray& /*ids*/) {
    return false;
}
void CCache::RemoveId(CDWordArray& /*ids*/, uint32_t /*id*/) {}
bool CCache::AddTypeName(const std::string& /*name*/) {
    return false;
}
bool CCache::IsDeviceType(const std::string& /*name*/) {
    return false;
}
bool CCache::IsDeviceRecord(uint32_t /*id*/) {
    return false;
}
bool CCache::GetDeviceIds(CDWordArray& /*out*/) {
    return false;
}
bool CCache::IsProgramId(uint32_t /*id*/, const std::string& /*type*/) {
    return false;
}
bool CCache::IsReaderType(uint32_t /*id*/) {
    return false;
}
bool CCache::GetIdsOfType(const std::string& /*type*/, CDWordArray& /*out*/) {
    return false;
}
bool CCache::GetSlaves(uint32_t /*master*/, CDWordArray& /*out*/) {
    return false;
}
bool CCache::GetMasters(CDWordArray& /*out*/) {
    return false;
}
bool CCache::AddSlave(uint32_t /*master*/, uint32_t /*slave*/) {
    return false;
}
bool CCache::RemoveSlave(uint32_t /*master*/, uint32_t /*slave*/) {
    return false;
}
bool CCache::GetTriggers(uint32_t /*master*/, CDWordArray& /*out*/) {
    return false;
}
bool CCache::GetOutputs(uint32_t /*master*/, CDWordArray& /*out*/) {
    return false;
}
uint32_t CCache::GetAllBadgesGroup() {
    return 0;
}
uint32_t CCache::GetAllPagersGroup() {
    return 0;
}
bool CCache::GetGroupMembers(uint32_t /*group*/, CDWordArray& /*out*/) {
    return false;
}
uint32_t CCache::GetGroupMemberCount(uint32_t /*group*/) {
    return 0;
}
bool CCache::IsInGroup(uint32_t /*group*/, uint32_t /*member*/) {
    return false;
}
bool CCache::AddToGroup(uint32_t /*group*/, uint32_t /*member*/) {
    return false;
}
bool CCache::RemoveFromGroup(uint32_t /*group*/, uint32_t /*member*/) {
    return false;
}
bool CCache::ExpandGroups(const CDWordArray& /*ids*/, CDWordArray& /*out*/) {
    return false;
}
uint32_t CCache::FindGroupWithMembers(uint32_t /*record*/, const CDWordArray& /*ids*/) {
    return 0;
}
bool CCache::GetGroupDevices(uint32_t /*master*/, CDWordArray& /*out*/) {
    return false;
}
uint32_t CCache::FindByName(const std::string& /*name*/, const std::string& /*type*/) {
    return 0;
}
uint32_t CCache::FindChildByName(uint32_t /*master*/, const std::string& /*kind*/,
                                 const std::string& /*name*/) {
    return 0;
}
uint32_t CCache::FindByNeuron(uint64_t /*neuron*/) {
    return 0;
}
bool CCache::FindByULong(const std::string& /*key*/, uint32_t /*value*/, CDWordArray& /*out*/) {
    return false;
}
bool CCache::FindByString(const std::string& /*key*/, const std::string& /*value*/, CDWordArray& /*out*/) {
    return false;
}
bool CCache::GetAllIdTexts(std::vector<std::string>& /*out*/) {
    return false;
}
bool CCache::CreateDefaultTimeZone() {
    return false;
}
bool CCache::RemoveRecord(const std::string& /*idText*/) {
    return false;
}
bool CCache::RemoveObject(uint32_t /*id*/) {
    return false;
}
bool CCache::RemoveRecordById(uint32_t /*id*/) {
    return false;
}
bool CCache::DeleteObject(uint32_t /*id*/) {
    return false;
}
namespace Ravik2 {
uint32_t StrToUL32(const char*) {
    return 0;
}
int AtoI32(const char*) {
    return 0;
}
}  // namespace Ravik2
