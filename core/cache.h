#pragma once
// The configuration store: every badge, pager, group, rule, action, time frame, holiday,
// device and the settings record is one record of string fields under a numeric record id.
// The program's main owns the one store of the program and hands it to the device manager and
// the pages; callers hold record ids and read and write named fields through it, and receive
// copies of values and id lists.
//
// Every operation takes the process-wide lock (core/lock.h) with a 1000 ms time-out. When the
// lock is not had, the operation touches nothing and returns its failure value: false for the
// bool operations (getters and list queries included, so a caller never writes back a list it
// could not read), 0 for the operations that return an id or a count.
//
// Field keys compare without regard to letter case. Reading a field that a record lacks adds
// it with an empty value.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/lock.h"
#include "core/lpstring.h"
#include "core/numbers.h"
#include "core/records.h"

// How many changes the store's mutators made since the start, counted apart by their cause:
// device are those of a thread marked as working for the devices (CCache::DeviceChangeScope),
// committed every other. Reads that add an empty field are no change, nor is a value set to
// what it was.
struct CStoreChanges {
    uint64_t committed = 0;
    uint64_t device = 0;
    bool operator==(const CStoreChanges&) const = default;
};

// The whole store in its file form as it stood at one moment, and where it goes: written by
// WriteSnapshot on any thread while the store goes on changing.
struct CStoreSnapshot {
    std::string path;
    std::string text;
    uint64_t sequence = 0;  // snapshots count up in the order they were taken
    CStoreChanges changes;  // the changes the snapshot holds
};

// What a load of the store file left out of a file it took: lines that are neither a record
// head nor a value ("key=value"), and a last line without its line end (a file cut off). None
// after a whole load.
struct StoreLoadDamage {
    static constexpr size_t kLinesNamed = 10;
    size_t dropped = 0;                // the lines left out
    std::vector<size_t> droppedLines;  // their numbers (from 1), the first kLinesNamed
    size_t cutLine = 0;                // the number of a last line without its line end; 0: none
    bool noSystem = false;             // records were read but no "System" record (its passwords)
    bool Any() const { return dropped != 0 || cutLine != 0 || noSystem; }
};

class CCache {
public:
    CCache();
    // Stores the file name as the path, unchanged (Load resolves it again).
    explicit CCache(const std::string& fileName);
    ~CCache();
    CCache(const CCache&) = delete;
    CCache& operator=(const CCache&) = delete;

    // ---- Store file ----
    // Resolves the path (SetFileName) and reads the file, adding to what the store holds.
    // A missing file is an empty store (true). A file that exists but cannot be read is a
    // failed load: false, the reason in GetLastError(), and Save then refuses to write over it.
    bool Load(const std::string& path);
    // Writes the store to the path resolved by the last Load (or set by SetFileName): a
    // temporary file beside it, flushed and synced, renamed over it in one step. False, with
    // the old file left as it was, when any step fails or the load had failed.
    bool Save();
    // "LPDB.txt" exactly: the current directory + "/LPDB.txt" (and the directory is set);
    // any other name is the path unchanged.
    void SetFileName(const std::string& name);
    bool ReadFile();
    bool WriteFile();
    // Writes every record in the file format to the stream (standard output by default).
    bool Dump(std::FILE* stream = stdout);
    // The file form of the whole store, as Save writes it.
    bool Serialize(std::string& out);
    // Whether the store holds any record (what Serialize would write something for).
    bool HoldsRecords();
    const std::string& GetPath() const;
    const std::string& GetDirectory() const;
    // True after a Load whose file existed but could not be read, or was refused: a file with
    // records whose text is not a store's throughout (a head that is not a record id, binary
    // data, more than one line in ten that is neither a head nor a value). A refused file
    // leaves the store as it was when it was empty before.
    bool LoadFailed() const;
    // What the last Load left out of the file it took.
    const StoreLoadDamage& GetLoadDamage() const;
    // Keeps the file of the last Load as it is on disk in "<file>.bak" beside it (beside the
    // file a symbolic link names): written whole through a temporary file, or not at all. The
    // copy's path; false with the reason when the file cannot be read or the copy written.
    bool KeepLoadedFile(std::string& copy, std::string& reason);
    // Locks the store file itself (flock, without waiting) for as long as the store lives, and
    // every file a save makes in its place: one program per store file, whatever name, hard
    // link or symbolic link reaches it. Held when another program holds it; Failed with errno.
    // A file not made yet is locked by the first save.
    CFileLock::Result HoldFile(int& error);
    void ReleaseFile();
    // Non-empty once after a save found the file changed by another program since this store
    // last read or wrote it: where that version was kept beside the store (a hard link or copy,
    // "<file>.other", "<file>.other.2" ...), or the file and why it could not be kept.
    std::string TakeOutsideChange();
    // The reason of the last failed Load or Save.
    std::string GetLastError() const;

    // ---- Saving while the session goes on ----
    // The store's file form and path, under the lock (the only part of a save that holds it).
    // False, nothing taken, when the load had failed or there is no path (the reason in
    // GetLastError) or the lock was not had.
    bool TakeSnapshot(CStoreSnapshot& out);
    // Writes the snapshot as Save writes (temporary file, sync, rename); one write at a time.
    // A snapshot older than one whose write has already begun is not written (true): the file
    // never goes back to an earlier state. False with the reason when a step fails.
    bool WriteSnapshot(const CStoreSnapshot& snapshot, std::string& reason);
    CStoreChanges GetChangeCount() const;
    // While it lives, the changes the calling thread makes count as caused by devices.
    class DeviceChangeScope {
    public:
        DeviceChangeScope();
        ~DeviceChangeScope();
        DeviceChangeScope(const DeviceChangeScope&) = delete;
        DeviceChangeScope& operator=(const DeviceChangeScope&) = delete;

    private:
        bool m_previous;
    };

    // ---- Records ----
    // A new record of the type; "System" creates record 1 (0 when it exists). Other types get
    // the first free id at or above both "LastID" of record 1 (1001 when 0) and the largest id
    // in use + 1; "LastID" becomes id + 1. 0 on lock failure.
    uint32_t CreateRecord(const std::string& type);
    // A new record of the type made whole: as CreateRecord and then SetString of each field in
    // order (their rules apply: a "Neuron" another record holds, a "Name" made unique), all
    // under one hold of the lock, so that a snapshot (a save) sees the record whole or not at
    // all. A field refused leaves no record: 0, as on lock failure.
    using FieldValues = std::vector<std::pair<std::string, std::string>>;
    uint32_t CreateRecord(const std::string& type, const FieldValues& fields);
    // New records of one type that all get the same fields: their values one after the other
    // in one text, so that filling a batch allocates nothing per value.
    struct RecordBatch {
        std::vector<std::string> keys;  // each record's fields, set in this order
        std::string text;               // the values of every record, one after the other
        std::vector<size_t> ends;       // where each value ends in text: keys.size() a record
        void Add(std::string_view value) {
            text.append(value);
            ends.push_back(text.size());
        }
        size_t Count() const { return keys.empty() ? 0 : ends.size() / keys.size(); }
        std::string_view Value(size_t record, size_t key) const {
            const size_t i = record * keys.size() + key;
            const size_t start = i == 0 ? 0 : ends[i - 1];
            return std::string_view(text).substr(start, ends[i] - start);
        }
    };
    // What CreateRecords asks and tells its caller, record by record, under the lock. Neither
    // may make records of its own.
    struct BatchHooks {
        std::function<bool(size_t)> admit;           // before record i: false leaves it out
        std::function<void(size_t, uint32_t)> made;  // after record i: its id, 0 when not made
        std::function<bool()> stop;                  // before each record: true ends the batch
    };
    // The records of a batch made whole one after the other, each as CreateRecord(type, fields)
    // makes it: the same ids, names, index entries, change counts and saved store. The room
    // for them (records, indices, name lists) is reserved once and each record's fields and
    // values take one allocation. The lock is held for runs of up to kBatchRun records, LastID
    // set at the end of each: a snapshot waits at most one run and sees each record whole or
    // not at all. A lock not had leaves the rest of the batch unmade (made tells each with 0).
    // False when stop ended the batch; the records made before stay.
    static constexpr size_t kBatchRun = 256;
    bool CreateRecords(const std::string& type, const RecordBatch& batch, const BatchHooks& hooks);
    bool Exists(uint32_t id);
    bool HasRecord(const std::string& idText);
    bool IsEnabled(uint32_t id);
    bool HasField(uint32_t id, const std::string& key);
    bool HasField(const std::string& idText, const std::string& key);
    // Removes one field; false when the record or the field is missing. No index is updated:
    // a badge's deleted "Name" stays in the badge-name index, taken and found by FindByName.
    bool DeleteField(uint32_t id, const std::string& key);
    bool DeleteField(const std::string& idText, const std::string& key);

    // ---- Getters ----
    // False when the record is missing (out unchanged); a missing or empty field gives true
    // and leaves out unchanged.
    bool GetString(uint32_t id, const std::string& key, std::string& out);
    bool GetValue(const std::string& idText, const std::string& key, std::string& out);
    // As GetString, but a missing or empty field sets out to "".
    bool GetStdString(uint32_t id, const std::string& key, std::string& out);
    bool GetStdString(const std::string& idText, const std::string& key, std::string& out);
    // Numeric getters: true (also for a missing record or field, which read 0); false only on
    // lock failure (out = 0). Unsigned values read as a 32-bit strtoul with base 0 does.
    bool GetULong(uint32_t id, const std::string& key, uint32_t& out);
    bool GetULong(const std::string& idText, const std::string& key, uint32_t& out);
    bool GetDWord(uint32_t id, const std::string& key, uint32_t& out);
    bool GetDWord(const std::string& idText, const std::string& key, uint32_t& out);
    // atoi, saturating at the 32-bit limits.
    bool GetInt(uint32_t id, const std::string& key, int& out);
    bool GetInt(const std::string& idText, const std::string& key, int& out);
    bool GetDouble(uint32_t id, const std::string& key, double& out);
    bool GetDouble(const std::string& idText, const std::string& key, double& out);
    // "" when the record or field is missing (and for id 0); false only on lock failure.
    bool GetNeuron(std::string& out, uint32_t id);
    bool GetRecordName(std::string& out, uint32_t id);
    bool GetProgramId(std::string& out, uint32_t id);

    // ---- Setters ----
    // False when the record does not exist, or the "Neuron" is used by another record.
    // "Neuron" is left-padded with '0' to 12 characters; "Name" is made unique within the
    // record's type ("%s_%d") except for "LPTrigger" and "LPOutput"; "MasterId" also enters
    // the record in its master's slave list.
    bool SetValue(const std::string& idText, const std::string& key, const std::string& value);
    bool SetString(uint32_t id, const std::string& key, const std::string& value);
    bool SetStdString(uint32_t id, const std::string& key, const std::string& value);
    bool SetStdString(const std::string& idText, const std::string& key, const std::string& value);
    bool SetInt(uint32_t id, const std::string& key, int value);
    bool SetInt(const std::string& idText, const std::string& key, int value);
    bool SetULong(uint32_t id, const std::string& key, uint32_t value);
    bool SetULong(const std::string& idText, const std::string& key, uint32_t value);
    bool SetDouble(uint32_t id, const std::string& key, double value);
    bool SetDouble(const std::string& idText, const std::string& key, double value);
    // Every byte as two lower-case hexadecimal digits.
    bool SetPadded(uint32_t id, const std::string& key, const unsigned char* bytes, int count);
    bool SetPadded(const std::string& idText, const std::string& key, const unsigned char* bytes, int count);

    // ---- Id lists (blank-separated decimal ids) ----
    // Clears the list and reads the field; two blanks in a row give a 0.
    bool GetIdList(uint32_t id, const std::string& key, CDWordArray& out);
    bool SetIdList(uint32_t id, const std::string& key, const CDWordArray& ids);
    static void RemoveId(CDWordArray& ids, uint32_t id);

    // ---- Types ----
    bool AddTypeName(const std::string& name);
    bool IsDeviceType(const std::string& name);
    bool IsDeviceRecord(uint32_t id);
    // Appends the ids of all device records, in record order.
    bool GetDeviceIds(CDWordArray& out);
    // The record's "ProgramId" equals type exactly (a missing record: type is empty).
    bool IsProgramId(uint32_t id, const std::string& type);
    bool IsReaderType(uint32_t id);
    // Appends the ids of the type (case-insensitive) in order of entry; "NGDevice" and
    // "NGSlaveDevice" give the registered device types.
    bool GetIdsOfType(const std::string& type, CDWordArray& out);

    // ---- Masters and slaves ----
    bool GetSlaves(uint32_t master, CDWordArray& out);
    bool GetMasters(CDWordArray& out);
    bool AddSlave(uint32_t master, uint32_t slave);
    bool RemoveSlave(uint32_t master, uint32_t slave);
    // Rules of a master: "LPTrigger" of a "Ravik RF RDR", "EspaLPTrigger" of a "Ravik ESPA".
    bool GetTriggers(uint32_t master, CDWordArray& out);
    // Actions ("LPOutput") of a master.
    bool GetOutputs(uint32_t master, CDWordArray& out);

    // ---- Groups ----
    uint32_t GetAllBadgesGroup();
    uint32_t GetAllPagersGroup();
    bool GetGroupMembers(uint32_t group, CDWordArray& out);
    uint32_t GetGroupMemberCount(uint32_t group);
    bool IsInGroup(uint32_t group, uint32_t member);
    bool AddToGroup(uint32_t group, uint32_t member);
    bool RemoveFromGroup(uint32_t group, uint32_t member);
    // Groups replaced by their members, no id twice.
    bool ExpandGroups(const CDWordArray& ids, CDWordArray& out);
    // The first group of the record's type whose members are exactly ids; 0 when none.
    uint32_t FindGroupWithMembers(uint32_t record, const CDWordArray& ids);
    // The device groups of a master: groups of its type, with members, that its own rules or
    // actions name in "Devices", in group order.
    bool GetGroupDevices(uint32_t master, CDWordArray& out);

    // ---- Finding records ----
    // Case-insensitive name within the type; 0 for an empty type, "LPTrigger" and "LPOutput".
    uint32_t FindByName(const std::string& name, const std::string& type);
    // A master's action (kind "LPTrigger") or rule (any other kind) by name; 0 when none.
    uint32_t FindChildByName(uint32_t master, const std::string& kind, const std::string& name);
    uint32_t FindByNeuron(uint64_t neuron);
    // The records whose "Neuron" has these low 32 bits, by record id (an index the store keeps:
    // the cost does not grow with the store). False on lock failure.
    bool FindByNeuronLowBits(uint32_t lowBits, CDWordArray& out);
    bool FindByULong(const std::string& key, uint32_t value, CDWordArray& out);
    bool FindByString(const std::string& key, const std::string& value, CDWordArray& out);
    bool GetAllIdTexts(std::vector<std::string>& out);

    // ---- Defaults ----
    // Creates the "LPTimeZone" named "Default" when no time frame exists.
    bool CreateDefaultTimeZone();

    // ---- Removal ----
    // Removes one record and its index entries, no cascade.
    bool RemoveRecord(const std::string& idText);
    bool RemoveObject(uint32_t id);
    bool RemoveRecordById(uint32_t id);
    // Removes a record with the cascade that keeps groups, indices and a master's rules,
    // actions and slave list clean. False when the record does not exist.
    bool DeleteObject(uint32_t id);

    struct Impl;

private:
    uint32_t NewRecord(const std::string& type);
    bool WriteLocked(const CStoreSnapshot& snapshot, std::string& reason);

    std::unique_ptr<Impl> m_impl;
};
