// The scripting console's engine and the scripts' `serial` module, with scripts run on the
// process's one interpreter against the emulated camera: frames a script writes reach the
// camera and its answers come back, time-outs, bad arguments, what scripts print (a last line
// without a line end included), sys.exit, and a script that never ends being stopped.
#include "camera/ProtocolFixture.h"
#include "emulator/PtyPeer.h"
#include "support/TempDir.h"
#include "tools/PythonHost.h"
#include "tools/ScriptOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <tuple>

namespace corvel::test {
namespace {

using namespace std::chrono_literals;
using script::JobResult;
using script::PythonHost;

constexpr auto kJobTimeout = 60s;  // generous: a 2-core machine under the address sanitizer
/// A stop reaches sleeps and reads within about a second; this leaves room for a loaded
/// machine and stays well below the 30 s sleeps the scripts would otherwise finish.
constexpr auto kStopReach = 15s;

/// Names a table's instances after their cases' `name`.
constexpr auto CaseName = [](const auto& info) { return std::string(info.param.name); };

/// The process's interpreter lent to one test: idle, with no output left, scripts reaching
/// `link`; afterwards idle again, with no names left and the current folder restored.
class HostSession {
protected:
    void BeginSession(CCameraLink* link)
    {
        ASSERT_TRUE(host.Available()) << host.StartError();
        ASSERT_TRUE(host.WaitIdle(kJobTimeout));
        host.TakeOutput(false);
        host.SetCameraLink(link);
        folder = std::filesystem::current_path();
    }

    void EndSession()
    {
        host.RequestStop();
        EXPECT_TRUE(host.WaitIdle(kJobTimeout));
        host.SetCameraLink(nullptr);
        EXPECT_TRUE(host.ClearNames());
        EXPECT_TRUE(host.WaitIdle(kJobTimeout));
        if (!folder.empty())
            std::filesystem::current_path(folder);
    }

    /// Runs `source` as a script file and answers everything it printed.
    std::string Run(const std::string& source)
    {
        scripts.Write("script.py", source);
        EXPECT_TRUE(host.RunFile(scripts / "script.py"));
        EXPECT_TRUE(host.WaitIdle(kJobTimeout));
        return host.TakeOutput(false);
    }

    PythonHost& host = PythonHost::Instance();
    TempDir scripts;
    std::filesystem::path folder;
};

class ScriptOnCamera : public EmulatedLinkTest, public HostSession {
protected:
    using HostSession::host;  // the interpreter; the link's window host stays EmulatedLinkTest::host
    using HostSession::Run;
    void SetUp() override
    {
        EmulatedLinkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BeginSession(link.get());
    }

    void TearDown() override
    {
        EndSession();
        EmulatedLinkTest::TearDown();
    }

    /// Executes one command line and answers what it printed (after the ">> " echo).
    std::string Send(const std::string& line)
    {
        EXPECT_TRUE(host.RunLine(line));
        EXPECT_TRUE(host.WaitIdle(kJobTimeout));
        std::string out = host.TakeOutput(false);
        const std::string echo = ">> " + line + "\n";
        EXPECT_EQ(out.rfind(echo, 0), 0u) << out;
        return out.substr(std::min(out.size(), echo.size()));
    }

    /// Runs the script file `name` and waits for the line "started" it prints; `seen` gets the
    /// output up to there.
    void RunUntilStarted(const char* name, std::string& seen)
    {
        ASSERT_TRUE(host.RunFile(scripts / name));
        ASSERT_TRUE(WaitForOutput("started\n", seen)) << seen;
    }

    /// Waits until the output holds `marker`, collecting whole lines as a console would.
    bool WaitForOutput(const std::string& marker, std::string& seen)
    {
        const auto end = std::chrono::steady_clock::now() + kJobTimeout;
        while (std::chrono::steady_clock::now() < end) {
            seen += host.TakeOutput(true);
            if (seen.find(marker) != std::string::npos)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

// Example failure: the module reads before the camera answered, or mangles bytes >= 0x80.
TEST_F(ScriptOnCamera, FramesWrittenReachTheCameraAndItsAnswersComeBack)
{
    emu.SetRegister(0x6200, 0x12AB80FF);
    const std::string out = Run(
        "import serial\n"
        "port = serial.Serial('COM1', 9600)\n"
        "print(port.write(b'\\x52\\x62\\x00'))\n"
        "print(port.read(5).hex())\n"
        "print(port.write('W\\x62\\x04\\x00\\x00\\x01\\xfe'))\n"  // text goes out as Latin-1
        "print(port.read(1).hex())\n"
        "print(port.write(bytearray(b'\\x52\\x62\\x04')), port.read(5).hex())\n");
    EXPECT_EQ(out, "3\n0612ab80ff\n7\n06\n3 06000001fe\n");
    EXPECT_EQ(host.LastResult(), JobResult::Ok);
    EXPECT_EQ(emu.Register(0x6204), 0x1FEu);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{ReadFrame(0x6200), WriteFrame(0x6204, 0x1FE), ReadFrame(0x6204)}));
}

// Example failure: the time-out result of the channel taken as a failure, losing the bytes
// that did come, or a read that got nothing answering an empty string.
TEST_F(ScriptOnCamera, ReadTimeOutKeepsTheBytesThatCameAndFailsWithoutAny)
{
    const std::string out = Run(
        "import serial\n"
        "port = serial.Serial()\n"
        "port.write(b'W\\x62\\x08\\x00\\x00\\x00\\x01')\n"
        "print(port.read(255).hex())\n"  // only the acknowledgement comes
        "try:\n"
        "    port.read(4)\n"
        "except serial.SerialException as e:\n"
        "    print('nothing:', isinstance(e, OSError))\n"
        "port.write(b'\\x52\\x62\\x08')\n"
        "print(port.read(5).hex())\n");  // the channel still works
    EXPECT_EQ(out, "06\nnothing: True\n0600000001\n");
}

// Example failure: a run's last read got no answer in time (the camera was busy); the next
// run's first read took that late answer, another register's word, for its own.
TEST_F(ScriptOnCamera, ARunsFirstAnswerIsItsOwnAfterARunLeftAReadUnanswered)
{
    emu.SetRegister(0x6200, 0xA1B2C3D4);
    emu.SetRegister(0x6204, 0x00000204);
    emu.SetDelay(0x6200, 1200);  // past the module's 1 s read, inside the link's resync
    EXPECT_EQ(Run("import serial\n"
                  "p = serial.Serial()\n"
                  "p.write(b'R\\x62\\x00')\n"
                  "try:\n"
                  "    p.read(5)\n"
                  "except serial.SerialException:\n"
                  "    print('no answer')\n"),
              "no answer\n");
    emu.SetDelay(0x6200, 0);
    EXPECT_EQ(Run("import serial\np = serial.Serial()\np.write(b'R\\x62\\x04')\nprint(p.read(5).hex())\n"),
              "0600000204\n");
    EXPECT_EQ(link->Step(), LinkStep::InStep);
}

// Example failure: a camera that answers part of a frame makes the script fail instead of
// getting the part.
TEST_F(ScriptOnCamera, PartialAnswerIsReturned)
{
    emu::Fault f;
    f.kind = emu::FaultKind::Partial;
    f.partialBytes = 3;
    emu.ScriptFault(0x6200, f);
    emu.SetRegister(0x6200, 0xA1B2C3D4);
    EXPECT_EQ(Run("import serial\np = serial.Serial()\np.write(b'R\\x62\\x00')\nprint(p.read(5).hex())\n"),
              "06a1b2\n");
}

// Example failure: a port that goes away while a script holds the channel and comes back is
// never opened again (the main window's reconnect keeps off a script's channel), so every later
// write of the script sends nothing until it ends.
TEST_F(ScriptOnCamera, APortThatComesBackServesTheNextWrite)
{
    emu.SetRegister(0x6200, 0xA1B2C3D4);
    const int rate = emu.HostBaud(0);
    emu.FailNext(clser::kSerialWrite, clser::kErrInvalidReference);  // the port is gone, and back
    EXPECT_EQ(Run("import serial\np = serial.Serial()\n"
                  "print(p.write(b'R\\x62\\x00'))\n"
                  "print(p.write(b'R\\x62\\x00'), p.read(5).hex())\n"),
              "0\n3 06a1b2c3d4\n");
    EXPECT_FALSE(link->PortLost());
    EXPECT_EQ(emu.HostBaud(0), rate);
}

struct BadCall {
    const char* name;
    const char* code;      ///< run after `p = serial.Serial()`
    const char* expected;  ///< printed: the result, or the exception's type name
};

class SerialArguments : public ScriptOnCamera, public ::testing::WithParamInterface<BadCall> {};

// Example failure: read(0) or read(300) touching the channel, a non-text write leaving an
// error pending (SystemError), or `timeout` taking a text.
TEST_P(SerialArguments, AnswerWithoutTouchingTheChannel)
{
    const BadCall& c = GetParam();
    const std::uint32_t reads = emu.Calls("clSerialRead"), writes = emu.Calls("clSerialWrite");
    const std::string out = Run(std::string("import serial\np = serial.Serial()\ntry:\n    print(repr(") + c.code +
                                "))\nexcept Exception as e:\n    print(type(e).__name__)\n");
    EXPECT_EQ(out, std::string(c.expected) + "\n");
    EXPECT_EQ(emu.Calls("clSerialRead"), reads);
    EXPECT_EQ(emu.Calls("clSerialWrite"), writes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialArguments,
    ::testing::Values(BadCall{"ReadZero", "p.read(0)", "ValueError"},
                      BadCall{"Read256", "p.read(256)", "ValueError"},
                      BadCall{"Read300", "p.read(300)", "ValueError"},
                      BadCall{"ReadNegative", "p.read(-1)", "ValueError"},
                      BadCall{"ReadHuge", "p.read(2**70)", "OverflowError"},
                      BadCall{"ReadText", "p.read('5')", "TypeError"},
                      BadCall{"ReadFloat", "p.read(5.0)", "TypeError"},
                      BadCall{"ReadNoArgument", "p.read()", "TypeError"},
                      BadCall{"WriteNumber", "p.write(5)", "0"},
                      BadCall{"WriteNone", "p.write(None)", "0"},
                      BadCall{"WriteEmpty", "p.write(b'')", "0"},
                      BadCall{"WriteEmptyText", "p.write('')", "0"},
                      BadCall{"WriteWideText", "p.write('\\u0100')", "0"},
                      BadCall{"Close", "p.close()", "0"},
                      BadCall{"TimeoutStart", "p.timeout", "1.0"},
                      BadCall{"TimeoutFloat32", "(setattr(p, 'timeout', 0.1), p.timeout)[1]", "0.10000000149011612"},
                      BadCall{"TimeoutInteger", "(setattr(p, 'timeout', 2), p.timeout)[1]", "2.0"},
                      BadCall{"TimeoutText", "setattr(p, 'timeout', 'x')", "TypeError"},
                      BadCall{"TimeoutDelete", "delattr(p, 'timeout')", "AttributeError"},
                      BadCall{"OtherAttribute", "setattr(p, 'baudrate', 9600)", "AttributeError"},
                      BadCall{"UnknownMethod", "p.flush()", "AttributeError"},
                      BadCall{"SerialKeywords", "type(serial.Serial('/dev/ttyS0', baudrate=9600, timeout=1)).__name__",
                              "'StructSerial'"}),
    CaseName);

// Example failure: close() shutting the channel, so the next read fails.
TEST_F(ScriptOnCamera, CloseLeavesTheChannelUsable)
{
    EXPECT_EQ(Run("import serial\np = serial.Serial()\nprint(p.close())\n"
                  "print(p.write(b'R\\x60\\x0c'), p.read(5).hex())\n"),
              "0\n3 0676543210\n");
}

// Example failure: a script without a camera link crashing the program or reading through a
// dangling pointer.
TEST_F(ScriptOnCamera, WithoutLinkReadAndWriteRaise)
{
    host.SetCameraLink(nullptr);
    EXPECT_EQ(Run("import serial\np = serial.Serial()\n"
                  "for call in (lambda: p.read(1), lambda: p.write(b'R\\x60\\x0c')):\n"
                  "    try:\n        call()\n    except serial.SerialException as e:\n        print(e)\n"),
              "no camera link\nno camera link\n");
}

// Example failure: only whole lines captured, so a last line without a line end is lost.
TEST_F(ScriptOnCamera, OutputWithoutFinalLineEndIsShown)
{
    scripts.Write("script.py", "import sys\nprint('one')\nsys.stderr.write('two\\n')\nprint('tail', end='')\n");
    ASSERT_TRUE(host.RunFile(scripts / "script.py"));
    ASSERT_TRUE(host.WaitIdle(kJobTimeout));
    EXPECT_EQ(host.TakeOutput(true), "one\ntwo\n");
    EXPECT_EQ(host.TakeOutput(false), "tail");
    EXPECT_EQ(Send("print(1, end='')"), "1");
}

// Example failure: a traceback printed to the process's own stderr instead of the console, or
// the host's error line overtaking it.
TEST_F(ScriptOnCamera, ErrorsShowTracebackThenTheErrorLine)
{
    const std::string out = Run("print('before')\nraise RuntimeError('broken')\n");
    EXPECT_EQ(out.rfind("before\nTraceback (most recent call last):\n", 0), 0u) << out;
    EXPECT_NE(out.find("script.py\", line 2"), std::string::npos) << out;
    const std::string tail = "RuntimeError: broken\n\nThe Error is inside the script\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(host.LastResult(), JobResult::Error);
    // The console has no input to give.
    EXPECT_NE(Send("input('x? ')").find("EOFError"), std::string::npos);
}

struct ExitCase {
    const char* name;
    const char* call;
    const char* printed;
    JobResult result;
};

class ScriptExit : public ScriptOnCamera, public ::testing::WithParamInterface<ExitCase> {};

// Example failure: sys.exit ending the whole program (this test binary would die with it).
TEST_P(ScriptExit, EndsTheScriptOnly)
{
    const ExitCase& c = GetParam();
    EXPECT_EQ(Run(std::string("import sys\nprint('start')\n") + c.call + "\nprint('not reached')\n"),
              std::string("start\n") + c.printed);
    EXPECT_EQ(host.LastResult(), c.result);
    EXPECT_EQ(Send("print('still here')"), "still here\n");
    EXPECT_EQ(Send(c.call), c.printed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptExit,
    ::testing::Values(ExitCase{"Zero", "sys.exit(0)", "", JobResult::Ok},
                      ExitCase{"NoCode", "sys.exit()", "", JobResult::Ok},
                      ExitCase{"Builtin", "exit()", "", JobResult::Ok},
                      ExitCase{"Code", "sys.exit(3)", "SystemExit: 3\n\nThe Error is inside the script\n", JobResult::Error},
                      ExitCase{"Text", "sys.exit('bye')", "SystemExit: bye\n\nThe Error is inside the script\n",
                               JobResult::Error},
                      ExitCase{"Raised", "raise SystemExit(2)", "SystemExit: 2\n\nThe Error is inside the script\n",
                               JobResult::Error}),
    CaseName);

struct LoopCase {
    const char* name;
    const char* body;  ///< the loop's body, after `import serial; p = serial.Serial()`
};

class EndlessScript : public ScriptOnCamera, public ::testing::WithParamInterface<LoopCase> {};

// Example failure: a script that never ends keeping the console busy for good, or a stop that
// comes too late hitting the next job.
TEST_P(EndlessScript, IsStoppedOnRequest)
{
    scripts.Write("loop.py", std::string("import serial, time\np = serial.Serial()\nprint('started')\n"
                                         "while True:\n    ") + GetParam().body + "\n");
    std::string seen;
    ASSERT_NO_FATAL_FAILURE(RunUntilStarted("loop.py", seen));  // delivered while the script runs
    EXPECT_TRUE(host.Running());
    EXPECT_FALSE(host.RunLine("print('meanwhile')"));  // one job at a time
    host.RequestStop();
    ASSERT_TRUE(host.WaitIdle(kStopReach));
    EXPECT_FALSE(host.Running());
    EXPECT_EQ(host.LastResult(), JobResult::Stopped);
    EXPECT_EQ(seen + host.TakeOutput(false), "started\n\nThe script was stopped\n");
    EXPECT_TRUE(link->m_ChannelOwner.IsFree());
    EXPECT_EQ(Send("print('next')"), "next\n");
    EXPECT_EQ(host.LastResult(), JobResult::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndlessScript,
    ::testing::Values(LoopCase{"Busy", "pass"}, LoopCase{"Sleeping", "time.sleep(0.01)"},
                      LoopCase{"Polling", "p.write(b'R\\x60\\x0c'); p.read(5)"},
                      LoopCase{"LongSleep", "time.sleep(30)"},
                      LoopCase{"ReadingNothing", "try: p.read(255)\n    except serial.SerialException: pass"}),
    CaseName);

struct IgnoredStopCase {
    const char* name;
    const char* source;  ///< prints "started" once its loop catches stops
};

class ScriptIgnoringTheStop : public ScriptOnCamera, public ::testing::WithParamInterface<IgnoredStopCase> {};

// Example failure: a script that catches KeyboardInterrupt runs on for good and the operator is
// never told, or a second Stop does no more than the first.
TEST_P(ScriptIgnoringTheStop, IsToldAndASecondStopEndsIt)
{
    scripts.Write("stubborn.py", GetParam().source);
    std::string seen;
    ASSERT_NO_FATAL_FAILURE(RunUntilStarted("stubborn.py", seen));
    host.RequestStop();
    ASSERT_TRUE(WaitForOutput("Press Stop again to end it.", seen)) << seen;
    EXPECT_TRUE(host.Running());
    EXPECT_EQ(link->m_ChannelOwner.Holder(), ChannelUser::Script);
    host.RequestStop();
    ASSERT_TRUE(host.WaitIdle(kStopReach)) << seen;
    EXPECT_EQ(host.LastResult(), JobResult::Stopped);
    EXPECT_TRUE(link->m_ChannelOwner.IsFree());
    host.TakeOutput(false);
    EXPECT_EQ(Send("print('next')"), "next\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptIgnoringTheStop,
    ::testing::Values(
        IgnoredStopCase{"CatchesKeyboardInterrupt",
                        "import time\nprint('started')\nwhile True:\n    try:\n        time.sleep(0.05)\n"
                        "    except KeyboardInterrupt:\n        print('caught')\n"},
        IgnoredStopCase{"BareExceptAroundASleep",
                        "import time\nprint('started')\nwhile True:\n    try:\n        time.sleep(30)\n"
                        "    except:\n        pass\n"},
        IgnoredStopCase{"ThreadThatCatches",
                        "import threading, time\n"
                        "def run():\n    while True:\n        try:\n            time.sleep(0.05)\n"
                        "        except BaseException:\n            pass\n"
                        "threading.Thread(target=run).start()\nprint('started')\n"}),
    CaseName);

// Example failure: the run ends with its main part, so a thread's output shows up under the
// next command and the console reports "finished" while the thread still uses the camera.
TEST_F(ScriptOnCamera, ThreadsTheScriptStartedBelongToItsRun)
{
    emu.SetRegister(0x6200, 0xCAFE0001);
    const std::string out = Run(
        "import serial, threading, time\n"
        "def late():\n"
        "    time.sleep(0.3)\n"
        "    p = serial.Serial()\n"
        "    p.write(b'R\\x62\\x00')\n"
        "    print('from the thread', p.read(5).hex())\n"
        "threading.Thread(target=late).start()\n"
        "print('main part done')\n");
    EXPECT_EQ(out, "main part done\nfrom the thread 06cafe0001\n");
    EXPECT_EQ(host.LastResult(), JobResult::Ok);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{ReadFrame(0x6200)}));
    EXPECT_TRUE(link->m_ChannelOwner.IsFree());
}

// Example failure: Stop ends the main part only, and threads it started keep running (and
// using the channel) after the run has ended.
TEST_F(ScriptOnCamera, StopReachesTheThreadsOfTheRun)
{
    scripts.Write("threads.py",
                  "import threading, time\n"
                  "def forever():\n"
                  "    while True:\n"
                  "        time.sleep(30)\n"
                  "for daemon in (False, True):\n"
                  "    threading.Thread(target=forever, daemon=daemon).start()\n"
                  "print('started')\n");
    std::string seen;
    ASSERT_NO_FATAL_FAILURE(RunUntilStarted("threads.py", seen));
    EXPECT_FALSE(host.WaitIdle(300ms)) << "the run ended before its threads";
    host.RequestStop();
    ASSERT_TRUE(host.WaitIdle(kStopReach));
    EXPECT_EQ(host.LastResult(), JobResult::Stopped);
    EXPECT_EQ(seen + host.TakeOutput(false), "started\n\nThe script was stopped\n");
    EXPECT_EQ(Send("import threading\nprint(threading.active_count())"), "1\n");
}

// Example failure: the run ends with its main part while a thread of _thread.start_new_thread
// goes on using the channel, so the next job's frames and answers interleave with its own.
TEST_F(ScriptOnCamera, ThreadsOfAnyModuleBelongToTheirRun)
{
    emu.SetRegister(0x6200, 0xCAFE0001);
    emu.SetRegister(0x6204, 0xBEEF0002);
    const std::string out = Run(
        "import _thread, serial, time\n"
        "def worker():\n"
        "    p = serial.Serial()\n"
        "    for i in range(3):\n"
        "        time.sleep(0.1)\n"
        "        p.write(b'R\\x62\\x00')\n"
        "        print('worker', p.read(5).hex())\n"
        "_thread.start_new_thread(worker, ())\n"
        "print('main part done')\n");
    EXPECT_EQ(out, "main part done\nworker 06cafe0001\nworker 06cafe0001\nworker 06cafe0001\n");
    EXPECT_EQ(host.LastResult(), JobResult::Ok);
    EXPECT_TRUE(link->m_ChannelOwner.IsFree());
    // The next job has the channel to itself.
    EXPECT_EQ(Send("import serial\np = serial.Serial()\np.write(b'R\\x62\\x04')\nprint(p.read(5).hex())"),
              "06beef0002\n");
    EXPECT_EQ(Frames(), (std::vector<Bytes>{ReadFrame(0x6200), ReadFrame(0x6200), ReadFrame(0x6200), ReadFrame(0x6204)}));
}

struct WaitCase {
    const char* name;
    const char* setup;  ///< module level, before the wait
    const char* wait;   ///< the body of an endless loop, in a function
};

/// Where the wait runs: in the script's main part, or in a thread of _thread.start_new_thread
/// while the main part has ended.
class StopReachesTheWait : public ScriptOnCamera,
                           public ::testing::WithParamInterface<std::tuple<WaitCase, bool>> {};

// Example failure: Event.wait, queue.get, a lock or select end only at their own time-out (the
// stop waits 30 s or for ever), in the main part or in a thread the script started.
TEST_P(StopReachesTheWait, AndTheRunEnds)
{
    const auto& [c, inThread] = GetParam();
    scripts.Write("wait.py", std::string("import _thread, os, queue, select, serial, threading, time\n") + c.setup +
                                 "\ndef wait():\n    print('started')\n    while True:\n        " + c.wait + "\n" +
                                 (inThread ? "_thread.start_new_thread(wait, ())\n" : "wait()\n"));
    std::string seen;
    ASSERT_NO_FATAL_FAILURE(RunUntilStarted("wait.py", seen));
    EXPECT_FALSE(host.WaitIdle(200ms)) << "the run ended before its wait";
    EXPECT_EQ(link->m_ChannelOwner.Holder(), ChannelUser::Script) << "the run gave up the channel before its wait";
    host.RequestStop();
    ASSERT_TRUE(host.WaitIdle(kStopReach)) << seen;
    EXPECT_EQ(host.LastResult(), JobResult::Stopped);
    EXPECT_EQ(seen + host.TakeOutput(false), "started\n\nThe script was stopped\n");
    EXPECT_TRUE(link->m_ChannelOwner.IsFree());
    EXPECT_EQ(Send("print('next')"), "next\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopReachesTheWait,
    ::testing::Combine(
        ::testing::Values(WaitCase{"Sleep", "", "time.sleep(30)"},
                          WaitCase{"EventWait", "ev = threading.Event()", "ev.wait(30)"},
                          WaitCase{"EventWaitForEver", "ev = threading.Event()", "ev.wait()"},
                          WaitCase{"ConditionWait", "cv = threading.Condition()", "with cv: cv.wait(30)"},
                          WaitCase{"QueueGet", "q = queue.Queue()", "q.get(timeout=30)"},
                          WaitCase{"QueueGetForEver", "q = queue.Queue()", "q.get()"},
                          WaitCase{"SimpleQueueGet", "q = queue.SimpleQueue()", "q.get(timeout=30)"},
                          WaitCase{"LockAcquire", "held = threading.Lock(); held.acquire()", "held.acquire(timeout=30)"},
                          WaitCase{"LockAcquireForEver", "held = _thread.allocate_lock(); held.acquire()",
                                   "held.acquire()"},
                          WaitCase{"RLockOfAnotherThread",
                                   "held = threading.RLock(); threading.Thread(target=held.acquire).start()",
                                   "held.acquire(timeout=30)"},
                          WaitCase{"SemaphoreAcquire", "sem = threading.Semaphore(0)", "sem.acquire(timeout=30)"},
                          WaitCase{"Select", "r, w = os.pipe()", "select.select([r], [], [], 30)"},
                          WaitCase{"SelectForEver", "r, w = os.pipe()", "select.select([r], [], [])"},
                          WaitCase{"ChannelRead", "p = serial.Serial()",
                                   "try: p.read(255)\n        except serial.SerialException: pass"}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "InAThread" : "InTheMainPart");
    });

struct LongCallCase {
    const char* name;
    const char* call;  ///< one call into C that holds the interpreter for about 3 s
};

class StopDuringALongCall : public ScriptOnCamera, public ::testing::WithParamInterface<LongCallCase> {};

// Example failure: a stop that cannot reach a script inside a long C call (it holds the
// interpreter) shows nothing at all, so the operator presses Stop again and again.
TEST_P(StopDuringALongCall, IsToldPendingAndTakesEffectAfterIt)
{
    scripts.Write("busy.py", std::string("import ctypes, time\n") + GetParam().call + "\nprint('not reached')\n");
    std::string seen;
    ASSERT_NO_FATAL_FAILURE(RunUntilStarted("busy.py", seen));
    std::this_thread::sleep_for(100ms);  // inside the call
    host.RequestStop();
    ASSERT_TRUE(WaitForOutput("The stop is pending", seen)) << seen;
    EXPECT_TRUE(host.Running());
    host.RequestStop();  // a second Stop is told nothing new
    ASSERT_TRUE(host.WaitIdle(kStopReach));
    EXPECT_EQ(host.LastResult(), JobResult::Stopped);
    const std::string out = seen + host.TakeOutput(false);
    EXPECT_EQ(out, std::string("started\n\nThe stop is pending: the script is inside a call that holds the interpreter "
                               "(a long computation in C). It stops when that call returns.\n\nThe script was stopped\n"));
    EXPECT_TRUE(link->m_ChannelOwner.IsFree());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopDuringALongCall,
    ::testing::Values(LongCallCase{"CFunctionOfALibrary",
                                   "libc = ctypes.PyDLL(None)\n"  // its calls keep the interpreter's lock
                                   "print('started')\n"
                                   "libc.sleep(3)"},
                      // sum(range(10**10)) as an operator would write it, sized to about 3 s here.
                      LongCallCase{"SumOfARange",
                                   "n = 10**6\n"
                                   "start = time.perf_counter()\n"
                                   "sum(range(n))\n"
                                   "n = int(n * 3.0 / max(time.perf_counter() - start, 1e-6))\n"
                                   "print('started')\n"
                                   "sum(range(n))"}),
    CaseName);

// Example failure: the program's end waits for a script that catches the stop and then sits in
// a call that holds the interpreter, or the script left behind keeps the camera channel, so no
// one else reaches the camera until its call returns.
TEST_F(ScriptOnCamera, AScriptThatWillNotStopIsAbandonedWithTheChannel)
{
    emu.SetRegister(0x6200, 0xCAFE0001);
    scripts.Write("stubborn.py",
                  "import ctypes, serial, time\n"
                  "p = serial.Serial()\n"
                  "print('started')\n"
                  "try:\n"
                  "    while True:\n"
                  "        time.sleep(0.05)\n"
                  "except KeyboardInterrupt:\n"
                  "    pass\n"
                  "ctypes.PyDLL(None).sleep(4)\n"
                  "p.write(b'W\\x62\\x00\\x00\\x00\\x00\\x00')\n");
    std::string seen;
    ASSERT_NO_FATAL_FAILURE(RunUntilStarted("stubborn.py", seen));
    EXPECT_EQ(link->m_ChannelOwner.Holder(), ChannelUser::Script);
    EXPECT_FALSE(host.StopOrAbandon(PythonHost::kExitStopBudget));
    EXPECT_TRUE(host.Running()) << "the script is inside its call";
    EXPECT_TRUE(link->m_ChannelOwner.IsFree());
    EXPECT_FALSE(host.RunLine("print('meanwhile')")) << "a job while the abandoned one runs";
    // Another user reaches the camera while the script is left behind.
    std::uint8_t bytes[4] = {};
    EXPECT_EQ(link->ReadRegisterBytes(0x6200, bytes), 0);
    EXPECT_EQ(bytes[0], 0xCA);
    // The script ends once its call returns; it sent nothing.
    ASSERT_TRUE(host.WaitIdle(kJobTimeout));
    EXPECT_EQ(host.LastResult(), JobResult::Stopped);
    EXPECT_NE((seen + host.TakeOutput(false)).find("\nThe script did not stop; it is left behind without the camera "
                                                  "channel.\n"),
              std::string::npos);
    // Only the other user's read (after the link's check that the camera is in step).
    const std::vector<Bytes> frames = Frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), ReadFrame(0x6200));
    for (const Bytes& frame : frames)
        EXPECT_NE(frame.front(), 'W');
    EXPECT_EQ(emu.Register(0x6200), 0xCAFE0001u);
    // The next console gives its link again.
    host.SetCameraLink(link.get());
    EXPECT_EQ(Send("import serial\np = serial.Serial()\np.write(b'R\\x62\\x00')\nprint(p.read(5).hex())"), "06cafe0001\n");
}

// Example failure: the program's end hangs while one thread of a script sits in a call that
// holds the interpreter and another thread's channel read has come back: that read keeps the
// link in use while it waits for the interpreter, so the link is never taken from the script.
TEST_F(ScriptOnCamera, AScriptIsAbandonedWhileAReadWaitsForTheInterpreter)
{
    emu.SetRealTime(true);  // nothing answers: each read waits its whole time-out
    const std::filesystem::path gate = scripts / "gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    scripts.Write("hold.py",
                  "import ctypes, os, serial, threading, time\n"
                  "reading = threading.Event()\n"
                  "def poll():\n"
                  "    p = serial.Serial()\n"
                  "    while True:\n"
                  "        reading.set()\n"
                  "        try:\n"
                  "            p.read(255)\n"
                  "        except serial.SerialException:\n"
                  "            pass\n"
                  "threading.Thread(target=poll).start()\n"
                  "reading.wait()\n"
                  "time.sleep(0.2)\n"  // the thread is inside its read
                  "fd = os.open(r'" + gate.string() + "', os.O_RDWR)\n"
                  "print('started')\n"
                  // A call that holds the interpreter until the test writes into the pipe.
                  "ctypes.PyDLL(None).read(fd, ctypes.create_string_buffer(1), 1)\n");
    std::string seen;
    ASSERT_NO_FATAL_FAILURE(RunUntilStarted("hold.py", seen));
    auto abandon = std::async(std::launch::async, [&] { return host.StopOrAbandon(PythonHost::kExitStopBudget); });
    const bool returned = abandon.wait_for(kStopReach) == std::future_status::ready;
    EXPECT_TRUE(host.Running()) << "the script's call has not returned yet";
    const int writer = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(::write(writer, "x", 1), 1);
    ::close(writer);
    EXPECT_TRUE(returned) << "the end waited for the call that holds the interpreter";
    EXPECT_FALSE(abandon.get());
    EXPECT_TRUE(link->m_ChannelOwner.IsFree());
    ASSERT_TRUE(host.WaitIdle(kJobTimeout));
    EXPECT_EQ(host.LastResult(), JobResult::Stopped);
}

// Example failure: each job starting with an empty namespace, so a Send's variable is unknown
// to the next script.
TEST_F(ScriptOnCamera, NamesOfOneJobStayForTheNext)
{
    EXPECT_EQ(Send("answer = 41"), "");
    EXPECT_EQ(Run("print(answer + 1, __name__, __file__.endswith('script.py'))\n"), "42 __main__ True\n");
    EXPECT_EQ(Send("print('__file__' in globals())"), "False\n");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(scripts.Path()));
    ASSERT_TRUE(host.ClearNames());
    ASSERT_TRUE(host.WaitIdle(kJobTimeout));
    EXPECT_EQ(Send("print('answer' in globals(), __name__)"), "False __main__\n");
}

// Example failure: an unopenable script leaving nothing in the console, or its names kept
// although the run started afresh.
TEST_F(ScriptOnCamera, ScriptThatCannotBeOpenedSaysSoAndStartsAfresh)
{
    EXPECT_EQ(Send("answer = 41"), "");
    ASSERT_TRUE(host.RunFile(scripts / "gone.py"));
    ASSERT_TRUE(host.WaitIdle(kJobTimeout));
    EXPECT_EQ(host.LastResult(), JobResult::NotOpened);
    EXPECT_EQ(host.TakeOutput(false),
              "Cannot open the script " + (scripts / "gone.py").string() + ": No such file or directory\n");
    EXPECT_EQ(Send("print('answer' in globals())"), "False\n");
}

// Example failure: a folder "runs" and "finishes" without an error (it opens for reading), or a
// pipe blocks the interpreter's thread in its open until some writer comes.
TEST_F(ScriptOnCamera, WhatIsNoRegularFileDoesNotRun)
{
    std::filesystem::create_directory(scripts / "folder.py");
    ASSERT_EQ(::mkfifo((scripts / "pipe.py").c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* why;
    } cases[] = {{"folder.py", "it is a folder"}, {"pipe.py", "it is no regular file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(host.RunFile(scripts / c.name));
        ASSERT_TRUE(host.WaitIdle(kJobTimeout));
        EXPECT_EQ(host.LastResult(), JobResult::NotOpened);
        EXPECT_EQ(host.TakeOutput(false), "Cannot open the script " + (scripts / c.name).string() + ": " + c.why + "\n");
    }
}

// Example failure: the folder changed before a relative path is opened, so the script is
// looked for inside its own folder.
TEST_F(ScriptOnCamera, RelativePathRunsInTheScriptsFolder)
{
    scripts.Write("data.txt", "from the folder");
    scripts.Write("script.py", "print(open('data.txt').read())\n");
    ASSERT_TRUE(host.RunFile(std::filesystem::relative(scripts / "script.py")));
    ASSERT_TRUE(host.WaitIdle(kJobTimeout));
    EXPECT_EQ(host.TakeOutput(false), "from the folder\n");
}

TEST_F(ScriptOnCamera, EmptyCommandIsRefused)
{
    ASSERT_TRUE(host.RunLine(""));
    ASSERT_TRUE(host.WaitIdle(kJobTimeout));
    EXPECT_EQ(host.TakeOutput(false), ">> can't send an empty command\n");
}

// Example failure: the module keeps the interpreter's lock through a blocking channel call, so
// no other Python thread runs until the camera answers; or the script's read leaves the
// channel to another user in the middle of its exchange.
TEST(ScriptOnComPort, BlockingReadLetsPythonRunAndHoldsTheChannel)
{
    emu::PtyPeer peer;
    if (!peer.Start())
        GTEST_SKIP() << "no pseudo-terminal: " << peer.Error();
    peer.WithCamera([](emu::CameraModel& c) { c.SetBaudRate(115200); });
    MemorySettings settings;
    TestLink link(&settings);
    AddPing(link);
    ASSERT_EQ(link.Init(peer.SlavePath()), 0);

    PythonHost& host = PythonHost::Instance();
    ASSERT_TRUE(host.Available()) << host.StartError();
    ASSERT_TRUE(host.WaitIdle(kJobTimeout));
    host.TakeOutput(false);
    host.SetCameraLink(&link);
    emu::Fault late;
    late.kind = emu::FaultKind::Late;  // the answer waits for the test
    peer.WithCamera([&](emu::CameraModel& c) { c.ScriptFault(0x600C, late); });
    const auto folder = std::filesystem::current_path();
    TempDir scripts;
    scripts.Write("read.py",
                  "import serial, threading, time\n"
                  "done = threading.Event()\n"
                  "def tick():\n"
                  "    while not done.is_set():\n"
                  "        print('tick')\n"
                  "        time.sleep(0.01)\n"
                  "ticker = threading.Thread(target=tick)\n"
                  "ticker.start()\n"
                  "p = serial.Serial()\n"
                  "p.write(b'R\\x60\\x0c')\n"
                  "answer = b''\n"
                  "while not answer:\n"  // each read waits up to its second
                  "    try:\n"
                  "        answer = p.read(5)\n"
                  "    except serial.SerialException:\n"
                  "        pass\n"
                  "done.set()\n"
                  "ticker.join()\n"
                  "print('answer', answer.hex())\n");
    ASSERT_TRUE(host.RunFile(scripts / "read.py"));

    // Once a channel call of this thread waits, the script is inside its read.
    const auto until = std::chrono::steady_clock::now() + kJobTimeout;
    std::future<int> other;
    for (;;) {
        other = std::async(std::launch::async, [&] {
            std::uint8_t byte = 0;
            std::uint32_t none = 0;
            return link.Write(&byte, &none, 100);
        });
        if (other.wait_for(300ms) == std::future_status::timeout)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the script never held the channel";
    }
    // The ticker prints while the read waits.
    host.TakeOutput(true);
    std::string ticks;
    const auto tickUntil = std::chrono::steady_clock::now() + 20s;
    while (ticks.find("tick\n") == std::string::npos && std::chrono::steady_clock::now() < tickUntil) {
        std::this_thread::sleep_for(10ms);
        ticks += host.TakeOutput(true);
    }
    EXPECT_NE(ticks.find("tick\n"), std::string::npos) << "the read holds the interpreter's lock";

    // The waiting read takes the answer at once, so the peer's check that the answer sits in
    // the terminal's input queue gives up: its result says nothing here.
    (void)peer.ReleaseLateAnswers();
    EXPECT_EQ(other.wait_for(kJobTimeout), std::future_status::ready);
    EXPECT_TRUE(host.WaitIdle(kJobTimeout));
    const std::string out = host.TakeOutput(false);
    EXPECT_NE(out.find("answer 0676543210\n"), std::string::npos) << out;
    EXPECT_EQ(host.LastResult(), JobResult::Ok);
    host.SetCameraLink(nullptr);
    EXPECT_TRUE(host.ClearNames());
    EXPECT_TRUE(host.WaitIdle(kJobTimeout));
    std::filesystem::current_path(folder);
}

/// A script's link over either transport, with a camera that answers late: reads of 0x6200
/// after 300 ms, of 0x6204 after 1200 ms, of 0x6208 at once (in real time on both).
class ScriptReadTimeOut : public ::testing::TestWithParam<bool>, public HostSession {
protected:
    using HostSession::Run;
    bool OverComPort() const { return GetParam(); }

    void SetUp() override
    {
        const auto setUpCamera = [](auto& camera) {
            camera.SetRegister(0x6200, 0x11223344);
            camera.SetRegister(0x6204, 0x55667788);
            camera.SetRegister(0x6208, 0x99AABBCC);
            camera.SetDelay(0x6200, 300);
            camera.SetDelay(0x6204, 1200);
        };
        AddPing(link);
        if (OverComPort()) {
            if (!peer.Start())
                GTEST_SKIP() << "no pseudo-terminal: " << peer.Error();
            peer.WithCamera([&](emu::CameraModel& c) {
                c.SetBaudRate(115200);
                setUpCamera(c);
            });
            ASSERT_EQ(link.Init(peer.SlavePath()), 0);
        } else {
            ASSERT_TRUE(emu.Loaded()) << emu.Error();
            emu.Reset();
            emu.SetCameraBaud(115200);
            emu.SetRealTime(true);  // a read waits as a real port does
            setUpCamera(emu);
            link.SetPortIndex(0);
            ASSERT_EQ(link.Init(CLSER_EMU_PATH), 0);
        }
        BeginSession(&link);
    }

    void TearDown() override
    {
        EndSession();
        if (!OverComPort())
            emu.SetRealTime(false);
    }

    MemorySettings settings;
    TestLink link{&settings};
    emu::PtyPeer peer;
    emu::ClserEmuControl emu{CLSER_EMU_PATH};
};

// Example failure: on a serial port read(1) gives up after the port's own 50 ms though the
// camera answers after 300 ms, read(255) of a 5-byte answer blocks for seconds, or the two
// transports word a time-out differently.
TEST_P(ScriptReadTimeOut, ReadWaitsUpToItsTimeOutForTheFirstByteAndReturnsWhatCame)
{
    const std::string out = Run(
        "import serial, time\n"
        "p = serial.Serial()\n"
        "p.write(b'R\\x62\\x00')\n"
        "print('300 ms:', p.read(1).hex(), p.read(4).hex())\n"
        "p.write(b'R\\x62\\x04')\n"
        "try:\n"
        "    p.read(1)\n"
        "except serial.SerialException as e:\n"
        "    print('1200 ms:', e)\n"
        "print('then:', p.read(5).hex())\n"
        "p.write(b'R\\x62\\x08')\n"
        "start = time.monotonic()\n"
        "answer = p.read(255)\n"
        "print('255:', answer.hex(), time.monotonic() - start < 3.0)\n");
    EXPECT_EQ(out,
              "300 ms: 06 11223344\n"
              "1200 ms: read: nothing received within 1000 ms\n"
              "then: 0655667788\n"
              "255: 0699aabbcc True\n");
    EXPECT_EQ(host.LastResult(), JobResult::Ok);
}

INSTANTIATE_TEST_SUITE_P(BothTransports, ScriptReadTimeOut, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ComPort" : "Library"; });

TEST(ScriptOutputTest, WholeLinesWhileRunningTheRestAtTheEnd)
{
    ScriptOutput out;
    int notified = 0;
    out.SetNotify([&] { ++notified; });
    out.Append("a\nb");
    EXPECT_EQ(out.Take(true), "a\n");
    EXPECT_EQ(out.Take(true), "");
    out.Append("c\nd");
    EXPECT_EQ(out.Take(true), "bc\n");
    EXPECT_EQ(out.Take(false), "d");
    EXPECT_EQ(out.Take(false), "");
    EXPECT_EQ(notified, 2);
}

// Example failure: output nobody takes grows until the program runs out of memory, a cut
// leaves half a line or half a character, or the lines left out are not told.
TEST(ScriptOutputTest, WaitingOutputIsBoundedAndTheLinesLeftOutAreTold)
{
    ScriptOutput out;
    const std::string line = std::string(99, 'x') + "\n";
    const std::size_t count = 100000;  // 10 MB
    for (std::size_t i = 0; i < count; ++i)
        out.Append(line);
    const std::string taken = out.Take(true);
    ASSERT_LE(taken.size(), ScriptOutput::kMaxWaitingBytes + 200);
    const std::size_t noteEnd = taken.find('\n');
    ASSERT_NE(noteEnd, std::string::npos);
    const std::size_t kept = (taken.size() - noteEnd - 1) / line.size();
    EXPECT_EQ(taken.substr(0, noteEnd), "... " + std::to_string(count - kept)
                                            + " lines of output left out: the script printed faster than the console shows ...");
    EXPECT_EQ(taken.substr(noteEnd + 1), [&] {
        std::string lines;
        for (std::size_t i = 0; i < kept; ++i)
            lines += line;
        return lines;
    }());
    EXPECT_EQ(out.Take(false), "") << "the count is told once";

    // One endless line without a line end: cut at a whole character, told as one line.
    const std::string euro = "\xE2\x82\xAC";
    for (std::size_t i = 0; i < ScriptOutput::kMaxWaitingBytes; ++i)
        out.Append(euro);
    const std::string rest = out.Take(false);
    const std::string note = "... 1 line of output left out: the script printed faster than the console shows ...\n";
    ASSERT_EQ(rest.substr(0, note.size()), note);
    const std::string text = rest.substr(note.size());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.size() % 3, 0u);
    EXPECT_EQ(text.substr(0, 3), euro);
}

}  // namespace
}  // namespace corvel::test
