// The main window as the link's connection state moves: the label, the lamp, the polls and the
// panels of each state, and the frames the emulated camera received, for cameras that come and
// go on a port the window holds.
#include "app/CCorvel_5Dlg.h"

#include "app/CPanelSlot.h"
#include "controls/CDrawButton.h"
#include "controls/DlgItem.h"
#include "controls/IconResource.h"
#include "controls/LastConfig.h"
#include "emulator/CameraModel.h"
#include "emulator/RegisterImage.h"
#include "panels/CDlgCameraInfo.h"
#include "tools/CTerminal.h"

#include "MainWindowFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace corvel::test;
using S = camera::ConnectionState;

constexpr std::uint16_t kPing = emu::kPingRegister;
constexpr std::uint16_t kCamCode = emu::kCamCodeRegister;
constexpr std::uint16_t kModelText = emu::kModelTextRegister;
constexpr std::uint16_t kSerialText = emu::kSerialTextRegister;
constexpr char kDashes[] = "---------";

const emu::Fault kRefused{emu::FaultKind::Refuse, 0x04, 0, 0, 0};

/// What the window shows of one connection state.
struct Shown {
    S state;
    std::string label;
    int icon;
    bool polls;      ///< temperature and exposure polled
    bool reconnect;  ///< the reconnect tick runs
    bool panels;     ///< a configuration's panels are there
};

class ConnectionWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (IsSkipped())
            return;
        // A camera that goes away steps to port 1: port 0 stays open, and silent.
        emu.SetPortCount(2);
    }

    void CameraAway() { emu.SetCameraPort(1); }
    void CameraBack() { emu.SetCameraPort(0); }

    /// The camera's model text, in its five registers.
    void SetModel(const std::string& text)
    {
        for (int w = 0; w < 5; ++w) {
            std::uint32_t word = 0;
            for (int i = 0; i < 4; ++i) {
                const std::size_t at = static_cast<std::size_t>(w * 4 + i);
                word = (word << 8) | (at < text.size() ? static_cast<std::uint8_t>(text[at]) : 0u);
            }
            emu.SetRegister(static_cast<std::uint16_t>(kModelText + 4 * w), word);
        }
    }

    /// The window started as an operator who picks the emulated library's port 0.
    CCorvel_5Dlg& Start()
    {
        CCorvel_5Dlg& w = MakeWindow();
        ScriptedSelector selector;
        selector.choices = {PortChoice{CLSER_EMU_PATH, 0, 115200, true}};
        EXPECT_EQ(w.OnInitDialog(&selector), 0);
        return w;
    }

    /// Reconnect ticks while the state is `from`, at most `ticks`; the ticks taken.
    int TickWhile(CCorvel_5Dlg& w, S from, int ticks = 12)
    {
        int taken = 0;
        while (taken < ticks && w.Connection() == from) {
            w.OnTimer(CCorvel_5Dlg::TIMER_FRAME_TIME);
            ++taken;
        }
        return taken;
    }

    /// The addresses of the frames the camera received, in order.
    std::vector<std::uint16_t> FrameAddresses()
    {
        std::vector<std::uint16_t> addresses;
        for (const emu::FrameRecord& f : emu.Frames())
            if (f.bytes.size() >= 3)
                addresses.push_back(static_cast<std::uint16_t>((f.bytes[1] << 8) | f.bytes[2]));
        return addresses;
    }

    void ExpectShown(CCorvel_5Dlg& w, const Shown& e)
    {
        EXPECT_EQ(w.Connection(), e.state) << camera::ConnectionStateName(w.Connection());
        EXPECT_EQ(w.CameraLabelText().toStdString(), e.label);
        EXPECT_EQ(w.StatusIconId(), e.icon);
        EXPECT_EQ(w.Timers().IsRunning(CCorvel_5Dlg::TIMER_TEMPERATURE), e.polls);
        EXPECT_EQ(w.Timers().IsRunning(CCorvel_5Dlg::TIMER_EXPOSURE), e.polls);
        EXPECT_EQ(w.Timers().IsRunning(CCorvel_5Dlg::TIMER_FRAME_TIME), e.reconnect);
        EXPECT_EQ(w.GetPanel(lastconfig::kSlotAcquisition) != nullptr, e.panels);
        if (e.state != S::Configured) {
            for (const std::string* text : {&w.m_CameraInfo.temperature, &w.m_CameraInfo.exposure,
                                            &w.m_CameraInfo.frameTime, &w.m_CameraInfo.frameRate})
                EXPECT_EQ(*text, kDashes);
            ASSERT_NE(w.m_pCameraInfo, nullptr);
            EXPECT_EQ(w.m_pCameraInfo->m_strExposure.toStdString(), kDashes);
        }
    }
};

// Example failure: a state shows the label, lamp, polls or panels of another: a camera that
// went keeps its green lamp and its polls, one whose identification failed keeps the panels of
// the camera before, a camera without its map is polled for nothing (and so never noticed when
// it goes), or a camera that comes back or changes is not configured again.
TEST_F(ConnectionWindowTest, EveryTransitionShowsItsState)
{
    SetModel("CAMERA-ONE");
    const int missing = ConfigurationWithoutItsMap();
    CCorvel_5Dlg& w = MakeWindow();
    ASSERT_EQ(w.OnInitDialog(nullptr), 0);
    const int ack = wnd::IDI_STATUS_ACK, dark = wnd::IDI_STATUS_NO_CAMERA, other = wnd::IDI_STATUS_OTHER;
    {
        SCOPED_TRACE("no port");
        ExpectShown(w, {S::NoPort, "Not Detected", dark, false, false, true});
    }

    struct Step {
        const char* what;
        std::function<void()> act;
        Shown shown;
    };
    const Step steps[] = {
        {"port appears, no camera there",
         [&] {
             CameraAway();
             ScriptedSelector selector;
             selector.choices = {PortChoice{CLSER_EMU_PATH, 0, 115200, true}};
             ASSERT_EQ(w.SelectPort(&selector), 0);
         },
         {S::NoAnswer, "Not Detected", dark, false, true, true}},
        {"camera answers",
         [&] {
             CameraBack();
             TickWhile(w, S::NoAnswer);
         },
         {S::Configured, "CAMERA-ONE", ack, true, true, true}},
        {"camera lost",
         [&] {
             CameraAway();
             w.OnTimer(CCorvel_5Dlg::TIMER_EXPOSURE);
         },
         {S::NoAnswer, "Not Detected", dark, false, true, true}},
        {"identification fails",
         [&] {
             emu.SetAddressFault(kCamCode, kRefused);
             CameraBack();
             TickWhile(w, S::NoAnswer);
         },
         {S::NotIdentified, "Not Identified", other, false, true, false}},
        {"identified on a later tick",
         [&] {
             emu.SetAddressFault(kCamCode, emu::Fault{});
             TickWhile(w, S::NotIdentified);
         },
         {S::Configured, "CAMERA-ONE", ack, true, true, true}},
        {"map missing",
         [&] {
             CameraAway();
             w.OnTimer(CCorvel_5Dlg::TIMER_FRAME_TIME);
             ASSERT_EQ(w.Connection(), S::NoAnswer);
             emu.SetRegister(kCamCode, static_cast<std::uint32_t>(missing));
             CameraBack();
             TickWhile(w, S::NoAnswer);
         },
         {S::NotConfigured, "Not Configured", other, false, true, false}},
        {"camera without its map lost",
         [&] {
             CameraAway();
             w.OnTimer(CCorvel_5Dlg::TIMER_FRAME_TIME);
         },
         {S::NoAnswer, "Not Detected", dark, false, true, false}},
        {"another camera comes",
         [&] {
             emu.SetRegister(kCamCode, 4);
             SetModel("CAMERA-TWO");
             CameraBack();
             TickWhile(w, S::NoAnswer);
         },
         {S::Configured, "CAMERA-TWO", ack, true, true, true}},
        {"port lost",
         [&] {
             emu.UnplugPort(0);
             w.OnTimer(CCorvel_5Dlg::TIMER_TEMPERATURE);
         },
         {S::NoAnswer, "Not Detected", dark, false, true, true}},
        {"port back",
         [&] {
             emu.ReplugPort(0);
             TickWhile(w, S::NoAnswer);
         },
         {S::Configured, "CAMERA-TWO", ack, true, true, true}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (missing < 0 && std::string(step.what).find("map") != std::string::npos)
            continue;  // every configuration has its map here
        step.act();
        ExpectShown(w, step.shown);
        // A picture of each state for a reviewer, under the build folder.
        QDir().mkpath(QStringLiteral(CORVEL_SHOT_DIR));
        w.grab().save(QStringLiteral(CORVEL_SHOT_DIR "/connection-%1.png").arg(camera::ConnectionStateName(w.Connection())).replace(' ', '-'));
    }
}

// Example failure: a camera without its register map is not watched: it goes, a known camera
// comes back on the same port and nothing happens for good, while Switch Port still names the
// camera that went.
TEST_F(ConnectionWindowTest, CameraWithoutItsMapIsWatchedAndACameraThatComesBackIsConfigured)
{
    const int missing = ConfigurationWithoutItsMap();
    if (missing < 0)
        GTEST_SKIP() << "every configuration has its built-in map";
    emu.LoadRegisters(emu::CameraRegistersFor(*BuiltinMap(kMap170), missing));
    SetModel("NO-MAP-CAMERA");
    CCorvel_5Dlg& w = Start();
    ASSERT_EQ(w.Connection(), S::NotConfigured);
    const int period = w.Timers().Period(CCorvel_5Dlg::TIMER_FRAME_TIME);
    ASSERT_GT(period, 0) << "its presence is polled";

    // One "Ping" a tick, and nothing else.
    emu.ClearFrames();
    for (int tick = 0; tick < 3; ++tick)
        w.OnTimer(CCorvel_5Dlg::TIMER_FRAME_TIME);
    EXPECT_EQ(FrameAddresses(), (std::vector<std::uint16_t>{kPing, kPing, kPing}));
    EXPECT_EQ(w.Connection(), S::NotConfigured);

    CameraAway();
    w.OnTimer(CCorvel_5Dlg::TIMER_FRAME_TIME);
    EXPECT_EQ(w.Connection(), S::NoAnswer);
    EXPECT_EQ(w.CameraLabelText().toStdString(), "Not Detected");
    EXPECT_EQ(w.StatusIconId(), wnd::IDI_STATUS_NO_CAMERA);
    // Switch Port lists the held port without the camera that went.
    EXPECT_EQ(HeldPortRow(w), (std::pair<std::string, std::string>{"00", "none"}));

    // A known camera on the same path: found, identified and configured within 15 s of ticks.
    emu.LoadRegisters(emu::CameraRegistersFor(*BuiltinMap(kMap170), 4));
    SetModel("KNOWN-CAMERA");
    CameraBack();
    emu.ClearFrames();
    const int ticks = TickWhile(w, S::NoAnswer, 15000 / period);
    EXPECT_EQ(w.Connection(), S::Configured) << "after " << ticks << " ticks";
    EXPECT_EQ(w.CameraLabelText().toStdString(), "KNOWN-CAMERA");
    EXPECT_NE(w.GetPanel(lastconfig::kSlotAcquisition), nullptr);
    const std::vector<std::uint16_t> addresses = FrameAddresses();
    const auto camCode = std::find(addresses.begin(), addresses.end(), kCamCode);
    ASSERT_NE(camCode, addresses.end()) << "identified";
    RegisterLink frameTime;
    ASSERT_EQ(GetRegisterLink(w.m_Link, "FrameTime", frameTime), 0);
    EXPECT_NE(std::find(camCode, addresses.end(), frameTime.address), addresses.end()) << "polled after";
    EXPECT_NE(w.m_CameraInfo.frameTime, kDashes);
    for (unsigned id : {CCorvel_5Dlg::TIMER_TEMPERATURE, CCorvel_5Dlg::TIMER_EXPOSURE, CCorvel_5Dlg::TIMER_FRAME_TIME})
        EXPECT_TRUE(w.Timers().IsRunning(id)) << id;
}

// Example failure: a camera whose "CamCode" read is refused is taken as configuration -1: the
// default configuration's map reaches it, and the panels of the camera before stay open with
// that camera's values, never refreshed.
TEST_F(ConnectionWindowTest, CameraWhoseIdentificationFailsShowsNothingOfTheCameraBefore)
{
    CCorvel_5Dlg& w = Start();
    ASSERT_EQ(w.Connection(), S::Configured);
    w.show();
    SetCameraValue("Exposure", 5000);
    w.OnTimer(CCorvel_5Dlg::TIMER_EXPOSURE);
    ASSERT_EQ(w.m_CameraInfo.exposure, "5.000");
    QTest::mouseClick(w.SlotButton(lastconfig::kSlotGainOffset), Qt::LeftButton);
    ASSERT_TRUE(w.GetPanel(lastconfig::kSlotGainOffset)->isVisible());

    CameraAway();
    w.OnTimer(CCorvel_5Dlg::TIMER_EXPOSURE);
    ASSERT_EQ(w.Connection(), S::NoAnswer);

    // Another camera on the port, its configuration index refused.
    SetCameraValue("Exposure", 7000);
    emu.SetAddressFault(kCamCode, kRefused);
    CameraBack();
    emu.ClearFrames();
    TickWhile(w, S::NoAnswer);
    ASSERT_EQ(w.Connection(), S::NotIdentified);
    const std::vector<std::uint16_t> cameBack = FrameAddresses();
    EXPECT_EQ(w.CameraLabelText().toStdString(), "Not Identified");
    EXPECT_EQ(w.StatusIconId(), wnd::IDI_STATUS_OTHER);
    for (int slot = 0; slot < kPanelSlots; ++slot) {
        EXPECT_EQ(w.GetPanel(slot), nullptr) << slot;
        EXPECT_TRUE(w.SlotButton(slot)->isHidden()) << slot;
    }
    for (const std::string* text : {&w.m_CameraInfo.temperature, &w.m_CameraInfo.exposure, &w.m_CameraInfo.frameTime})
        EXPECT_EQ(*text, kDashes);
    EXPECT_FALSE(w.Timers().IsRunning(CCorvel_5Dlg::TIMER_EXPOSURE));
    EXPECT_TRUE(w.Timers().IsRunning(CCorvel_5Dlg::TIMER_FRAME_TIME));
    // Only the identification registers were read: no register of the map before.
    const std::set<std::uint16_t> identification = {
        kPing,          kCamCode,       emu::kCcdTypeRegister, emu::kBootFromRegister, kModelText, kModelText + 4,
        kModelText + 8, kModelText + 12, kModelText + 16,      kSerialText,            kSerialText + 4};
    ASSERT_FALSE(cameBack.empty());
    for (std::uint16_t address : cameBack)
        EXPECT_TRUE(identification.count(address)) << std::hex << address;
    // Nothing is written to it either: the store holds no map to write it by, and the menu's
    // workspace commands say why.
    EXPECT_EQ(w.m_Link.SetParamIntIfOnline("Exposure", 9000, true, false), link_result::kOffline);
    boxes.clear();
    emu.ClearFrames();
    EXPECT_TRUE(w.OnCommand(cmd::kSaveToFile, 0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("it could not be identified"), std::string::npos) << boxes[0];
    EXPECT_TRUE(emu.Frames().empty());

    // Its identification is tried again on the reconnect tick.
    emu.ClearFrames();
    w.OnTimer(CCorvel_5Dlg::TIMER_FRAME_TIME);
    const std::vector<std::uint16_t> addresses = FrameAddresses();
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), kCamCode), 11);
    EXPECT_EQ(w.Connection(), S::NotIdentified);

    // Answered: its own configuration and values.
    emu.SetAddressFault(kCamCode, emu::Fault{});
    w.OnTimer(CCorvel_5Dlg::TIMER_FRAME_TIME);
    EXPECT_EQ(w.Connection(), S::Configured);
    EXPECT_EQ(w.m_CameraInfo.exposure, "7.000");
    EXPECT_NE(w.GetPanel(lastconfig::kSlotGainOffset), nullptr);
}

// Example failure: a polling period past the range is saved and stops the polls for good (a
// camera unplugged stays on show with its values and green lamp at every later start), 0 shows
// one period and polls at another, or a number too long for the field is refused as no number.
TEST_F(ConnectionWindowTest, PollingPeriodStaysInOneRangeSharedWithTheTerminal)
{
    lastconfig::Write(lastconfig::kPollingTime, 2147483647);
    CCorvel_5Dlg& w = Start();
    ASSERT_EQ(w.Connection(), S::Configured);
    CTerminal* terminal = w.TerminalWindow();
    ASSERT_NE(terminal, nullptr);
    auto* field = qobject_cast<QLineEdit*>(wnd::GetDlgItem(terminal, CTerminal::IDC_POLLING_TIME));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text().toStdString(), "60000") << "brought inside at start";
    for (unsigned id : {CCorvel_5Dlg::TIMER_TEMPERATURE, CCorvel_5Dlg::TIMER_EXPOSURE, CCorvel_5Dlg::TIMER_FRAME_TIME})
        EXPECT_EQ(w.Timers().Period(id), 60000) << id;

    terminal->show();
    terminal->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(terminal));
    auto type = [&](const char* text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    for (const char* typed : {"2147483647", "99999999999", "0", "249"}) {
        SCOPED_TRACE(typed);
        boxes.clear();
        type(typed);
        EXPECT_EQ(boxes, std::vector<std::string>{"Please enter a polling time from 250 to 60000 ms."});
        EXPECT_EQ(field->text().toStdString(), "60000");
        for (unsigned id : {CCorvel_5Dlg::TIMER_TEMPERATURE, CCorvel_5Dlg::TIMER_EXPOSURE, CCorvel_5Dlg::TIMER_FRAME_TIME})
            EXPECT_EQ(w.Timers().Period(id), 60000) << id;
    }
    boxes.clear();
    type("250");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(lastconfig::Read(lastconfig::kPollingTime), 250);
    for (unsigned id : {CCorvel_5Dlg::TIMER_TEMPERATURE, CCorvel_5Dlg::TIMER_EXPOSURE, CCorvel_5Dlg::TIMER_FRAME_TIME})
        EXPECT_EQ(w.Timers().Period(id), 250) << id;

    // The polls run: a tick reads the camera, and the tick after it went sees it gone.
    RegisterLink frameTime;
    ASSERT_EQ(GetRegisterLink(w.m_Link, "FrameTime", frameTime), 0);
    emu.ClearFrames();
    w.OnTimer(CCorvel_5Dlg::TIMER_FRAME_TIME);
    const std::vector<std::uint16_t> addresses = FrameAddresses();
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), frameTime.address), addresses.end());
    EXPECT_NE(w.m_CameraInfo.frameTime, kDashes);
    emu.UnplugPort(0);
    w.OnTimer(CCorvel_5Dlg::TIMER_FRAME_TIME);
    EXPECT_EQ(w.Connection(), S::NoAnswer);
    EXPECT_EQ(w.m_CameraInfo.frameTime, kDashes);
    EXPECT_EQ(w.m_CameraInfo.temperature, kDashes);
    EXPECT_EQ(w.StatusIconId(), wnd::IDI_STATUS_NO_CAMERA);
}

// Example failure: the demo camera answers at 9600 baud while its rate register says 115200, so
// Set Baud Rate ticks 115200.
TEST_F(ConnectionWindowTest, DemoCameraTicksTheRateItsLineUses)
{
    emu.SetCameraBaud(9600);
    const emu::RegisterImage image = emu::CameraRegistersFor(*BuiltinMap(kMap170), 4);
    ASSERT_NE(image.at(emu::kBaudRateRegister) & 0x07u, 0u) << "the map names another rate than the line's";
    emu.LoadRegisters(image);
    CCorvel_5Dlg& w = Start();
    ASSERT_EQ(w.Connection(), S::Configured);
    EXPECT_TRUE(w.Menu().IsChecked(cmd::kBaud9600));
    for (int i = 1; i < cmd::kBaudItems; ++i)
        EXPECT_FALSE(w.Menu().IsChecked(cmd::kBaud9600 + i)) << i;
    bool readAtItsRate = false;
    for (const emu::FrameRecord& f : emu.Frames())
        readAtItsRate = readAtItsRate || (f.bytes.size() == 3 && f.bytes[0] == 0x52 &&
                                          ((f.bytes[1] << 8) | f.bytes[2]) == emu::kBaudRateRegister && f.hostBaud == 9600);
    EXPECT_TRUE(readAtItsRate) << "its rate register read over its line";
}

}  // namespace
