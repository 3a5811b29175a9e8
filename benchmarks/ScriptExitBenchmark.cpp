// The program's end while a script will not stop: the script catches the stop and then sits in
// sum(range(10**10)), a call that holds the interpreter for minutes. Each repetition starts the
// program as a process of its own (the application object, the main window on the emulated
// camera library, the scripting console running the script, the termination signals as the
// program takes them) and ends it with SIGTERM or with the Exit command. Measured from the signal
// (or the command) on the system's monotonic clock: the time until the process has ended (the
// benchmark's time), until the last write that changed a settings file, Corvel.ini or the
// camera's window settings ("settings_ms"; "last_write_ms" counts a write of the same content
// again too), and until the stop reached the script ("stop_ms");
// "settings_first" is 1 when the settings had their last content before the stop reached the
// script. The aggregates give the median and the worst ("max").
#include "app/AppMainWindow.h"
#include "app/CCorvel_5App.h"
#include "app/CCorvel_5Dlg.h"
#include "app/LibraryPortSelector.h"
#include "app/MainMenu.h"
#include "app/TerminationRelay.h"
#include "controls/DlgItem.h"
#include "controls/MessageBox.h"
#include "panels/CDlgRunPythonScript.h"
#include "platform/ProcessSignals.h"
#include "tests/support/ChildProcess.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as Python's time.monotonic()
using namespace std::chrono_literals;

std::string g_self;  // this program's path, for the child runs

std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The program's settings: Corvel.ini and the camera's window settings (*.gui).
bool IsSettingsFile(const std::string& name)
{
    return name == "Corvel.ini" || (name.size() > 4 && name.ends_with(".gui"));
}

double Seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// ---- the child: the program with a script that will not stop ----

int Child(const std::filesystem::path& folder, bool byExitCommand)
{
    platform::InstallTerminationSignals();
    int argc = 1;
    char name[] = "corvel";
    char* argv[] = {name, nullptr};
    QApplication qtApp(argc, argv);
    qtApp.setQuitOnLastWindowClosed(false);
    CCorvel_5Dlg* mainWindow = nullptr;
    const auto termination = RelayTerminationSignals(&qtApp, mainWindow);
    // The Exit command asks whether to end the running script: the operator says yes.
    wnd::ScopedMessageBoxHandler yes{[](const wnd::MessageBoxRequest&) { return wnd::IDYES; }};

    CCorvel_5App::Services services;
    services.showMessage = [](const std::string&) {};
    services.runMainWindow = [&] {
        CCorvel_5Dlg dlg;
        SetAppMainWindow(&dlg);
        mainWindow = &dlg;
        CLibraryPortSelector selector(CLSER_EMU_PATH);
        if (dlg.OnInitDialog(&selector) == 0 && !platform::TerminationRequested()) {
            dlg.show();
            auto* panel = dynamic_cast<CDlgRunPythonScript*>(dlg.GetPanel(8));
            auto* list = panel ? qobject_cast<QListWidget*>(wnd::GetDlgItem(panel, CDlgRunPythonScript::IDC_SCRIPTS))
                               : nullptr;
            if (list && list->count() == 1) {
                list->setCurrentRow(0);
                panel->OnCommand(CDlgRunPythonScript::ID_SCRIPT_RUN, 0);
            }
            QTimer exitCommand;
            if (byExitCommand) {
                QObject::connect(&exitCommand, &QTimer::timeout, &dlg, [&] {
                    if (!std::filesystem::exists(folder / "exit"))
                        return;
                    exitCommand.stop();
                    std::ofstream(folder / "exit-at") << std::to_string(Seconds(Clock::now()));
                    dlg.OnCommand(cmd::kExit, 0);
                });
                exitCommand.start(1);
            }
            dlg.DoModal();
        }
        mainWindow = nullptr;
        SetAppMainWindow(nullptr);
    };
    CCorvel_5App app(std::move(services));
    app.InitInstance();
    return 0;
}

// ---- the parent: one program run per repetition ----

struct Run {
    std::filesystem::path folder;
    std::filesystem::path data;  ///< the program's data folder: Corvel.ini and py.cfg
    pid_t pid = -1;

    explicit Run(const char* tag)
    {
        char pattern[] = "/tmp/corvel-exit-bench-XXXXXX";
        folder = ::mkdtemp(pattern) ? pattern : "";
        data = folder / "data/Orvane/Corvel.ZorvatKelmir";
        std::filesystem::create_directories(data);
        std::ofstream(data / "Corvel.ini") << "[LastConfig]\nShowPythonPanel=1\n";
        const std::filesystem::path script = folder / "stubborn.py";
        std::ofstream(script) << "import time\n"
                                 "open(r'" << (folder / "started").string() << "', 'w').close()\n"
                                 "try:\n"
                                 "    while True:\n"
                                 "        time.sleep(0.05)\n"
                                 "except KeyboardInterrupt:\n"
                                 "    with open(r'" << (folder / "stop-reached").string() << "', 'w') as f:\n"
                                 "        f.write(repr(time.monotonic()))\n"
                                 "    sum(range(10**10))\n";
        std::ofstream(data / "py.cfg") << script.string() << "\n";
        const std::string emu = CLSER_EMU_PATH;
        pid = corvel::test::SpawnProgram(g_self.c_str(), {g_self, "--child", folder.string(), tag},
                                         {"QT_QPA_PLATFORM=offscreen", "XDG_DATA_HOME=" + (folder / "data").string(),
                                          "XDG_STATE_HOME=" + (folder / "state").string(),
                                          "XDG_RUNTIME_DIR=" + folder.string(),
                                          "CLSERIALPATH=" + emu.substr(0, emu.rfind('/')), "CORVEL_EMU_CONFIG=4"});
    }

    ~Run()
    {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void EndTime(benchmark::State& state, bool byExitCommand)
{
    double settingsTotal = 0, lastWriteTotal = 0, stopTotal = 0, firstTotal = 0;
    for (auto _ : state) {
        Run run(byExitCommand ? "exit" : "signal");
        if (run.pid <= 0) {
            state.SkipWithError("the program did not start");
            return;
        }
        const auto deadline = Clock::now() + 60s;
        while (!std::filesystem::exists(run.folder / "started") && Clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        if (!std::filesystem::exists(run.folder / "started")) {
            state.SkipWithError("the script did not start");
            return;
        }
        std::this_thread::sleep_for(300ms);  // inside its sleep
        // What the settings files hold before the end: a write that changes nothing is no news.
        std::map<std::string, std::string> contents;
        for (const auto& entry : std::filesystem::directory_iterator(run.data))
            if (IsSettingsFile(entry.path().filename().string()))
                contents[entry.path().filename().string()] = ReadText(entry.path());
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(watch, run.data.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
        Clock::time_point start = Clock::now();
        if (byExitCommand)
            std::ofstream(run.folder / "exit").close();
        else
            ::kill(run.pid, SIGTERM);
        Clock::time_point lastSettings{};
        Clock::time_point lastWrite{};  // also a write of the same content again
        Clock::time_point ended{};
        int status = 0;
        while (Clock::now() < start + 60s) {
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, 1) > 0) {
                alignas(inotify_event) char buffer[4096];
                const ssize_t n = ::read(watch, buffer, sizeof buffer);
                const auto now = Clock::now();
                for (ssize_t i = 0; i < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buffer + i);
                    i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                    const std::string file = e->len ? e->name : "";
                    if (!IsSettingsFile(file))
                        continue;
                    lastWrite = now;
                    std::string text = ReadText(run.data / file);
                    if (text != contents[file]) {
                        contents[file] = std::move(text);
                        lastSettings = now;
                    }
                }
            }
            if (::waitpid(run.pid, &status, WNOHANG) == run.pid) {
                ended = Clock::now();
                run.pid = -1;
                break;
            }
        }
        ::close(watch);
        if (ended == Clock::time_point{}) {
            state.SkipWithError("the program did not end within a minute");
            return;
        }
        if (byExitCommand)
            start = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(std::stod(ReadText(run.folder / "exit-at")))));
        const std::string reached = ReadText(run.folder / "stop-reached");
        if (reached.empty() || lastSettings == Clock::time_point{}) {
            state.SkipWithError("the stop never reached the script, or the settings were not written");
            return;
        }
        const double stopAt = std::stod(reached) - Seconds(start);
        const double settingsAt = std::chrono::duration<double>(lastSettings - start).count();
        state.SetIterationTime(std::chrono::duration<double>(ended - start).count());
        settingsTotal += settingsAt * 1000;
        lastWriteTotal += std::chrono::duration<double>(lastWrite - start).count() * 1000;
        stopTotal += stopAt * 1000;
        firstTotal += settingsAt < stopAt ? 1 : 0;
    }
    state.counters["settings_ms"] = benchmark::Counter(settingsTotal, benchmark::Counter::kAvgIterations);
    state.counters["last_write_ms"] = benchmark::Counter(lastWriteTotal, benchmark::Counter::kAvgIterations);
    state.counters["stop_ms"] = benchmark::Counter(stopTotal, benchmark::Counter::kAvgIterations);
    state.counters["settings_first"] = benchmark::Counter(firstTotal, benchmark::Counter::kAvgIterations);
}

const bool kRegistered = [] {
    for (const bool byExitCommand : {false, true})
        benchmark::RegisterBenchmark(byExitCommand ? "BM_EndWithAScriptThatWillNotStop/ExitCommand"
                                                   : "BM_EndWithAScriptThatWillNotStop/Sigterm",
                                     [byExitCommand](benchmark::State& s) { EndTime(s, byExitCommand); })
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(6)
            ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return Child(argv[2], std::strcmp(argv[3], "exit") == 0);
    g_self = std::filesystem::read_symlink("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
