// The emulated camera behind a Camera Link serial library: the nine cl… entries over one
// process-wide state (ports, the camera, a virtual clock), plus emu_… exports through which
// tests steer it (see ClserEmuControl.h). A program meets a real-time port: a read waits up to
// its time-out for the bytes, and a camera that needs time answers that much later. Tests run
// it on a virtual clock (after emu_reset) unless they ask for real time: there an answer that is
// late costs the reader its time-out in virtual milliseconds, never real time.
// Variants of the library leave entries out (CLSER_EMU_WITHOUT_…) to test the binding.
#include "camera/clser.h"
#include "emulator/CameraModel.h"
#ifdef CLSER_EMU_START_FROM_MAP
#include "emulator/BuiltinCamera.h"
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

// EMU_EXPORT gives each marked entry C linkage and default visibility, so the program and the test
// binding can find it in the shared library by its plain name.
#define EMU_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Upper bound on ports: emu_set_port_count clamps to it, and every control export that takes a
// port index checks the index against it.
constexpr int kMaxPorts = 8;

// The address of a Port is the ClSerialRef that clSerialInit hands out. Ports therefore stay at
// fixed places in the array, and a reference is judged valid by that address alone.
struct Port {
    bool open = false;
    bool busy = false;
    bool unplugged = false;  ///< the grabber went away: calls on the open port fail
    bool absent = false;     ///< the grabber is not there: the port cannot be opened
    int hostBaud = 9600;
    // A byte the camera sent, stamped with the clock time from which a reader may take it. Readers
    // only take from the front of rx, so a byte that is ready already still waits behind an
    // earlier one that is not.
    struct Byte {
        std::uint8_t value;
        std::uint64_t readyAtMs;
    };
    std::deque<Byte> rx;
};

// All emulation state, guarded by the one mutex. Every export takes the lock before it touches
// anything.
struct State {
    std::mutex mutex;
    emu::CameraModel camera;
    std::array<Port, kMaxPorts> ports;
    int portCount = 1;
    // Index of the port whose writes reach the camera. A write on any other port is accepted and
    // dropped.
    int cameraPort = 0;
    std::uint32_t rateMask = clser::kAllBaudRates;
    // Clock in milliseconds. A virtual read moves it forward, emu_advance_ms adds to it, and in
    // real time Tick pulls it up to the steady clock.
    std::uint64_t nowMs = 0;
    bool shortReadsSucceed = false;
    /// Reads wait in real time (the clock follows the steady clock) instead of on the virtual one.
    bool realTime = RealTimeFromEnvironment();
    // Steady-clock instant that stands for nowMs 0. WaitUntil turns a clock value into a real
    // deadline through it.
    std::chrono::steady_clock::time_point realBase = std::chrono::steady_clock::now();
    /// Bytes were queued for a reader (a write, answers released).
    std::condition_variable_any arrived;
    // Calls per entry name. A call that a scripted failure answers is counted as well.
    std::map<std::string, std::uint32_t> calls;
    // Results queued per entry name. Each call of that entry takes the front result and does
    // nothing else.
    std::map<std::string, std::deque<int>> failures;
    /// The camera has its starting registers, or a test has taken control of it.
    bool started = false;

    // Setting started here stops a later StartCamera from loading the configured registers. Reset
    // also forces virtual time, whatever the environment says.
    void Reset()
    {
        started = true;
        camera.Reset();
        // Every port ends up closed. Any reference handed out earlier then fails OpenPort, because
        // that check needs open.
        ports = {};
        portCount = 1;
        cameraPort = 0;
        rateMask = clser::kAllBaudRates;
        nowMs = 0;
        shortReadsSucceed = false;
        realTime = false;
        calls.clear();
        failures.clear();
    }

    /// A program that opens a port meets a camera of the configuration its environment names,
    /// unless a test reset the camera first.
    void StartCamera()
    {
        // Runs once: the first clSerialInit starts the camera, unless emu_reset already set
        // started.
        if (started)
            return;
        started = true;
#ifdef CLSER_EMU_START_FROM_MAP
        const emu::RegisterImage image = emu::BuiltinCameraRegisters(emu::ConfigurationFromEnvironment());
        // An empty image leaves the camera with the registers it already has.
        if (!image.empty())
            camera.LoadRegisters(image);
#endif
    }

    static bool RealTimeFromEnvironment()
    {
        const char* value = std::getenv("CORVEL_EMU_REAL_TIME");
        // Real time is on when the variable is unset or holds anything other than "0".
        return !value || std::strcmp(value, "0") != 0;
    }

    void SetRealTime(bool on)
    {
        realTime = on;
        // Rebasing keeps the clock continuous. With nowMs at 500, realBase becomes now minus 500
        // ms, so the next Tick yields 500 and counts up from there instead of jumping.
        realBase = std::chrono::steady_clock::now() - std::chrono::milliseconds(nowMs);
    }

    /// In real time the clock catches up with the steady clock.
    void Tick()
    {
        if (!realTime)
            return;
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - realBase);
        // The max keeps the clock monotonic when emu_advance_ms has pushed nowMs past the real
        // time elapsed.
        nowMs = std::max(nowMs, static_cast<std::uint64_t>(real.count()));
    }

    /// Waits (the state lock released meanwhile) until bytes arrive or the clock reaches `ms`.
    void WaitUntil(std::uint64_t ms)
    {
        // The caller must hold the mutex, which wait_until releases while it waits. A wake-up by
        // notify, by time-out or a spurious one all return here, so callers loop and re-check.
        arrived.wait_until(mutex, realBase + std::chrono::milliseconds(ms));
        Tick();
    }

    /// Counts the call; true with `result` set when a failure was scripted for it.
    bool Enter(const char* entry, int& result)
    {
        // Counted before the scripted failure is looked up and before any argument check.
        ++calls[entry];
        auto it = failures.find(entry);
        // Without a queued result the entry runs normally.
        if (it == failures.end() || it->second.empty())
            return false;
        result = it->second.front();
        it->second.pop_front();
        return true;
    }

    Port* OpenPort(void* ref)
    {
        // A reference must point at one of the first portCount ports and that port must be open.
        // After the port count is lowered, a port beyond it is refused even while it is open.
        for (int i = 0; i < portCount; ++i)
            if (ref == &ports[static_cast<std::size_t>(i)] && ports[static_cast<std::size_t>(i)].open)
                return &ports[static_cast<std::size_t>(i)];
        return nullptr;
    }

    // Valid only for a pointer into ports.
    std::size_t IndexOf(const Port* port) const { return static_cast<std::size_t>(port - ports.data()); }
};

State& S()
{
    // A function-local static, built on first use. The environment is read for realTime at that
    // moment.
    static State state;
    return state;
}

/// Runs one entry on an open port under the state lock: counts the call, answers a failure
/// scripted for it, and refuses a reference that is not an open port (or, with `needPresent`,
/// a port that was unplugged).
template <typename Fn>
std::int32_t OnPort(const char* entry, void* ref, bool needPresent, Fn fn)
{
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Tick comes first so that readiness checks and new timestamps use current real time.
    s.Tick();
    int result = 0;
    // A scripted failure wins over every other check, so it is returned even for a bad reference.
    if (s.Enter(entry, result))
        return result;
    Port* port = s.OpenPort(ref);
    // Read and write pass needPresent. Close and the optional entries still act on an unplugged
    // port, so a program can close it.
    if (!port || (needPresent && port->unplugged))
        return clser::kErrInvalidReference;
    return fn(s, *port);
}

}  // namespace

#ifndef CLSER_EMU_WITHOUT_INIT
EMU_EXPORT std::int32_t clSerialInit(std::uint32_t serialIndex, ClSerialRef* serialRef)
{
    State& s = S();
    std::lock_guard lock(s.mutex);
    int result = 0;
    // The failure check comes before StartCamera, so a scripted failure leaves the camera
    // unstarted.
    if (s.Enter(clser::kSerialInit, result))
        return result;
    s.StartCamera();
    if (!serialRef)
        return clser::kErrInvalidReference;
    // The index is checked against portCount, so with a count of 0 every index fails.
    if (serialIndex >= static_cast<std::uint32_t>(s.portCount))
        return clser::kErrInvalidIndex;
    Port& port = s.ports[serialIndex];
    if (port.absent)
        return clser::kErrInvalidIndex;
    // busy stands for a port held elsewhere, and a second open of an open port is refused too.
    if (port.busy || port.open)
        return clser::kErrPortInUse;
    port.open = true;
    // A fresh open forgets any earlier unplug and any bytes still queued.
    port.unplugged = false;
    port.rx.clear();
    *serialRef = &port;
    return 0;
}
#endif

#ifndef CLSER_EMU_WITHOUT_READ
EMU_EXPORT std::int32_t clSerialRead(ClSerialRef serialRef, char* buffer, std::uint32_t* count,
                                     std::uint32_t timeoutMs)
{
    return OnPort(clser::kSerialRead, serialRef, true, [&](State& s, Port& port) -> std::int32_t {
        // count is required. buffer may be null only when nothing is wanted.
        if (!count || (!buffer && *count))
            return clser::kErrInvalidReference;
        const std::uint32_t wanted = *count;
        // For example, with nowMs at 1000 and a time-out of 50, the deadline is 1050.
        const std::uint64_t deadline = s.nowMs + timeoutMs;
        std::uint32_t delivered = 0;
        if (s.realTime) {
            // As a real port: the bytes that are there, then wait for more up to the time-out.
            for (;;) {
                while (delivered < wanted && !port.rx.empty() && port.rx.front().readyAtMs <= s.nowMs) {
                    buffer[delivered++] = static_cast<char>(port.rx.front().value);
                    port.rx.pop_front();
                }
                // The loop stops when the buffer is full, the time-out is reached, or the port was
                // closed or unplugged; those last two notify arrived.
                if (delivered == wanted || s.nowMs >= deadline || port.unplugged || !port.open)
                    break;
                // Sleeps until the front byte is due or the deadline, whichever comes first. With
                // the front due at 1020 and the deadline at 1050, it wakes at 1020.
                const std::uint64_t next = port.rx.empty() ? deadline : std::min(deadline, port.rx.front().readyAtMs);
                s.WaitUntil(next);
            }
            *count = delivered;
            if (delivered == wanted)
                return 0;
            // A port that went away while the reader waited answers invalid reference. *count
            // still reports the bytes already copied.
            if (port.unplugged || !port.open)
                return clser::kErrInvalidReference;
            return s.shortReadsSucceed ? 0 : clser::kErrTimeout;
        }
        // Virtual time never waits: every byte due by the deadline is taken at once, and the clock
        // then jumps forward.
        std::uint64_t lastReady = s.nowMs;
        while (delivered < wanted && !port.rx.empty() && port.rx.front().readyAtMs <= deadline) {
            buffer[delivered++] = static_cast<char>(port.rx.front().value);
            lastReady = std::max(lastReady, port.rx.front().readyAtMs);
            port.rx.pop_front();
        }
        *count = delivered;
        if (delivered == wanted) {
            // For example, from 1000 with a time-out of 50, three wanted bytes due at 1010, 1030
            // and 1030 all arrive, and the clock moves to 1030.
            s.nowMs = std::max(s.nowMs, lastReady);
            return 0;
        }
        // A short read costs the whole time-out: with only two of those bytes the clock ends at
        // 1050. A byte due at 1060 stays queued for a later read.
        s.nowMs = deadline;
        return s.shortReadsSucceed ? 0 : clser::kErrTimeout;
    });
}
#endif

#ifndef CLSER_EMU_WITHOUT_WRITE
EMU_EXPORT std::int32_t clSerialWrite(ClSerialRef serialRef, char* buffer, std::uint32_t* count,
                                      std::uint32_t)
{
    return OnPort(clser::kSerialWrite, serialRef, true, [&](State& s, Port& port) -> std::int32_t {
        if (!count || (!buffer && *count))
            return clser::kErrInvalidReference;
        // Bytes written to a port without the camera are still reported as sent, since count is
        // left as it was.
        if (static_cast<int>(s.IndexOf(&port)) != s.cameraPort)
            return 0;  // nothing listens on this port
        std::vector<emu::Answer> answers;
        // The camera takes the bytes at the host-side baud rate of the port and fills answers,
        // each with its own delay.
        s.camera.Receive(reinterpret_cast<const std::uint8_t*>(buffer), *count, port.hostBaud, answers, s.nowMs);
        for (const emu::Answer& answer : answers)
            for (std::uint8_t byte : answer.bytes)
                port.rx.push_back({byte, s.nowMs + static_cast<std::uint64_t>(answer.delayMs)});
        // Wakes a reader waiting in real time on another thread.
        s.arrived.notify_all();
        return 0;
    });
}
#endif

#ifndef CLSER_EMU_WITHOUT_CLOSE
EMU_EXPORT void clSerialClose(ClSerialRef serialRef)
{
    OnPort(clser::kSerialClose, serialRef, false, [](State& s, Port& port) -> std::int32_t {
        // Wakes a reader blocked on this port, so it sees the port closed once the lock is free
        // again.
        s.arrived.notify_all();
        port.open = false;
        // The port stays marked unplugged while its grabber is still away.
        port.unplugged = port.absent;
        port.rx.clear();
        // The next open starts at 9600 again.
        port.hostBaud = 9600;
        return 0;
    });
}
#endif

#ifndef CLSER_EMU_WITHOUT_OPTIONAL
#ifndef CLSER_EMU_WITHOUT_RATE_QUERY
EMU_EXPORT std::int32_t clGetSupportedBaudRates(ClSerialRef serialRef, std::uint32_t* rateSet)
{
    // Every port answers the same rate set.
    return OnPort(clser::kGetSupportedBaudRates, serialRef, false, [&](State& s, Port&) -> std::int32_t {
        if (!rateSet)
            return clser::kErrInvalidReference;
        *rateSet = s.rateMask;
        return 0;
    });
}
#endif

EMU_EXPORT std::int32_t clSetBaudRate(ClSerialRef serialRef, std::uint32_t rateBit)
{
    return OnPort(clser::kSetBaudRate, serialRef, false, [&](State& s, Port& port) -> std::int32_t {
        const int rate = clser::BaudRateOfBit(rateBit);
        // Refused when the bit names no known rate or when the test's rate mask leaves that rate
        // out. Only the host side changes; the camera's own rate is separate.
        if (rate == 0 || (rateBit & s.rateMask) == 0)
            return clser::kErrBaudRateNotSupported;
        port.hostBaud = rate;
        return 0;
    });
}

EMU_EXPORT std::int32_t clGetNumBytesAvail(ClSerialRef serialRef, std::uint32_t* count)
{
    // Counts only the bytes already due, so bytes of a delayed answer are not yet available.
    return OnPort(clser::kGetNumBytesAvail, serialRef, false, [&](State& s, Port& port) -> std::int32_t {
        if (!count)
            return clser::kErrInvalidReference;
        *count = static_cast<std::uint32_t>(std::count_if(port.rx.begin(), port.rx.end(), [&](const Port::Byte& b) {
            return b.readyAtMs <= s.nowMs;
        }));
        return 0;
    });
}

EMU_EXPORT std::int32_t clFlushPort(ClSerialRef serialRef)
{
    // Only what has arrived is discarded; bytes still on their way come in later.
    return OnPort(clser::kFlushPort, serialRef, false, [](State& s, Port& port) -> std::int32_t {
        std::erase_if(port.rx, [&](const Port::Byte& b) { return b.readyAtMs <= s.nowMs; });
        return 0;
    });
}

// Takes no reference, so it counts the call and checks scripted failures itself.
EMU_EXPORT std::int32_t clGetNumSerialPorts(std::uint32_t* count)
{
    State& s = S();
    std::lock_guard lock(s.mutex);
    int result = 0;
    if (s.Enter(clser::kGetNumSerialPorts, result))
        return result;
    if (!count)
        return clser::kErrInvalidReference;
    *count = static_cast<std::uint32_t>(s.portCount);
    return 0;
}
#endif

// ---- control of the emulation (tests) ----

EMU_EXPORT void emu_reset()
{
    std::lock_guard lock(S().mutex);
    // Also leaves the process in virtual time.
    S().Reset();
}

EMU_EXPORT void emu_set_register(std::uint32_t address, std::uint32_t value)
{
    std::lock_guard lock(S().mutex);
    // The address is truncated to 16 bits.
    S().camera.SetRegister(static_cast<std::uint16_t>(address), value);
}

EMU_EXPORT void emu_clear_registers()
{
    std::lock_guard lock(S().mutex);
    // Loading an empty image clears every register.
    S().camera.LoadRegisters({});
}

EMU_EXPORT std::uint32_t emu_get_register(std::uint32_t address)
{
    std::lock_guard lock(S().mutex);
    return S().camera.Register(static_cast<std::uint16_t>(address));
}

EMU_EXPORT void emu_set_camera_baud(std::int32_t rate)
{
    std::lock_guard lock(S().mutex);
    S().camera.SetBaudRate(rate);
}

EMU_EXPORT std::uint32_t emu_camera_baud()
{
    std::lock_guard lock(S().mutex);
    return static_cast<std::uint32_t>(S().camera.BaudRate());
}

EMU_EXPORT void emu_set_noise_on_mismatch(std::int32_t noise)
{
    std::lock_guard lock(S().mutex);
    S().camera.SetNoiseOnMismatch(noise != 0);
}

EMU_EXPORT void emu_set_supported_rates(std::int32_t mask)
{
    std::lock_guard lock(S().mutex);
    // The mask is stored as given and is not checked against known rates.
    S().rateMask = static_cast<std::uint32_t>(mask);
}

EMU_EXPORT void emu_set_port_count(std::int32_t count)
{
    std::lock_guard lock(S().mutex);
    // For example, 12 becomes 8 and -1 becomes 0.
    S().portCount = std::clamp(count, 0, kMaxPorts);
}

EMU_EXPORT void emu_set_camera_port(std::int32_t port)
{
    std::lock_guard lock(S().mutex);
    // Not range-checked. A value that no port index equals makes every write land nowhere.
    S().cameraPort = port;
}

EMU_EXPORT void emu_set_short_reads_succeed(std::int32_t on)
{
    std::lock_guard lock(S().mutex);
    S().shortReadsSucceed = on != 0;
}

EMU_EXPORT void emu_set_port_busy(std::uint32_t port, std::int32_t busy)
{
    std::lock_guard lock(S().mutex);
    // An index of kMaxPorts or more is ignored, here and in the other port exports.
    if (port < kMaxPorts)
        S().ports[port].busy = busy != 0;
}

EMU_EXPORT void emu_unplug_port(std::uint32_t port)
{
    std::lock_guard lock(S().mutex);
    // Both flags are set: references already handed out fail at once, and new opens are refused.
    if (port < kMaxPorts) {
        S().ports[port].unplugged = true;
        S().ports[port].absent = true;
    }
    // Wakes a reader waiting in real time, so it returns invalid reference.
    S().arrived.notify_all();
}

EMU_EXPORT void emu_replug_port(std::uint32_t port)
{
    std::lock_guard lock(S().mutex);
    // A reference taken before the port went away stays dead; a new open works again.
    if (port < kMaxPorts)
        S().ports[port].absent = false;
}

EMU_EXPORT std::int32_t emu_port_open(std::uint32_t port)
{
    std::lock_guard lock(S().mutex);
    // Out-of-range indices answer 0 rather than failing.
    return port < kMaxPorts && S().ports[port].open ? 1 : 0;
}

EMU_EXPORT std::int32_t emu_host_baud(std::uint32_t port)
{
    std::lock_guard lock(S().mutex);
    return port < kMaxPorts ? S().ports[port].hostBaud : 0;
}

// Builds a Fault from the flat C arguments. Status and code are narrowed to a byte each.
static emu::Fault MakeFault(std::int32_t kind, std::int32_t status, std::int32_t code, std::int32_t extra,
                            std::int32_t partial, std::int32_t delayMs)
{
    emu::Fault fault;
    fault.kind = static_cast<emu::FaultKind>(kind);
    fault.status = static_cast<std::uint8_t>(status);
    fault.code = static_cast<std::uint8_t>(code);
    fault.extraBytes = extra;
    fault.partialBytes = partial;
    fault.delayMs = delayMs;
    return fault;
}

EMU_EXPORT void emu_set_address_fault(std::int32_t address, std::int32_t kind, std::int32_t status,
                                      std::int32_t code, std::int32_t extra, std::int32_t partial, std::int32_t delayMs)
{
    std::lock_guard lock(S().mutex);
    // The None kind clears the address's standing fault instead of setting one.
    if (kind == static_cast<std::int32_t>(emu::FaultKind::None))
        S().camera.ClearAddressFault(static_cast<std::uint16_t>(address));
    else
        S().camera.SetAddressFault(static_cast<std::uint16_t>(address), MakeFault(kind, status, code, extra, partial, delayMs));
}

EMU_EXPORT void emu_script_fault(std::int32_t address, std::int32_t kind, std::int32_t status,
                                 std::int32_t code, std::int32_t extra, std::int32_t partial, std::int32_t delayMs)
{
    std::lock_guard lock(S().mutex);
    // The address is passed as a full int, so a negative value reaches ScriptFault unchanged.
    S().camera.ScriptFault(address, MakeFault(kind, status, code, extra, partial, delayMs));
}

EMU_EXPORT void emu_set_delay(std::uint32_t address, std::int32_t delayMs)
{
    std::lock_guard lock(S().mutex);
    S().camera.SetDelay(static_cast<std::uint16_t>(address), delayMs);
}

EMU_EXPORT void emu_set_random_lateness(std::uint32_t seed, std::int32_t oneIn, std::int32_t minMs, std::int32_t maxMs)
{
    std::lock_guard lock(S().mutex);
    S().camera.SetRandomLateness(seed, oneIn, minMs, maxMs);
}

EMU_EXPORT std::int32_t emu_random_late_answers()
{
    std::lock_guard lock(S().mutex);
    return S().camera.RandomLateAnswers();
}

EMU_EXPORT std::uint32_t emu_frame_count()
{
    std::lock_guard lock(S().mutex);
    return static_cast<std::uint32_t>(S().camera.Frames().size());
}

EMU_EXPORT std::int32_t emu_frame(std::uint32_t index, std::uint8_t* buffer, std::uint32_t capacity,
                                  std::int32_t* hostBaud)
{
    std::lock_guard lock(S().mutex);
    const auto& frames = S().camera.Frames();
    // -1 marks an index past the recorded frames.
    if (index >= frames.size())
        return -1;
    const auto& frame = frames[index];
    // Copies at most capacity bytes and returns how many were copied. A longer frame comes back
    // truncated.
    const std::size_t n = std::min<std::size_t>(capacity, frame.bytes.size());
    if (buffer && n)
        std::memcpy(buffer, frame.bytes.data(), n);
    if (hostBaud)
        *hostBaud = frame.hostBaud;
    return static_cast<std::int32_t>(n);
}

EMU_EXPORT void emu_clear_frames()
{
    std::lock_guard lock(S().mutex);
    S().camera.ClearFrames();
}

EMU_EXPORT std::uint32_t emu_call_count(const char* entry)
{
    std::lock_guard lock(S().mutex);
    auto it = S().calls.find(entry ? entry : "");
    return it == S().calls.end() ? 0 : it->second;
}

EMU_EXPORT void emu_fail_next(const char* entry, std::int32_t result)
{
    std::lock_guard lock(S().mutex);
    // A null entry schedules nothing.
    if (entry)
        S().failures[entry].push_back(result);
}

EMU_EXPORT void emu_set_receive_timeout(std::int32_t ms)
{
    std::lock_guard lock(S().mutex);
    S().camera.SetReceiveTimeoutMs(ms);
}

/// The answers the camera held back arrive now, on the camera's port.
EMU_EXPORT void emu_release_late_answers()
{
    State& s = S();
    std::lock_guard lock(s.mutex);
    // The index is clamped so an out-of-range cameraPort still names a port. The bytes are ready
    // at once, whatever delay the camera had planned.
    Port& port = s.ports[static_cast<std::size_t>(std::clamp(s.cameraPort, 0, kMaxPorts - 1))];
    for (const emu::Answer& answer : s.camera.TakeLateAnswers())
        for (std::uint8_t byte : answer.bytes)
            port.rx.push_back({byte, s.nowMs});
    s.arrived.notify_all();
}

EMU_EXPORT void emu_set_real_time(std::int32_t on)
{
    std::lock_guard lock(S().mutex);
    // Rebases realBase, so switching keeps the current clock value.
    S().SetRealTime(on != 0);
}

EMU_EXPORT void emu_advance_ms(std::uint32_t ms)
{
    std::lock_guard lock(S().mutex);
    // In real time Tick keeps this lead, since it only raises the clock.
    S().nowMs += ms;
}

EMU_EXPORT std::uint32_t emu_now_ms()
{
    std::lock_guard lock(S().mutex);
    // The 64-bit clock is truncated to 32 bits.
    return static_cast<std::uint32_t>(S().nowMs);
}

// ---- the camera's parameter flash ----

EMU_EXPORT std::int32_t emu_flash_read(std::int32_t sector, std::uint32_t offset, std::uint8_t* buffer,
                                       std::uint32_t count)
{
    std::lock_guard lock(S().mutex);
    // The buffer must have room for count bytes. The camera may return fewer, and the result says
    // how many were copied.
    const std::vector<std::uint8_t> bytes = S().camera.FlashBytes(sector, offset, count);
    if (buffer && !bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<std::int32_t>(bytes.size());
}

EMU_EXPORT void emu_flash_write(std::int32_t sector, std::uint32_t offset, const std::uint8_t* data,
                                std::uint32_t count)
{
    std::lock_guard lock(S().mutex);
    // A null data pointer writes nothing.
    if (data)
        S().camera.SetFlashBytes(sector, offset, std::vector<std::uint8_t>(data, data + count));
}

EMU_EXPORT void emu_set_flash_busy_polls(std::int32_t polls)
{
    std::lock_guard lock(S().mutex);
    S().camera.SetFlashBusyPolls(polls);
}

EMU_EXPORT void emu_flash_fail_next(std::int32_t command, std::int32_t statusBits)
{
    std::lock_guard lock(S().mutex);
    // Command and status bits are narrowed to a byte each.
    S().camera.FailNextFlashCommand(static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(statusBits));
}

EMU_EXPORT std::int32_t emu_flash_command_count(std::int32_t command)
{
    std::lock_guard lock(S().mutex);
    return S().camera.FlashCommandCount(static_cast<std::uint8_t>(command));
}

EMU_EXPORT std::int32_t emu_supervisor_mode()
{
    std::lock_guard lock(S().mutex);
    return S().camera.SupervisorMode() ? 1 : 0;
}
