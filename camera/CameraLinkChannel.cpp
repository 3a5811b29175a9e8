// The serial channel of the camera link: a Camera Link serial library or a COM port.
// One process-wide lock is held by every Read and every Write of every link, each call on its
// own (a frame and its answer are not held together). Opening and closing take the same lock
// around the steps that change the channel, so a reader on another thread finishes its call
// before the port or library goes away; baud detection runs outside it.
#include "camera/CameraLink.h"
#include "camera/LinkLog.h"
#include "camera/LinkText.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// A function-local static, so it is built on first use and shared by every CCameraLink object.
// std::mutex is not recursive, so a method that holds it must not call one that takes it again.
// That is why Reopen calls OpenComPortLocked, which does not lock, and why CheckPort calls Close
// before it locks.
std::mutex& ChannelMutex()
{
    static std::mutex mutex;
    return mutex;
}

/// The low 32 bits of a pointer, as the log lines show references and entries.
template <typename Fn>
unsigned Low32(Fn fn)
{
    // On a 64-bit build the upper half is cut off, so two different references can log the same
    // value; it is used for entry points and for m_pInstance alike.
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(fn));
}

using camera::HexBytes;

constexpr const char* kInit = "CCameraLink::Init";
constexpr const char* kClose = "CCameraLink::Close";
constexpr const char* kCheckPort = "CCameraLink::CheckPort";
constexpr const char* kRead = "CCameraLink::Read";
constexpr const char* kWrite = "CCameraLink::Write";
constexpr const char* kSetBaudRate = "CCameraLink::SetBaudRate";

void LogTimeouts(const ComPort::Timeouts& t)
{
    camera::LinkLog(kInit, "RIT = %d; RTTC = %d; RTTM= %d; WTTC = %d; WTTM= %d ", t.readInterval,
                    t.readTotalConstant, t.readTotalMultiplier, t.writeTotalConstant, t.writeTotalMultiplier);
}

void LogLine(const ComPort::LineSettings& s)
{
    camera::LinkLog(kInit, "BaudRate = %d; ByteSize = %d; Parity= %d; StopBits = %d; fOutxCtsFlow= %d, fOutxDsrFlow = %d ",
                    s.baudRate, s.byteSize, s.parity, s.stopBits, s.ctsFlow ? 1 : 0, s.dsrFlow ? 1 : 0);
}

/// Puts the line to 8N1 without flow control at `rate`, as the camera needs it.
void ApplyCameraLine(ComPort::LineSettings& s, int rate)
{
    s.baudRate = rate;
    s.byteSize = 8;
    s.parity = 0;
    s.stopBits = 0;
    s.ctsFlow = false;
    s.dsrFlow = false;
    s.xonXoffOut = false;
    s.xonXoffIn = false;
}

bool LineDiffers(const ComPort::LineSettings& s, int rate)
{
    // True when the line needs rewriting: any of these fields is off the camera's line, or raw
    // mode is off; stop bits are not compared. Example: a port at 9600 with rate 115200 answers
    // true, while one already at 115200, 8N1, raw and without flow control answers false and is
    // left as it is.
    return s.baudRate != rate || s.byteSize != 8 || s.parity != 0 || s.ctsFlow || s.dsrFlow ||
           s.xonXoffOut || s.xonXoffIn || !s.raw;
}

}  // namespace

// Takes the channel lock itself and tears down both routes. A library port is closed through its
// entry if open, the entry table is cleared and the library unloaded; then any COM port object is
// destroyed. m_bPortOpen ends 0 either way, so PortIsOpen answers false afterwards.
void CCameraLink::ReleaseChannelLocked()
{
    std::lock_guard lock(ChannelMutex());
    if (m_hLibrary.IsLoaded()) {
        // A port left open would stay taken in the grabber and its code would be unmapped
        // under a live reference.
        if (m_bPortOpen && m_cl.clSerialClose)
            m_cl.clSerialClose(m_pInstance);
        m_pInstance = nullptr;
        m_bPortOpen = 0;
        // The entries are cleared before unloading, so no pointer into the unloaded library is
        // left in m_cl.
        m_cl = ClserEntries{};
        m_hLibrary.Close();
    }
    m_bPortOpen = 0;
    m_hComPort.reset();
}

int CCameraLink::Init(const std::string& name)
{
    // Whatever an earlier Init opened is released first, so calling Init again on the same object
    // switches channels rather than keeping the old one. The lost flag, repeat filter, model name
    // and ping word are reset before the new channel is tried.
    ReleaseChannelLocked();
    m_bPortLost = 0;
    m_OpenFailureLog = camera::RepeatFilter{};
    m_strPortName = name;
    m_strModelName.clear();
    m_nPingWord = protocol::kPingWord;
    StartNewLine();
    EnterConnection(camera::ConnectionEvent::PortClosed);
    // The name decides the route: a serial library is loaded and bound, and any other name is
    // opened as a COM port.
    const int result = IsClserLibraryName(name) ? InitLibrary(name) : InitComPort(name);
    // Decided by the channel state, not by result: a port that opened but found no camera
    // (kNoCamera) still reports PortOpened.
    if (PortIsOpen())
        EnterConnection(camera::ConnectionEvent::PortOpened);
    return result;
}

bool CCameraLink::PortIsOpen() const
{
    // A library port counts through m_bPortOpen and a COM port through its object; an object that
    // failed to open is present but not open.
    return m_bPortOpen != 0 || (m_hComPort && m_hComPort->IsOpen());
}

int CCameraLink::InitComPort(const std::string& name)
{
    camera::LinkLog(kInit, "---%s---", name.c_str());
    ComPort::LineSettings line;
    {
        // The lock covers only the open. DetectBaudRate talks through Read and Write, which take
        // the same lock, so it must run after this scope ends.
        std::lock_guard lock(ChannelMutex());
        if (const int result = OpenComPortLocked(name, line); result != 0)
            return result;
    }
    const int result = DetectBaudRate() ? 0 : link_result::kNoCamera;
    // The port is checked again under the lock, because a read failure during detection may have
    // dropped it through DropLostPortLocked.
    if (LoggingLevel() > 0) {
        std::lock_guard lock(ChannelMutex());
        if (m_hComPort && m_hComPort->IsOpen()) {
            LogTimeouts(m_hComPort->GetTimeouts());
            if (m_hComPort->GetLineSettings(line))
                LogLine(line);
        }
    }
    return result;
}

int CCameraLink::OpenComPortLocked(const std::string& name, ComPort::LineSettings& line)
{
    {
        // Runs with the channel lock held by the caller (InitComPort or Reopen). Assigning a new
        // object destroys any earlier one; after a failed open the unopened object stays in
        // m_hComPort, and Reopen resets it.
        m_hComPort = std::make_unique<ComPort>();
        const int error = m_hComPort->Open(name);
        if (error != 0) {
            m_OpenFailureLog.Failed(kInit, camera::FormatText("open <%s> failed: %s", name.c_str(), std::strerror(error)));
            return link_result::kComOpenFailed;
        }
        m_OpenFailureLog.Succeeded(kInit, camera::FormatText("<%s> opened", name.c_str()));
        ComPort& port = *m_hComPort;
        if (LoggingLevel() > 0)
            LogTimeouts(port.GetTimeouts());
        ComPort::Timeouts t;
        // Each time-out comes from the comm section of the settings and falls back to its default
        // constant.
        t.readInterval = Settings().GetInt(comm::kSection, comm::kRit, comm::kRitDefault);
        t.readTotalMultiplier = Settings().GetInt(comm::kSection, comm::kRttm, comm::kRttmDefault);
        t.readTotalConstant = Settings().GetInt(comm::kSection, comm::kRttc, comm::kRttcDefault);
        t.writeTotalMultiplier = Settings().GetInt(comm::kSection, comm::kWttm, comm::kWttmDefault);
        t.writeTotalConstant = Settings().GetInt(comm::kSection, comm::kWttc, comm::kWttcDefault);
        port.SetTimeouts(t);
        // Without the current line settings the port cannot be put on the camera's line, so it is
        // destroyed here and the caller gets kComGetStateFailed.
        if (!port.GetLineSettings(line)) {
            camera::LinkLog(kInit, "GetCommState returns: %s", std::strerror(errno));
            m_hComPort.reset();
            return link_result::kComGetStateFailed;
        }
        if (LoggingLevel() > 0)
            LogLine(line);
        // The line is rewritten only when LineDiffers finds a difference, so a port already on the
        // camera's line at the settings rate keeps its state.
        const int rate = Settings().GetInt(comm::kSection, comm::kBaudRate, comm::kBaudRateDefault);
        if (LineDiffers(line, rate))
            ApplyCameraLine(line, rate);
        port.SetLineSettings(line);  // a failure shows as a camera that does not answer
    }
    return 0;
}

// The caller must hold the channel lock. A COM port is destroyed; a library port is closed through
// its entry and its instance cleared, while the library stays loaded so Reopen can init the same
// index. m_bPortLost is set in every case, and Reopen and Close test it.
void CCameraLink::DropLostPortLocked(const char* method, int error)
{
    if (m_hComPort) {
        camera::LinkLog(method, "port <%s> lost: %s; closed until it can be opened again", m_strPortName.c_str(),
                        std::strerror(error));
        m_hComPort.reset();
    } else if (m_bPortOpen) {
        camera::LinkLog(method, "port <%s:%d> lost (%d); closed until it can be opened again", m_strPortName.c_str(),
                        m_nPortIndex, error);
        if (m_cl.clSerialClose)
            m_cl.clSerialClose(m_pInstance);
        m_pInstance = nullptr;
        m_bPortOpen = 0;
    }
    m_bPortLost = 1;
}

int CCameraLink::Reopen()
{
    // Only a port dropped by DropLostPortLocked is reopened; otherwise the answer is 0 and nothing
    // is done.
    if (!m_bPortLost)
        return 0;
    std::lock_guard lock(ChannelMutex());
    if (m_hLibrary.IsLoaded()) {
        // The library route reopens the index kept from CheckPort or InitLibrary, and an index
        // below 0 answers kClserNoInit. On failure the lost flag stays set, so a later call tries
        // again.
        if (!m_cl.clSerialInit || m_nPortIndex < 0)
            return kClserNoInit;
        const int result = m_cl.clSerialInit(static_cast<std::uint32_t>(m_nPortIndex), &m_pInstance);
        if (result < 0) {
            m_pInstance = nullptr;
            m_OpenFailureLog.Failed(kInit, camera::FormatText("init port <%s:%d> failed: %d", m_strPortName.c_str(),
                                                              m_nPortIndex, result));
            return result;
        }
        m_OpenFailureLog.Succeeded(kInit, camera::FormatText("port <%s:%d> opened", m_strPortName.c_str(), m_nPortIndex));
        m_bPortOpen = 1;
        m_bPortLost = 0;
        StartNewLine();
        return 0;
    }
    ComPort::LineSettings line;
    // The COM route reopens by the stored name at the settings rate, not at a rate found by
    // detection; ReopenAtRate puts that rate back.
    const int result = OpenComPortLocked(m_strPortName, line);
    if (result != 0) {
        m_hComPort.reset();
        return result;
    }
    m_bPortLost = 0;
    StartNewLine();
    return 0;
}

int CCameraLink::ReopenAtRate()
{
    if (!m_bPortLost)
        return 0;
    // The rate is read before Reopen and applied after it, once Reopen has released the lock that
    // SetBaudRate takes. Example: with m_nBaudRate at 115200 and the port lost, Reopen opens at
    // the settings rate, then SetBaudRate(115200) runs. A failing SetBaudRate is not passed on;
    // the answer is Reopen's.
    const int rate = m_nBaudRate;
    const int result = Reopen();
    if (result == 0 && rate > 0)
        SetBaudRate(rate);
    return result;
}

int CCameraLink::InitLibrary(const std::string& name)
{
    int result = 0;
    {
        std::lock_guard lock(ChannelMutex());
        // When the load fails, the library's error text is shown if a main window is set, and
        // nothing else is kept.
        if (!m_hLibrary.Load(name)) {
            if (m_pMainWindow)
                m_pMainWindow->ShowAppMessage(m_hLibrary.Error(), "Error", kMbOk | kMbIconInformation);
            return kClserLoadFailed;
        }
        // BindClserEntries fills m_cl from the loaded library; a non-zero result is passed back
        // unchanged, with the library still loaded.
        result = BindClserEntries(m_hLibrary, m_cl);
        if (result != 0)
            return result;
        if (LoggingLevel() > 0)
            camera::LinkLog(kInit, "m_pfGetBaudRates = %X m_pSetBaudRate = %X", Low32(m_cl.clGetSupportedBaudRates),
                            Low32(m_cl.clSetBaudRate));
        // Index -1 means no port has been chosen. The library stays loaded with no port open, so
        // Init does not enter PortOpened, and CheckPort can open a port later.
        if (m_nPortIndex == -1)
            return 0;
        result = m_cl.clSerialInit(static_cast<std::uint32_t>(m_nPortIndex), &m_pInstance);
        if (LoggingLevel() > 0)
            camera::LinkLog(kInit, "nRet = %d PortNum = %d m_pInstance = 0x%08X", result, m_nPortIndex,
                            Low32(m_pInstance));
        if (result < 0) {
            m_pInstance = nullptr;
            return result;
        }
        // Open before detection: detection talks through this port.
        m_bPortOpen = 1;
    }
    // Detection runs outside the lock, and only when the library can set a rate; without that
    // entry the answer is clSerialInit's non-negative result.
    if (m_cl.clSetBaudRate)
        result = DetectBaudRate() ? 0 : link_result::kNoCamera;
    return result;
}

int CCameraLink::Close()
{
    // These steps run before the lock: the connection event, going offline, the model name and the
    // alive flag change whatever the close below returns.
    EnterConnection(camera::ConnectionEvent::PortClosed);
    GoOffline();
    if (LoggingLevel() > 1)
        camera::LinkLog(kClose, "Close CameraLink Port");
    m_strModelName.clear();
    m_bLinkAlive = 0;
    // A port that went away was closed then: closing it now succeeds.
    const bool lost = m_bPortLost != 0;
    m_bPortLost = 0;

    std::lock_guard lock(ChannelMutex());
    // A port dropped as lost was already closed by DropLostPortLocked, so only the library
    // bookkeeping is done: the index goes back to -1 and the camera is marked not identified.
    if (lost && !m_hComPort && !m_bPortOpen) {
        if (m_hLibrary.IsLoaded()) {
            SetPortIndex(-1);
            SetIdentified(false);
        }
        return 0;
    }
    // The COM route closes by destroying the object and leaves the port index and identification
    // untouched.
    if (m_hComPort) {
        m_hComPort.reset();
        if (LoggingLevel() > 1)
            camera::LinkLog(kClose, "CameraLink Port: <%s> closed", m_strPortName.c_str());
        return 0;
    }
    // Failures are checked in this order: no channel at all, then no close entry, then no open
    // port.
    if (!m_hLibrary.IsLoaded())
        return link_result::kNoChannel;
    if (!m_cl.clSerialClose)
        return link_result::kNoCloseEntry;
    if (!m_bPortOpen)
        return link_result::kPortNotOpen;
    if (LoggingLevel() > 1)
        camera::LinkLog(kClose, "before m_pfClose: m_pInstance = 0x%x", Low32(m_pInstance));
    m_cl.clSerialClose(m_pInstance);
    if (LoggingLevel() > 1)
        camera::LinkLog(kClose, "after m_pfClose: m_pInstance = 0x%x -> will be NULL", Low32(m_pInstance));
    m_pInstance = nullptr;
    m_bPortOpen = 0;
    if (LoggingLevel() > 1)
        camera::LinkLog(kClose, "CameraLink Port: <%s:%d> closed", m_strPortName.c_str(), m_nPortIndex);
    // -1 is the value InitLibrary treats as no port chosen.
    SetPortIndex(-1);
    SetIdentified(false);
    return 0;
}

int CCameraLink::CheckPort(std::uint32_t port)
{
    // Close takes and releases the lock itself, so it must run before this method locks. On the
    // COM route m_cl is empty, so the answer is kClserNoInit.
    Close();
    if (LoggingLevel() > 0)
        camera::LinkLog(kCheckPort, "file = %s ;portN= %d", m_strPortName.c_str(), static_cast<int>(port));
    int result = 0;
    {
        std::lock_guard lock(ChannelMutex());
        if (!m_cl.clSerialInit)
            return kClserNoInit;
        // The index is stored before the init, so it stays set even when the init fails.
        SetPortIndex(static_cast<std::int32_t>(port));
        result = m_cl.clSerialInit(port, &m_pInstance);
        if (LoggingLevel() > 0)
            camera::LinkLog(kCheckPort, "init port %d with ret = %d", static_cast<int>(port), result);
        if (result >= 0)
            m_bPortOpen = 1;
        else
            m_pInstance = nullptr;
    }
    if (result >= 0)
        StartNewLine();
    if (PortIsOpen())
        EnterConnection(camera::ConnectionEvent::PortOpened);
    // Only an init result of exactly 0 runs detection and answers the port number: port 2 with
    // result 0 answers 2. A positive result leaves the port open and is returned as it is, and a
    // negative one leaves m_pInstance null. Detection's own outcome is not passed on.
    if (result == 0) {
        DetectBaudRate();
        return static_cast<int>(port);
    }
    return result;
}

namespace {

/// Moves `wanted` bytes in calls of at most `chunkLimit` bytes until all moved, a call moved
/// none, or a call answered non-zero; answers the last call's result.
template <typename Step>
int MoveInChunks(std::uint32_t wanted, std::uint32_t chunkLimit, std::uint32_t& moved, Step step)
{
    // The loop stops on a call that moved nothing, so a step that answers 0 with no bytes cannot
    // spin. Example: wanted 10 with chunkLimit 1 makes up to ten one-byte calls; with chunkLimit
    // 10 it makes one call, plus a second for the last 7 if the first moved only 3. With wanted 0
    // no call is made.
    int result = 0;
    while (moved < wanted) {
        std::uint32_t got = 0;
        result = step(moved, std::min(chunkLimit, wanted - moved), got);
        moved += got;
        if (result != 0 || got == 0)
            break;
    }
    return result;
}

}  // namespace

// Answers kNoChannel with no library loaded, noEntryResult when the needed entry is unbound, and
// kPortNotOpen with no open port; only 0 lets callers use m_pInstance.
int CCameraLink::LibraryPortState(bool entryBound, int noEntryResult) const
{
    if (!m_hLibrary.IsLoaded())
        return link_result::kNoChannel;
    if (!entryBound)
        return noEntryResult;
    return m_bPortOpen ? 0 : link_result::kPortNotOpen;
}

int CCameraLink::Read(void* buffer, std::uint32_t* count, std::uint32_t timeoutMs)
{
    // wanted is taken before ChannelRead overwrites *count with the bytes actually read. The flag
    // is only set here, never cleared, and a null count sets nothing.
    const std::uint32_t wanted = count ? *count : 0;
    const int result = ChannelRead(buffer, count, timeoutMs);
    // A raw user (a script, the terminal) whose read came up short may have an answer on its
    // way that the next exchange would take for its own.
    if (count && (result != 0 || *count < wanted))
        m_bRawUnfinished = true;
    return result;
}

int CCameraLink::Write(const void* buffer, std::uint32_t* count, std::uint32_t timeoutMs)
{
    const std::uint32_t wanted = count ? *count : 0;
    const int result = ChannelWrite(buffer, count, timeoutMs);
    // A frame cut short may be joined by the camera with the next one.
    if (count && (result != 0 || *count < wanted))
        m_bRawUnfinished = true;
    return result;
}

int CCameraLink::ChannelRead(void* buffer, std::uint32_t* count, std::uint32_t timeoutMs)
{
    // count must be given, and buffer may be null only for a zero count. The lock is held across
    // every chunk, so another thread's call cannot interleave with this read.
    if (!count || (!buffer && *count))
        return link_result::kComFailed;
    std::lock_guard lock(ChannelMutex());
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::uint32_t wanted = *count;
    std::uint32_t moved = 0;
    int result = 0;
    if (m_hComPort) {
        int error = 0;
        // Up to the caller's time-out for the first byte, as a library port waits.
        std::size_t done = 0;
        // ReadWithin takes an int, so the time-out is clamped: 0xFFFFFFFF becomes 0x7FFFFFFF
        // milliseconds.
        result = m_hComPort->ReadWithin(bytes, wanted, static_cast<int>(std::min<std::uint32_t>(timeoutMs, 0x7FFFFFFF)),
                                        done, error)
                     ? 0
                     : link_result::kComFailed;
        moved = static_cast<std::uint32_t>(done);
        // Only a one-byte read that got nothing answers kComNothingRead; a longer read that came
        // up short answers 0 with a smaller *count.
        if (result == 0 && wanted == 1 && moved == 0)
            result = link_result::kComNothingRead;
        if (result != 0 && error != 0 && LoggingLevel() > 1)
            camera::LinkLog(kRead, "read nErr = %d\n%s\n", error, std::strerror(error));
        // A device that hung up or failed stays dead: it is opened again by name.
        if (result != 0 && error != 0 && m_hComPort->IsOpen())
            DropLostPortLocked(kRead, error);
    } else if ((result = LibraryPortState(m_cl.clSerialRead != nullptr, link_result::kNoReadEntry)) == 0) {
        // With m_nWriteReadByByte set, each library call moves one byte; otherwise the whole
        // request goes in one call. got goes in as the request size and comes back as the bytes
        // moved.
        const std::uint32_t chunk = m_nWriteReadByByte ? 1 : wanted;
        result = MoveInChunks(wanted, chunk, moved, [&](std::uint32_t at, std::uint32_t n, std::uint32_t& got) {
            got = n;
            return m_cl.clSerialRead(m_pInstance, reinterpret_cast<char*>(bytes + at), &got, timeoutMs);
        });
        // An invalid-reference answer is taken as the port gone and dropped, like an errno failure
        // on a COM port.
        if (result == clser::kErrInvalidReference)
            DropLostPortLocked(kRead, result);
    }
    *count = moved;
    // *count now holds the bytes actually moved, even after a failure, and only those bytes are
    // logged.
    if (LoggingLevel() > 1)
        camera::LinkLog(kRead, "read: %u byte(s) 0x%s nErr = 0x%x", moved, HexBytes(bytes, moved, "%02X").c_str(),
                        static_cast<unsigned>(result));
    return result;
}

int CCameraLink::ChannelWrite(const void* buffer, std::uint32_t* count, std::uint32_t timeoutMs)
{
    if (!count || (!buffer && *count))
        return link_result::kComFailed;
    std::lock_guard lock(ChannelMutex());
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    const std::uint32_t wanted = *count;
    std::uint32_t moved = 0;
    int result = 0;
    if (LoggingLevel() > 1)
        camera::LinkLog(kWrite, "to write: %u byte(s) 0x%s", wanted, HexBytes(bytes, wanted, "%02x").c_str());
    if (m_hComPort) {
        int error = 0;
        // The chunk limit is the whole request, but a short write that reported success is
        // followed by another call for the rest.
        result = MoveInChunks(wanted, wanted, moved, [&](std::uint32_t at, std::uint32_t n, std::uint32_t& got) {
            std::size_t done = 0;
            const bool ok = m_hComPort->WriteFile(bytes + at, n, done, error);
            got = static_cast<std::uint32_t>(done);
            return ok ? 0 : link_result::kComFailed;
        });
        if (result != 0 && error != 0 && LoggingLevel() > 1)
            camera::LinkLog(kWrite, "write nErr = %d\n%s\n", error, std::strerror(error));
        if (result != 0 && error != 0 && m_hComPort->IsOpen())
            DropLostPortLocked(kWrite, error);
    } else if ((result = LibraryPortState(m_cl.clSerialWrite != nullptr, link_result::kNoWriteEntry)) == 0) {
        // The library's buffer argument is not const; it gets a copy.
        std::vector<char> out(bytes, bytes + wanted);
        const std::uint32_t chunk = m_nWriteReadByByte ? 1 : wanted;
        result = MoveInChunks(wanted, chunk, moved, [&](std::uint32_t at, std::uint32_t n, std::uint32_t& got) {
            got = n;
            return m_cl.clSerialWrite(m_pInstance, out.data() + at, &got, timeoutMs);
        });
        if (result == clser::kErrInvalidReference)
            DropLostPortLocked(kWrite, result);
    }
    *count = moved;
    // Counts the bytes that actually moved, partial writes included, whatever the result.
    m_nBytesWritten += moved;
    if (LoggingLevel() > 1)
        camera::LinkLog(kWrite, "written: %u byte(s) 0x%s nErr = 0x%x", moved, HexBytes(bytes, moved, "%02x").c_str(),
                        static_cast<unsigned>(result));
    return result;
}

namespace {

/// A line that keeps sending is not drained for ever.
constexpr std::uint32_t kDiscardLimit = 4096;

}  // namespace

int CCameraLink::DiscardPendingInput(std::uint32_t* discarded)
{
    // *discarded is zeroed first, so it reads 0 after any early failure.
    if (discarded)
        *discarded = 0;
    std::lock_guard lock(ChannelMutex());
    if (m_hComPort) {
        const std::size_t waiting = m_hComPort->Available();
        if (m_hComPort->DiscardInput()) {
            if (discarded)
                *discarded = static_cast<std::uint32_t>(waiting);
            return 0;
        }
        // errno is saved at once, before the logging calls below can change it.
        const int error = errno;
        if (LoggingLevel() > 1)
            camera::LinkLog(kRead, "discard input nErr = %d\n%s\n", error, std::strerror(error));
        return link_result::kComFailed;
    }
    if (const int state = LibraryPortState(m_cl.clSerialRead != nullptr, link_result::kNoReadEntry); state != 0)
        return state;
    // Read what is waiting, without waiting for more. Every byte thrown away is counted (a
    // second copy of an answer puts the link out of step), which a flush cannot promise: a
    // byte may come between the count and the flush, and a library may not tell the count.
    std::uint32_t count = 0;
    char byte = 0;
    // Single-byte reads with a zero time-out, until the library answers non-zero, returns nothing,
    // or kDiscardLimit is reached. Example: a camera sending without pause loses 4096 bytes, the
    // rest stays waiting, and the call still answers 0; a read error also ends the loop with 0.
    while (count < kDiscardLimit) {
        std::uint32_t n = 1;
        if (m_cl.clSerialRead(m_pInstance, &byte, &n, 0) != 0 || n == 0)
            break;
        ++count;
    }
    if (count && LoggingLevel() > 1)
        camera::LinkLog(kRead, "discarded: %u byte(s)", count);
    if (discarded)
        *discarded = count;
    return 0;
}

bool CCameraLink::HostCanUseRate(int rate) const
{
    std::lock_guard lock(ChannelMutex());
    // A COM port accepts any rate that ComSpeedOfRate maps to a non-zero speed, and nothing is
    // changed here.
    if (m_hComPort)
        return m_hComPort->IsOpen() && ComSpeedOfRate(rate) != 0;
    if (!m_hLibrary.IsLoaded() || !m_cl.clSetBaudRate || !m_bPortOpen)
        return false;
    const std::uint32_t bit = clser::BaudRateBit(rate);
    if (bit == 0)
        return false;
    // Without the query entry all rates are assumed; a query that fails answers false.
    std::uint32_t supported = clser::kAllBaudRates;
    if (m_cl.clGetSupportedBaudRates && m_cl.clGetSupportedBaudRates(m_pInstance, &supported) != 0)
        return false;
    return (supported & bit) != 0;
}

int CCameraLink::SetBaudRate(int rate)
{
    // The lock is held for the whole change, so no read or write runs at a half-set rate.
    // m_nBaudRate and the line restart are updated only on success, and every failure answers
    // kComFailed.
    std::lock_guard lock(ChannelMutex());
    if (m_hComPort) {
        if (LoggingLevel() > 2)
            camera::LinkLog(kSetBaudRate, "COM port handle = 0x%08X", static_cast<unsigned>(m_hComPort->Handle()));
        ComPort::LineSettings line;
        if (!m_hComPort->GetLineSettings(line)) {
            const int error = errno;
            camera::LinkLog(kSetBaudRate, "SetBaudRate:GetCommState with error ->GetLastError = %d <0x%08X>", error,
                            static_cast<unsigned>(error));
            return link_result::kComFailed;
        }
        if (LineDiffers(line, rate))
            ApplyCameraLine(line, rate);
        if (m_hComPort->SetLineSettings(line)) {
            if (LoggingLevel() > 2)
                camera::LinkLog(kSetBaudRate, "SetBaudRate:SetCommState BaudRate=%d,ByteSize=%d,Parity=%d,StopBits = %d",
                                line.baudRate, line.byteSize, line.parity, line.stopBits);
            m_nBaudRate = rate;
            StartNewLine();
            return 0;
        }
        const int error = errno;
        if (LoggingLevel() > 2)
            camera::LinkLog(kSetBaudRate, "SetBaudRate:SetCommState with error ->GetLastError = %d <0x%08X>,\r\n %s",
                            error, static_cast<unsigned>(error), std::strerror(error));
        return link_result::kComFailed;
    }
    if (!m_hLibrary.IsLoaded() || !m_cl.clSetBaudRate)
        return link_result::kComFailed;

    std::uint32_t supported = 0;
    if (m_cl.clGetSupportedBaudRates) {
        // The query's error code is only logged; supported is tested below whatever the query
        // answered.
        const int e = m_cl.clGetSupportedBaudRates(m_pInstance, &supported);
        if (LoggingLevel() > 0)
            camera::LinkLog(kSetBaudRate,
                            "GetSupportedBaudRates(m_pInstance=<0x%08x>, &nBdRates)nBdRates = %d <%08x> with errCode=%d",
                            Low32(m_pInstance), static_cast<int>(supported), supported, e);
    } else {
        // A library without the rate query is taken to offer all five rates.
        supported = clser::kAllBaudRates;
    }
    // BaudRateBit answers 0 for a rate with no bit, and that fails before any library call.
    const std::uint32_t bit = clser::BaudRateBit(rate);
    if (bit == 0) {
        camera::LinkLog(kSetBaudRate, "BaudRate=%d does not supported by camera", rate);
        return link_result::kComFailed;
    }
    // Preset so that a rate outside the supported mask logs the not-supported code; the library's
    // own code is likewise only logged, never returned.
    int e = clser::kErrBaudRateNotSupported;
    if (supported & bit) {
        e = m_cl.clSetBaudRate(m_pInstance, bit);
        if (e == 0) {
            if (LoggingLevel() > 0)
                camera::LinkLog(kSetBaudRate, "SetBaudRate:m_pSetBaudRate BaudRate=%d, %d", rate, static_cast<int>(bit));
            m_nBaudRate = rate;
            StartNewLine();
            return 0;
        }
    }
    camera::LinkLog(kSetBaudRate, "SetBaudRate:m_pSetBaudRate err = %d, <0x%08X>", e, static_cast<unsigned>(e));
    return link_result::kComFailed;
}
