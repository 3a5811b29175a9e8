// The link stays in step with the camera over both transports: a camera that answers one
// register late (busy, as during a save) makes every answer after it late too, since it works
// one frame at a time; whatever the link was doing when that happened, no later value read is
// another register's, and no write carries one. A value that was not answered is unknown; the
// camera stays connected as long as it comes back in step.
#include "camera/CameraLink.h"
#include "camera/ValueCoder.h"
#include "catalogues/BuildCatalogZorvatMachineVision.h"
#include "emulator/BuiltinCamera.h"
#include "support/BuiltinMaps.h"

#include "Transports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace corvel::test;
using namespace std::chrono_literals;

namespace {

/// Registers whose words identify the camera, select its line or its modes: they keep their
/// factory words so the camera stays the one identified.
bool KeepsFactoryWord(std::uint16_t address)
{
    static const std::set<std::uint16_t> kept = {0x600C, 0x603C, 0x6004, 0x5000, 0x0604, 0x6014, 0x6034,
                                                  0x6040, 0x6044, 0x6048, 0x6058};
    return kept.count(address) != 0 || (address >= 0x7000 && address < 0x7100);
}

class LinkStepFixture {
public:
    bool Start(const std::string& transportName, std::string& why)
    {
        transport = MakeTransport(transportName);
        if (!transport->Ready(why))
            return false;
        UseShortComTimeouts(settings);
        link = std::make_unique<CCameraLink>(&settings);
        link->SetClock(&transport->Clock());
        link->SetDataFolder(dataFolder.Path());
        // Echo on throughout (identification too), so every read's answer is seen.
        host.level = 1;
        link->SetMainWindow(&host);
        if (!BuildCatalogZorvatMachineVision(*link, BuiltinMap(kMap170), false).built) {
            why = "the default catalogue did not build";
            return false;
        }
        transport->LoadRegisters(emu::BuiltinCameraRegisters(4));
        transport->SetCameraBaud(115200);
        // Every register its own word, so an answer taken for another register's shows.
        for (const std::string& name : Names()) {
            RegisterLink reg;
            if (GetRegisterLink(*link, name.c_str(), reg) == 0 && reg.mask != 0 && !KeepsFactoryWord(reg.address))
                transport->SetRegister(reg.address, 0x00A50000u | reg.address);
        }
        if (transport->Open(*link) != 0) {
            why = "the camera was not found";
            return false;
        }
        link->ReadCameraInfo();
        link->GoOnline();
        host.lines.clear();
        transport->ClearFrames();
        return link->m_bLinkAlive != 0;
    }

    std::vector<std::string> Names()
    {
        std::size_t count = 0;
        link->GetParametersList(nullptr, &count);
        std::vector<_OrvStParam> list(count);
        if (count)
            link->GetParametersList(list.data(), &count);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count; ++i)
            names.emplace_back(list[i].name);
        return names;
    }

    std::uint16_t AddressOf(const char* name)
    {
        RegisterLink reg;
        EXPECT_EQ(GetRegisterLink(*link, name, reg), 0) << name;
        return reg.address;
    }

    /// Reads every parameter as a panel's refresh does.
    void ReadAll()
    {
        for (const std::string& name : Names()) {
            _OrvStParam p;
            link->GetParamData(name.c_str(), &p);
            std::int64_t n = 0;
            bool b = false;
            double d = 0;
            if (p.type == OrvParam_Int)
                link->GetParamInt(name.c_str(), &n);
            else if (p.type == OrvParam_Bool)
                link->GetParamBool(name.c_str(), &b);
            else if (p.type == OrvParam_Float)
                link->GetParamFloat(name.c_str(), &d);
        }
    }

    /// Every read answer the terminal was shown carried the word the camera holds at that
    /// register (registers written meanwhile aside): none is another register's.
    void ExpectEveryAnswerItsRegisters(const std::set<std::uint16_t>& written)
    {
        int checked = 0;
        unsigned address = 0;
        bool haveRead = false;
        for (const std::string& line : host.lines) {
            unsigned a = 0;
            unsigned status = 0, word = 0;
            if (std::sscanf(line.c_str(), "CMD=<52%4X>", &a) == 1 && line.size() == 12) {
                address = a;
                haveRead = true;
            } else if (haveRead && std::sscanf(line.c_str(), "ACK = <%2x>:RSP<%8x>", &status, &word) == 2) {
                haveRead = false;
                if (written.count(static_cast<std::uint16_t>(address)))
                    continue;
                EXPECT_EQ(word, transport->Register(static_cast<std::uint16_t>(address)))
                    << "the answer read for register 0x" << std::hex << address;
                ++checked;
            } else if (line.rfind("CMD=<57", 0) == 0) {
                haveRead = false;
            }
        }
        EXPECT_GT(checked, 0) << "answers were seen";
    }

    /// The registers the camera was written since the last ClearFrames.
    std::set<std::uint16_t> WrittenRegisters()
    {
        std::set<std::uint16_t> written;
        for (const auto& f : transport->Frames())
            if (f.bytes.size() == 7 && f.bytes[0] == 0x57)
                written.insert(static_cast<std::uint16_t>((f.bytes[1] << 8) | f.bytes[2]));
        return written;
    }

    /// Longer than the exchange's time-out on either transport, so the answer comes after it.
    std::chrono::milliseconds Late() const { return std::chrono::milliseconds(link->m_nTimeout * 3 + 50); }

    MemorySettings settings;
    RecordingHost host;
    TempDir dataFolder;
    std::unique_ptr<Transport> transport;
    std::unique_ptr<CCameraLink> link;
};

class LinkStepTest : public LinkStepFixture, public ::testing::TestWithParam<const char*> {
public:
    void SetUp() override
    {
        std::string why;
        if (!Start(GetParam(), why))
            GTEST_SKIP() << "transport not available: " << why;
    }

    void SetDelay(std::uint16_t address, std::chrono::milliseconds delay)
    {
        if (auto* library = dynamic_cast<LibraryTransport*>(transport.get()))
            library->emu.SetDelay(address, static_cast<int>(delay.count()));
        else if (auto* pty = dynamic_cast<PtyTransport*>(transport.get()))
            pty->peer.WithCamera([&](emu::CameraModel& c) { c.SetDelay(address, static_cast<int>(delay.count())); });
    }
};

struct WhereRow {
    const char* where;
    /// The parameter whose register answers late.
    const char* late;
    std::function<void(LinkStepTest&)> run;
};

// Example failure: one register answers late; the exchange only threw away what had already
// arrived before it sent, so the late answer was read as the next frame's and every value after
// it was its neighbour's: identification read the model into the "Ping" word, a refresh showed
// each value one register on, a write carried the value read from another register, and the
// camera was taken for lost and identified again and again.
TEST_P(LinkStepTest, NoLaterValueIsAnotherRegistersWhereverTheLateAnswerFalls)
{
    const std::filesystem::path workspace = dataFolder.Path() / "replay.rgs";
    const WhereRow rows[] = {
        {"identification", "CCD_Type",
         [](LinkStepTest& t) {
             t.link->m_bLinkAlive = 0;
             EXPECT_EQ(t.link->ReadCameraInfo(), 0);
             EXPECT_EQ(t.link->m_nConfigIndex, 4);
             EXPECT_EQ(t.link->m_strModelName,
                       emu::IdentityForConfiguration(*emu::BuiltinMapForConfiguration(4), 4).modelText);
         }},
        {"rebuild", "Exposure", [](LinkStepTest& t) { t.ReadAll(); }},
        {"poll", "FrameTime",
         [](LinkStepTest& t) {
             std::int64_t v = 0;
             EXPECT_NE(t.link->GetParamInt("FrameTime", &v), 0) << "not answered in time: no reading";
             EXPECT_EQ(t.link->m_bLinkAlive, 1) << "an unanswered read is no lost camera";
             EXPECT_TRUE(t.link->IsOnline());
             EXPECT_EQ(t.link->GetParamInt("Exposure", &v), 0);
             EXPECT_EQ(t.link->GetParamInt("Temperature", &v), 0);
         }},
        {"panel write", "Gain1A",
         [](LinkStepTest& t) {
             // A panel writes back what it read; a value it did not get is not written.
             for (const char* name : {"Gain1A", "Offs1A", "Exposure"}) {
                 RegisterLink reg;
                 ASSERT_EQ(GetRegisterLink(*t.link, name, reg), 0);
                 const std::uint32_t before = t.transport->Register(reg.address);
                 std::int64_t v = 0;
                 if (t.link->GetParamInt(name, &v) == 0) {
                     EXPECT_EQ(t.link->SetParamIntIfOnline(name, v, true, false), 0) << name;
                 }
                 EXPECT_EQ(ValueCoder::DecodeField(t.transport->Register(reg.address), reg.mask, reg.shift),
                           ValueCoder::DecodeField(before, reg.mask, reg.shift))
                     << name << ": the write carried its own register's value";
             }
         }},
        {"terminal", "Exposure",
         [](LinkStepTest& t) {
             for (const char* name : {"Exposure", "FrameTime"}) {
                 char text[16];
                 std::snprintf(text, sizeof text, "52%04X", t.AddressOf(name));
                 CCameraLink::AnswerBuffer reply{};
                 std::uint32_t length = 0;
                 const int result = t.link->SendByteCommand(text, reply, &length);
                 if (result == 0) {
                     EXPECT_EQ(ValueCoder::BytesToWord(reply.data() + 1), t.transport->Register(t.AddressOf(name))) << name;
                 }
             }
         }},
        {"workspace replay", "Exposure",
         [&workspace](LinkStepTest& t) {
             char text[256];
             std::snprintf(text, sizeof text, "52 %04X\r\n57 %04X 00000123\r\n52 %04X\r\n57 6034 00000000\r\n57 6014 00000000\r\n",
                           t.AddressOf("Exposure"), t.AddressOf("Gain1A"), t.AddressOf("FrameTime"));
             std::ofstream(workspace, std::ios::binary) << text;
             t.link->LoadWorkspaceFromFile(workspace);
             const std::uint32_t gain = t.transport->Register(t.AddressOf("Gain1A"));
             EXPECT_TRUE(gain == 0x123u || gain == (0x00A50000u | t.AddressOf("Gain1A"))) << std::hex << gain;
         }},
        {"script's last read", "Exposure",
         [](LinkStepTest& t) {
             ASSERT_TRUE(t.link->m_ChannelOwner.Acquire(ChannelUser::Script));
             const std::uint16_t a = t.AddressOf("Exposure");
             const std::uint8_t frame[] = {0x52, static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
             std::uint32_t n = sizeof frame;
             EXPECT_EQ(t.link->Write(frame, &n, 200), 0);
             std::uint8_t answer[5] = {};
             n = 5;
             t.link->Read(answer, &n, static_cast<std::uint32_t>(t.link->m_nTimeout));
             EXPECT_LT(n, 5u) << "the script's read timed out";
             t.link->m_ChannelOwner.Release(ChannelUser::Script);
         }},
        {"upload step", "FrameTime",
         [](LinkStepTest& t) {
             const std::uint16_t a = t.AddressOf("FrameTime");
             const std::uint8_t frame[] = {0x52, static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
             std::uint32_t n = sizeof frame;
             CCameraLink::AnswerBuffer answer{};
             if (t.link->TransactFixedTimeout(frame, &n, answer) == 0) {
                 EXPECT_EQ(ValueCoder::BytesToWord(answer.data() + 1), t.transport->Register(a));
             }
         }},
    };
    for (const WhereRow& row : rows) {
        SCOPED_TRACE(row.where);
        const std::uint16_t lateRegister = AddressOf(row.late);
        // An upload waits a second for each answer: later than that.
        const auto late = std::string(row.where) == "upload step" ? 1000ms + Late() : Late();
        host.lines.clear();
        transport->ClearFrames();
        SetDelay(lateRegister, late);
        row.run(*this);
        // The camera is not busy any more; whatever it still owed is on its way.
        SetDelay(lateRegister, 0ms);
        ReadAll();
        ExpectEveryAnswerItsRegisters(WrittenRegisters());
        EXPECT_EQ(link->Step(), LinkStep::InStep);
        EXPECT_EQ(link->m_bLinkAlive, 1);
        EXPECT_TRUE(link->IsOnline()) << "the camera was never lost";
        for (const std::string& line : host.lines)
            EXPECT_EQ(line.find("Err = -7012"), std::string::npos) << line;
    }
}

/// The frames the camera got since the last ClearFrames, as "52 600C" / "57 0180 00000012".
std::vector<std::string> FrameTexts(Transport& transport)
{
    std::vector<std::string> texts;
    for (const auto& f : transport.Frames()) {
        char text[32] = {};
        if (f.bytes.size() == 3)
            std::snprintf(text, sizeof text, "%02X %02X%02X", f.bytes[0], f.bytes[1], f.bytes[2]);
        else if (f.bytes.size() == 7)
            std::snprintf(text, sizeof text, "%02X %02X%02X %02X%02X%02X%02X", f.bytes[0], f.bytes[1], f.bytes[2],
                          f.bytes[3], f.bytes[4], f.bytes[5], f.bytes[6]);
        texts.emplace_back(text);
    }
    return texts;
}

/// One answer of the register at `address` comes `delay` late (and, one frame at a time, every
/// answer after it later too).
emu::Fault LateOnce(std::chrono::milliseconds delay)
{
    emu::Fault fault;
    fault.delayMs = static_cast<int>(delay.count());
    return fault;
}

// Example failure: a write whose status byte came after its time-out was shown as a refusal
// ("no error ... Application should be closed") and identified the camera again, and the store
// kept the value before as the camera's although the camera had taken the new one.
TEST_P(LinkStepTest, AWriteLeftUnansweredIsReadBackAndNotShownAsARefusal)
{
    link->SetCheckErrorDisabled(false);
    link->SetIdentified(true);
    struct Row {
        const char* what;
        bool readBackLate;
    } rows[] = {
        {"the read back is answered: the camera's value", false},
        {"the read back comes late too: no reading", true},
    };
    RegisterLink reg;
    ASSERT_EQ(GetRegisterLink(*link, "Gain1A", reg), 0);
    char ping[16], readBack[16];
    std::snprintf(ping, sizeof ping, "52 600C");
    std::snprintf(readBack, sizeof readBack, "52 %04X", reg.address);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::int64_t before = -1;
        ASSERT_EQ(link->GetParamInt("Gain1A", &before), 0);
        const std::int64_t wanted = before ^ 1;
        host = RecordingHost{};
        host.level = 1;
        transport->ClearFrames();
        transport->ScriptFault(reg.address, LateOnce(Late()));
        if (row.readBackLate)
            transport->ScriptFault(reg.address, LateOnce(Late()));

        EXPECT_NE(link->SetParamIntIfOnline("Gain1A", wanted, true, false), 0) << "no answer in time";
        EXPECT_EQ(ValueCoder::DecodeField(transport->Register(reg.address), reg.mask, reg.shift), wanted)
            << "the camera took it";
        // Nothing is identified again: the write, the proof of step, the read back.
        std::vector<std::string> frames = FrameTexts(*transport);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().substr(0, 7), "57 " + std::string(readBack + 3));
        frames.erase(frames.begin());
        std::vector<std::string> expected = {ping, readBack};
        if (row.readBackLate)
            expected.push_back(ping);
        EXPECT_EQ(frames, expected);
        EXPECT_TRUE(host.dialogs.empty()) << "no refusal, no closing advice";
        ASSERT_EQ(host.appBoxes.size(), 1u);
        EXPECT_EQ(host.appBoxes[0].text, "Write <Gain1A> param to camera\n no answer");
        if (row.readBackLate) {
            EXPECT_FALSE(link->IsKnown("Gain1A"));
            EXPECT_EQ(link->KnownInt("Gain1A"), std::nullopt);
        } else {
            EXPECT_EQ(link->KnownInt("Gain1A"), wanted) << "what the camera holds";
        }
        EXPECT_EQ(link->Step(), LinkStep::InStep);
        EXPECT_EQ(link->m_bLinkAlive, 1);
        EXPECT_TRUE(link->IsOnline());
    }
    // Only a status byte that is no acknowledgement is a refusal.
    host = RecordingHost{};
    std::int64_t held = -1;
    ASSERT_EQ(link->GetParamInt("Gain1A", &held), 0);
    transport->ScriptFault(reg.address, emu::Fault{emu::FaultKind::Refuse, 0x15, 0x05, 0, 0});
    EXPECT_NE(link->SetParamIntIfOnline("Gain1A", held ^ 1, true, false), 0);
    ASSERT_EQ(host.appBoxes.size(), 1u);
    EXPECT_NE(host.appBoxes[0].text.find("Value higher than maximum"), std::string::npos) << host.appBoxes[0].text;
    EXPECT_EQ(link->KnownInt("Gain1A"), held) << "a refused write leaves the value as it was";
}

// Example failure: Write Registers sent the store's value, the camera let that frame go
// unanswered (and dropped it), and the store went on calling its own value the camera's.
TEST_P(LinkStepTest, WriteRegistersReadsBackAWriteLeftUnanswered)
{
    RegisterLink reg;
    ASSERT_EQ(GetRegisterLink(*link, "Gain1A", reg), 0);
    ASSERT_TRUE(reg.ws);
    // The store holds what the camera holds, so the write sends it back as it is.
    ReadAll();
    // The camera changed it meanwhile (a raw frame, a space loaded): the store does not know.
    const std::uint32_t other = reg.mask & ~transport->Register(reg.address);
    transport->SetRegister(reg.address, other);
    transport->ScriptFault(reg.address, emu::Fault{emu::FaultKind::Silence, 0, 0, 0, 0});
    link->WriteWorkspaceToCamera();
    EXPECT_EQ(transport->Register(reg.address), other) << "the write was lost";
    EXPECT_EQ(link->KnownInt("Gain1A"), ValueCoder::DecodeField(other, reg.mask, reg.shift))
        << "the store holds what the camera holds";
    EXPECT_EQ(link->Step(), LinkStep::InStep);
    EXPECT_TRUE(host.dialogs.empty());
}

// Example failure: one "Ping" of the presence check answered after its time-out lost a camera
// that proved in step at once: offline, its connection gone, so the window identified it and
// rebuilt every panel. When each "Ping" answers late, an answer to an earlier one was taken for
// the proving answer, and the proving answer, still on its way, was then read as the next
// register's value.
TEST_P(LinkStepTest, APresencePingLeftUnansweredLosesNoCameraThatIsBackInStep)
{
    using S = camera::ConnectionState;
    struct Row {
        const char* what;
        std::function<void(LinkStepTest&)> fault;
        bool kept;
    };
    const std::uint16_t pingAddress = 0x600C;
    const Row rows[] = {
        {"one Ping late", [&](LinkStepTest& t) { t.transport->ScriptFault(pingAddress, LateOnce(t.Late())); }, true},
        {"every Ping late", [&](LinkStepTest& t) { t.SetDelay(pingAddress, t.Late()); }, true},
        {"the camera silent",
         [&](LinkStepTest& t) {
             t.transport->SetAddressFault(pingAddress, emu::Fault{emu::FaultKind::Silence, 0, 0, 0, 0});
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        link->ConfigurationLoaded();
        ASSERT_EQ(link->Connection(), S::Configured);
        host.lines.clear();
        transport->ClearFrames();
        row.fault(*this);

        EXPECT_FALSE(link->WatchPresence()) << "nothing to rebuild";
        EXPECT_EQ(link->Connection(), row.kept ? S::Configured : S::NoAnswer);
        EXPECT_EQ(link->m_bLinkAlive, row.kept ? 1 : 0);
        EXPECT_EQ(link->IsOnline(), row.kept);
        EXPECT_EQ(link->Step(), row.kept ? LinkStep::InStep : LinkStep::Lost);
        for (const auto& f : transport->Frames())
            EXPECT_TRUE(f.bytes.size() == 3 && f.bytes[1] == 0x60 && f.bytes[2] == 0x0C) << "only Ping is asked";

        SetDelay(pingAddress, 0ms);
        transport->SetAddressFault(pingAddress, emu::Fault{});
        if (!row.kept) {
            // The reconnect search finds it once it answers again.
            for (int tick = 0; tick < 12 && link->Connection() == S::NoAnswer; ++tick)
                link->WatchPresence();
            ASSERT_EQ(link->Connection(), S::NotConfigured);
            link->GoOnline();
        }
        ReadAll();
        ExpectEveryAnswerItsRegisters({});
        EXPECT_EQ(link->Step(), LinkStep::InStep);
    }
}

// Example failure: a configured camera lost by a write (no poll saw it go) and back in step at
// the next "Ping" (a panel's refresh, or the reconnect tick) stayed configured but offline: the
// polls read it and its lamp was lit, while every write was refused as if it were away.
TEST_P(LinkStepTest, AConfiguredCameraBackInStepTakesWritesAgain)
{
    using S = camera::ConnectionState;
    const emu::Fault silent{emu::FaultKind::Silence, 0, 0, 0, 0};
    const std::uint16_t pingAddress = 0x600C;
    RegisterLink reg;
    ASSERT_EQ(GetRegisterLink(*link, "Gain1A", reg), 0);
    struct Row {
        const char* what;
        std::function<bool(CCameraLink&)> back;
    };
    const Row rows[] = {
        {"a panel's Ping", [](CCameraLink& l) { return l.AnswersPing(); }},
        {"the presence check", [](CCameraLink& l) { return !l.WatchPresence() && l.PollAnswered(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        link->ConfigurationLoaded();
        ASSERT_EQ(link->Connection(), S::Configured);
        ASSERT_TRUE(link->IsOnline());
        std::int64_t held = -1;
        ASSERT_EQ(link->GetParamInt("Gain1A", &held), 0);

        // Gone during a write: no answer, and no Ping proves it back in step.
        transport->SetAddressFault(reg.address, silent);
        transport->SetAddressFault(pingAddress, silent);
        EXPECT_NE(link->SetParamIntIfOnline("Gain1A", held ^ 1, true, false), 0);
        ASSERT_EQ(link->Step(), LinkStep::Lost);
        EXPECT_FALSE(link->IsOnline());
        EXPECT_EQ(link->Connection(), S::Configured) << "no poll saw it go";

        transport->SetAddressFault(reg.address, emu::Fault{});
        transport->SetAddressFault(pingAddress, emu::Fault{});
        EXPECT_TRUE(row.back(*link));
        EXPECT_EQ(link->Step(), LinkStep::InStep);
        EXPECT_EQ(link->Connection(), S::Configured);
        EXPECT_TRUE(link->IsOnline());
        transport->ClearFrames();
        EXPECT_EQ(link->SetParamIntIfOnline("Gain1A", held, true, false), 0);
        EXPECT_EQ(ValueCoder::DecodeField(transport->Register(reg.address), reg.mask, reg.shift), held)
            << "the write reached the camera";
    }
}

// Example failure: a library that cannot tell how many bytes wait had its input flushed blind:
// a second copy of an answer was thrown away uncounted, the link stayed "in step", and a part
// of it still on its way was read as the next register's answer.
TEST_P(LinkStepTest, ADoubledAnswerIsCountedAndBringsTheLinkBackInStep)
{
    RegisterLink exposure, gain;
    ASSERT_EQ(GetRegisterLink(*link, "Exposure", exposure), 0);
    ASSERT_EQ(GetRegisterLink(*link, "Gain1A", gain), 0);
    if (auto* library = dynamic_cast<LibraryTransport*>(transport.get()))
        library->emu.FailNext(clser::kGetNumBytesAvail, clser::kErrTimeout);
    transport->ClearFrames();
    transport->ScriptFault(exposure.address, emu::Fault{emu::FaultKind::Doubled, 0, 0, 0, 0});
    std::int64_t v = -1;
    ASSERT_EQ(link->GetParamInt("Exposure", &v), 0);
    EXPECT_EQ(v, ValueCoder::DecodeField(transport->Register(exposure.address), exposure.mask, exposure.shift));
    ASSERT_EQ(link->GetParamInt("Gain1A", &v), 0);
    EXPECT_EQ(v, ValueCoder::DecodeField(transport->Register(gain.address), gain.mask, gain.shift));
    char first[16], second[16];
    std::snprintf(first, sizeof first, "52 %04X", exposure.address);
    std::snprintf(second, sizeof second, "52 %04X", gain.address);
    EXPECT_EQ(FrameTexts(*transport), (std::vector<std::string>{first, "52 600C", second}))
        << "the copy was seen: the camera proved in step before the next frame";
    EXPECT_EQ(link->Step(), LinkStep::InStep);
}

/// The registers a random run may read and write: plain registers, no identity, mode, flash,
/// rate or slow (saving, loading) register.
bool RandomRunMayUse(const RegisterLink& reg)
{
    static const std::set<std::uint16_t> slow = {0x606C, 0x6064, 0x6068, 0x6060, 0x5000, 0x010C, 0x0608};
    return reg.mask != 0 && !KeepsFactoryWord(reg.address) && slow.count(reg.address) == 0;
}

// Example failure: after the first answer that came after its time-out almost every later read
// was another register's, and writes built from those reads carried other registers' values.
// Here a camera holds back about one answer in ten past the time-out, over every kind of
// exchange: every value read is its register's or none, and no write carries another value.
TEST_P(LinkStepTest, ARandomlyLateCameraNeverGivesAnotherRegistersValue)
{
    const bool library = dynamic_cast<LibraryTransport*>(transport.get()) != nullptr;
    // Thousands of exchanges on the virtual clock; a short run on the real one.
    const int operations = library ? 3000 : 150;
    const std::uint32_t seed = 20261211;
    const int timeout = link->m_nTimeout;
    if (library)
        static_cast<LibraryTransport*>(transport.get())->emu.SetRandomLateness(seed, 10, timeout + 10, 4 * timeout);
    else
        static_cast<PtyTransport*>(transport.get())->peer.WithCamera(
            [&](emu::CameraModel& c) { c.SetRandomLateness(seed, 10, timeout + 10, 4 * timeout); });

    struct Target {
        std::string name;
        RegisterLink reg;
    };
    std::vector<Target> targets;
    for (const std::string& name : Names()) {
        _OrvStParam p;
        Target t{name, {}};
        if (link->GetParamData(name.c_str(), &p) == 0 && p.type == OrvParam_Int && (p.access & 3) == 3 &&
            GetRegisterLink(*link, name.c_str(), t.reg) == 0 && RandomRunMayUse(t.reg))
            targets.push_back(t);
    }
    ASSERT_GT(targets.size(), 20u);

    const std::filesystem::path workspace = dataFolder.Path() / "random.rgs";
    std::mt19937 random(seed);
    auto field = [](std::uint32_t word, const RegisterLink& reg) { return ValueCoder::DecodeField(word, reg.mask, reg.shift); };
    int readsAnswered = 0, readsUnanswered = 0, losses = 0;
    for (int i = 0; i < operations; ++i) {
        const Target& t = targets[random() % targets.size()];
        const std::uint16_t a = t.reg.address;
        const std::uint32_t before = transport->Register(a);
        SCOPED_TRACE(testing::Message() << "operation " << i << " on " << t.name);
        switch (random() % 9) {
        case 0: {  // a panel's read
            std::int64_t v = -1;
            if (link->GetParamInt(t.name.c_str(), &v) == 0) {
                ++readsAnswered;
                EXPECT_EQ(v, static_cast<std::int64_t>(field(before, t.reg)));
            } else {
                ++readsUnanswered;
            }
            break;
        }
        case 1: {  // a panel writes back what it read
            std::int64_t v = -1;
            if (link->GetParamInt(t.name.c_str(), &v) == 0)
                link->SetParamIntIfOnline(t.name.c_str(), v, true, false);
            EXPECT_EQ(field(transport->Register(a), t.reg), field(before, t.reg));
            break;
        }
        case 2: {  // a new value typed
            const std::uint32_t w = field(static_cast<std::uint32_t>(random()) << t.reg.shift, t.reg);
            link->SetParamIntIfOnline(t.name.c_str(), w, true, false);
            const std::uint32_t now = field(transport->Register(a), t.reg);
            EXPECT_TRUE(now == w || now == field(before, t.reg)) << std::hex << now << " after writing " << w;
            break;
        }
        case 3: {  // identification's raw read
            std::uint8_t bytes[4] = {};
            if (link->ReadRegisterBytes(a, bytes) == 0) {
                EXPECT_EQ(ValueCoder::BytesToWord(bytes), before);
            }
            break;
        }
        case 4: {  // the terminal
            char text[16];
            std::snprintf(text, sizeof text, "52%04X", a);
            CCameraLink::AnswerBuffer reply{};
            std::uint32_t length = 0;
            if (link->SendByteCommand(text, reply, &length) == 0) {
                EXPECT_EQ(ValueCoder::BytesToWord(reply.data() + 1), before);
            }
            break;
        }
        case 6: {  // a script run (started as the scripting console starts one) reads the register raw
            const bool inStep = link->SettleBeforeRawUse();
            ASSERT_TRUE(link->m_ChannelOwner.Acquire(ChannelUser::Script));
            const std::uint8_t frame[] = {0x52, static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
            std::uint32_t n = sizeof frame;
            link->Write(frame, &n, static_cast<std::uint32_t>(timeout));
            std::uint8_t answer[5] = {};
            n = sizeof answer;
            link->Read(answer, &n, static_cast<std::uint32_t>(timeout));
            link->m_ChannelOwner.Release(ChannelUser::Script);
            if (inStep && n == sizeof answer && answer[0] == 0x06) {
                EXPECT_EQ(ValueCoder::BytesToWord(answer + 1), before) << "the run's first answer is its own";
            }
            break;
        }
        case 7: {  // a workspace replay: a read line, a typed value, the closing lines
            const std::uint32_t w = field(static_cast<std::uint32_t>(random()) << t.reg.shift, t.reg);
            const std::uint32_t word = (before & ~t.reg.mask) | ((w << t.reg.shift) & t.reg.mask);
            char text[160];
            std::snprintf(text, sizeof text, "52 %04X\r\n57 %04X %08X\r\n57 6034 00000000\r\n57 6014 00000000\r\n", a,
                          a, word);
            std::ofstream(workspace, std::ios::binary | std::ios::trunc) << text;
            link->LoadWorkspaceFromFile(workspace);
            const std::uint32_t now = transport->Register(a);
            EXPECT_TRUE(now == word || now == before) << std::hex << now << " after replaying " << word;
            break;
        }
        case 8: {  // the presence poll: lost only when the camera did not come back in step
            if (!link->AnswersPing()) {
                EXPECT_EQ(link->Step(), LinkStep::Lost);
            }
            break;
        }
        default: {  // an upload step
            const std::uint8_t frame[] = {0x52, static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
            std::uint32_t n = sizeof frame;
            CCameraLink::AnswerBuffer answer{};
            if (link->TransactFixedTimeout(frame, &n, answer) == 0 && answer[0] == 0x06) {
                EXPECT_EQ(ValueCoder::BytesToWord(answer.data() + 1), before);
            }
            break;
        }
        }
        if (HasFailure())
            break;
        // The reconnect search finds a camera that did not come back in step.
        if (link->Step() == LinkStep::Lost) {
            ++losses;
            link->IsConnected(true);
            link->GoOnlineIfAlive();
        }
    }
    int late = 0;
    if (library)
        late = static_cast<LibraryTransport*>(transport.get())->emu.RandomLateAnswers();
    else
        static_cast<PtyTransport*>(transport.get())->peer.WithCamera([&](emu::CameraModel& c) { late = c.RandomLateAnswers(); });
    EXPECT_GT(late, operations / 20) << "about one answer in ten came late";
    EXPECT_GT(readsUnanswered, 0);
    EXPECT_GT(readsAnswered, readsUnanswered) << "most reads are answered";
    EXPECT_LE(losses, operations / 50) << "the camera is seldom taken for lost";
}

// Example failure: a flash status read answered after its 1 s time-out; the resync after it
// waited only as long as a register's answer, so the camera, still busy with the flash frame,
// answered none of its "Ping"s in time and was taken for lost: every flash step after it failed
// without a frame sent.
TEST_P(LinkStepTest, AFlashAnswerPastItsTimeOutLeavesTheCameraInStep)
{
    SetDelay(protocol::kParamFlashStatus, 3000ms);
    const protocol::ReadFrameBytes frame = protocol::ReadFrame(protocol::kParamFlashStatus);
    CCameraLink::AnswerBuffer answer{};
    std::uint32_t length = frame.size();
    EXPECT_NE(link->TransactFixedTimeout(frame.data(), &length, answer), 0);
    SetDelay(protocol::kParamFlashStatus, 0ms);
    EXPECT_EQ(link->Step(), LinkStep::InStep);
    // The next flash read gets its own answer.
    length = frame.size();
    answer = {};
    transport->SetRegister(protocol::kParamFlashStatus, 0x00000004);
    ASSERT_EQ(link->TransactFixedTimeout(frame.data(), &length, answer), 0);
    EXPECT_EQ(ValueCoder::BytesToWord(answer.data() + 1), 0x00000004u);
}

// Example failure: a camera answering every frame 45 ms after it, inside a 49 ms time-out, at
// 9600 baud: the answer's own bytes take 5 ms more on the line, so the read gave up before
// the last of them and the model name was read as part of the "Ping" word.
TEST(LinkStepTiming, AnswersInsideTheTimeOutAreReadRightAtEveryRate)
{
    emu::ClserEmuControl emu{CLSER_EMU_PATH};
    if (!emu.Loaded())
        GTEST_SKIP() << emu.Error();
    for (int rate : {9600, 19200, 38400, 57600, 115200}) {
        SCOPED_TRACE(rate);
        emu.Reset();
        emu.LoadRegisters(emu::BuiltinCameraRegisters(4));
        emu.SetCameraBaud(rate);
        MemorySettings settings;
        settings.Set(comm::kTimeout, 49);
        CCameraLink link(&settings);
        EmulatorClock clock{emu};
        link.SetClock(&clock);
        TempDir data;
        link.SetDataFolder(data.Path());
        RecordingHost host;
        link.SetMainWindow(&host);
        ASSERT_TRUE(BuildCatalogZorvatMachineVision(link, BuiltinMap(kMap170), false).built);
        link.SetPortIndex(0);
        ASSERT_EQ(link.Init(CLSER_EMU_PATH), 0);
        ASSERT_EQ(link.m_nBaudRate, rate);
        emu.SetRandomLateness(1, 1, 45, 45);  // every answer
        EXPECT_EQ(link.ReadCameraInfo(), 0);
        EXPECT_EQ(link.m_nConfigIndex, 4);
        EXPECT_EQ(link.m_strModelName, emu::IdentityForConfiguration(*emu::BuiltinMapForConfiguration(4), 4).modelText);
        EXPECT_EQ(link.Step(), LinkStep::InStep) << "no exchange gave up on its answer";
        std::int64_t exposure = -1;
        EXPECT_EQ(link.GetParamInt("Exposure", &exposure), 0);
        EXPECT_EQ(link.TransferMs(5), static_cast<std::uint32_t>((50000 + rate - 1) / rate)) << "5 bytes of 10 bits";
        link.Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, LinkStepTest, ::testing::Values(kLibraryTransport, kPtyTransport),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
