#pragma once
// What an image import talks to besides the store: the page that shows its progress, the
// message boxes, and the device manager that keeps the image read back from a master. All
// three are small interfaces so the import runs without a user interface or a network, and
// so this library does not depend on the device layer above it.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "core/lock.h"
#include "image/layout.h"

namespace Ravik2 {

// The import page: receives each progress text at once, in order, on the importing thread.
// The text is valid only during the call.
class IImportProgress {
public:
    virtual ~IImportProgress() = default;
    virtual void ImportProgress(const std::string& text) = 0;
};

// Message boxes. The user interface shows them; tests record them.
enum class PromptIcon { Error, Warning, Information };
class IPrompter {
public:
    virtual ~IPrompter() = default;
    virtual void ShowMessage(const std::string& text, PromptIcon icon) = 0;
    // A yes/no question (the import wizard's questions before it changes the store); true for
    // Yes.
    virtual bool Ask(const std::string& question) = 0;
};

// What an import needs of the device manager.
class IImportDevices {
public:
    virtual ~IImportDevices() = default;
    // Copies the image the manager keeps for an RF reader master (resp. an ESPA interface
    // master) into block, kImageSize bytes; false when it keeps none.
    virtual bool CopyRFReaderImage(uint32_t masterId, uint8_t* block) = 0;
    virtual bool CopyEspaImage(uint32_t masterId, uint8_t* block) = 0;
    // Creates the device object of a device record the import has just created.
    virtual void CreateDevice(uint32_t id, int loadAll) = 0;
};

// The device manager of an image object made for building only: it keeps no image, so an
// import through it ends as one without an image.
class CNoImportDevices final : public IImportDevices {
public:
    bool CopyRFReaderImage(uint32_t, uint8_t*) override { return false; }
    bool CopyEspaImage(uint32_t, uint8_t*) override { return false; }
    void CreateDevice(uint32_t, int) override {}
};
inline IImportDevices& NoImportDevices() {
    static CNoImportDevices none;
    return none;
}

// IImportDevices over the device manager (RavikNG::CReaderManager, given as a template
// argument so that this library needs nothing of the device layer). The image block belongs
// to a device object that a transfer may replace at any moment, so it is copied under the
// process-wide lock, which the manager holds whenever it changes its objects.
template <class Manager>
class CManagerImportDevices final : public IImportDevices {
public:
    explicit CManagerImportDevices(Manager& manager) : m_manager(manager) {}

    bool CopyRFReaderImage(uint32_t masterId, uint8_t* block) override {
        return Copy(masterId, block, &Manager::GetRFReaderImage);
    }
    bool CopyEspaImage(uint32_t masterId, uint8_t* block) override {
        return Copy(masterId, block, &Manager::GetEspaImage);
    }
    void CreateDevice(uint32_t id, int loadAll) override { m_manager.CreateDevice(id, loadAll); }

private:
    template <class Getter>
    bool Copy(uint32_t masterId, uint8_t* block, Getter getter) {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (!lock.IsLocked()) return false;
        const uint8_t* image = (m_manager.*getter)(masterId);
        if (!image) return false;
        std::memcpy(block, image, kImageSize);
        return true;
    }

    Manager& m_manager;
};

// The pause after each progress step of the badge phase, so the page can repaint. Tests and
// benchmarks pass an empty function (no pause).
using ImportPause = std::function<void(unsigned ms)>;
inline void SleepPause(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace Ravik2
