/*
 * Numbers each camera link and keeps it in a process-wide registry under its number, so a static
 * parameter callback can find the link from the owner id it gets. The constructor reads the link's
 * communication settings, bringing a stored time-out into range, and the SetParam…IfOnline guards
 * pass writes on only while the camera is online or when forced.
 */
#include "camera/CameraLink.h"
#include "camera/LinkLog.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace {

std::atomic<std::uint32_t> g_nextInstanceId{1};

struct Registry {
    std::mutex mutex;
    std::map<std::uint32_t, CCameraLink*> links;
};

Registry& Links()
{
    static Registry registry;
    return registry;
}

// fetch_add returns the value before the increment, so the first link gets 1 and no two links
// share an id.
std::uint32_t TakeInstanceId() { return g_nextInstanceId.fetch_add(1); }

}  // namespace

CCameraLink::CCameraLink(ISettings* settings)
    : OrvParamStorage(TakeInstanceId()),
      m_nInstanceId(OwnerId()),
      m_pSettings(settings ? settings : &ApplicationLinkSettings())
{
    {
        Registry& registry = Links();
        std::lock_guard lock(registry.mutex);
        // Registered before the settings are read, so lookups by id find the link from here on.
        registry.links[m_nInstanceId] = this;
    }
    m_nTimeout = Settings().GetInt(comm::kSection, comm::kTimeout, comm::kTimeoutDefault);
    if (m_nTimeout < comm::kTimeoutMinMs || m_nTimeout > comm::kTimeoutMaxMs) {
        const int stored = m_nTimeout;
        // A stored 1000 ms becomes 500 and is written back, so later links read a value in range.
        m_nTimeout = std::clamp(m_nTimeout, comm::kTimeoutMinMs, comm::kTimeoutMaxMs);
        camera::LinkLog("CCameraLink::CCameraLink",
                        "Timeout of %d ms is outside the range from %d to %d ms: %d ms is used and saved", stored,
                        comm::kTimeoutMinMs, comm::kTimeoutMaxMs, m_nTimeout);
        Settings().WriteInt(comm::kSection, comm::kTimeout, m_nTimeout);
    }
    m_nWriteReadByByte = Settings().GetInt(comm::kSection, comm::kWriteReadByByte, 0);
    // A missing key counts as 1: refusals stay hidden unless the settings say otherwise.
    SetCheckErrorDisabled(Settings().GetInt(comm::kSection, comm::kCheckErrorDisabled, 1) == 1);
}

CCameraLink::~CCameraLink()
{
    // The settings of this run, also when there are none (the file is then left empty).
    if (!m_strSettingsKey.empty())
        m_GuiSettings.Save(DataFolder() / GuiSettingsFileName(m_strSettingsKey, -1));
    // The GUI settings are saved while the channel is still held, and the link leaves the registry
    // last.
    ReleaseChannelLocked();
    Registry& registry = Links();
    std::lock_guard lock(registry.mutex);
    registry.links.erase(m_nInstanceId);
}

CCameraLink* CCameraLink::FindParamStorageById(std::uint32_t id)
{
    Registry& registry = Links();
    std::lock_guard lock(registry.mutex);
    auto it = registry.links.find(id);
    return it == registry.links.end() ? nullptr : it->second;
}

int CCameraLink::SetParamIntIfOnline(const char* name, std::int64_t value, bool notify, bool force)
{
    // The test is (force || m_bOnline): offline without force answers kOffline (1) and runs no
    // callback.
    return force || m_bOnline ? SetParamInt(name, value, notify) : link_result::kOffline;
}

int CCameraLink::SetParamBoolIfOnline(const char* name, bool value, bool notify, bool force)
{
    return force || m_bOnline ? SetParamBool(name, value, notify) : link_result::kOffline;
}

int CCameraLink::SetParamFloatIfOnline(const char* name, double value, bool notify, bool force)
{
    return force || m_bOnline ? SetParamFloat(name, value, notify) : link_result::kOffline;
}
