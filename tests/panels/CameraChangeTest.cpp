// What the panels show after the camera on the port changed (Switch Port, or a camera replaced
// while it was away), directly or through a camera whose register map did not load: the new
// camera's exposure bounds and values, never the camera's before.
#include "PanelFixture.h"

#include "app/CAboutDlg.h"
#include "app/MainMenu.h"
#include "catalogues/RegisterMapLoader.h"
#include "controls/CDrawButton.h"
#include "emulator/RegisterImage.h"
#include "panels/CDlgAECAGC.h"
#include "panels/CDlgAcquisition.h"
#include "resources/BuiltinResources.h"

#include <QAction>
#include <QTest>

#include <cstring>
#include <optional>
#include <string>

namespace {

using namespace corvel::test;

constexpr int kAcquisitionSlot = 2;
constexpr int kAecAgcSlot = 3;
/// The acquisition panel's ExposureDur group and its labels.
constexpr int kExposureGroup = 5;
constexpr int kExposureEdit = 1501;
constexpr int kExposureMinLabel = 1503;
constexpr int kExposureMaxLabel = 1504;

/// Bounds of a register map's "Exposure" record.
struct Bounds {
    int min;
    int max;
};

/// The built-in map `id` as a camera's own map file: its "Exposure" record with `bounds`, or
/// without that record.
std::string MapText(int id, std::optional<Bounds> bounds)
{
    const BuiltinResource* resource = FindBuiltinResource(id);
    if (!resource)
        return {};
    std::string text(reinterpret_cast<const char*>(resource->data), resource->size);
    constexpr char kClose[] = "</Exposure>";
    const std::size_t begin = text.find("<Exposure default=");
    const std::size_t end = text.find(kClose, begin);
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    std::string record = text.substr(begin, end + std::strlen(kClose) - begin);
    if (bounds) {
        for (const auto& [tag, value] : {std::pair{"min", bounds->min}, std::pair{"max", bounds->max}}) {
            const std::string open = std::string("<") + tag + ">";
            const std::size_t at = record.find(open);
            const std::size_t stop = record.find("</", at);
            record.replace(at + open.size(), stop - at - open.size(), std::to_string(value));
        }
    } else {
        record.clear();
    }
    text.replace(begin, end + std::strlen(kClose) - begin, record);
    return text;
}

/// A camera of configuration `config` (its built-in map `mapId`) with `values` in its registers.
emu::RegisterImage CameraOf(int mapId, int config, const std::map<std::string, std::int64_t>& values)
{
    emu::RegisterImage image = emu::CameraRegistersFor(*BuiltinMap(mapId), config);
    for (const auto& [name, value] : values)
        EXPECT_TRUE(emu::PutNamedField(image, *BuiltinMap(mapId), name, value)) << name;
    return image;
}

class CameraChangeTest : public PanelTest {
protected:
    void Trigger(int id)
    {
        QAction* item = window->Menu().Item(id);
        ASSERT_NE(item, nullptr) << id;
        item->trigger();
        Settle();
    }

    /// Clicks the button of `slot`, as the operator does: it opens or closes the panel.
    void ClickSlotButton(int slot)
    {
        QTest::mouseClick(window->SlotButton(slot), Qt::LeftButton);
        Settle();
    }

    COptionDialog* OpenPanel(int slot)
    {
        ClickSlotButton(slot);
        COptionDialog* panel = window->GetPanel(slot);
        EXPECT_TRUE(panel && panel->isVisible()) << "slot " << slot;
        return panel;
    }

    /// The writes since the log was cleared to the registers of `names`, by the window's map.
    std::vector<std::string> WritesTo(std::initializer_list<const char*> names)
    {
        std::vector<std::string> hits;
        for (const auto& frame : WriteFrames())
            for (const char* name : names) {
                RegisterLink reg;
                if (GetRegisterLink(window->m_Link, name, reg) == 0 && ((frame[1] << 8) | frame[2]) == reg.address)
                    hits.push_back(name);
            }
        return hits;
    }
};

// Example failure: the panels of the new camera hold its exposure to the bounds of the camera
// before, and write the held value (exposure, AEC upper limit) into it: the link copied the
// "Exposure" record at identification, from the catalogue of the camera before (or, after a
// camera without its register map, failed to copy it from the emptied store and kept the old one),
// and the new camera's catalogue was built after. A new map without the record kept the old
// bounds too.
TEST_F(CameraChangeTest, ExposureBoundsAreTheNewCamerasWhateverCameraWasBefore)
{
    const int missing = ConfigurationWithoutItsMap();
    if (missing < 0)
        GTEST_SKIP() << "every configuration has its built-in map";
    constexpr Bounds kFirst{10, 300000};
    constexpr Bounds kNext{50, 400000};
    constexpr int kWholeField = 0xFFFFFF;  // the ExposureDur and AEC limit records' maximum
    // The next camera's exposure and AEC upper limit lie inside its own bounds, outside the first's.
    const std::map<std::string, std::int64_t> nextValues = {
        {"ExposureMax", 0},        {"ExposureDur", 350000}, {"Exposure", 350000},   {"AECEnable", 1},
        {"AECLimitMin", 100},      {"AECLimitMax", 380000}, {"AcquisitionMode", 0},
    };

    enum class Route { ThroughCameraWithoutMap, SwitchPort, ReplacedWhileAway };
    struct Case {
        const char* name;
        Route route;
        bool nextHasRecord;
    } cases[] = {
        {"Switch Port through a camera without its map", Route::ThroughCameraWithoutMap, true},
        {"Switch Port from camera to camera", Route::SwitchPort, true},
        {"camera replaced while it was away", Route::ReplacedWhileAway, true},
        {"through a camera without its map, to a map without the record", Route::ThroughCameraWithoutMap, false},
        {"camera to camera, to a map without the record", Route::SwitchPort, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write(RegisterMapOverridePath(8, dir.Path()).filename().string(), MapText(kMap171, kFirst));
        dir.Write(RegisterMapOverridePath(10, dir.Path()).filename().string(),
                  MapText(kMap172, c.nextHasRecord ? std::optional<Bounds>(kNext) : std::nullopt));
        emu.LoadRegisters(CameraOf(kMap171, 8, {{"ExposureMax", 0}, {"ExposureDur", 5000}, {"AcquisitionMode", 0}}));

        CCorvel_5Dlg& w = MakeWindow();
        w.m_mapFolder = dir.Path();
        ScriptedSelector selector;
        selector.choices.assign(3, PortChoice{CLSER_EMU_PATH, 0, 115200, true});
        ASSERT_EQ(w.OnInitDialog(&selector), 0);
        ASSERT_EQ(w.m_Link.m_nConfigIndex, 8);
        // The first camera's panel shows its own bounds.
        {
            auto* acquisition = dynamic_cast<CDlgAcquisition*>(OpenPanel(kAcquisitionSlot));
            ASSERT_NE(acquisition, nullptr);
            EXPECT_EQ(acquisition->m_groups[kExposureGroup].m_nMax, kFirst.max);
            ClickSlotButton(kAcquisitionSlot);
        }

        if (c.route == Route::ThroughCameraWithoutMap) {
            emu.LoadRegisters(emu::CameraRegistersFor(*BuiltinMap(kMap170), missing));
            Trigger(cmd::kSwitchPort);
            ASSERT_EQ(w.m_Link.m_nConfigIndex, missing);
            ASSERT_TRUE(w.m_Link.ConfigurationLost());
        }
        emu.ClearFrames();
        if (c.route == Route::ReplacedWhileAway) {
            emu.UnplugPort(0);
            w.OnTimer(CCorvel_5Dlg::TIMER_EXPOSURE);
            ASSERT_FALSE(w.Connected());
            emu.LoadRegisters(CameraOf(kMap172, 10, nextValues));
            emu.ReplugPort(0);
            for (int tick = 0; tick < 6 && !w.Connected(); ++tick)
                w.OnTimer(CCorvel_5Dlg::TIMER_FRAME_TIME);
            ASSERT_TRUE(w.Connected());
        } else {
            emu.LoadRegisters(CameraOf(kMap172, 10, nextValues));
            Trigger(cmd::kSwitchPort);
        }
        ASSERT_EQ(w.m_Link.m_nConfigIndex, 10);
        ASSERT_TRUE(w.m_pXmlDoc);

        // Without the record no bound of the camera before is used: the exposure keeps to its
        // own record's range, the AEC limits to the camera's minimum and their own maximum.
        const Bounds link = c.nextHasRecord ? kNext : Bounds{0, 0};
        const Bounds acquisitionRange = c.nextHasRecord ? kNext : Bounds{0, kWholeField};
        const Bounds aecRange = c.nextHasRecord ? kNext : Bounds{1, kWholeField};
        EXPECT_EQ(w.m_Link.m_ExposureParam.min.n, link.min);
        EXPECT_EQ(w.m_Link.m_ExposureParam.max.n, link.max);
        for (int tick = 0; tick < 2; ++tick) {
            SCOPED_TRACE(tick == 0 ? "after the rebuild" : "after a status tick");
            if (tick == 1) {
                for (unsigned id : {CCorvel_5Dlg::TIMER_TEMPERATURE, CCorvel_5Dlg::TIMER_EXPOSURE,
                                    CCorvel_5Dlg::TIMER_FRAME_TIME})
                    w.OnTimer(id);
                // A map without the record cannot read the exposure either.
                EXPECT_EQ(w.m_CameraInfo.exposure, c.nextHasRecord ? "350.000" : "---------");
            }
            auto* acquisition = dynamic_cast<CDlgAcquisition*>(OpenPanel(kAcquisitionSlot));
            ASSERT_NE(acquisition, nullptr);
            const CSliderEditSpin& exposure = acquisition->m_groups[kExposureGroup];
            EXPECT_EQ(exposure.m_nMin, acquisitionRange.min);
            EXPECT_EQ(exposure.m_nMax, acquisitionRange.max);
            EXPECT_EQ(Text(acquisition, kExposureMinLabel).toStdString(), std::to_string(exposure.m_nMin));
            EXPECT_EQ(Text(acquisition, kExposureMaxLabel).toStdString(), std::to_string(exposure.m_nMax));
            EXPECT_EQ(Text(acquisition, kExposureEdit).toStdString(), "350000");
            if (tick == 1)
                SaveShot(acquisition, std::string("camera-change-acquisition-") + (c.nextHasRecord ? "record" : "norecord"));
            ClickSlotButton(kAcquisitionSlot);

            auto* aec = dynamic_cast<CDlgAECAGC*>(OpenPanel(kAecAgcSlot));
            ASSERT_NE(aec, nullptr);
            EXPECT_EQ(aec->ExposureLower(), aecRange.min);
            EXPECT_EQ(aec->ExposureUpper(), aecRange.max);
            EXPECT_EQ(Text(aec, CDlgAECAGC::IDC_EXPOSURE_LOWER).toStdString(), std::to_string(aecRange.min));
            EXPECT_EQ(Text(aec, CDlgAECAGC::IDC_EXPOSURE_UPPER).toStdString(), std::to_string(aecRange.max));
            EXPECT_EQ(Text(aec, CDlgAECAGC::IDC_AEC_MIN).toStdString(), "100");
            EXPECT_EQ(Text(aec, CDlgAECAGC::IDC_AEC_MAX).toStdString(), "380000");
            if (c.nextHasRecord) {
                EXPECT_EQ(Text(aec, CDlgAECAGC::IDC_EXPOSURE_NOW).toStdString(), "350.000");
            }
            if (tick == 1)
                SaveShot(aec, std::string("camera-change-aecagc-") + (c.nextHasRecord ? "record" : "norecord"));
            ClickSlotButton(kAecAgcSlot);
        }
        // Nothing was held to another camera's bounds and written.
        EXPECT_EQ(WritesTo({"ExposureDur", "AECLimitMin", "AECLimitMax"}), std::vector<std::string>{});
        window.reset();
    }
}

// Example failure: a camera met after another keeps marks of the one before: its power-protection
// warning stays open over a camera without its register map (nothing polls it there), the baud
// rate the camera before reported stays ticked, and a camera that comes back in place of a lost
// one shows the Boot From space of the camera before, and the space loaded into that camera.
TEST_F(CameraChangeTest, MenuMarksAndWarningAreTheNewCamerasWhateverCameraWasBefore)
{
    const int missing = ConfigurationWithoutItsMap();
    if (missing < 0)
        GTEST_SKIP() << "every configuration has its built-in map";
    constexpr int kFirstBoot = 2;
    constexpr int kNextBoot = 1;
    constexpr int kBaud115200 = 4;
    constexpr int kUserSpace1 = 3;  // Load From: File, WorkSpace, Factory Space, User Space #1 ...
    struct Case {
        const char* name;
        bool nextHasMap;
        bool replacedWhileAway;  ///< else Switch Port
    } cases[] = {
        {"Switch Port to a camera without its map", false, false},
        {"a camera without its map comes back in place of the one lost", false, true},
        {"a camera with its map comes back in place of the one lost", true, true},
        {"Switch Port to a camera with its map", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu.LoadRegisters(CameraOf(kMap170, 4, {{"ESDEventProtection", 1}, {"BootFrom", kFirstBoot}, {"BaudRate", kBaud115200}}));
        CCorvel_5Dlg& w = MakeWindow();
        ScriptedSelector selector;
        selector.choices.assign(2, PortChoice{CLSER_EMU_PATH, 0, 115200, true});
        ASSERT_EQ(w.OnInitDialog(&selector), 0);
        w.show();
        w.OnTimer(CCorvel_5Dlg::TIMER_TEMPERATURE);
        ASSERT_NE(w.WarningDialog(), nullptr);
        ASSERT_TRUE(w.WarningDialog()->isVisible());
        ASSERT_TRUE(w.Menu().IsChecked(cmd::kBootFromIds[kFirstBoot]));
        ASSERT_TRUE(w.Menu().IsChecked(cmd::kBaud9600 + kBaud115200));
        Trigger(cmd::kLoadFromIds[kUserSpace1]);
        ASSERT_TRUE(w.Menu().IsChecked(cmd::kLoadFromIds[kUserSpace1]));

        const int config = c.nextHasMap ? 10 : missing;
        const emu::RegisterImage next =
            CameraOf(c.nextHasMap ? kMap172 : kMap170, config, {{"ESDEventProtection", 0}, {"BootFrom", kNextBoot}});
        if (c.replacedWhileAway) {
            emu.UnplugPort(0);
            w.OnTimer(CCorvel_5Dlg::TIMER_EXPOSURE);
            ASSERT_FALSE(w.Connected());
            emu.LoadRegisters(next);
            emu.ReplugPort(0);
            for (int tick = 0; tick < 6 && !camera::CameraPresent(w.Connection()); ++tick)
                w.OnTimer(CCorvel_5Dlg::TIMER_FRAME_TIME);
            ASSERT_EQ(w.Connection(), c.nextHasMap ? camera::ConnectionState::Configured
                                                   : camera::ConnectionState::NotConfigured);
        } else {
            emu.LoadRegisters(next);
            Trigger(cmd::kSwitchPort);
        }
        ASSERT_EQ(w.m_Link.m_nConfigIndex, config);
        ASSERT_EQ(w.m_Link.ConfigurationLost(), !c.nextHasMap);

        EXPECT_FALSE(w.WarningDialog()->isVisible());
        for (int space = 0; space < 5; ++space) {
            EXPECT_EQ(w.Menu().IsChecked(cmd::kBootFromIds[space]), space == kNextBoot) << "Boot From " << space;
        }
        // Nothing was loaded into this camera.
        for (const int id : cmd::kLoadFromIds) {
            EXPECT_FALSE(w.Menu().IsChecked(id)) << "Load From " << id;
        }
        // Without its map the camera's rate cannot be read: none is ticked.
        for (int i = 0; i < cmd::kBaudItems; ++i) {
            EXPECT_EQ(w.Menu().IsChecked(cmd::kBaud9600 + i), c.nextHasMap && i == kBaud115200) << "baud item " << i;
        }
        window.reset();
    }
}

// Example failure: Switch Port to a port where no camera answers leaves the panels of a camera of
// the default configuration open, showing that camera's values, while the window says "Not
// Detected" and hides their buttons (a camera of another configuration has its panels closed).
TEST_F(CameraChangeTest, PanelsOfTheCameraBeforeCloseWhenThePortHasNoCamera)
{
    for (const int config : {4, 10}) {
        SCOPED_TRACE("camera of configuration " + std::to_string(config));
        const int mapId = ConfigurationRowFor(config).builtinMapId;
        emu.LoadRegisters(CameraOf(mapId, config, {{"ExposureMax", 0}, {"ExposureDur", 5000}}));
        emu.SetPortCount(2);
        CCorvel_5Dlg& w = MakeWindow();
        ScriptedSelector selector;
        // The camera's port, then one where nothing answers.
        selector.choices = {PortChoice{CLSER_EMU_PATH, 0, 115200, true}, PortChoice{CLSER_EMU_PATH, 1, 115200, true}};
        ASSERT_EQ(w.OnInitDialog(&selector), 0);
        w.show();
        for (const int slot : {0, kAcquisitionSlot})
            OpenPanel(slot);
        EXPECT_EQ(Text(w.GetPanel(kAcquisitionSlot), kExposureEdit).toStdString(), "5000");

        Trigger(cmd::kSwitchPort);
        ASSERT_FALSE(w.Connected());
        ASSERT_EQ(w.m_Link.m_nConfigIndex, -1);
        for (int slot = 0; slot < 8; ++slot) {
            SCOPED_TRACE("slot " + std::to_string(slot));
            EXPECT_FALSE(w.SlotButton(slot)->isVisible());
            if (const COptionDialog* panel = w.GetPanel(slot)) {
                EXPECT_FALSE(panel->isVisible());
            }
            EXPECT_FALSE(w.SlotButton(slot)->m_bLatched);
        }
        window.reset();
    }
}

}  // namespace
