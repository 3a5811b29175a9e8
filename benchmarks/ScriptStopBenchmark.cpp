// How long a Stop takes to end a script that waits: from the request to the end of the run, for
// each kind of wait a script uses, in its main part and in a thread it started (by _thread or by
// threading) while the main part has ended, on the real clock. The channel read waits on the
// emulated camera in real time (nothing answers, so each read lasts its full time-out). A script
// inside a long call into C holds the interpreter: for it the time until the console says that
// the stop is pending is measured instead. The last case is the program's end with a script that
// will not stop: the time until it is abandoned. Each case runs 8 times, one stop each; the
// aggregates give the median and the worst ("max").
#include "camera/CameraLink.h"
#include "emulator/ClserEmuControl.h"
#include "tests/camera/LinkedParams.h"
#include "tools/PythonHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class NoSettings : public ISettings {
public:
    int GetInt(const std::string&, const std::string&, int defaultValue) const override { return defaultValue; }
    bool WriteInt(const std::string&, const std::string&, int) override { return true; }
};

struct Bench {
    emu::ClserEmuControl emu{CLSER_EMU_PATH};
    NoSettings settings;
    CCameraLink link{&settings};
    std::filesystem::path folder;
    script::PythonHost& host = script::PythonHost::Instance();
    bool ready = false;

    Bench()
    {
        folder = std::filesystem::temp_directory_path() / ("corvel-stop-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        if (!emu.Loaded() || !host.Available())
            return;
        emu.Reset();
        emu.SetCameraBaud(115200);
        emu.SetRealTime(true);
        corvel::test::DefineLinkedParam(link, "Ping", OrvParam_Bool,
                                        corvel::test::MakeLink(0x600C, 0xFFFFFFFF, 0, "ping", "CAMERA/LOCALSPACE/Ping"));
        link.SetPortIndex(0);
        ready = link.Init(CLSER_EMU_PATH) == 0;
        host.SetCameraLink(&link);
    }

    ~Bench()
    {
        host.SetCameraLink(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    /// Starts `source`; true once it printed "started" (and a little later, inside its wait).
    bool Start(const std::string& source)
    {
        const std::filesystem::path file = folder / "wait.py";
        std::ofstream(file) << source;
        host.TakeOutput(false);
        if (!host.RunFile(file))
            return false;
        std::string seen;
        const auto end = Clock::now() + 30s;
        while (seen.find("started\n") == std::string::npos && Clock::now() < end) {
            seen += host.TakeOutput(true);
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(100ms);
        return seen.find("started\n") != std::string::npos;
    }
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

/// Where the wait runs.
enum class Place { MainPart, StartNewThread, ThreadingThread };

std::string WaitScript(const char* setup, const char* wait, Place place)
{
    const char* start = place == Place::MainPart         ? "wait()\n"
                        : place == Place::StartNewThread ? "_thread.start_new_thread(wait, ())\n"
                                                         : "threading.Thread(target=wait).start()\n";
    return std::string("import _thread, os, queue, select, serial, threading, time\n") + setup +
           "\ndef wait():\n    print('started')\n    while True:\n        " + wait + "\n" + start;
}

/// Seconds from the stop request to the end of the run.
void StopTime(benchmark::State& state, const char* setup, const char* wait, Place place)
{
    Bench& b = TheBench();
    if (!b.ready) {
        state.SkipWithError("no emulated camera or no interpreter");
        return;
    }
    for (auto _ : state) {
        if (!b.Start(WaitScript(setup, wait, place))) {
            state.SkipWithError("the script did not start");
            return;
        }
        const auto start = Clock::now();
        b.host.RequestStop();
        const bool ended = b.host.WaitIdle(60s);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!ended || b.host.LastResult() != script::JobResult::Stopped) {
            state.SkipWithError("the stop did not end the run");
            return;
        }
    }
}

/// Seconds from the stop request to the console's note that the stop is pending, for a script
/// inside a call of about 3 s that holds the interpreter (`call` prints "started" first).
void PendingNoteTime(benchmark::State& state, const char* call)
{
    Bench& b = TheBench();
    if (!b.ready) {
        state.SkipWithError("no emulated camera or no interpreter");
        return;
    }
    for (auto _ : state) {
        if (!b.Start(std::string("import ctypes, time\n") + call + "\n")) {
            state.SkipWithError("the script did not start");
            return;
        }
        const auto start = Clock::now();
        b.host.RequestStop();
        std::string seen;
        while (seen.find("The stop is pending") == std::string::npos && Clock::now() - start < 10s) {
            seen += b.host.TakeOutput(true);
            std::this_thread::sleep_for(1ms);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        b.host.WaitIdle(60s);
    }
}

/// Seconds the program's end gives a script that catches every stop before it abandons it.
void AbandonTime(benchmark::State& state)
{
    Bench& b = TheBench();
    if (!b.ready) {
        state.SkipWithError("no emulated camera or no interpreter");
        return;
    }
    for (auto _ : state) {
        if (!b.Start("import ctypes\nprint('started')\nctypes.PyDLL(None).sleep(4)\n")) {
            state.SkipWithError("the script did not start");
            return;
        }
        const auto start = Clock::now();
        const bool stopped = b.host.StopOrAbandon(script::PythonHost::kExitStopBudget);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (stopped) {
            state.SkipWithError("the script stopped");
            return;
        }
        // The call returns, the stop reaches the script, and the host takes jobs again.
        b.host.WaitIdle(60s);
        b.host.SetCameraLink(&b.link);
    }
}

struct Wait {
    const char* name;
    const char* setup;
    const char* wait;
};

const Wait kWaits[] = {
    {"Sleep", "", "time.sleep(20)"},
    {"EventWait", "ev = threading.Event()", "ev.wait(20)"},
    {"QueueGet", "q = queue.Queue()", "q.get(timeout=20)"},
    {"LockAcquireWithTimeOut", "held = threading.Lock(); held.acquire()", "held.acquire(timeout=20)"},
    {"LockAcquire", "held = threading.Lock(); held.acquire()", "held.acquire()"},
    {"Select", "r, w = os.pipe()", "select.select([r], [], [], 20)"},
    {"ChannelRead", "p = serial.Serial()", "try: p.read(255)\n        except serial.SerialException: pass"},
};

struct LongCall {
    const char* name;
    const char* call;
};

const LongCall kLongCalls[] = {
    {"CFunctionOfALibrary", "print('started')\nctypes.PyDLL(None).sleep(3)"},
    // sum(range(10**10)), sized to about 3 s on this machine.
    {"SumOfARange", "n = 10**6\nstart = time.perf_counter()\nsum(range(n))\n"
                    "n = int(n * 3.0 / max(time.perf_counter() - start, 1e-6))\nprint('started')\nsum(range(n))"},
};

/// One stop per repetition: the aggregates are the median and the worst of them.
benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* b, int times)
{
    return b->UseManualTime()
        ->Iterations(1)
        ->Repetitions(times)
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

const bool kRegistered = [] {
    const std::pair<Place, const char*> places[] = {{Place::MainPart, "/InTheMainPart"},
                                                    {Place::StartNewThread, "/InAThreadOfStartNewThread"},
                                                    {Place::ThreadingThread, "/InAThreadingThread"}};
    for (const Wait& w : kWaits)
        for (const auto& [place, placeName] : places)
            Repeated(benchmark::RegisterBenchmark((std::string("BM_StopTime/") + w.name + placeName).c_str(),
                                                  [w, place = place](benchmark::State& s) { StopTime(s, w.setup, w.wait, place); }),
                     8);
    for (const LongCall& c : kLongCalls)
        Repeated(benchmark::RegisterBenchmark((std::string("BM_StopPendingNote/") + c.name).c_str(),
                                              [c](benchmark::State& s) { PendingNoteTime(s, c.call); }),
                 5);
    Repeated(benchmark::RegisterBenchmark("BM_ExitAbandonsAScriptThatWillNotStop", AbandonTime), 5);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
