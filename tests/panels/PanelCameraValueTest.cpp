// What every panel shows is what the camera holds: a negative number typed over a selection
// reaches the camera as typed, a refused or lost write leaves the camera's value on the panel
// (and the same value typed again is sent again), and an edit made while the camera is offline
// returns to the camera's value with the operator told. Driven with key and mouse events over
// the emulated camera; its frame log shows what reached the registers.
#include "PanelDrive.h"

#include "controls/CDualSlider.h"
#include "controls/OVEdit.h"
#include "controls/IconResource.h"
#include "controls/OVNumericControl.h"
#include "panels/CDlgAECAGC.h"
#include "panels/CDlgAcquisition.h"
#include "panels/CDlgGainOffset.h"
#include "panels/CDlgGainOffsetKelmir.h"
#include "panels/CDlgImage.h"
#include "panels/CDlgImageKelmir.h"
#include "panels/CDlgLensControl.h"
#include "panels/CDlgOutput.h"
#include "panels/CDlgTempControl.h"
#include "panels/CDlgWhiteBalance.h"
#include "panels/KelmirGainLogic.h"
#include "panels/LimitsScaleLogic.h"
#include "panels/PanelNames.h"
#include "tools/CTerminal.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <QDir>
#include <QImage>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace corvel::test;
using Frames = std::vector<std::vector<std::uint8_t>>;
namespace go = panel_names::gain_offset;

// Written to CCD_Type in each white balance row below before that panel is opened, alongside the
// mode and coefficient presets those rows need.
constexpr std::uint32_t kColourSensor = 12;

using CameraValues = std::vector<std::pair<const char*, std::uint32_t>>;

// Helpers used by every test here. Open puts one panel up over chosen register values. TypeOver,
// Pick and the base's TypeInto, Click and PickWithKey act as the operator. Shown reads a control
// back as text, and WritesTo filters the emulator's frame log by register. window, panel, emu and
// boxes come from PanelDriveTest; boxes holds the text of each message box shown, which the tests
// compare with expected messages.
class PanelCameraValueTest : public PanelDriveTest<COptionDialog> {
protected:
    /// The panel of `slot` on a camera of `config` whose registers hold `camera` (read by a
    /// rebuild); active, with an empty frame log and no message box seen.
    COptionDialog* Open(int config, int slot, const CameraValues& camera = {})
    {
        // Dropping the previous window first means a row run in a loop starts from a new window
        // rather than from the panel and link state of the row before.
        window.reset();
        OpenOnCamera(config);
        // With presets, the registers are set on the emulated camera and the window then calls
        // ReadCameraInfo and SetDefault, so the panel shown next reflects them. Without presets
        // the camera keeps what OpenOnCamera gave it.
        if (!camera.empty()) {
            for (const auto& [name, value] : camera)
                SetCameraValue(name, value);
            window->m_Link.ReadCameraInfo();
            window->SetDefault();
        }
        // A slot that cannot be shown yields nullptr, which callers catch with ASSERT_TRUE before
        // they touch panel.
        if (!Show(slot))
            return nullptr;
        // Settle runs before the log and the box list are cleared, so writes and messages caused
        // by opening the panel land before the clear. The tests then see only what their own
        // actions cause.
        Settle();
        emu.ClearFrames();
        boxes.clear();
        return panel;
    }

    // Looks a control up by its dialog id on the open panel; callers cast the result to the widget
    // type they expect.
    QWidget* Control(int id) const { return panel->GetDlgItem(id); }
    // Null when the id names something other than an OVNumericControl; TypeOver asserts on that.
    OVNumericControl* Numeric(int id) const { return dynamic_cast<OVNumericControl*>(Control(id)); }

    /// The operator double-clicks the numeric control's edit (which selects its whole text),
    /// types over it and presses Enter.
    void TypeOver(int id, const char* text)
    {
        OVNumericControl* numeric = Numeric(id);
        // An ASSERT in this helper returns from the helper only; the calling test goes on, and its
        // later checks report the consequence.
        ASSERT_NE(numeric, nullptr) << id;
        QLineEdit* edit = numeric->edit;
        // A real double-click at the edit's centre, so the control's own mouse handling decides
        // what gets selected.
        QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() / 2, edit->height() / 2));
        // qWaitFor processes events while it waits, for up to 5000 ms, so focus delivered through
        // the event loop is seen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 5000));
        // The keys below must replace the whole text. The minus test checks that a '-' typed over
        // a selection is kept, which only means something if the selection covers everything.
        ASSERT_EQ(edit->selectedText(), edit->text());
        QTest::keyClicks(edit, text);
        // Return commits the value. Settle lets the write and any read back finish before the
        // caller inspects the log.
        QTest::keyClick(edit, Qt::Key_Return);
        Settle();
    }

    void Pick(int id, const char* text)
    {
        auto* combo = qobject_cast<QComboBox*>(Control(id));
        ASSERT_NE(combo, nullptr) << id;
        // PickItem chooses the entry whose text matches, and Settle lets the write the choice
        // triggers complete.
        PickItem(combo, QString::fromUtf8(text));
        Settle();
    }

    /// What a control shows: an edit's text, a combo's item, a button's check.
    QString Shown(int id) const
    {
        QWidget* w = Control(id);
        // Tried first, so a numeric control reports its edit's text.
        if (auto* numeric = dynamic_cast<OVNumericControl*>(w))
            return numeric->edit->text();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit->text();
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo->currentText();
        // Labels cover read-outs and state texts, such as the pulse state's dashes.
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        // Must precede the QAbstractButton branch, because a QCheckBox is a QAbstractButton. The
        // partial state used for a value nobody read would otherwise be reported as plain
        // 'checked' or 'clear'.
        if (auto* box = qobject_cast<QCheckBox*>(w); box && box->checkState() == Qt::PartiallyChecked)
            return QStringLiteral("no reading");
        // Radio buttons and check boxes in a fully checked or unchecked state end up here.
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            return button->isChecked() ? QStringLiteral("checked") : QStringLiteral("clear");
        return QStringLiteral("<none>");
    }

    /// The writes since the log was cleared that went to the register of `name`.
    Frames WritesTo(const char* name)
    {
        // Reg resolves the register name to its address; mask and shift are used elsewhere.
        const std::uint16_t address = Reg(name).address;
        Frames to;
        // Bytes 1 and 2 of a frame hold the register address, high byte first: frame[1] = 0x12 and
        // frame[2] = 0x34 give 0x1234. Only writes logged since the last ClearFrames are seen.
        for (const auto& frame : WriteFrames())
            if (((frame[1] << 8) | frame[2]) == address)
                to.push_back(frame);
        return to;
    }

    /// The program started anew on the camera as it stands: a new main window, which opens
    /// the port, identifies the camera and rebuilds for it (the first rebuild).
    void StartProgram()
    {
        // The old window goes first and then the log is cleared, so the frames left are those of
        // the new window's start-up and first rebuild. Unlike Open, nothing is cleared after
        // Settle, because the first-rebuild test reads exactly those writes.
        window.reset();
        emu.ClearFrames();
        CCorvel_5Dlg& w = MakeWindow();
        // Supplies the port choice OnInitDialog asks for: the emulated port at 115200 baud.
        ScriptedSelector selector;
        selector.choices = {PortChoice{CLSER_EMU_PATH, 0, 115200, true}};
        // EXPECT rather than ASSERT, so a start-up that fails still lets the caller's checks run
        // and report.
        EXPECT_EQ(w.OnInitDialog(&selector), 0);
        EXPECT_TRUE(w.Connected());
        // Lets the first rebuild's refresh, and the writes it makes, finish before the caller
        // looks at the log.
        Settle();
    }

    /// The operator's edits whose write a camera may refuse, one per panel: the control, the
    /// action and the field it writes.
    struct UnwrittenRow {
        // Label for SCOPED_TRACE, naming the control and the value.
        const char* what;
        // Configuration and slot handed to Open; the slot picks which panel of the window is
        // shown.
        int config;
        int slot;
        // Register presets written before the panel reads the camera. For example, exposure limits
        // of 10 to 100000 with 5000 held put the typed 2500 within range and away from the
        // camera's value.
        CameraValues camera;
        int id;
        // The operator's action. Each test runs it twice per row: once while the write cannot
        // land, and once after, when the same single write is expected.
        std::function<void()> act;
        // The register the action writes; its address is where the tests put the fault and how
        // they filter the log.
        const char* name;
        // The raw value the action writes. Typing 2 into the digital gain expects 2048; picking
        // Positive for the lens polarity expects 0. It must differ from the camera's value, which
        // the refused-write test asserts.
        std::uint32_t value;
    };
    // Rebuilt on each call because the actions capture this. The rows span configs 4, 7 and 8 and
    // the panels of several slots, Kelmir panels included.
    std::vector<UnwrittenRow> UnwrittenRows()
    {
        return {
            {"digital gain 2.0", 4, 0, {}, CDlgGainOffset::IDC_DIGITAL_GAIN,
             [this] { TypeOver(CDlgGainOffset::IDC_DIGITAL_GAIN, "2"); }, go::kDigitalGain, 2048},
            {"exposure 2500", 4, 2, {{"ExposureMin", 10}, {"ExposureMax", 100000}, {"ExposureDur", 5000}}, 1501,
             [this] { TypeInto(1501, "2500"); }, "ExposureDur", 2500},
            {"binning 2x", 4, 4, {}, CDlgImage::IDC_BIN_H2, [this] { Click(CDlgImage::IDC_BIN_H2); },
             panel_names::image::kBinHorzMode, 1},
            {"TDI forward scan", 8, 2, {{"TDIMode", 0}}, 1519, [this] { Pick(1519, "Forward Scan"); }, "TDIMode", 1},
            {"fan on level 41", 4, 6, {}, CDlgTempControl::IDC_FAN_ON_LEVEL,
             [this] { TypeOver(CDlgTempControl::IDC_FAN_ON_LEVEL, "41"); }, panel_names::temperature::kFanOnLevel, 41},
            {"white balance Auto", 4, 5, {{"CCD_Type", kColourSensor}, {panel_names::white_balance::kWBMode, 3}},
             CDlgWhiteBalance::IDC_MODE, [this] { Pick(CDlgWhiteBalance::IDC_MODE, "Auto"); },
             panel_names::white_balance::kWBMode, 2},
            {"output polarity High", 4, 1, {}, CDlgOutput::IDC_OUT1_POLARITY,
             [this] { Pick(CDlgOutput::IDC_OUT1_POLARITY, "High"); }, "Out1Polarity", 1},
            {"luminance level 1000", 8, 3, {{"AECEnable", 1}, {"LumaLevel", 2048}}, CDlgAECAGC::IDC_LUMA_LEVEL,
             [this] { TypeInto(CDlgAECAGC::IDC_LUMA_LEVEL, "1000"); }, "LumaLevel", 1000},
            {"Kelmir digital gain 2.0", 7, 0, {}, CDlgGainOffsetKelmir::IDC_DIGITAL_GAIN,
             [this] { TypeOver(CDlgGainOffsetKelmir::IDC_DIGITAL_GAIN, "2"); }, go::kDigitalGain, 2048},
            {"Kelmir fine gain 2586", 7, 0, {{"GainEMACourse", 0}, {"EMGain1XA", 1700}},
             CDlgGainOffsetKelmir::kChannelIds[0].fine,
             [this] { TypeOver(CDlgGainOffsetKelmir::kChannelIds[0].fine, "2586"); }, "EMGain1XA", 2586},
            {"Kelmir DPC threshold 300", 7, 4, {}, CDlgImageKelmir::IDC_DPC_EDIT,
             [this] { TypeInto(CDlgImageKelmir::IDC_DPC_EDIT, "300"); }, "DPCThreshold", 300},
            {"lens polarity Positive", 4, 7,
             {{panel_names::lens::kActiveMount, 3}, {"CanonLensCtrlStatus", 8}, {"CanonLensPolarity", 1}},
             CDlgLensControl::IDC_LENS_POLARITY, [this] { Pick(CDlgLensControl::IDC_LENS_POLARITY, "Positive"); },
             "CanonLensPolarity", 0},
        };
    }
};

// ---- a minus typed over a selection ----

// Example failure: the '-' typed over the selected "188" is dropped, so "-50" writes +50 and
// "-512" writes +511; the analog gain's -1 dB becomes +1 dB.
TEST_F(PanelCameraValueTest, MinusTypedOverTheSelectionReachesTheCamera)
{
    ASSERT_TRUE(Open(4, 0));
    // Shown-to-raw scales for the digital offset and for Gain1A, so the expected raw values come
    // from the panel's own conversion.
    const limits_scale::LimitsScale offset = ScaleOf(go::kDigitalOffsetLimits, go::kDigitalOffset);
    const limits_scale::LimitsScale analog = ScaleOf(go::kAnalogGainLimits, "Gain1A");
    // The gain control of the first tap, which writes Gain1A.
    const int gain = CDlgGainOffset::kTapIds[0].gain;
    const struct {
        int id;
        const char* first;  ///< typed and entered before, or null
        const char* typed;
        const char* name;
        // Expected raw value, signed and 64-bit, so a negative raw can be held before it is cast
        // for WriteOf and masked for Field.
        std::int64_t raw;
        const char* shown;
    } rows[] = {
        {CDlgGainOffset::IDC_DIGITAL_OFFSET, nullptr, "-50", go::kDigitalOffset,
         limits_scale::RawFromShown(offset, -50), "-50"},
        {CDlgGainOffset::IDC_DIGITAL_OFFSET, nullptr, "-100", go::kDigitalOffset,
         limits_scale::RawFromShown(offset, -100), "-100"},
        {CDlgGainOffset::IDC_DIGITAL_OFFSET, nullptr, "-512", go::kDigitalOffset,
         limits_scale::RawFromShown(offset, -512), "-512"},
        // The analog gain starts at 0 dB: -1 dB is held there, never turned into +1 dB.
        {gain, "6", "-1", "Gain1A", limits_scale::RawFromShown(analog, 0), "0.00"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // The analog row first enters 6, so the 0 that -1 is held to is a change from the field's
        // value and exactly one write is expected.
        if (row.first)
            TypeOver(row.id, row.first);
        // Cleared after the preliminary entry, so the log holds only the frame of the value under
        // test.
        emu.ClearFrames();
        // A negative raw converts to uint32 modulo 2^32: a raw of -50 would become 4294967246. The
        // frame carries that word, and the register keeps the bits its mask selects.
        const std::vector<std::uint8_t> expected = WriteOf(row.name, static_cast<std::uint32_t>(row.raw));
        TypeOver(row.id, row.typed);
        // Exactly one frame: the signed value, with no earlier write of a positive form.
        EXPECT_EQ(WriteFrames(), Frames{expected});
        // The register keeps only the field's bits, so the expected raw is masked the same way.
        EXPECT_EQ(Field(row.name), row.raw & Reg(row.name).mask);
        // The panel shows the value as typed or, for the analog gain, the 0.00 it was held to.
        EXPECT_EQ(Shown(row.id), QString::fromLatin1(row.shown));
    }
}

// ---- a write that does not reach the camera ----

// Example failure: the camera refuses the value, the error box appears, and the panel goes on
// showing the refused value; the same value typed again then sends nothing.
TEST_F(PanelCameraValueTest, RefusedWriteLeavesTheCameraValueAndIsSentAgain)
{
    // Each row opens a new panel through Open, which also empties the frame log and the box list.
    for (const UnwrittenRow& row : UnwrittenRows()) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(Open(row.config, row.slot, row.camera));
        const QString before = Shown(row.id);
        // The raw value the camera holds before the edit; the refused write must leave it there.
        const std::int64_t held = Field(row.name);
        // Guards the row data: if the camera already held the target, a refused write could not be
        // told apart from a kept value.
        ASSERT_NE(held, row.value);
        emu::Fault refuse;
        refuse.kind = emu::FaultKind::Refuse;
        // The refusal stays on this address until it is replaced below. The write still leaves, so
        // the frame log shows it.
        emu.SetAddressFault(Reg(row.name).address, refuse);
        row.act();
        Settle();
        EXPECT_FALSE(WritesTo(row.name).empty()) << "the write left for the camera";
        EXPECT_FALSE(boxes.empty()) << "the refusal is shown";
        // Both the camera and the panel stay at the old value; a panel showing the typed value
        // would disagree with the camera.
        EXPECT_EQ(Field(row.name), held);
        EXPECT_EQ(Shown(row.id), before) << "the panel shows the camera's value";

        // A default Fault lifts the refusal, and the log is cleared so only the second attempt is
        // compared.
        emu.SetAddressFault(Reg(row.name).address, emu::Fault{});
        emu.ClearFrames();
        const std::vector<std::uint8_t> expected = WriteOf(row.name, row.value);
        // The same action again. A panel that had recorded the refused value as current would see
        // no change and send nothing.
        row.act();
        Settle();
        EXPECT_EQ(WritesTo(row.name), Frames{expected}) << "the same value again is sent again";
        // This time the camera takes the value.
        EXPECT_EQ(Field(row.name), row.value);
    }
}

// Example failure: the camera does not answer the write (the answer is lost on the channel),
// and the panel shows the value as written, or the value before as the camera's when nobody
// knows what the camera holds.
TEST_F(PanelCameraValueTest, WriteLostOnTheChannelShowsWhatTheCameraHolds)
{
    ASSERT_TRUE(Open(4, 0));
    // The text before the edit; the lost write must leave it on the panel.
    const QString before = Shown(CDlgGainOffset::IDC_DIGITAL_GAIN);
    emu::Fault silence;
    silence.kind = emu::FaultKind::Silence;
    // The write is lost; the register read back tells what the camera holds.
    emu.ScriptFault(Reg(go::kDigitalGain).address, silence);
    TypeOver(CDlgGainOffset::IDC_DIGITAL_GAIN, "2");
    Settle();
    EXPECT_FALSE(WritesTo(go::kDigitalGain).empty()) << "the write left for the camera";
    EXPECT_EQ(Shown(CDlgGainOffset::IDC_DIGITAL_GAIN), before);
    // The no-answer message may appear or not, but no other message, and no more than one, is
    // accepted.
    EXPECT_TRUE(boxes.empty() || boxes == std::vector<std::string>{"Write <DigitalGain> param to camera\n no answer"});

    // The read back is not answered either: no reading.
    emu.SetAddressFault(Reg(go::kDigitalGain).address, silence);
    // The same value is sent again, since the panel did not take 2 as the camera's gain.
    TypeOver(CDlgGainOffset::IDC_DIGITAL_GAIN, "2");
    Settle();
    // With both the write and the read back unanswered, nobody knows the gain, so the panel shows
    // kNoReading rather than either number.
    EXPECT_EQ(Shown(CDlgGainOffset::IDC_DIGITAL_GAIN), QString::fromLatin1(COptionDialog::kNoReading));

    emu.SetAddressFault(Reg(go::kDigitalGain).address, emu::Fault{});
    // Marks the link alive and online again so the edit below is sent; the offline test shows that
    // an edit on a link that is not online sends nothing.
    window->m_Link.m_bLinkAlive = 1;
    window->m_Link.GoOnline();
    emu.ClearFrames();
    TypeOver(CDlgGainOffset::IDC_DIGITAL_GAIN, "2");
    // One frame of 2048: the value typed three times is written once more now that the camera
    // answers.
    EXPECT_EQ(WritesTo(go::kDigitalGain), Frames{WriteOf(go::kDigitalGain, 2048)});
}

// Example failure: with the camera offline an edit shows as made, no frame leaves and the
// operator is told nothing.
TEST_F(PanelCameraValueTest, OfflineEditReturnsToTheCameraValueAndTellsTheOperator)
{
    for (const UnwrittenRow& row : UnwrittenRows()) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(Open(row.config, row.slot, row.camera));
        const QString before = Shown(row.id);
        // The camera fell silent: the link no longer holds it online.
        window->m_Link.m_bLinkAlive = 0;
        // m_bLinkAlive is cleared before GoOffline, as for a camera that stopped answering; the
        // order is reversed when the link comes back.
        window->m_Link.GoOffline();
        // The action runs on the open panel while the link is offline; it must be turned back on
        // the panel itself.
        row.act();
        Settle();
        // No frame at all, not just none to this register: nothing leaves while offline.
        EXPECT_TRUE(WriteFrames().empty());
        EXPECT_EQ(Shown(row.id), before);
        // Exactly one box, with the offline text.
        EXPECT_EQ(boxes, std::vector<std::string>{COptionDialog::kCameraOfflineText});

        // Back online, the same value is written.
        window->m_Link.m_bLinkAlive = 1;
        // Back online, the log is cleared so the comparison sees only the repeated action.
        window->m_Link.GoOnline();
        emu.ClearFrames();
        const std::vector<std::uint8_t> expected = WriteOf(row.name, row.value);
        row.act();
        Settle();
        // One frame of the row's value. The edit refused while offline was not taken as the
        // camera's value, so repeating it is a change.
        EXPECT_EQ(WritesTo(row.name), Frames{expected});
    }
}

// ---- the first rebuild ----

// Example failure: the link is marked online only after the panels' refresh, so every write a
// refresh makes is dropped at the first rebuild while the panel shows its result: the fine gains
// stay below the EM gain minimum, the set-point off its table, the lens uninitialised, the
// exposure beyond the camera's maximum.
TEST_F(PanelCameraValueTest, FirstRebuildSendsTheWritesOfThePanelsRefresh)
{
    namespace kelmir = panel_names::kelmir;
    namespace lens = panel_names::lens;
    // One start-up scenario: the camera's registers before the program starts, and a check of what
    // the first rebuild must have done.
    struct Row {
        const char* what;
        int config;
        CameraValues camera;
        // Runs after StartProgram and reads the start-up's log, which StartProgram does not clear
        // after settling.
        std::function<void()> check;
    };
    const Row rows[] = {
        {"Kelmir fine gain and set-point", 7, {{"EMGain1XB", 0x1000 | 5}, {kelmir::kUserTECValue, 2000}},
         [this] {
             // The first rebuild writes other registers too, so each expected frame is looked for
             // anywhere in the log rather than compared with the whole log.
             const Frames writes = WriteFrames();
             for (const auto& expected : {WriteIn("EMGain1XB", 0x1000 | 1700), WriteIn(kelmir::kUserTECValue, 2012)})
                 EXPECT_NE(std::find(writes.begin(), writes.end(), expected), writes.end());
             // The camera holds the refreshed values too. The fine gain of 5 is raised to 1700
             // with the 0x1000 bits kept, and the set-point of 2000 is moved to 2012.
             EXPECT_EQ(Field("EMGain1XB"), 0x1000 | 1700);
             EXPECT_EQ(Field(kelmir::kUserTECValue), 2012);
         }},
        {"lens initialised", 4, {{lens::kActiveMount, 3}, {"CanonLensCtrlStatus", 8}},
         [this] { EXPECT_EQ(WritesTo(lens::kInitLens), Frames{WriteIn(lens::kInitLens, 1)}); }},
        {"exposure held to the camera's maximum", 4,
         {{"AcquisitionMode", 0}, {"ExposureMin", 10}, {"ExposureMax", 100000}, {"ExposureDur", 500000}},
         [this] {
             // An exposure of 500000 against a maximum of 100000 is written back, and the camera
             // ends at the maximum.
             EXPECT_FALSE(WritesTo("ExposureDur").empty());
             EXPECT_EQ(Field("ExposureDur"), 100000);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // OpenOnCamera sets up the emulated camera for the config, and the presets are written to
        // it. StartProgram then replaces the window, so the rebuild checked is a new window's
        // first.
        window.reset();
        OpenOnCamera(row.config);
        for (const auto& [name, value] : row.camera)
            SetCameraValue(name, value);
        StartProgram();
        row.check();
    }
}

// ---- a value set elsewhere ----

// Example failure: a value set from the terminal is shown as a third value, neither the one the
// camera holds nor one the panel wrote: a gain limit below the other limit shown raised but
// never written, a width cut by a shorter period shown cut, a width too large for its 14-bit
// field shown as 16383 while the camera took 3616, a threshold shown as 4095 while the camera
// took 904.
TEST_F(PanelCameraValueTest, ValueSetElsewhereIsShownAsTheCameraHoldsIt)
{
    // A value written through the link rather than through the panel, and where the camera's
    // resulting value is checked. This is not always the register written, since a shorter period
    // cuts the width.
    struct Row {
        const char* what;
        int config;
        int slot;
        CameraValues camera;
        const char* name;
        std::int64_t value;  ///< set from elsewhere
        int id;              ///< the control that shows it
        const char* held;    ///< the parameter the camera's value is checked in
        std::int64_t stored; ///< what the camera holds afterwards
    };
    // Worked cases. AGCLimitMax 700 under a lower limit of 1000 ends as 1000. A PulsePeriod of 7
    // under a width of 20 leaves the width at 7. A width of 20000 keeps 20000 - 16384 in a 14-bit
    // field. A threshold of 5000 keeps 5000 - 4096 in 12 bits.
    const Row rows[] = {
        {"gain limit below the lower limit", 8, 3, {{"AGCEnable", 1}, {"AGCLimitMin", 1000}, {"AGCLimitMax", 1020}},
         "AGCLimitMax", 700, CDlgAECAGC::IDC_AGC_MAX, "AGCLimitMax", 1000},
        {"period shorter than the width", 4, 1, {{"PulseGran", 3}, {"PulsePeriod", 50}, {"PulseWidth", 20}},
         "PulsePeriod", 7, CDlgOutput::IDC_WIDTH, "PulseWidth", 7},
        {"AOI width beyond its field", 4, 4, {}, "MasterAOIWidth", 20000, CDlgImage::IDC_MASTER_WIDTH, "MasterAOIWidth",
         20000 & 0x3FFF},
        {"threshold beyond its field", 7, 4, {}, "DPCThreshold", 5000, CDlgImageKelmir::IDC_DPC_EDIT, "DPCThreshold",
         5000 & 0xFFF},
        {"EM gain fine value", 7, 0, {{"GainEMACourse", 0}, {"EMGain1XA", 1700}}, "EMGain1XA", 2000,
         CDlgGainOffsetKelmir::kChannelIds[0].fine, "EMGain1XA", 2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(Open(row.config, row.slot, row.camera));
        // Writes through the link directly, bypassing the panel; the call is expected to return 0.
        EXPECT_EQ(window->m_Link.SetParamIntIfOnline(row.name, row.value, true, false), 0);
        Settle();
        // The camera's value after its own limits and field width apply.
        EXPECT_EQ(Field(row.held), row.stored);
        // What the panel shows after the link write, before any explicit refresh.
        const QString shown = Shown(row.id);
        // What a refresh from the camera shows is what the panel shows already.
        panel->RefreshFromStorage();
        Settle();
        // Unchanged after RefreshFromStorage: the panel already showed what a read of the camera
        // shows.
        EXPECT_EQ(Shown(row.id), shown);
        // The refresh wrote nothing that moved the camera's value.
        EXPECT_EQ(Field(row.held), row.stored);
    }
}

// Example failure: a write frame typed in the terminal in hex sets the digital gain; the camera
// takes it and the gain panel goes on showing the gain before.
TEST_F(PanelCameraValueTest, RawWriteTypedInTheTerminalIsShownByThePanel)
{
    ASSERT_TRUE(Open(4, 0));
    // Address and shift of the digital gain field, used to build the raw frame by hand.
    const RegisterLink gain = Reg(go::kDigitalGain);
    const QString before = Shown(CDlgGainOffset::IDC_DIGITAL_GAIN);
    // The terminal's command line, found by its dialog id on the terminal window.
    auto* line = qobject_cast<QLineEdit*>(wnd::GetDlgItem(window->TerminalWindow(), CTerminal::IDC_COMMAND_LINE));
    ASSERT_NE(line, nullptr);
    line->setFocus();
    // After the fixed prefix come four hex digits of address and eight of value. 2048 << shift,
    // with a shift of 0, gives 00000800.
    QTest::keyClicks(line, QString::asprintf("0x57%04X%08X", unsigned{gain.address}, 2048u << gain.shift));
    QTest::keyClick(line, Qt::Key_Return);
    Settle();
    // ASSERT, since the rest only means something if the camera took the typed frame.
    ASSERT_EQ(Field(go::kDigitalGain), 2048);
    // The panel's update must come from the frame, not from a write of its own.
    EXPECT_EQ(WriteFrames().size(), 1u) << "the typed frame alone";
    const QString shown = Shown(CDlgGainOffset::IDC_DIGITAL_GAIN);
    // The panel updated without any explicit refresh.
    EXPECT_NE(shown, before);
    panel->RefreshFromStorage();
    Settle();
    EXPECT_EQ(Shown(CDlgGainOffset::IDC_DIGITAL_GAIN), shown) << "the panel shows the camera's gain";
}

// ---- live read-outs while the camera is away ----

// Example failure: the camera goes away (its port vanishes) and the AEC/AGC panel goes on
// showing its last exposure, gain and luminance, the white balance its last coefficients, as if
// read now, while the main window shows dashes; the AEC and AGC lamps go on saying they regulate.
// A read-out whose read the camera refuses shows 0 as if measured.
TEST_F(PanelCameraValueTest, LiveReadOutsAreDashedWhileTheCameraIsAwayAndReadWhenItIsBack)
{
    // Fires the temperature, exposure and frame-time timers by hand instead of waiting for them,
    // then lets their reads and updates settle.
    const auto poll = [this] {
        for (unsigned id : {CCorvel_5Dlg::TIMER_TEMPERATURE, CCorvel_5Dlg::TIMER_EXPOSURE, CCorvel_5Dlg::TIMER_FRAME_TIME})
            window->OnTimer(id);
        Settle();
    };
    // Per-channel ids and register names of the white balance read-outs; channels 0 to 2 are used.
    const auto& wb = CDlgWhiteBalance::kChannels;
    const struct {
        const char* what;
        int config;
        int slot;
        CameraValues camera;
        // The read-out controls compared before, during and after the faults.
        std::vector<int> ids;
        std::vector<int> lamps;  ///< state lamps that go off
        std::vector<const char*> read;  ///< the registers of the read-outs
    } rows[] = {
        {"AEC/AGC read-outs", 8, 3, {{"AECEnable", 1}, {"AGCEnable", 1}, {"Exposure", 20000}, {"LumaCurrent", 1500}},
         {CDlgAECAGC::IDC_EXPOSURE_NOW, CDlgAECAGC::IDC_GAIN_NOW, CDlgAECAGC::IDC_LUMA_NOW},
         {CDlgAECAGC::IDC_AEC_STATE, CDlgAECAGC::IDC_AGC_STATE}, {"Exposure", "AGCCurrentA", "LumaCurrent"}},
        {"white balance coefficients", 4, 5, {{"CCD_Type", kColourSensor}},
         {wb[0].currentId, wb[1].currentId, wb[2].currentId}, {}, {wb[0].current, wb[1].current, wb[2].current}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(Open(row.config, row.slot, row.camera));
        // m_bView is set on the slot before polling, and set again after reconnecting, ahead of
        // the polls that must fill the read-outs.
        window->Slot(row.slot).m_bView = true;
        poll();
        std::vector<QString> read;
        // Values read while the camera answers. Later polls must show these again, since the
        // emulated registers do not change.
        for (int id : row.ids) {
            read.push_back(Shown(id));
            EXPECT_FALSE(read.back().contains(QStringLiteral("---"))) << id;
        }

        emu::Fault refuse;
        refuse.kind = emu::FaultKind::Refuse;
        for (const char* name : row.read)
            emu.SetAddressFault(Reg(name).address, refuse);
        poll();
        // ASSERT: if the refusal had dropped the connection, the dashes below would be testing the
        // unplugged case instead.
        ASSERT_TRUE(window->Connected()) << "a refused read is an answer";
        // Each refused read-out carries dashes in its text rather than a number such as 0.
        for (int id : row.ids)
            EXPECT_TRUE(Shown(id).contains(QStringLiteral("---"))) << id << " shows " << Shown(id).toStdString();
        for (const char* name : row.read)
            emu.SetAddressFault(Reg(name).address, emu::Fault{});
        poll();
        // With the faults cleared, the next poll shows the same numbers as before.
        for (std::size_t i = 0; i < row.ids.size(); ++i)
            EXPECT_EQ(Shown(row.ids[i]), read[i]) << row.ids[i];

        // Port 0 disappears as if the camera were unplugged; the next poll finds it gone.
        emu.UnplugPort(0);
        poll();
        ASSERT_FALSE(window->Connected());
        for (int id : row.ids)
            EXPECT_TRUE(Shown(id).contains(QStringLiteral("---"))) << id << " shows " << Shown(id).toStdString();
        for (int id : row.lamps) {
            // A lamp is checked through the icon id stored as a property; IDI_STATE_OFF means it
            // no longer says it regulates.
            EXPECT_EQ(Control(id)->property(CDlgAECAGC::kIconIdProperty).toInt(), wnd::IDI_STATE_OFF) << id;
        }

        emu.ReplugPort(0);
        // The frame-time timer drives the reconnection. At most six ticks, so a window that never
        // reconnects fails the ASSERT below instead of looping.
        for (int tick = 0; tick < 6 && !window->Connected(); ++tick)
            window->OnTimer(CCorvel_5Dlg::TIMER_FRAME_TIME);
        ASSERT_TRUE(window->Connected());
        window->Slot(row.slot).m_bView = true;
        poll();
        for (std::size_t i = 0; i < row.ids.size(); ++i)
            EXPECT_EQ(Shown(row.ids[i]), read[i]) << row.ids[i];
        for (int id : row.lamps) {
            // Lamps leave the off state once the camera is back.
            EXPECT_NE(Control(id)->property(CDlgAECAGC::kIconIdProperty).toInt(), wnd::IDI_STATE_OFF) << id;
        }
    }
}


// ---- a read the camera does not answer ----

// Example failure: a refresh whose read the camera refused shows 0 (or the end of the range,
// or the choice of 0, or a clear box) as if the camera held it; once it answers again the
// field still shows the old number; or the operator's value equal to the number left in the
// field is not written.
TEST_F(PanelCameraValueTest, AFieldTheCameraDidNotAnswerShowsNoReadingUntilItAnswers)
{
    namespace im = panel_names::image;
    // kNoReading as a QString: the text numeric and edit fields show after a refused read.
    const QString dashes = QString::fromLatin1(COptionDialog::kNoReading);
    // Each row names a field and the text it shows with no reading: dashes for numbers, an empty
    // combo, 'no reading' for a check box, 'clear' for a radio group. It also gives an edit made
    // afterwards and the write that edit must cause.
    const struct {
        const char* what;
        int slot;
        CameraValues camera;
        int id;              ///< the field
        const char* name;    ///< its parameter
        QString noReading;   ///< what the field shows after a refused read
        /// The operator's edit after the camera answers again, given what the field showed
        /// before the refusal.
        std::function<void(const QString&)> act;
        std::optional<std::uint32_t> written;  ///< none: the value the camera held
        // Defaults to 4; rows for configs 7 and 8 set it as their last value.
        int config = 4;
    } rows[] = {
        {"numeric control: digital gain", 0, {{go::kDigitalGain, 2048}}, CDlgGainOffset::IDC_DIGITAL_GAIN,
         go::kDigitalGain, dashes, [this](const QString&) { TypeOver(CDlgGainOffset::IDC_DIGITAL_GAIN, "2"); }, 2048},
        {"numeric control: tap 1 gain", 0, {}, CDlgGainOffset::kTapIds[0].gain, "Gain1A", dashes,
         [this](const QString&) { TypeOver(CDlgGainOffset::kTapIds[0].gain, "0"); }, 0},
        {"slider group: brightness", 4, {{im::kTestMode, 1}, {im::kBrightnessLevel, 40}},
         CDlgImage::IDC_BRIGHTNESS_EDIT, im::kBrightnessLevel, dashes,
         [this](const QString& before) { TypeInto(CDlgImage::IDC_BRIGHTNESS_EDIT, before); }, {}},
        {"edit group: AOI width", 4, {}, CDlgImage::IDC_MASTER_WIDTH, im::kMasterAOIWidth, dashes,
         [this](const QString& before) { TypeInto(CDlgImage::IDC_MASTER_WIDTH, before); }, {}},
        {"combo: test mode", 4, {{im::kTestMode, 0}}, CDlgImage::IDC_TEST_MODE, im::kTestMode, QString(),
         [this](const QString&) { PickWithKey(CDlgImage::IDC_TEST_MODE, Qt::Key_Down); }, 0},
        {"check box: negative", 4, {{im::kNegative, 0}}, CDlgImage::IDC_NEGATIVE, im::kNegative,
         QStringLiteral("no reading"), [this](const QString&) { Click(CDlgImage::IDC_NEGATIVE); }, 1},
        {"radio group: horizontal binning", 4, {{im::kBinHorzMode, 0}}, CDlgImage::IDC_BIN_H1, im::kBinHorzMode,
         QStringLiteral("clear"), [this](const QString&) { Click(CDlgImage::IDC_BIN_H1); }, 0},
        {"numeric control: fan on level", 6, {{panel_names::temperature::kFanOnLevel, 35}},
         CDlgTempControl::IDC_FAN_ON_LEVEL, panel_names::temperature::kFanOnLevel, dashes,
         [this](const QString& before) { TypeOver(CDlgTempControl::IDC_FAN_ON_LEVEL, before.toUtf8()); }, {}},
        {"combo: fan mode", 6, {}, CDlgTempControl::IDC_FAN_MODE, panel_names::temperature::kFanMode, QString(),
         [this](const QString&) { PickWithKey(CDlgTempControl::IDC_FAN_MODE, Qt::Key_Down); }, {}},
        {"slider group: exposure", 2, {{"ExposureMin", 10}, {"ExposureMax", 100000}, {"ExposureDur", 5000}}, 1501,
         "ExposureDur", dashes, [this](const QString& before) { TypeInto(1501, before); }, {}},
        {"check box: long integration", 2, {{"FrameTimeEnable", 0}}, 1516, "FrameTimeEnable",
         QStringLiteral("no reading"), [this](const QString&) { Click(1516); }, 1},
        {"radio group: acquisition mode", 2, {{"AcquisitionMode", 0}}, 1021, "AcquisitionMode", QStringLiteral("clear"),
         [this](const QString&) { Click(1021); }, {}},
        {"numeric control: knee 1 position", 2, {{"WDRMode", 2}, {"Knee1Position", 40}}, 1682, "Knee1Position", dashes,
         [this](const QString& before) { TypeOver(1682, before.toUtf8()); }, {}},
        {"numeric control: focus step", 7, {{panel_names::lens::kActiveMount, 3}, {"CanonLensCtrlStatus", 8},
         {panel_names::lens::kFocusStepValue, 12}}, CDlgLensControl::IDC_FOCUS_STEP, panel_names::lens::kFocusStepValue,
         dashes, [this](const QString& before) { TypeOver(CDlgLensControl::IDC_FOCUS_STEP, before.toUtf8()); }, {}},
        {"combo: lens polarity", 7, {{panel_names::lens::kActiveMount, 3}, {"CanonLensCtrlStatus", 8},
         {"CanonLensPolarity", 1}}, CDlgLensControl::IDC_LENS_POLARITY, "CanonLensPolarity", QString(),
         [this](const QString&) { PickWithKey(CDlgLensControl::IDC_LENS_POLARITY, Qt::Key_Down); }, {}},
        {"numeric control: white balance red", 5,
         {{"CCD_Type", kColourSensor}, {panel_names::white_balance::kWBMode, 3}, {panel_names::white_balance::kWBRed, 300}},
         1323, panel_names::white_balance::kWBRed, dashes,
         [this](const QString& before) { TypeOver(1323, before.toUtf8()); }, {}},
        {"combo: white balance mode", 5, {{"CCD_Type", kColourSensor}, {panel_names::white_balance::kWBMode, 3}},
         CDlgWhiteBalance::IDC_MODE, panel_names::white_balance::kWBMode, QString(),
         [this](const QString&) { PickWithKey(CDlgWhiteBalance::IDC_MODE, Qt::Key_Down); }, {}},
        {"edit: luminance level", 3, {{"AECEnable", 1}, {"LumaLevel", 2048}}, CDlgAECAGC::IDC_LUMA_LEVEL, "LumaLevel",
         dashes, [this](const QString& before) { TypeInto(CDlgAECAGC::IDC_LUMA_LEVEL, before); }, {}, 8},
        {"edit: AGC lower limit", 3, {{"AGCEnable", 1}, {"AGCLimitMin", 40}, {"AGCLimitMax", 200}}, CDlgAECAGC::IDC_AGC_MIN, "AGCLimitMin",
         dashes, [this](const QString& before) { TypeInto(CDlgAECAGC::IDC_AGC_MIN, before); }, {}, 8},
        {"check box: AEC enable", 3, {{"AECEnable", 0}}, CDlgAECAGC::IDC_AEC_ENABLE, "AECEnable",
         QStringLiteral("no reading"), [this](const QString&) { Click(CDlgAECAGC::IDC_AEC_ENABLE); }, 1, 8},
        {"combo: luminance mode", 3, {{"AECEnable", 1}}, CDlgAECAGC::IDC_LUMA_MODE, "LumaMode", QString(),
         [this](const QString&) { PickWithKey(CDlgAECAGC::IDC_LUMA_MODE, Qt::Key_Down); }, {}, 8},
        {"slider group: Kelmir DPC threshold", 4, {{"DPCThreshold", 300}}, CDlgImageKelmir::IDC_DPC_EDIT, "DPCThreshold",
         dashes, [this](const QString& before) { TypeInto(CDlgImageKelmir::IDC_DPC_EDIT, before); }, {}, 7},
        {"check box: Kelmir mirror", 4, {{"MirrorEnable", 0}}, CDlgImage::IDC_MIRROR, "MirrorEnable",
         QStringLiteral("no reading"), [this](const QString&) { Click(CDlgImage::IDC_MIRROR); }, 1, 7},
        {"numeric control: Kelmir digital gain", 0, {}, CDlgGainOffsetKelmir::IDC_DIGITAL_GAIN, go::kDigitalGain, dashes,
         [this](const QString&) { TypeOver(CDlgGainOffsetKelmir::IDC_DIGITAL_GAIN, "2"); }, 2048, 7},
        {"numeric control: Kelmir fine gain", 0, {{"GainEMACourse", 0}, {"EMGain1XA", 1700}},
         CDlgGainOffsetKelmir::kChannelIds[0].fine, "EMGain1XA", dashes,
         [this](const QString& before) { TypeOver(CDlgGainOffsetKelmir::kChannelIds[0].fine, before.toUtf8()); }, {},
         7},
        {"combo: Kelmir day/night mode", 0, {}, CDlgGainOffsetKelmir::IDC_DAY_NIGHT_MODE,
         panel_names::kelmir::kDayNightMode, QString(),
         [this](const QString&) { PickWithKey(CDlgGainOffsetKelmir::IDC_DAY_NIGHT_MODE, Qt::Key_Down); }, {}, 7},
        {"slider group: strobe 1 position", 1, {{"FrameTime", 1000}, {"Strobe1Position", 120}}, 1456, "Strobe1Position", dashes,
         [this](const QString& before) { TypeInto(1456, before); }, {}},
        {"numeric control: pulse period", 1, {{"PulseGran", 0}, {"PulsePeriod", 500}}, CDlgOutput::IDC_PERIOD,
         "PulsePeriod", dashes, [this](const QString& before) { TypeOver(CDlgOutput::IDC_PERIOD, before.toUtf8()); }, {}},
        {"edit group: pulse count", 1, {{"PulseNumber", 25}}, CDlgOutput::IDC_COUNT_EDIT, "PulseNumber", dashes,
         [this](const QString& before) { TypeInto(CDlgOutput::IDC_COUNT_EDIT, before); }, {}},
        {"radio group: pulse count mode", 1, {{"PulseNumber", 25}}, CDlgOutput::IDC_SEND, "PulseNumber",
         QStringLiteral("clear"), [this](const QString&) { Click(CDlgOutput::IDC_SEND); }, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(Open(row.config, row.slot, row.camera));
        // Brought to the front before the refreshes and the operator's input, as the panel an
        // operator would be using.
        panel->raise();
        const QString answered = Shown(row.id);
        // Guards the row: a field already showing its no-reading text could not show the change.
        ASSERT_NE(answered, row.noReading);
        // The raw value the camera holds; the refusals below must leave it.
        const std::uint32_t held = static_cast<std::uint32_t>(Field(row.name));

        emu::Fault refuse;
        refuse.kind = emu::FaultKind::Refuse;
        emu.SetAddressFault(Reg(row.name).address, refuse);
        // The refresh reads the refused register and must mark the field unread.
        panel->RefreshFromStorage();
        Settle();
        EXPECT_EQ(Shown(row.id), row.noReading);
        EXPECT_TRUE(WritesTo(row.name).empty()) << "nothing is written for a value nobody read";
        // A refused read during a refresh raises no message box, unlike a refused write.
        EXPECT_TRUE(boxes.empty());
        // Only the brightness row saves a screenshot: the image panel with one field dashed.
        if (row.id == CDlgImage::IDC_BRIGHTNESS_EDIT) {
            // The picture an operator sees: the refused field dashed, its neighbours read.
            EXPECT_FALSE(panel->grab().toImage().isNull());
            SaveShot(panel, "no-reading-image");
        }

        emu.SetAddressFault(Reg(row.name).address, emu::Fault{});
        panel->RefreshFromStorage();
        Settle();
        EXPECT_EQ(Shown(row.id), answered) << "the number again once the camera answers";
        EXPECT_EQ(Field(row.name), held);

        // Refused once more; the camera answers the operator's value, also one equal to what
        // the field held before.
        emu.SetAddressFault(Reg(row.name).address, refuse);
        // The refresh under refusal leaves the field unread. The fault is lifted before the
        // operator acts, so the write can land.
        panel->RefreshFromStorage();
        Settle();
        emu.SetAddressFault(Reg(row.name).address, emu::Fault{});
        // Only the operator's write is compared.
        emu.ClearFrames();
        // Rows that retype the text shown before the refusal expect the camera's held value. For
        // example, a fan on level of 35 typed again as 35 must still be written, although it
        // equals the field's old number.
        std::uint32_t value = row.written.value_or(held);
        // Every combo row acts with Down over a list showing no choice, so the expected value is
        // item 0's data whatever written says.
        if (auto* combo = qobject_cast<QComboBox*>(Control(row.id)))
            value = combo->itemData(0).toUInt();  // Down on a list without a choice picks the first
        row.act(answered);
        Settle();
        EXPECT_EQ(WritesTo(row.name), Frames{WriteOf(row.name, value)}) << "the operator's value is written";
        // The camera holds the value within its field's mask.
        EXPECT_EQ(Field(row.name), value & Reg(row.name).mask);
        EXPECT_NE(Shown(row.id), row.noReading);
    }
}

// Example failure: a strobe position the camera did not answer is taken as 0, held in the
// range of a shorter frame time at the next tick and written; a count mode clicked while the
// pulse-count word is unread writes the mode with a count nobody read.
TEST_F(PanelCameraValueTest, OutputValuesTheCameraDidNotAnswerAreNeitherHeldNorWrittenWithAnother)
{
    // Frame time 1000 with strobe position 120 and duration 900, and a pulse count of 25.
    ASSERT_TRUE(Open(4, 1, {{"FrameTime", 1000}, {"Strobe1Position", 120}, {"Strobe1Duration", 900}, {"PulseNumber", 25}}));
    emu::Fault refuse;
    refuse.kind = emu::FaultKind::Refuse;
    // The position and count reads are refused; the duration is still read.
    emu.SetAddressFault(Reg("Strobe1Position").address, refuse);
    emu.SetAddressFault(Reg("PulseNumber").address, refuse);
    panel->RefreshFromStorage();
    Settle();
    // The frame time shrinks to 100 on the camera behind the panel's back; the live refresh below
    // sees it and holds what it read to that range.
    SetCameraValue("FrameTime", 100);
    emu.ClearFrames();
    panel->RefreshLiveValues();
    Settle();
    EXPECT_EQ(Shown(1456), QString::fromLatin1(COptionDialog::kNoReading));
    EXPECT_TRUE(WritesTo("Strobe1Position").empty()) << "a value nobody read is not held and written";
    // The read duration of 900 is held to the new frame time of 100 and written.
    EXPECT_EQ(WritesTo("Strobe1Duration"), Frames{WriteOf("Strobe1Duration", 100)}) << "a value read is held";

    // Continuous is clicked while the count word is unread: nothing is written and neither radio
    // button takes the click.
    Click(CDlgOutput::IDC_CONTINUOUS);
    Settle();
    EXPECT_TRUE(WritesTo("PulseNumber").empty());
    EXPECT_EQ(Shown(CDlgOutput::IDC_CONTINUOUS), "clear");
    EXPECT_EQ(Shown(CDlgOutput::IDC_SEND), "clear");
    EXPECT_EQ(Shown(CDlgOutput::IDC_COUNT_EDIT), QString::fromLatin1(COptionDialog::kNoReading));

    // Once the word answers, the click writes the mode with the camera's count.
    emu.SetAddressFault(Reg("PulseNumber").address, emu::Fault{});
    Click(CDlgOutput::IDC_CONTINUOUS);
    Settle();
    // The 0x10000 the continuous click adds, combined with the count 25 the camera holds.
    EXPECT_EQ(WritesTo("PulseNumber"), Frames{WriteOf("PulseNumber", 0x10000 | 25)});
    EXPECT_EQ(Shown(CDlgOutput::IDC_CONTINUOUS), "checked");
    EXPECT_EQ(Shown(CDlgOutput::IDC_COUNT_EDIT), "25");
}

// Example failure: an iris position the camera did not answer is taken as 0, so a move of the
// iris sends the step from 0 to the target and an open or close command; the position, range
// and encoder read-outs show numbers of a reading that failed.
TEST_F(PanelCameraValueTest, AnIrisPositionTheCameraDidNotAnswerMovesNothing)
{
    namespace ln = panel_names::lens;
    // Lens mount, control status and iris range as the lens panel needs them, with the iris at 16.
    ASSERT_TRUE(Open(4, 7,
                     {{ln::kActiveMount, 3}, {"CanonLensCtrlStatus", 8}, {"CanonIrisRange", (20u << 16) | (8u << 8) | 8u},
                      {ln::kIrisPosition, 16}}));
    const QString dashes = QString::fromLatin1(COptionDialog::kNoReading);
    // The iris position as shown while read; it is compared again after the faults are lifted.
    const QString position = Shown(CDlgLensControl::IDC_IRIS_EDIT);
    ASSERT_NE(position, dashes);
    emu::Fault refuse;
    refuse.kind = emu::FaultKind::Refuse;
    // The iris position and range share one register.
    emu.SetAddressFault(Reg(ln::kIrisPosition).address, refuse);
    // The focus state register is refused too. With both refused, the iris, position, encoder and
    // range read-outs show dashes.
    emu.SetAddressFault(Reg(ln::kFocusState).address, refuse);
    panel->RefreshFromStorage();
    Settle();
    for (int id : {int(CDlgLensControl::IDC_IRIS_EDIT), int(CDlgLensControl::IDC_IRIS_POSITION),
                   int(CDlgLensControl::IDC_ENCODER), int(CDlgLensControl::IDC_RANGE_MAX)}) {
        EXPECT_EQ(Shown(id), dashes) << id;
    }

    emu.SetAddressFault(Reg(ln::kIrisPosition).address, emu::Fault{});
    emu.SetAddressFault(Reg(ln::kFocusState).address, emu::Fault{});
    panel->RefreshFromStorage();
    Settle();
    // Answered again: the same iris position as before the faults.
    EXPECT_EQ(Shown(CDlgLensControl::IDC_IRIS_EDIT), position);
    EXPECT_NE(Shown(CDlgLensControl::IDC_ENCODER), dashes);

    // The camera stops answering the position just before the operator moves the iris.
    emu.SetAddressFault(Reg(ln::kIrisPosition).address, refuse);
    emu.ClearFrames();
    // Only the position is refused now. A move needs it as its starting point, so none of the
    // three step registers may be written.
    TypeInto(CDlgLensControl::IDC_IRIS_EDIT, "2.8");
    Settle();
    for (const char* name : {ln::kIrisStepValue, ln::kIrisOpenStep, ln::kIrisCloseStep}) {
        EXPECT_TRUE(WritesTo(name).empty()) << name;
    }
    // The edit shows no reading rather than the typed 2.8.
    EXPECT_EQ(Shown(CDlgLensControl::IDC_IRIS_EDIT), dashes);
}

}  // namespace

namespace {
// Example failure: a box whose refresh read failed is clicked (or Space) and the camera refuses
// the tick; the box then shows the reading stored before the failed one (a tick the camera
// holds no longer and just refused) instead of the camera's value or no reading.
TEST_F(PanelCameraValueTest, ABoxWithoutAReadingShowsNoTickTheCameraRefused)
{
    namespace im = panel_names::image;
    // Run once with a mouse click and once with Space, the two ways a box takes a tick.
    for (bool key : {false, true}) {
        SCOPED_TRACE(key ? "Space" : "click");
        // The panel reads 1, so the value it stores is a tick.
        ASSERT_TRUE(Open(4, 4, {{im::kNegative, 1}}));
        panel->raise();
        SetCameraValue(im::kNegative, 0);  // set elsewhere; the panel has not read it yet
        emu::Fault refuse;
        refuse.kind = emu::FaultKind::Refuse;
        emu.SetAddressFault(Reg(im::kNegative).address, refuse);
        panel->RefreshFromStorage();
        Settle();
        // ASSERT that the box is in its no-reading state before the operator acts.
        ASSERT_EQ(Shown(CDlgImage::IDC_NEGATIVE), "no reading");
        auto* box = qobject_cast<QCheckBox*>(Control(CDlgImage::IDC_NEGATIVE));
        ASSERT_NE(box, nullptr);
        if (key) {
            box->setFocus();
            // Space needs focus on the box; a click does not.
            QTest::keyClick(box, Qt::Key_Space);
        } else {
            Click(CDlgImage::IDC_NEGATIVE);
        }
        Settle();
        EXPECT_EQ(Shown(CDlgImage::IDC_NEGATIVE), "no reading") << "the camera refused the tick";
        // The camera keeps the 0 set elsewhere; the refused tick did not land.
        EXPECT_EQ(Field(im::kNegative), 0);

        // Once it answers, the camera's value.
        emu.SetAddressFault(Reg(im::kNegative).address, emu::Fault{});
        panel->RefreshFromStorage();
        Settle();
        // The camera's 0 shows as clear: neither the stored tick nor the refused one.
        EXPECT_EQ(Shown(CDlgImage::IDC_NEGATIVE), "clear");
    }
}
}  // namespace

namespace {
// Example failure: a pulse generator that runs, whose state the camera did not answer, is shown
// stopped (the stopped icon, a Start button); after a refused Start the same.
TEST_F(PanelCameraValueTest, APulseStateTheCameraDidNotAnswerIsNotShownStopped)
{
    // PulseEnable is 1 and the generator runs, so the button offers Stop.
    ASSERT_TRUE(Open(4, 1, {{"PulseEnable", 1}}));
    auto* icon = qobject_cast<QLabel*>(Control(CDlgOutput::IDC_PULSE_STATE));
    auto* start = qobject_cast<QAbstractButton*>(Control(CDlgOutput::IDC_START));
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(start->text(), "Stop");
    emu::Fault refuse;
    refuse.kind = emu::FaultKind::Refuse;
    emu.SetAddressFault(Reg("PulseEnable").address, refuse);
    panel->RefreshFromStorage();
    Settle();
    const QString dashes = QString::fromLatin1(COptionDialog::kNoReading);
    // No pixmap at all, with dashes as the text, while the state is unread.
    EXPECT_TRUE(icon->pixmap().isNull()) << "no stopped icon for a state nobody read";
    EXPECT_EQ(icon->text(), dashes);
    EXPECT_TRUE(WritesTo("PulseEnable").empty());

    // The operator's Start is written; refused, the state stays unread.
    Click(CDlgOutput::IDC_START);
    Settle();
    // The Start write leaves for the camera and is refused.
    EXPECT_EQ(WritesTo("PulseEnable"), Frames{WriteOf("PulseEnable", 1)});
    EXPECT_TRUE(icon->pixmap().isNull());
    EXPECT_EQ(icon->text(), dashes);

    emu.SetAddressFault(Reg("PulseEnable").address, emu::Fault{});
    panel->RefreshFromStorage();
    Settle();
    // Answered: the camera's running state shows as a Stop button, an icon and no text.
    EXPECT_EQ(start->text(), "Stop");
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_TRUE(icon->text().isEmpty());
}
}  // namespace

namespace {
// Example failure: a field whose refresh read failed is typed over and the camera refuses the
// value; the field then shows the number stored before the failed read (one the camera may
// hold no longer) instead of no reading.
TEST_F(PanelCameraValueTest, AFieldWithoutAReadingShowsNoReadingWhenTheTypedValueIsRefused)
{
    namespace im = panel_names::image;
    const QString dashes = QString::fromLatin1(COptionDialog::kNoReading);
    const struct {
        const char* what;
        int slot;
        CameraValues camera;
        int id;
        const char* name;
        std::uint32_t elsewhere;  ///< set on the camera behind the panel's back
        std::function<void()> type;
    } rows[] = {
        {"numeric control: digital gain", 0, {{go::kDigitalGain, 2048}}, CDlgGainOffset::IDC_DIGITAL_GAIN,
         go::kDigitalGain, 3072, [this] { TypeOver(CDlgGainOffset::IDC_DIGITAL_GAIN, "1.5"); }},
        {"numeric control: pulse period", 1, {{"PulseGran", 0}, {"PulsePeriod", 500}}, CDlgOutput::IDC_PERIOD,
         "PulsePeriod", 600, [this] { TypeOver(CDlgOutput::IDC_PERIOD, "700"); }},
        {"slider group: brightness", 4, {{im::kTestMode, 1}, {im::kBrightnessLevel, 40}},
         CDlgImage::IDC_BRIGHTNESS_EDIT, im::kBrightnessLevel, 50,
         [this] { TypeInto(CDlgImage::IDC_BRIGHTNESS_EDIT, "60"); }},
        {"slider group: strobe 1 position", 1, {{"FrameTime", 1000}, {"Strobe1Position", 120}}, 1456,
         "Strobe1Position", 200, [this] { TypeInto(1456, "300"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Config 4 throughout; the slot selects the panel.
        ASSERT_TRUE(Open(4, row.slot, row.camera));
        panel->raise();
        // The value shown from the panel's last successful read; the camera then moves away from
        // it.
        const QString stale = Shown(row.id);
        ASSERT_NE(stale, dashes);
        SetCameraValue(row.name, row.elsewhere);  // the panel has not read it yet
        emu::Fault refuse;
        refuse.kind = emu::FaultKind::Refuse;
        emu.SetAddressFault(Reg(row.name).address, refuse);
        panel->RefreshFromStorage();
        Settle();
        // ASSERT that the refused refresh left the field unread before the edit.
        ASSERT_EQ(Shown(row.id), dashes);

        row.type();
        Settle();
        EXPECT_FALSE(WritesTo(row.name).empty()) << "the typed value left for the camera";
        EXPECT_FALSE(boxes.empty()) << "the refusal is shown";
        EXPECT_EQ(Shown(row.id), dashes) << "the camera refused the value; " << stale.toStdString()
                                         << " is older than the read that failed";

        // Once it answers, the camera's value.
        emu.SetAddressFault(Reg(row.name).address, emu::Fault{});
        panel->RefreshFromStorage();
        Settle();
        EXPECT_NE(Shown(row.id), dashes);
        // Neither the number read before the failure nor dashes, but the camera's value set
        // elsewhere.
        EXPECT_NE(Shown(row.id), stale);
        EXPECT_EQ(Field(row.name), row.elsewhere);
    }
}
}  // namespace

namespace {
// One reading state for every control: a read the camera refused leaves its value unknown in the
// store; each control then shows no reading, nothing is computed or written from it, a click,
// step or drag does not start from it, a refused write over it shows no reading again, and once
// the camera answers again every control shows its values.
// Example failures, one per row: the unknown value is taken as 0 (a width held in [1, 0], a
// lower limit clamped against a maximum of 0, an iris step written back as 0, taps enabled by
// a balance mode nobody read, a read-out of 0x00000000), a refused write still runs the rest of
// its action, a refused pick or typed value shows the value stored before the failed read, or a
// typed value equal to the panel's placeholder 0 is not written.
class ReadingStateTest : public PanelCameraValueTest {
protected:
    // One operator scenario over reads refused at the panel's refresh, with checks made while they
    // are still refused and again after the camera answers.
    struct Row {
        const char* what;
        int config;
        int slot;
        CameraValues camera;
        std::vector<const char*> unread;  ///< reads the camera refuses at the panel's refresh
        std::function<void()> act;        ///< the operator, with those reads still refused
        std::function<void()> check;
        std::function<void()> again;      ///< after the camera answers and the panel refreshes
    };

    // Refuses every exchange with the register until Answer lifts it.
    void Refuse(const char* name)
    {
        emu::Fault refuse;
        refuse.kind = emu::FaultKind::Refuse;
        emu.SetAddressFault(Reg(name).address, refuse);
    }
    // A default Fault removes the refusal.
    void Answer(const char* name) { emu.SetAddressFault(Reg(name).address, emu::Fault{}); }

    /// The store keeps 0 for `name` from a read; then its read is refused and the camera moves
    /// to `camera` behind the panel's back, so the control shows no reading over a stored 0.
    void StoredZeroUnread(const char* name, std::uint32_t camera)
    {
        // First a read of 0, so the store holds 0; then a refused refresh marks it unread. The
        // camera then moves to `camera` and answers again, so a typed 0 must be written even
        // though it equals what is stored.
        SetCameraValue(name, 0);
        panel->RefreshFromStorage();
        Settle();
        Refuse(name);
        panel->RefreshFromStorage();
        Settle();
        SetCameraValue(name, camera);
        Answer(name);
        // Only writes made after this set-up are compared.
        emu.ClearFrames();
    }

    void Run(const Row& row)
    {
        SCOPED_TRACE(row.what);
        // An ASSERT here returns from Run only; the calling loop goes on to the next row.
        ASSERT_TRUE(Open(row.config, row.slot, row.camera));
        panel->raise();
        // The refusals go on before the refresh so it sees them; rows with an empty list set up
        // their own faults in act.
        for (const char* name : row.unread)
            Refuse(name);
        panel->RefreshFromStorage();
        Settle();
        // The refresh's writes and messages are cleared, so check sees only the effect of act.
        emu.ClearFrames();
        boxes.clear();
        row.act();
        Settle();
        row.check();
        // Answers before the final refresh, so again sees the camera's values; rows that refused
        // inside act answered there themselves.
        for (const char* name : row.unread)
            Answer(name);
        panel->RefreshFromStorage();
        Settle();
        // A second trace label tells failures in again apart from failures in check.
        SCOPED_TRACE("the camera answers again");
        if (row.again)
            row.again();
    }

    /// Shows what the camera holds in the period and width of the pulse generator.
    void ExpectPulse(const char* period, const char* width)
    {
        EXPECT_EQ(Shown(CDlgOutput::IDC_PERIOD), period);
        EXPECT_EQ(Shown(CDlgOutput::IDC_WIDTH), width);
        // The width stays usable throughout.
        EXPECT_TRUE(Control(CDlgOutput::IDC_WIDTH)->isEnabled());
    }

    /// The operator double-clicks a numeric control and types a value with Enter; a control
    /// that is not usable takes neither the click nor the keys.
    void TypeOverIfUsable(int id, const char* text)
    {
        OVNumericControl* numeric = Numeric(id);
        ASSERT_NE(numeric, nullptr) << id;
        QLineEdit* edit = numeric->edit;
        // No wait for focus and no check of the selection, unlike TypeOver. On a disabled control
        // both would fail, and the point is that the control takes nothing.
        QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() / 2, edit->height() / 2));
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        Settle();
    }

    /// The slider's thumb, where the operator grabs it.
    static QPoint ThumbOf(QSlider* slider)
    {
        // The style option is filled from the slider's state, so subControlRect places the handle
        // where it is drawn; its centre is where a press grabs the thumb.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.upsideDown = slider->invertedAppearance();
        return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    }

    // Text of an unread numeric or edit field, shared by the rows.
    const QString dashes = QString::fromLatin1(COptionDialog::kNoReading);
};

// Run takes each row over a fresh panel; a fatal failure in one row stops only that row.
TEST_F(ReadingStateTest, UnknownIsAStateOfTheValueNeverZero)
{
    namespace im = panel_names::image;
    // Time base 0, period 100 and width 40, shown as '100' and '40'.
    const CameraValues pulse = {{"PulseGran", 0}, {"PulsePeriod", 100}, {"PulseWidth", 40}};
    const Row rows[] = {
        {"output: a width typed while the period is unread is written as typed", 4, 1, pulse, {"PulsePeriod"},
         [this] { TypeOver(CDlgOutput::IDC_WIDTH, "30"); },
         [this] {
             EXPECT_EQ(Shown(CDlgOutput::IDC_PERIOD), dashes);
             // The width is written as typed: with the period unread, it is not held to any
             // period.
             EXPECT_EQ(WritesTo("PulseWidth"), Frames{WriteOf("PulseWidth", 30)});
             EXPECT_EQ(Shown(CDlgOutput::IDC_WIDTH), "30");
             // The delay shows dashes alongside the unread period.
             EXPECT_EQ(Shown(CDlgOutput::IDC_DELAY), dashes);
         },
         [this] { ExpectPulse("100", "30"); }},
        {"output: a period typed over no reading and refused shows no reading", 4, 1, pulse, {"PulsePeriod"},
         [this] { TypeOver(CDlgOutput::IDC_PERIOD, "200"); },
         [this] {
             // One refused period write. Both pulse fields stay usable, and the width keeps the 40
             // it read.
             EXPECT_EQ(WritesTo("PulsePeriod").size(), 1u);
             EXPECT_EQ(Shown(CDlgOutput::IDC_PERIOD), dashes);
             EXPECT_EQ(Shown(CDlgOutput::IDC_FREQUENCY), dashes);
             EXPECT_TRUE(Control(CDlgOutput::IDC_PERIOD)->isEnabled());
             EXPECT_TRUE(Control(CDlgOutput::IDC_WIDTH)->isEnabled());
             EXPECT_EQ(Shown(CDlgOutput::IDC_WIDTH), "40");
         },
         [this] {
             ExpectPulse("100", "40");
             EXPECT_NE(Shown(CDlgOutput::IDC_FREQUENCY), dashes);
         }},
        {"output: a refused period stops: the width is not cut, nothing is written again", 4, 1, pulse, {},
         [this] {
             // Refused inside act rather than through unread, so the refresh first reads the
             // period as 100.
             Refuse("PulsePeriod");
             TypeOver(CDlgOutput::IDC_PERIOD, "20");
             // Moving focus on from the period is a second occasion to write it; only the one
             // refused write is allowed.
             Control(CDlgOutput::IDC_GRANULARITY)->setFocus();
             Settle();
             // Answered before check and again, so both see what the camera holds.
             Answer("PulsePeriod");
         },
         [this] {
             EXPECT_EQ(WritesTo("PulsePeriod").size(), 1u);
             // The width of 40 is longer than the refused period of 20, but it is not cut, since
             // the camera's period never changed.
             EXPECT_TRUE(WritesTo("PulseWidth").empty());
             EXPECT_EQ(boxes.size(), 1u);
             EXPECT_EQ(Field("PulseWidth"), 40);
             EXPECT_EQ(Shown(CDlgOutput::IDC_PERIOD), "100");
             EXPECT_EQ(Shown(CDlgOutput::IDC_WIDTH), "40");
         },
         [this] { ExpectPulse("100", "40"); }},
        {"output: focus passing over the pulse fields writes nothing", 4, 1, pulse, {},
         [this] {
             // Focus passes through the period, the width and the granularity; a numeric control
             // gets focus on its edit.
             for (int id : {int(CDlgOutput::IDC_PERIOD), int(CDlgOutput::IDC_WIDTH), int(CDlgOutput::IDC_GRANULARITY)}) {
                 if (OVNumericControl* numeric = Numeric(id))
                     numeric->edit->setFocus();
                 else
                     Control(id)->setFocus();
                 Settle();
             }
         },
         [this] { EXPECT_TRUE(WriteFrames().empty()); },
         [this] { ExpectPulse("100", "40"); }},
        {"slider group: a click on the thumb of no reading writes nothing", 4, 4,
         {{im::kTestMode, 1}, {im::kBrightnessLevel, 1000}}, {im::kBrightnessLevel},
         [this] {
             auto* slider = qobject_cast<QSlider*>(Control(CDlgImage::IDC_BRIGHTNESS_SLIDER));
             ASSERT_NE(slider, nullptr);
             // A press on the thumb without any movement must not write a value that was never
             // read.
             const QPoint thumb = ThumbOf(slider);
             QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, thumb);
         },
         [this] {
             EXPECT_TRUE(WritesTo(im::kBrightnessLevel).empty());
             EXPECT_EQ(Shown(CDlgImage::IDC_BRIGHTNESS_EDIT), dashes);
             EXPECT_EQ(Field(im::kBrightnessLevel), 1000);
         },
         [this] { EXPECT_EQ(Shown(CDlgImage::IDC_BRIGHTNESS_EDIT), "1000"); }},
        {"slider group: an arrow key does not step from no reading", 4, 4,
         {{im::kTestMode, 1}, {im::kBrightnessLevel, 1000}}, {im::kBrightnessLevel},
         [this] {
             QWidget* slider = Control(CDlgImage::IDC_BRIGHTNESS_SLIDER);
             slider->setFocus();
             // Right would step from the current value, which is unknown.
             QTest::keyClick(slider, Qt::Key_Right);
         },
         [this] {
             EXPECT_TRUE(WritesTo(im::kBrightnessLevel).empty());
             EXPECT_EQ(Shown(CDlgImage::IDC_BRIGHTNESS_EDIT), dashes);
         },
         [this] { EXPECT_EQ(Shown(CDlgImage::IDC_BRIGHTNESS_EDIT), "1000"); }},
        {"slider group: a refused drag from no reading shows no reading", 4, 4,
         {{im::kTestMode, 1}, {im::kBrightnessLevel, 1000}}, {im::kBrightnessLevel},
         [this] {
             auto* slider = qobject_cast<QSlider*>(Control(CDlgImage::IDC_BRIGHTNESS_SLIDER));
             ASSERT_NE(slider, nullptr);
             const QPoint thumb = ThumbOf(slider);
             // A drag over a third of the slider's width to the right; the release writes once,
             // and the camera refuses it.
             corvel::test::Drag(slider, thumb, thumb + QPoint(slider->width() / 3, 0));
         },
         [this] {
             EXPECT_EQ(WritesTo(im::kBrightnessLevel).size(), 1u);
             EXPECT_EQ(Shown(CDlgImage::IDC_BRIGHTNESS_EDIT), dashes);
             // The camera still holds 1000.
             EXPECT_EQ(Field(im::kBrightnessLevel), 1000);
         },
         [this] { EXPECT_EQ(Shown(CDlgImage::IDC_BRIGHTNESS_EDIT), "1000"); }},
        {"slider group: the stored 0 typed over no reading is written once", 4, 4,
         {{im::kTestMode, 1}, {im::kBrightnessLevel, 1000}}, {},
         [this] {
             // Leaves 0 stored under no reading while the camera holds 1000.
             StoredZeroUnread(im::kBrightnessLevel, 1000);
             ASSERT_EQ(Shown(CDlgImage::IDC_BRIGHTNESS_EDIT), dashes);
             // Typing the stored 0 counts as a change, since the camera holds 1000.
             TypeInto(CDlgImage::IDC_BRIGHTNESS_EDIT, "0");
         },
         [this] {
             EXPECT_EQ(WritesTo(im::kBrightnessLevel), Frames{WriteOf(im::kBrightnessLevel, 0)});
             EXPECT_EQ(Field(im::kBrightnessLevel), 0);
             EXPECT_EQ(Shown(CDlgImage::IDC_BRIGHTNESS_EDIT), "0");
         },
         [this] { EXPECT_EQ(Shown(CDlgImage::IDC_BRIGHTNESS_EDIT), "0"); }},
        {"list: a pick from no reading that the camera refused shows no choice", 4, 4, {{im::kTestMode, 2}},
         {im::kTestMode}, [this] { PickWithKey(CDlgImage::IDC_TEST_MODE, Qt::Key_Down); },
         [this] {
             // Down over a list with no choice picks the first entry. Refused, the list shows no
             // choice and the camera keeps 2.
             EXPECT_EQ(WritesTo(im::kTestMode).size(), 1u);
             EXPECT_EQ(Shown(CDlgImage::IDC_TEST_MODE), QString());
             EXPECT_EQ(Field(im::kTestMode), 2);
         },
         [this] { EXPECT_EQ(ComboValue(CDlgImage::IDC_TEST_MODE), 2); }},
        {"radio group: a click from no reading that the camera refused checks nothing", 4, 4,
         {{im::kBinHorzMode, 1}}, {im::kBinHorzMode}, [this] { Click(CDlgImage::IDC_BIN_H1); },
         [this] {
             // One refused write, and none of the three binning buttons is checked afterwards.
             EXPECT_EQ(WritesTo(im::kBinHorzMode).size(), 1u);
             for (int id : {int(CDlgImage::IDC_BIN_H1), int(CDlgImage::IDC_BIN_H2), int(CDlgImage::IDC_BIN_H4)})
                 EXPECT_EQ(Shown(id), "clear") << id;
             EXPECT_EQ(Field(im::kBinHorzMode), 1);
         },
         [this] {
             EXPECT_EQ(Shown(CDlgImage::IDC_BIN_H1), "clear");
             // The camera's 1 shows as the second button checked.
             EXPECT_EQ(Shown(CDlgImage::IDC_BIN_H2), "checked");
         }},
        {"AEC/AGC: a lower limit typed while the upper is unread is written as typed, once", 8, 3,
         {{"AECEnable", 1}, {"ExposureMin", 10}, {"ExposureMax", 300000}, {"Exposure", 20000}, {"AECLimitMin", 100},
          {"AECLimitMax", 5000}},
         {"AECLimitMax"},
         [this] { TypeInto(CDlgAECAGC::IDC_AEC_MIN, "300"); },
         [this] {
             // 300 is written as typed, with no clamp against the unread upper limit.
             EXPECT_EQ(WritesTo("AECLimitMin"), Frames{WriteOf("AECLimitMin", 300)});
             EXPECT_EQ(Field("AECLimitMin"), 300);
             EXPECT_EQ(Shown(CDlgAECAGC::IDC_AEC_MAX), dashes);
             EXPECT_TRUE(WritesTo("AECLimitMax").empty());
         },
         [this] {
             EXPECT_EQ(Shown(CDlgAECAGC::IDC_AEC_MIN), "300");
             EXPECT_EQ(Shown(CDlgAECAGC::IDC_AEC_MAX), "5000");
         }},
        {"AEC/AGC: a lower gain limit typed while the upper is unread is written as typed, once", 8, 3,
         {{"AGCEnable", 1}, {"AGCLimitMin", 100}, {"AGCLimitMax", 900}}, {"AGCLimitMax"},
         [this] { TypeInto(CDlgAECAGC::IDC_AGC_MIN, "10"); },
         [this] {
             // The typed 10 becomes a raw 284, which reads back as 9.99. There is one write, and
             // no write to the upper limit.
             EXPECT_EQ(WritesTo("AGCLimitMin"), Frames{WriteOf("AGCLimitMin", 284)});
             EXPECT_EQ(Field("AGCLimitMin"), 284);
             EXPECT_EQ(Shown(CDlgAECAGC::IDC_AGC_MAX), dashes);
             EXPECT_TRUE(WritesTo("AGCLimitMax").empty());
         },
         [this] {
             EXPECT_EQ(Shown(CDlgAECAGC::IDC_AGC_MIN), "9.99");
             EXPECT_NE(Shown(CDlgAECAGC::IDC_AGC_MAX), dashes);
         }},
        {"AEC/AGC: a lower exposure marker dropped while the upper limit is unread is written where it was dropped",
         8, 3,
         {{"AECEnable", 1}, {"ExposureMin", 10}, {"ExposureMax", 300000}, {"Exposure", 20000}, {"AECLimitMin", 100},
          {"AECLimitMax", 5000}},
         {"AECLimitMax"},
         [this] {
             // The exposure dual slider, whose marker 1 is the lower limit.
             CDualSlider* slider = static_cast<CDlgAECAGC*>(panel)->AecSlider();
             ASSERT_NE(slider, nullptr);
             const ctl::SRect& r = slider->marker1Rect;
             // The centre of the lower marker's rect, dragged 20 px to the right.
             const QPoint from((r.left + r.right) / 2, (r.top + r.bottom) / 2);
             corvel::test::Drag(slider, from, from + QPoint(20, 0));
         },
         [this] {
             const Frames writes = WritesTo("AECLimitMin");
             ASSERT_EQ(writes.size(), 1u);
             const QString shown = Shown(CDlgAECAGC::IDC_AEC_MIN);
             EXPECT_GT(shown.toInt(), 100) << "moved right of the camera's 100";
             // The frame carries the number the field shows, so the drop point and the write
             // agree.
             EXPECT_EQ(writes[0], WriteOf("AECLimitMin", shown.toUInt()));
             EXPECT_EQ(Field("AECLimitMin"), shown.toInt());
             EXPECT_TRUE(WritesTo("AECLimitMax").empty());
         },
         [this] { EXPECT_EQ(Shown(CDlgAECAGC::IDC_AEC_MAX), "5000"); }},
        {"AEC/AGC: the marker of an upper limit nobody read is not shown and takes no drag", 8, 3,
         {{"AECEnable", 1}, {"ExposureMin", 10}, {"ExposureMax", 300000}, {"Exposure", 20000}, {"AECLimitMin", 100},
          {"AECLimitMax", 5000}},
         {"AECLimitMax"},
         [this] {
             CDualSlider* slider = static_cast<CDlgAECAGC*>(panel)->AecSlider();
             ASSERT_NE(slider, nullptr);
             // A screenshot of the slider with its upper marker unread.
             SaveShot(panel, "no-reading-aec-limit");
             // Marker 2 is the upper limit; a drag from where it would sit must move nothing.
             const ctl::SRect& r = slider->marker2Rect;
             const QPoint from((r.left + r.right) / 2, (r.top + r.bottom) / 2);
             corvel::test::Drag(slider, from, from - QPoint(30, 0));
         },
         [this] {
             CDualSlider* slider = static_cast<CDlgAECAGC*>(panel)->AecSlider();
             // Marker 2 has no reading, while marker 1 keeps its own.
             EXPECT_FALSE(slider->HasReading(2));
             EXPECT_TRUE(slider->HasReading(1));
             EXPECT_TRUE(WritesTo("AECLimitMax").empty());
             EXPECT_TRUE(WritesTo("AECLimitMin").empty());
             EXPECT_EQ(Shown(CDlgAECAGC::IDC_AEC_MAX), dashes);
             EXPECT_EQ(Shown(CDlgAECAGC::IDC_AEC_MIN), "100");
         },
         [this] {
             EXPECT_TRUE(static_cast<CDlgAECAGC*>(panel)->AecSlider()->HasReading(2));
             EXPECT_EQ(Shown(CDlgAECAGC::IDC_AEC_MAX), "5000");
         }},
        {"lens: an iris move while the step is unread does not write a step back", 4, 7,
         {{panel_names::lens::kActiveMount, 3}, {"CanonLensCtrlStatus", 8},
          {"CanonIrisRange", (20u << 16) | (8u << 8) | 8u}, {panel_names::lens::kIrisPosition, 16},
          {panel_names::lens::kIrisStepValue, 5}},
         {panel_names::lens::kIrisStepValue},
         [this] {
             // The step register answers again for the move itself.
             Answer(panel_names::lens::kIrisStepValue);
             // The move to 2.8 writes the step register for the move itself.
             TypeInto(CDlgLensControl::IDC_IRIS_EDIT, "2.8");
         },
         [this] {
             const Frames steps = WritesTo(panel_names::lens::kIrisStepValue);
             ASSERT_EQ(steps.size(), 1u) << "the move's own step only";
             // The move's step is not 0, a value nobody read.
             EXPECT_NE(steps[0], WriteOf(panel_names::lens::kIrisStepValue, 0));
             // The step field still shows no reading.
             EXPECT_EQ(Shown(CDlgLensControl::IDC_IRIS_STEP), dashes);
         },
         [this] { EXPECT_NE(Shown(CDlgLensControl::IDC_IRIS_STEP), dashes); }},
        {"Kelmir image: a refused binning change leaves the AOI as it is", 7, 4,
         {{im::kBinHorzMode, 0}, {im::kHorFrameSizeMin, 16}, {im::kHorFrameSizeMax, 640},
          {im::kMasterAOIHorOffset, 100}, {im::kMasterAOIWidth, 200}},
         {},
         [this] {
             // The binning is read as 0 and only then refused, so the click on the second button
             // is a real change.
             Refuse(im::kBinHorzMode);
             Click(CDlgImage::IDC_BIN_H2);
             Settle();
             Answer(im::kBinHorzMode);
         },
         [this] {
             EXPECT_EQ(WritesTo(im::kBinHorzMode).size(), 1u);
             EXPECT_EQ(boxes.size(), 1u);
             // None of the four AOI registers is written after the refused binning.
             for (const char* name : {im::kMasterAOIHorOffset, im::kMasterAOIWidth, im::kSlaveAOIHorOffset,
                                      im::kSlaveAOIWidth})
                 EXPECT_TRUE(WritesTo(name).empty()) << name;
             EXPECT_EQ(Shown(CDlgImage::IDC_MASTER_HOFF), "100");
             EXPECT_EQ(Shown(CDlgImage::IDC_MASTER_WIDTH), "200");
             // The first button stays checked: the camera's 0.
             EXPECT_EQ(Shown(CDlgImage::IDC_BIN_H1), "checked");
         },
         [this] {
             EXPECT_EQ(Shown(CDlgImage::IDC_MASTER_HOFF), "100");
             EXPECT_EQ(Shown(CDlgImage::IDC_MASTER_WIDTH), "200");
             EXPECT_EQ(Shown(CDlgImage::IDC_BIN_H1), "checked");
         }},
        {"gain/offset: while the tap balance mode is unread no more taps than in every mode", 4, 0,
         {{"TapsAllowed", 2}, {go::kActiveTaps, 2}, {go::kTBMode, 0}}, {go::kTBMode},
         [] {},
         [this] {
             // The tap balance list shows no choice. Only the first tap's gain stays enabled; taps
             // 2 to 4 and both Link boxes are disabled.
             EXPECT_EQ(Shown(CDlgGainOffset::IDC_TB_MODE), QString());
             EXPECT_TRUE(Control(CDlgGainOffset::kTapIds[0].gain)->isEnabled());
             for (int tap = 1; tap < 4; ++tap)
                 EXPECT_FALSE(Control(CDlgGainOffset::kTapIds[tap].gain)->isEnabled()) << tap;
             EXPECT_FALSE(Control(CDlgGainOffset::IDC_LINK_GAIN)->isEnabled());
             EXPECT_FALSE(Control(CDlgGainOffset::IDC_LINK_OFFSET)->isEnabled());
         },
         [this] {
             // Not balanced: both active taps and their Link boxes.
             EXPECT_EQ(ComboValue(CDlgGainOffset::IDC_TB_MODE), 0);
             // With mode 0 read, the second tap and the Link boxes come back.
             EXPECT_TRUE(Control(CDlgGainOffset::kTapIds[1].gain)->isEnabled());
             EXPECT_TRUE(Control(CDlgGainOffset::IDC_LINK_GAIN)->isEnabled());
         }},
        {"gain/offset: a tap balance mode that becomes unread elsewhere takes back the taps it enabled", 4, 0,
         {{"TapsAllowed", 2}, {go::kActiveTaps, 2}, {go::kTBMode, 0}}, {},
         [this] {
             // Before the refusal, the second tap is enabled.
             ASSERT_TRUE(Control(CDlgGainOffset::kTapIds[1].gain)->isEnabled());
             // The terminal (or a script's end) reads the mode and the camera refuses it.
             Refuse(go::kTBMode);
             std::int64_t mode = 0;
             // A read through the link, outside the panel's refresh, which is refused; GetParamInt
             // returns nonzero for it. check runs before Run's refresh, so the panel reacted to
             // this read alone.
             EXPECT_NE(window->m_Link.GetParamInt(go::kTBMode, &mode), 0);
             Answer(go::kTBMode);
         },
         [this] {
             EXPECT_EQ(Shown(CDlgGainOffset::IDC_TB_MODE), QString());
             EXPECT_TRUE(Control(CDlgGainOffset::kTapIds[0].gain)->isEnabled());
             EXPECT_FALSE(Control(CDlgGainOffset::kTapIds[1].gain)->isEnabled());
             EXPECT_FALSE(Control(CDlgGainOffset::IDC_LINK_GAIN)->isEnabled());
         },
         [this] { EXPECT_TRUE(Control(CDlgGainOffset::kTapIds[1].gain)->isEnabled()); }},
        {"Kelmir image: while the binning is unread the AOI is not editable", 7, 4,
         {{im::kBinHorzMode, 0}, {im::kBinVertMode, 0}}, {im::kBinHorzMode},
         [] {},
         [this] {
             for (int id : {int(CDlgImage::IDC_BIN_H1), int(CDlgImage::IDC_BIN_H2), int(CDlgImage::IDC_BIN_H4)})
                 EXPECT_EQ(Shown(id), "clear") << id;
             EXPECT_FALSE(Control(CDlgImage::IDC_MASTER_WIDTH)->isEnabled());
             EXPECT_FALSE(Control(CDlgImage::IDC_MASTER_HOFF)->isEnabled());
         },
         [this] {
             EXPECT_EQ(Shown(CDlgImage::IDC_BIN_H1), "checked");
             EXPECT_TRUE(Control(CDlgImage::IDC_MASTER_WIDTH)->isEnabled());
         }},
        {"list: a correction switched off over an unread switch and refused shows no choice", 7, 4,
         {{im::kFFCSelect, 1}, {im::kFFCEnable, 1}}, {im::kFFCEnable},
         [this] { PickWithKey(CDlgImage::IDC_FFC, Qt::Key_Home); },
         [this] {
             // Home picks the first item. The one frame carries 0 and is refused, so the camera
             // keeps 1.
             EXPECT_EQ(WritesTo(im::kFFCEnable), Frames{WriteOf(im::kFFCEnable, 0)});
             EXPECT_EQ(Shown(CDlgImage::IDC_FFC), QString());
             EXPECT_EQ(Field(im::kFFCEnable), 1);
         },
         [this] { EXPECT_EQ(ComboValue(CDlgImage::IDC_FFC), 1); }},
        {"radio group: an acquisition mode clicked over no reading and refused checks nothing", 4, 2,
         {{"AcquisitionMode", 0}}, {"AcquisitionMode"},
         [this] { Click(1022); },
         [this] {
             // Clicking the second button writes 1. Refused, neither button is checked and the
             // camera keeps 0.
             EXPECT_EQ(WritesTo("AcquisitionMode"), Frames{WriteOf("AcquisitionMode", 1)});
             EXPECT_EQ(Shown(1021), "clear");
             EXPECT_EQ(Shown(1022), "clear");
             EXPECT_EQ(Field("AcquisitionMode"), 0);
         },
         [this] { EXPECT_EQ(Shown(1021), "checked"); }},
        {"numeric control: a knee position typed over no reading and refused shows no reading", 4, 2,
         {{"WDRMode", 2}, {"Knee1Position", 40}}, {"Knee1Position"},
         [this] { TypeOver(1682, "50"); },
         [this] {
             EXPECT_EQ(WritesTo("Knee1Position").size(), 1u);
             EXPECT_EQ(Shown(1682), dashes);
         },
         [this] { EXPECT_EQ(Shown(1682), "40"); }},
        {"gain/offset: a one-time balance whose first write is refused stops", 4, 0,
         {{"TapsAllowed", 2}, {go::kActiveTaps, 2}, {go::kTBMode, 1}}, {},
         [this] {
             auto* combo = qobject_cast<QComboBox*>(Control(CDlgGainOffset::IDC_TB_MODE));
             ASSERT_NE(combo, nullptr);
             // The item whose data is 2. Picking it first writes 0, which is refused.
             const int once = combo->findData(2);
             ASSERT_GE(once, 0);
             Refuse(go::kTBMode);
             PickItem(combo, combo->itemText(once));
             Settle();
             Answer(go::kTBMode);
         },
         [this] {
             EXPECT_EQ(WritesTo(go::kTBMode), Frames{WriteOf(go::kTBMode, 0)}) << "nothing after the refused 0";
             EXPECT_EQ(boxes.size(), 1u);
             // The camera keeps mode 1.
             EXPECT_EQ(Field(go::kTBMode), 1);
         },
         [this] { EXPECT_EQ(ComboValue(CDlgGainOffset::IDC_TB_MODE), 1); }},
        {"acquisition: an arrow key does not step the frame time from no reading", 4, 2,
         {{"FrameTimeEnable", 1}, {"FrameTimeAbsolute", 1000}}, {"FrameTimeAbsolute"},
         [this] {
             // The frame-time slider, enabled although its value is unread.
             QWidget* slider = Control(1511);
             ASSERT_TRUE(slider->isEnabled());
             slider->setFocus();
             // Left then Right; neither may step from the unknown value.
             QTest::keyClick(slider, Qt::Key_Left);
             QTest::keyClick(slider, Qt::Key_Right);
         },
         [this] {
             EXPECT_TRUE(WritesTo("FrameTimeAbsolute").empty());
             // The frame-time field still shows dashes.
             EXPECT_EQ(Shown(1512), dashes);
             EXPECT_EQ(Field("FrameTimeAbsolute"), 1000);
         },
         [this] { EXPECT_EQ(Shown(1512), "1000"); }},
        {"edit group: the stored 0 typed over no reading is written once", 4, 4, {{im::kMasterAOIHorOffset, 100}},
         {},
         [this] {
             // Stored 0 under no reading, with the camera holding 100.
             StoredZeroUnread(im::kMasterAOIHorOffset, 100);
             ASSERT_EQ(Shown(CDlgImage::IDC_MASTER_HOFF), dashes);
             TypeInto(CDlgImage::IDC_MASTER_HOFF, "0");
         },
         [this] {
             EXPECT_EQ(WritesTo(im::kMasterAOIHorOffset), Frames{WriteOf(im::kMasterAOIHorOffset, 0)});
             EXPECT_EQ(Field(im::kMasterAOIHorOffset), 0);
             EXPECT_EQ(Shown(CDlgImage::IDC_MASTER_HOFF), "0");
         },
         [this] { EXPECT_EQ(Shown(CDlgImage::IDC_MASTER_HOFF), "0"); }},
        {"numeric control: the stored 0 typed over no reading is written once", 4, 6,
         {{panel_names::temperature::kFanOnLevel, 35}}, {},
         [this] {
             // Stored 0 under no reading, with the camera holding 35.
             StoredZeroUnread(panel_names::temperature::kFanOnLevel, 35);
             ASSERT_EQ(Shown(CDlgTempControl::IDC_FAN_ON_LEVEL), dashes);
             TypeOver(CDlgTempControl::IDC_FAN_ON_LEVEL, "0");
         },
         [this] {
             EXPECT_EQ(WritesTo(panel_names::temperature::kFanOnLevel),
                       Frames{WriteOf(panel_names::temperature::kFanOnLevel, 0)});
             EXPECT_EQ(Field(panel_names::temperature::kFanOnLevel), 0);
             EXPECT_EQ(Shown(CDlgTempControl::IDC_FAN_ON_LEVEL), "0");
         },
         [this] { EXPECT_EQ(Shown(CDlgTempControl::IDC_FAN_ON_LEVEL), "0"); }},
        {"numeric control: a level typed over no reading and refused shows no reading", 4, 6,
         {{panel_names::temperature::kFanOnLevel, 35}}, {panel_names::temperature::kFanOnLevel},
         [this] { TypeOver(CDlgTempControl::IDC_FAN_ON_LEVEL, "41"); },
         [this] {
             // One refused write of 41, then dashes; the camera's 35 shows once it is read.
             EXPECT_EQ(WritesTo(panel_names::temperature::kFanOnLevel).size(), 1u);
             EXPECT_EQ(Shown(CDlgTempControl::IDC_FAN_ON_LEVEL), dashes);
         },
         [this] { EXPECT_EQ(Shown(CDlgTempControl::IDC_FAN_ON_LEVEL), "35"); }},
        {"numeric control: a white balance coefficient typed over no reading and refused shows no reading", 4, 5,
         {{"CCD_Type", kColourSensor}, {panel_names::white_balance::kWBMode, 3}, {panel_names::white_balance::kWBRed, 300}},
         {panel_names::white_balance::kWBRed},
         [this] { TypeOver(1323, "310"); },
         [this] {
             EXPECT_EQ(WritesTo(panel_names::white_balance::kWBRed).size(), 1u);
             EXPECT_EQ(Shown(1323), dashes);
         },
         [this] { EXPECT_EQ(Shown(1323), "300"); }},
        {"numeric control: a lens focus step typed over no reading and refused shows no reading", 4, 7,
         {{panel_names::lens::kActiveMount, 3}, {"CanonLensCtrlStatus", 8}, {panel_names::lens::kFocusStepValue, 12}},
         {panel_names::lens::kFocusStepValue},
         [this] { TypeOver(CDlgLensControl::IDC_FOCUS_STEP, "20"); },
         [this] {
             EXPECT_EQ(WritesTo(panel_names::lens::kFocusStepValue).size(), 1u);
             EXPECT_EQ(Shown(CDlgLensControl::IDC_FOCUS_STEP), dashes);
         },
         [this] { EXPECT_EQ(Shown(CDlgLensControl::IDC_FOCUS_STEP), "12"); }},
        {"list: a lens polarity picked over no reading and refused shows no choice", 4, 7,
         {{panel_names::lens::kActiveMount, 3}, {"CanonLensCtrlStatus", 8}, {"CanonLensPolarity", 1}},
         {"CanonLensPolarity"},
         [this] { PickWithKey(CDlgLensControl::IDC_LENS_POLARITY, Qt::Key_Down); },
         [this] {
             EXPECT_EQ(WritesTo("CanonLensPolarity").size(), 1u);
             EXPECT_EQ(Shown(CDlgLensControl::IDC_LENS_POLARITY), QString());
             EXPECT_EQ(Field("CanonLensPolarity"), 1);
         },
         [this] { EXPECT_EQ(ComboValue(CDlgLensControl::IDC_LENS_POLARITY), 1); }},
        {"Kelmir gain: a digital gain typed over no reading and refused shows no reading", 7, 0,
         {{go::kDigitalGain, 2048}}, {go::kDigitalGain},
         [this] { TypeOver(CDlgGainOffsetKelmir::IDC_DIGITAL_GAIN, "1.5"); },
         [this] {
             EXPECT_EQ(WritesTo(go::kDigitalGain).size(), 1u);
             EXPECT_EQ(Shown(CDlgGainOffsetKelmir::IDC_DIGITAL_GAIN), dashes);
         },
         [this] { EXPECT_NE(Shown(CDlgGainOffsetKelmir::IDC_DIGITAL_GAIN), dashes); }},
        {"Kelmir gain: a set-point typed over no reading and refused shows no reading", 7, 0,
         {{panel_names::kelmir::kCCDTemperatureMode, 4},
          {panel_names::kelmir::kUserTECValue, static_cast<std::uint32_t>(*kelmir_gain::CelsiusToTecRaw(20))}},
         {panel_names::kelmir::kUserTECValue},
         [this] {
             // With the preset temperature mode, the set-point field is enabled.
             ASSERT_TRUE(Control(CDlgGainOffsetKelmir::IDC_USER_TEC)->isEnabled());
             TypeOver(CDlgGainOffsetKelmir::IDC_USER_TEC, "25");
         },
         [this] {
             // The frame carries CelsiusToTecRaw(25), the panel's own conversion of the typed 25.
             EXPECT_EQ(WritesTo(panel_names::kelmir::kUserTECValue),
                       Frames{WriteOf(panel_names::kelmir::kUserTECValue, *kelmir_gain::CelsiusToTecRaw(25))});
             EXPECT_EQ(Shown(CDlgGainOffsetKelmir::IDC_USER_TEC), dashes);
         },
         [this] { EXPECT_EQ(Shown(CDlgGainOffsetKelmir::IDC_USER_TEC).toDouble(), 20.0); }},
        {"Kelmir gain: while the coarse choice is unread the fine value shows no reading, a typed one is not written",
         7, 0, {{"GainEMACourse", 0}, {"EMGain1XA", 1700}}, {"GainEMACourse"},
         [this] {
             // With the coarse choice unread, the fine field has no preset to show.
             EXPECT_EQ(Shown(CDlgGainOffsetKelmir::kChannelIds[0].fine), dashes) << "no preset of a choice nobody read";
             TypeOver(CDlgGainOffsetKelmir::kChannelIds[0].fine, "2000");
         },
         [this] {
             EXPECT_TRUE(WriteFrames().empty()) << "no preset to write the fine value into";
             EXPECT_EQ(Shown(CDlgGainOffsetKelmir::kChannelIds[0].fine), dashes);
             EXPECT_EQ(Field("EMGain1XA"), 1700);
         },
         [this] { EXPECT_EQ(Shown(CDlgGainOffsetKelmir::kChannelIds[0].fine), "1700"); }},
        {"Kelmir gain: a fine value typed over no reading and refused shows no reading", 7, 0,
         {{"GainEMACourse", 0}, {"EMGain1XA", 1700}}, {"EMGain1XA"},
         [this] { TypeOver(CDlgGainOffsetKelmir::kChannelIds[0].fine, "2000"); },
         [this] {
             EXPECT_EQ(WritesTo("EMGain1XA").size(), 1u);
             EXPECT_EQ(Shown(CDlgGainOffsetKelmir::kChannelIds[0].fine), dashes);
             EXPECT_EQ(Field("EMGain1XA"), 1700);
         },
         [this] { EXPECT_EQ(Shown(CDlgGainOffsetKelmir::kChannelIds[0].fine), "1700"); }},
        {"Kelmir gain: while the temperature mode is unread the set-point is not editable", 7, 0,
         {{panel_names::kelmir::kCCDTemperatureMode, 4}}, {panel_names::kelmir::kCCDTemperatureMode}, [] {},
         [this] { EXPECT_FALSE(Control(CDlgGainOffsetKelmir::IDC_USER_TEC)->isEnabled()); },
         [this] { EXPECT_TRUE(Control(CDlgGainOffsetKelmir::IDC_USER_TEC)->isEnabled()); }},
        {"output: strobe positions read while the frame time is unread show the camera's values", 4, 1,
         {{"FrameTime", 1000}, {"Strobe1Position", 120}}, {"FrameTime"}, [] {},
         [this] {
             // The position is shown as read, not held against a frame time nobody read, and
             // nothing is written.
             EXPECT_EQ(Shown(1456), "120");
             EXPECT_TRUE(WriteFrames().empty());
         },
         [this] { EXPECT_EQ(Shown(1456), "120"); }},
        {"acquisition: a trigger type nobody read enables no software trigger", 4, 2,
         {{"TriggerType", 4}, {"AcquisitionMode", 1}}, {"TriggerType"},
         [this] { Click(1473); },
         [this] {
             // The trigger type list shows no choice and button 1473 stays disabled, so the click
             // writes no TriggerSoft.
             EXPECT_EQ(Shown(1469), QString());
             EXPECT_FALSE(Control(1473)->isEnabled());
             EXPECT_TRUE(WritesTo("TriggerSoft").empty());
         },
         [this] { EXPECT_TRUE(Control(1473)->isEnabled()); }},
        {"acquisition: a WDR mode nobody read enables no knee", 4, 2, {{"WDRMode", 2}, {"Knee1Position", 40}},
         {"WDRMode"},
         [this] { TypeOverIfUsable(1682, "50"); },
         [this] {
             // With the WDR mode unread the knee field is disabled, and TypeOverIfUsable leaves
             // the camera's 40.
             EXPECT_EQ(Shown(1517), QString());
             EXPECT_FALSE(Control(1682)->isEnabled());
             EXPECT_TRUE(WritesTo("Knee1Position").empty());
             EXPECT_EQ(Field("Knee1Position"), 40);
         },
         [this] {
             EXPECT_TRUE(Control(1682)->isEnabled());
             EXPECT_EQ(Shown(1682), "40");
         }},
        {"output: over a pulse-count word nobody read the count is usable, written with the camera's mode", 4, 1,
         {{"PulseNumber", 0x10019}}, {"PulseNumber"},
         [this] {
             ASSERT_EQ(Shown(CDlgOutput::IDC_COUNT_EDIT), dashes);
             // Answered before typing, so the count's write is built on the camera's own word.
             Answer("PulseNumber");
             TypeInto(CDlgOutput::IDC_COUNT_EDIT, "30");
         },
         [this] {
             // 0x10000 | 30: the camera's continuous mode is kept, with the typed count.
             EXPECT_EQ(WritesTo("PulseNumber"), Frames{WriteOf("PulseNumber", 0x10000 | 30)});
             EXPECT_EQ(Shown(CDlgOutput::IDC_COUNT_EDIT), "30");
             EXPECT_FALSE(Control(CDlgOutput::IDC_COUNT_EDIT)->isEnabled()) << "the camera's mode is continuous";
         },
         [this] {
             EXPECT_EQ(Shown(CDlgOutput::IDC_CONTINUOUS), "checked");
             EXPECT_FALSE(Control(CDlgOutput::IDC_COUNT_EDIT)->isEnabled());
         }},
        {"output: a period typed while the time base is unread is not written in another step", 4, 1,
         {{"PulseGran", 1}, {"PulsePeriod", 50}, {"PulseWidth", 20}}, {"PulseGran"},
         [this] { TypeOver(CDlgOutput::IDC_PERIOD, "300"); },
         [this] {
             // With the time base unread, the typed 300 is not written, and both fields show
             // dashes.
             EXPECT_TRUE(WritesTo("PulsePeriod").empty());
             EXPECT_TRUE(WritesTo("PulseWidth").empty());
             EXPECT_EQ(Shown(CDlgOutput::IDC_PERIOD), dashes);
             // Once answered, a period of 50 and a width of 20 at time base 1 show as 500 and 200.
             EXPECT_EQ(Shown(CDlgOutput::IDC_WIDTH), dashes);
         },
         [this] { ExpectPulse("500", "200"); }},
        {"output: a time base picked while the period is unread shows no period nobody read", 4, 1, pulse,
         {"PulsePeriod"},
         [this] { PickWithKey(CDlgOutput::IDC_GRANULARITY, Qt::Key_Down); },
         [this] {
             // Down moves the time base from 0 to 1; the period stays unread and unwritten.
             EXPECT_EQ(WritesTo("PulseGran"), Frames{WriteOf("PulseGran", 1)});
             EXPECT_TRUE(WritesTo("PulsePeriod").empty());
             EXPECT_TRUE(WritesTo("PulseWidth").empty());
             EXPECT_EQ(Shown(CDlgOutput::IDC_PERIOD), dashes);
             // The read width of 40 at time base 1 shows as 400, just as a period of 50 shows as
             // 500.
             EXPECT_EQ(Shown(CDlgOutput::IDC_WIDTH), "400") << "the camera's 40 counts on the new step";
             for (int id : {int(CDlgOutput::IDC_GRANULARITY), int(CDlgOutput::IDC_PERIOD), int(CDlgOutput::IDC_WIDTH)})
                 EXPECT_TRUE(Control(id)->isEnabled()) << id;
         },
         [this] { ExpectPulse("1000", "400"); }},
        {"Kelmir gain: a day/night mode nobody read enables neither group", 7, 0,
         {{panel_names::kelmir::kDayNightMode, 0}, {"GainA2", 1000}}, {panel_names::kelmir::kDayNightMode},
         [this] { TypeOverIfUsable(CDlgGainOffsetKelmir::kChannelIds[0].dayGain, "12"); },
         [this] {
             // With the day/night mode unread, the day gain, the night gain and the threshold are
             // all disabled, so the typed 12 reaches no register.
             EXPECT_EQ(Shown(CDlgGainOffsetKelmir::IDC_DAY_NIGHT_MODE), QString());
             for (int id : {CDlgGainOffsetKelmir::kChannelIds[0].dayGain, CDlgGainOffsetKelmir::kChannelIds[0].nightGain,
                            int(CDlgGainOffsetKelmir::IDC_DAY_NIGHT_THRESHOLD)})
                 EXPECT_FALSE(Control(id)->isEnabled()) << id;
             EXPECT_TRUE(WritesTo("GainA2").empty());
             EXPECT_EQ(Field("GainA2"), 1000);
         },
         [this] {
             EXPECT_TRUE(Control(CDlgGainOffsetKelmir::kChannelIds[0].dayGain)->isEnabled());
             // With mode 0 read, the day gain is enabled and the night gain is not.
             EXPECT_FALSE(Control(CDlgGainOffsetKelmir::kChannelIds[0].nightGain)->isEnabled());
         }},
        {"white balance: a Manual mode picked over no reading and refused enables no coefficient", 4, 5,
         {{"CCD_Type", kColourSensor}, {panel_names::white_balance::kWBMode, 2},
          {panel_names::white_balance::kWBRed, 300}},
         {panel_names::white_balance::kWBMode},
         [this] {
             // Manual is picked and refused; then a coefficient is typed, if the control is
             // usable.
             Pick(CDlgWhiteBalance::IDC_MODE, "Manual");
             TypeOverIfUsable(1323, "310");
         },
         [this] {
             EXPECT_EQ(WritesTo(panel_names::white_balance::kWBMode).size(), 1u);
             EXPECT_EQ(Shown(CDlgWhiteBalance::IDC_MODE), QString());
             EXPECT_FALSE(Control(1323)->isEnabled());
             EXPECT_TRUE(WritesTo(panel_names::white_balance::kWBRed).empty());
         },
         [this] {
             // The camera's mode 2 shows as Auto, under which the coefficient stays disabled.
             EXPECT_EQ(Shown(CDlgWhiteBalance::IDC_MODE), "Auto");
             EXPECT_FALSE(Control(1323)->isEnabled());
         }},
        {"Kelmir gain: a preset read-out the camera refused shows no reading, never 0x00000000", 7, 0,
         {{"EMGain20XC", 0x2123}}, {},
         [this] {
             // Debug info is turned on before the live refresh reads the preset words.
             panel->SetShowDebugInfo(true);
             Settle();
             Refuse("EMGain20XC");
             panel->RefreshLiveValues();
             Settle();
         },
         [this] {
             // The third text of preset 4 shows dashes for the refused EMGain20XC.
             EXPECT_EQ(Shown(CDlgGainOffsetKelmir::kPresetIds[4].texts[2]), dashes);
             Answer("EMGain20XC");
             panel->RefreshLiveValues();
             Settle();
             // The preset 0x2123 written as eight hex digits.
             EXPECT_EQ(Shown(CDlgGainOffsetKelmir::kPresetIds[4].texts[2]), "0x00002123");
             // The camera goes away: no read-out keeps its number.
             panel->ClearLiveValues();
             Settle();
             EXPECT_EQ(Shown(CDlgGainOffsetKelmir::kPresetIds[4].texts[2]), dashes);
         },
         [this] {
             panel->RefreshLiveValues();
             Settle();
             EXPECT_EQ(Shown(CDlgGainOffsetKelmir::kPresetIds[4].texts[2]), "0x00002123");
         }},
        {"main window: a camera temperature the camera refused shows no reading, never 0.0", 7, 0, {}, {},
         [this] {
             // The camera and its cooler share a register: the camera's read alone is refused.
             emu::Fault refuse;
             refuse.kind = emu::FaultKind::Refuse;
             // Per the expectation below, only the camera's part of the temperature text goes
             // unread; the other part still reads.
             emu.ScriptFault(Reg("Temperature").address, refuse);
             window->OnTimer(CCorvel_5Dlg::TIMER_TEMPERATURE);
             Settle();
         },
         [this] {
             const std::string& shown = window->m_CameraInfo.temperature;
             // rfind from position 0 tests that the text starts with kNoReading followed by ' / '.
             EXPECT_EQ(shown.rfind(std::string(COptionDialog::kNoReading) + " / ", 0), 0u) << shown;
         },
         [this] {
             window->OnTimer(CCorvel_5Dlg::TIMER_TEMPERATURE);
             Settle();
             // On the next tick, kNoReading appears nowhere in the text.
             EXPECT_EQ(window->m_CameraInfo.temperature.find(COptionDialog::kNoReading), std::string::npos);
         }},
    };
    // Rows run in order, each on its own panel from Open.
    for (const Row& row : rows)
        Run(row);
}
}  // namespace
