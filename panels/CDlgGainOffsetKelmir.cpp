/*
 * The Kelmir "Gain & Offset" panel. It builds template 226 in code, reads the camera's words into
 * optional readings, shows each through a scale and writes each committed edit back. It also
 * follows changes made elsewhere and shows preset and ADC registers as debug read-outs. Day and
 * night tap rows share one gain scale and one offset scale; each row points at its Link box state,
 * which DoDataExchange fills. A refresh runs ReloadValues, fills and listens to the lists, sets
 * the controls up once (later it only redraws them), then marks unread controls, exchanges data
 * and updates enabling. Commits, notices and enabling all work on this shared state.
 */
#include "panels/CDlgGainOffsetKelmir.h"

#include "camera/CameraLink.h"
#include "camera/ParamDefinition.h"
#include "controls/OVNumericControl.h"
#include "controls/WindowIds.h"
#include "orvmisc/OrvParam.h"
#include "orvmisc/OrvParamStorage.h"
#include "panels/PanelTemplate.h"
#include "panels/ScaledNumeric.h"

#include <QCheckBox>
#include <QLabel>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace names = panel_names::kelmir;
namespace go = panel_names::gain_offset;
using limits_scale::LimitsScale;
using panel_template::Item;
using panel_template::Kind;

// Control ids of the four channels, in the field order of ChannelIds. AddAnalogGroup, Template226,
// OnPreInitDialog, OnCommand and UpdateEnabling all find their controls through this table, so an
// id changed here reaches all of them.
const CDlgGainOffsetKelmir::ChannelIds CDlgGainOffsetKelmir::kChannelIds[kChannels] = {
    {1573, 1577, 1583, 1589, 1632, 1593},
    {1574, 1578, 1584, 1590, 1623, 1594},
    {1575, 1579, 1587, 1591, 1631, 1597},
    {1576, 1580, 1588, 1592, 1630, 1598},
};

// One row per preset, in the order of kPresetLabels: the row's group box id, then two sets of four
// per-channel ids for the channel captions and the register texts.
const CDlgGainOffsetKelmir::PresetRowIds CDlgGainOffsetKelmir::kPresetIds[kPresets] = {
    {1451, {1447, 1448, 1449, 1450}, {1457, 1458, 1459, 1460}},
    {1465, {1461, 1462, 1463, 1464}, {1470, 1471, 1472, 1473}},
    {1478, {1474, 1475, 1476, 1477}, {1483, 1484, 1485, 1486}},
    {1491, {1487, 1488, 1489, 1490}, {1496, 1497, 1498, 1499}},
    {1504, {1500, 1501, 1502, 1503}, {1509, 1510, 1511, 1512}},
    {1517, {1513, 1514, 1515, 1516}, {1522, 1523, 1524, 1525}},
};

// Ids of the ADC read-out texts, indexed by ADC channel n, as Template226 places them and
// DoDataExchange fills them from m_adcTexts.
const int CDlgGainOffsetKelmir::kAdcTextIds[kelmir_gain::kAdcChannels] = {1505, 1506, 1507, 1508, 1519, 1520,
                                                                         1531, 1532, 1521, 1526, 1527, 1528};

namespace {

// ---- template 226 (dialog units) ----
constexpr int kWidth = 302;
// Vertical distance between channel rows. In an analog group, channel 3 sits at 72 + 22 + 3 * 15 =
// 139.
constexpr int kRowPitch = 15;
constexpr int kNumericHeight = 12;
constexpr int kComboHeight = 13;
// Top edges of the analog groups, the EM gain and TEC groups, and the debug area. The EM box ends
// at 182 + 92 = 274, just above the debug area at 280.
constexpr int kAnalogTop = 72;
constexpr int kEmTop = 182;
constexpr int kRegTop = 280;

const char* const kChannelLabels[CDlgGainOffsetKelmir::kChannels] = {"#1", "#2", "#3", "#4"};
// Indexed by preset row r; RefreshLiveValues passes the same r to PresetName, and FinePreset
// passes the coarse register's value there.
const char* const kPresetLabels[CDlgGainOffsetKelmir::kPresets] = {"1X", "5X", "10X", "15X", "20X", "User"};

/// One analog group (" Analog Day" or " Analog Night") at x: its gain and offset boxes with
/// four channels each and their Link boxes.
void AddAnalogGroup(std::vector<Item>& items, int x, bool day)
{
    using K = CDlgGainOffsetKelmir;
    // Each group is 146 wide; the night group starts at 152, just right of the day group ending at
    // 150.
    items.push_back({0, Kind::Group, day ? " Analog Day" : " Analog Night", x, kAnalogTop, 146, 104});
    for (const bool gain : {true, false}) {
        // The gain box (67 wide) starts 4 in, the offset box 75 in, leaving 4 between them.
        const int left = x + (gain ? 4 : 75);
        items.push_back({0, Kind::Group, gain ? " Gain " : " Offset ", left, kAnalogTop + 10, 67, 90});
        for (int c = 0; c < K::kChannels; ++c) {
            const K::ChannelIds& ids = K::kChannelIds[c];
            // The same loop serves all four rows; day and gain choose which column of kChannelIds
            // this control takes.
            const int id = day ? (gain ? ids.dayGain : ids.dayOffset) : (gain ? ids.nightGain : ids.nightOffset);
            const int y = kAnalogTop + 22 + c * kRowPitch;
            items.push_back({0, Kind::Static, kChannelLabels[c], left + 5, y + 1, 12, 10});
            items.push_back({id, Kind::Numeric, nullptr, left + 18, y, 45, kNumericHeight});
        }
        const int link = day ? (gain ? K::IDC_DAY_LINK_GAIN : K::IDC_DAY_LINK_OFFSET)
                             : (gain ? K::IDC_NIGHT_LINK_GAIN : K::IDC_NIGHT_LINK_OFFSET);
        // The Link box sits at 72 + 84 = 156, below the last channel row (139 plus its 12 height).
        items.push_back({link, Kind::Check, gain ? "Link Gain" : "Link Offset", left + 5, kAnalogTop + 84, 60, 10});
    }
}

// The whole template 226 as a list of items; ids not 0 are the ones the panel later looks up
// through Control().
std::vector<Item> Template226()
{
    using K = CDlgGainOffsetKelmir;
    std::vector<Item> items = {
        {0, Kind::Group, " Digital ", 4, 4, 294, 30},
        {0, Kind::Static, "Gain", 10, 16, 19, 10},
        {K::IDC_DIGITAL_GAIN, Kind::Numeric, nullptr, 30, 15, 60, kNumericHeight},
        {0, Kind::Static, "Offset", 98, 16, 25, 10},
        {K::IDC_DIGITAL_OFFSET, Kind::Numeric, nullptr, 124, 15, 56, kNumericHeight},
        {0, Kind::Static, "Tap Balance", 188, 16, 46, 10},
        {K::IDC_TB_MODE, Kind::Combo, nullptr, 236, 15, 56, kComboHeight},
        {0, Kind::Static, "Day / Night Mode", 10, 44, 64, 10},
        {K::IDC_DAY_NIGHT_MODE, Kind::Combo, nullptr, 76, 43, 64, kComboHeight},
        {0, Kind::Static, "Day / Night Threshold", 152, 44, 82, 10},
        {K::IDC_DAY_NIGHT_THRESHOLD, Kind::Numeric, nullptr, 236, 43, 56, kNumericHeight},
    };
    // Day group at the left, night group beside it at 152.
    AddAnalogGroup(items, 4, true);
    AddAnalogGroup(items, 152, false);

    // EM gain: coarse list and fine value per channel, Sync and Link beside them.
    items.push_back({K::IDC_EM_GAIN_BOX, Kind::Group, "EM Gain", 4, kEmTop, 196, 92});
    // The caption over the coarse lists.
    items.push_back({0, Kind::Static, "Course", 26, kEmTop + 11, 46, 10});
    items.push_back({0, Kind::Static, "Fine", 80, kEmTop + 11, 46, 10});
    for (int c = 0; c < K::kChannels; ++c) {
        const int y = kEmTop + 22 + c * kRowPitch;
        items.push_back({0, Kind::Static, kChannelLabels[c], 10, y + 1, 12, 10});
        items.push_back({K::kChannelIds[c].coarse, Kind::Combo, nullptr, 26, y, 48, kComboHeight});
        items.push_back({K::kChannelIds[c].fine, Kind::Numeric, nullptr, 80, y, 50, kNumericHeight});
    }
    // Sync sits beside channel #1's row and Link Gain beside channel #2's row.
    items.push_back({K::IDC_SYNC, Kind::Check, "Sync", 138, kEmTop + 22, 56, 10});
    items.push_back({K::IDC_FINE_LINK_GAIN, Kind::Check, "Link Gain", 138, kEmTop + 22 + kRowPitch, 56, 10});

    // The cooler.
    items.push_back({0, Kind::Group, "TEC", 204, kEmTop, 94, 92});
    items.push_back({0, Kind::Static, "Temperature", 210, kEmTop + 11, 80, 10});
    items.push_back({K::IDC_TEMPERATURE_MODE, Kind::Combo, nullptr, 210, kEmTop + 21, 80, kComboHeight});
    items.push_back({0, Kind::Static, "User Value", 210, kEmTop + 38, 80, 10});
    items.push_back({K::IDC_USER_TEC, Kind::Numeric, nullptr, 210, kEmTop + 48, 56, kNumericHeight});
    items.push_back({0, Kind::Static, "TEC Mode", 210, kEmTop + 64, 80, 10});
    items.push_back({K::IDC_TEC_MODE, Kind::Combo, nullptr, 210, kEmTop + 74, 80, kComboHeight});

    // Debug info: the preset registers, row by row, and the ADC read-outs below them.
    items.push_back({K::IDC_REG_VALUES, Kind::Group, " Reg Values", 4, kRegTop, 294, 224});
    for (int r = 0; r < K::kPresets; ++r) {
        const int y = kRegTop + 10 + r * 24;
        const K::PresetRowIds& row = K::kPresetIds[r];
        // Each preset row gets its own box, 24 apart, holding four caption and text pairs.
        items.push_back({row.box, Kind::Group, kPresetLabels[r], 10, y, 282, 22});
        for (int c = 0; c < K::kChannels; ++c) {
            // Columns 69 apart: channel #4's caption starts at 223 and its text spans 236 to 290,
            // inside the 282-wide row box.
            const int x = 16 + c * 69;
            items.push_back({row.labels[c], Kind::Static, kChannelLabels[c], x, y + 10, 12, 10});
            // Placeholder text until DoDataExchange copies m_presetTexts in.
            items.push_back({row.texts[c], Kind::Static, "0x00000000", x + 13, y + 10, 54, 10});
        }
    }
    // With kRegTop 280 and six presets this is 280 + 10 + 144 + 2 = 436.
    const int adcTop = kRegTop + 10 + K::kPresets * 24 + 2;
    items.push_back({0, Kind::Group, "ADC Regs", 10, adcTop, 282, 62});
    for (int n = 0; n < kelmir_gain::kAdcChannels; ++n) {
        // Four read-outs per column, columns 92 apart. For example n = 5 lands in column 1 (x =
        // 108), second line (y = adcTop + 23).
        const int x = 16 + (n / 4) * 92;
        const int y = adcTop + 11 + (n % 4) * 12;
        items.push_back({0, Kind::Static, kelmir_gain::AdcLabel(n), x, y, 40, 10});
        // Empty until DoDataExchange copies m_adcTexts in.
        items.push_back({K::kAdcTextIds[n], Kind::Static, "", x + 41, y, 46, 10});
    }
    return items;
}

constexpr int kMargin = 8;         // pixels below the group box that ends the panel
constexpr int kPopupWidth = 38;    // the pop-up slider's width, also in debug mode
constexpr int kPopupShift = 39;    // the pop-up opens this far right of the control's left edge
constexpr int kUserTecChoice = 4;  // "User" of the temperature modes

/// The identity over lo..hi: controls that show the register's own value.
LimitsScale Identity(double lo, double hi)
{
    // Only the shown range and the raw flag are set; every other field keeps its default. The
    // threshold, fine and user TEC controls are given their values unconverted, without
    // ShownFromRaw.
    LimitsScale scale;
    scale.shownMin = lo;
    scale.shownMax = hi;
    scale.raw = true;
    return scale;
}

}  // namespace

// Looks the parameter name up in names::kChannels by channel, choosing among the four registers by
// the row's day and gain flags.
const char* CDlgGainOffsetKelmir::TapRow::Name(int channel) const
{
    const names::ChannelNames& n = names::kChannels[channel];
    return day ? (gain ? n.dayGain : n.dayOffset) : (gain ? n.nightGain : n.nightOffset);
}

// Each coarse list pairs its channel's parameter name with that channel's combo id.
CDlgGainOffsetKelmir::CDlgGainOffsetKelmir(QWidget* pMainWnd, CCameraLink* pStorage)
    : COptionDialog(IDD, pMainWnd, pStorage),
      m_coarse{ComboParam{names::kChannels[0].coarse, kChannelIds[0].coarse},
               ComboParam{names::kChannels[1].coarse, kChannelIds[1].coarse},
               ComboParam{names::kChannels[2].coarse, kChannelIds[2].coarse},
               ComboParam{names::kChannels[3].coarse, kChannelIds[3].coarse}}
{
    // The fields are filled in order: no controls or readings yet, the shared scale and line, the
    // address of the Link state DoDataExchange fills, gain, then day. Day and night rows point at
    // the same scale and line objects.
    m_dayGain = {{}, {}, &m_gainScale, &m_gainLine, &m_dayLinkGain, true, true};
    m_dayOffset = {{}, {}, &m_offsetScale, &m_offsetLine, &m_dayLinkOffset, false, true};
    m_nightGain = {{}, {}, &m_gainScale, &m_gainLine, &m_nightLinkGain, true, false};
    m_nightOffset = {{}, {}, &m_offsetScale, &m_offsetLine, &m_nightLinkOffset, false, false};
}

CDlgGainOffsetKelmir::~CDlgGainOffsetKelmir()
{
    // No notice may reach the half-destroyed panel, and no control keeps a scale of it.
    OrvParamStorage::ForgetListener(this);
    for (TapRow* row : {&m_dayGain, &m_dayOffset, &m_nightGain, &m_nightOffset})
        for (OVNumericControl* control : row->controls)
            scaled_numeric::ForgetScale(control);
    for (OVNumericControl* control : m_fineControls)
        scaled_numeric::ForgetScale(control);
    for (OVNumericControl* control : {m_digitalGain, m_digitalOffset, m_threshold, m_userTec})
        scaled_numeric::ForgetScale(control);
}

// ---- building ----

void CDlgGainOffsetKelmir::BuildTemplate()
{
    // Built at full height (kRegTop + 228 = 508), debug area included; OnPreInitDialog then
    // shrinks the panel by hiding that area.
    const std::vector<Item> items = Template226();
    panel_template::Build(this, items, kWidth, kRegTop + 228);
}

// Runs after the template exists and caches the numeric controls by id. The casts hold only while
// these ids are Numeric items in Template226.
bool CDlgGainOffsetKelmir::OnPreInitDialog()
{
    auto numeric = [this](int id) { return static_cast<OVNumericControl*>(Control(id)); };
    m_digitalGain = numeric(IDC_DIGITAL_GAIN);
    m_digitalOffset = numeric(IDC_DIGITAL_OFFSET);
    m_threshold = numeric(IDC_DAY_NIGHT_THRESHOLD);
    m_userTec = numeric(IDC_USER_TEC);
    for (int c = 0; c < kChannels; ++c) {
        m_dayGain.controls[c] = numeric(kChannelIds[c].dayGain);
        m_dayOffset.controls[c] = numeric(kChannelIds[c].dayOffset);
        m_nightGain.controls[c] = numeric(kChannelIds[c].nightGain);
        m_nightOffset.controls[c] = numeric(kChannelIds[c].nightOffset);
        m_fineControls[c] = numeric(kChannelIds[c].fine);
    }
    // Every Link box and Sync start ticked, so taps and coarse lists move together until the
    // operator unticks them.
    for (int id : {IDC_DAY_LINK_GAIN, IDC_DAY_LINK_OFFSET, IDC_NIGHT_LINK_GAIN, IDC_NIGHT_LINK_OFFSET, IDC_SYNC,
                   IDC_FINE_LINK_GAIN})
        static_cast<QCheckBox*>(Control(id))->setChecked(true);
    SetShowDebugInfo(false);
    return true;
}

void CDlgGainOffsetKelmir::DoDataExchange(bool save)
{
    // Before the template's controls exist there is nothing to exchange.
    if (!Control(IDC_SYNC))
        return;
    for (ComboParam* combo : {&m_dayNightMode, &m_tbMode, &m_powerControl, &m_ccdTemperatureMode})
        combo->Exchange(save);
    for (ComboParam& combo : m_coarse)
        combo.Exchange(save);
    // Each check box paired with the int that holds its state; Linked, OnFineCommitted and the
    // Sync code read those ints, not the boxes.
    const std::pair<int, int*> checks[] = {{IDC_DAY_LINK_GAIN, &m_dayLinkGain},     {IDC_DAY_LINK_OFFSET, &m_dayLinkOffset},
                                           {IDC_NIGHT_LINK_GAIN, &m_nightLinkGain}, {IDC_NIGHT_LINK_OFFSET, &m_nightLinkOffset},
                                           {IDC_SYNC, &m_sync},                     {IDC_FINE_LINK_GAIN, &m_fineLinkGain}};
    for (const auto& [id, state] : checks) {
        auto* box = static_cast<QCheckBox*>(Control(id));
        if (save)
            *state = box->isChecked() ? 1 : 0;
        else
            box->setChecked(*state != 0);
    }
    if (save)
        return;  // the read-outs are only shown
    // Flat index r * kChannels + c: preset 2, channel 1 is text 9.
    for (int r = 0; r < kPresets; ++r)
        for (int c = 0; c < kChannels; ++c)
            static_cast<QLabel*>(Control(kPresetIds[r].texts[c]))
                ->setText(QString::fromStdString(m_presetTexts[r * kChannels + c]));
    for (int n = 0; n < kelmir_gain::kAdcChannels; ++n)
        static_cast<QLabel*>(Control(kAdcTextIds[n]))->setText(QString::fromStdString(m_adcTexts[n]));
}

// ---- reading the camera ----

_OrvStParam CDlgGainOffsetKelmir::Record(const char* name) const
{
    // Zeroed first: a name the catalogue lacks must not inherit another parameter's limits.
    _OrvStParam record{};
    // Fills the record only for a defined name; otherwise the zeroed record stays.
    IsParamDefined(name, &record);
    return record;
}

std::int64_t CDlgGainOffsetKelmir::ReadInt(const char* name, bool* read)
{
    std::int64_t value = 0;
    // GetParamInt returns 0 when the camera answered; any other result leaves the value unused and
    // reports not read.
    const bool answered = m_pStorage->GetParamInt(name, &value) == 0;
    if (read)
        *read = answered;
    return answered ? value : 0;
}

const char* CDlgGainOffsetKelmir::FinePreset(int channel) const
{
    // A coarse register outside 1x..User names no preset.
    const Reading coarse = KnownValue(m_coarse[channel].m_pszName);
    // The coarse value is the preset row passed to PresetName, which RefreshLiveValues also uses
    // as the row index.
    return coarse ? kelmir_gain::PresetName(static_cast<int>(*coarse), channel) : nullptr;
}

bool CDlgGainOffsetKelmir::UserTecMode() const
{
    // An unread mode compares unequal to the "User" choice, so the user set-point counts as not in
    // use.
    return KnownValue(names::kCCDTemperatureMode) == Reading(kUserTecChoice);
}

Reading CDlgGainOffsetKelmir::ReadFine(int channel)
{
    // Without a preset there is nothing to read.
    const char* preset = FinePreset(channel);
    if (!preset)
        return std::nullopt;
    bool read = false;
    const std::int64_t word = ReadInt(preset, &read);
    // The preset word holds more than the fine value; FineOf takes the fine part out of it.
    return read ? Reading(kelmir_gain::FineOf(word)) : std::nullopt;
}

void CDlgGainOffsetKelmir::ShowFine(int channel)
{
    // The control shows the fine value, or the no-reading mark while it is unknown.
    if (const Reading& fine = m_fine[channel])
        scaled_numeric::Show(m_fineControls[channel], static_cast<double>(*fine));
    else
        scaled_numeric::ShowNoReading(m_fineControls[channel]);
}

void CDlgGainOffsetKelmir::ReloadValues()
{
    // CanRefresh gates this reload as it does RefreshFromStorage.
    if (!CanRefresh())
        return;
    // A list whose value the camera did not answer selects no item.
    const auto readChoice = [this](ComboParam& combo) {
        bool read = false;
        const std::int64_t value = ReadInt(combo.m_pszName, &read);
        combo.SetRead(read ? Reading(value) : std::nullopt);
    };
    readChoice(m_dayNightMode);
    // This ReadInt gives an empty Reading when the camera did not answer; none of these reads
    // touches a control.
    m_dayNightThreshold = m_pStorage->ReadInt(names::kDayNightThreshold);
    for (int c = 0; c < kChannels; ++c)
        readChoice(m_coarse[c]);
    // The number of active taps decides in UpdateEnabling which channels can be edited.
    m_activeTaps = GetActiveTaps(*m_pStorage);
    readChoice(m_tbMode);
    m_digitalGainRaw = m_pStorage->ReadInt(go::kDigitalGain);
    m_digitalOffsetRaw = m_pStorage->ReadInt(go::kDigitalOffset);
    for (int c = 0; c < kChannels; ++c) {
        m_dayGain.raw[c] = m_pStorage->ReadInt(m_dayGain.Name(c));
        m_nightGain.raw[c] = m_pStorage->ReadInt(m_nightGain.Name(c));
        m_fine[c] = ReadFine(c);
    }
    for (int c = 0; c < kChannels; ++c) {
        m_dayOffset.raw[c] = m_pStorage->ReadInt(m_dayOffset.Name(c));
        m_nightOffset.raw[c] = m_pStorage->ReadInt(m_nightOffset.Name(c));
    }
    readChoice(m_powerControl);
    readChoice(m_ccdTemperatureMode);
    m_userTecRaw = m_pStorage->ReadInt(names::kUserTECValue);
}

QRect CDlgGainOffsetKelmir::PopupRect(const OVNumericControl* control) const
{
    return scaled_numeric::PopupRectFor(control, kPopupWidth, kPopupShift);
}

void CDlgGainOffsetKelmir::WriteTap(const TapRow& row, int channel)
{
    // A tap whose word is unknown is not written, so a linked move never sends a value that was
    // never read.
    if (const Reading& raw = row.raw[static_cast<std::size_t>(channel)])
        WriteParamInt(row.Name(channel), *raw);
}

void CDlgGainOffsetKelmir::WriteFine(int channel)
{
    const char* preset = FinePreset(channel);
    // With no preset or no fine value there is nothing to write; the value is dropped and the
    // control shows the no-reading mark.
    if (!preset || !m_fine[channel]) {
        m_fine[channel].reset();
        ShowFine(channel);
        return;
    }
    // PresetWord builds the preset register's word from the channel and the fine value.
    WriteParamInt(preset, kelmir_gain::PresetWord(channel, *m_fine[channel]));
}

void CDlgGainOffsetKelmir::RaiseFineToMinimum()
{
    // The EM gain minimum cut to an integer. For example, with a minimum of 10, a read fine value
    // of 3 is set to 10 and written; unknown values and channels without a preset are left as they
    // are.
    const auto minimum = static_cast<std::int64_t>(m_fineScale.shownMin);
    for (int c = 0; c < kChannels; ++c) {
        if (m_fine[c] && *m_fine[c] < minimum && FinePreset(c)) {
            m_fine[c] = minimum;
            WriteFine(c);
        }
    }
}

int CDlgGainOffsetKelmir::SnapUserTecValue(std::int64_t raw, bool write)
{
    // Every caller shows the returned celsius of the row SnapUserTec picks for raw.
    const kelmir_gain::TecRow row = kelmir_gain::SnapUserTec(raw);
    // A set-point the camera did not answer is not replaced by a row.
    if (write && m_userTecRaw && row.raw != *m_userTecRaw) {
        m_userTecRaw = row.raw;
        WriteParamInt(names::kUserTECValue, row.raw);
    }
    return row.celsius;
}

// Runs once per panel, from the first RefreshFromStorage, after ReloadValues has filled the
// readings.
void CDlgGainOffsetKelmir::SetupControls()
{
    // Digital gain and offset, as on the other gain panel, with spin steps not rounded.
    const auto setupDigital = [this](OVNumericControl* control, const char* name, const char* limitsName,
                                     LimitsScale& scale, OVLinearScale& line, Reading& raw, bool gain) {
        // Display limits come from the limits parameter and the raw range from the register
        // itself; MakeLimitsScale maps between them.
        const limits_scale::DisplayLimits limits = limits_scale::DisplayLimitsOf(Record(limitsName));
        scale = limits_scale::MakeLimitsScale(limits, limits_scale::RawRangeOf(Record(name)));
        // Only gain gets spin steps. Offset, and gain over a raw scale, take the integer flag;
        // only gain over a scaled range gets three decimals.
        const int spinSteps = gain ? limits_scale::SpinStepsOf(limits, false) : 0;
        scaled_numeric::Setup(control, this, line, scale, limits_scale::ShownFromRaw(scale, raw.value_or(0)),
                              spinSteps, !gain || scale.raw, PopupRect(control),
                              gain && !scale.raw ? QStringLiteral("%.3f") : QString());
        // BindReading ties the register's name to its control and reading, so the control can be
        // marked unread by name.
        BindReading(name, scaled_numeric::UnreadBinding(control, raw), control);
    };
    setupDigital(m_digitalGain, go::kDigitalGain, go::kDigitalGainLimits, m_digitalGainScale, m_digitalGainLine,
                 m_digitalGainRaw, true);
    setupDigital(m_digitalOffset, go::kDigitalOffset, go::kDigitalOffsetLimits, m_digitalOffsetScale,
                 m_digitalOffsetLine, m_digitalOffsetRaw, false);

    // One analog gain and one analog offset scale, from channel A's day registers, serve both groups.
    const limits_scale::DisplayLimits gainLimits = limits_scale::DisplayLimitsOf(Record(go::kAnalogGainLimits));
    // Every day and night gain control uses channel A's day gain register range, and every offset
    // control uses channel A's day offset range.
    m_gainScale = limits_scale::MakeLimitsScale(gainLimits, limits_scale::RawRangeOf(Record(m_dayGain.Name(0))));
    m_offsetScale = limits_scale::MakeLimitsScale(limits_scale::DisplayLimitsOf(Record(go::kAnalogOffsetLimits)),
                                                  limits_scale::RawRangeOf(Record(m_dayOffset.Name(0))));
    const int gainSteps = limits_scale::SpinStepsOf(gainLimits, false);
    for (TapRow* row : {&m_dayGain, &m_dayOffset, &m_nightGain, &m_nightOffset}) {
        for (int c = 0; c < kChannels; ++c) {
            OVNumericControl* control = row->controls[c];
            // Unknown readings start at the value shown for 0; ShowUnread then covers them with
            // the no-reading mark.
            scaled_numeric::Setup(control, this, *row->line, *row->scale,
                                  limits_scale::ShownFromRaw(*row->scale, row->raw[c].value_or(0)),
                                  row->gain ? gainSteps : 0, !row->gain || row->scale->raw, PopupRect(control));
            BindReading(row->Name(c), scaled_numeric::UnreadBinding(control, row->raw[c]), control);
        }
    }

    // The threshold shows its raw word over the register's own range.
    const limits_scale::RawRange thresholdRange = limits_scale::RawRangeOf(Record(names::kDayNightThreshold));
    // The threshold's limits are its register's raw min and max.
    m_thresholdScale = Identity(thresholdRange.min, thresholdRange.max);
    scaled_numeric::Setup(m_threshold, this, m_thresholdLine, m_thresholdScale,
                          static_cast<double>(m_dayNightThreshold.value_or(0)), 0, true, PopupRect(m_threshold));
    BindReading(names::kDayNightThreshold, scaled_numeric::UnreadBinding(m_threshold, m_dayNightThreshold),
                m_threshold);

    // The fine values over the EM gain limits; a value below them is raised and written.
    const _OrvStParam emLimits = Record(names::kEMGainLimits);
    // The fine scale comes from the EM gain limits record; a name missing from the catalogue gives
    // 0..0 (see Record).
    m_fineScale = Identity(static_cast<double>(emLimits.min.n), static_cast<double>(emLimits.max.n));
    // Raised before the controls are set up, so they show the raised values. The fine controls get
    // no BindReading.
    RaiseFineToMinimum();
    for (int c = 0; c < kChannels; ++c)
        scaled_numeric::Setup(m_fineControls[c], this, m_fineLine, m_fineScale, static_cast<double>(m_fine[c].value_or(0)), 0,
                              true, PopupRect(m_fineControls[c]));

    // The user set-point in whole degrees; a raw value off the table is replaced by its row.
    m_userTecScale = Identity(kelmir_gain::kUserTecMinCelsius, kelmir_gain::kUserTecMaxCelsius);
    // This shows the snapped row and may write it when the camera holds a word off the table.
    scaled_numeric::Setup(m_userTec, this, m_userTecLine, m_userTecScale,
                          SnapUserTecValue(m_userTecRaw.value_or(0), true), 0, true, PopupRect(m_userTec));
    BindReading(names::kUserTECValue, scaled_numeric::UnreadBinding(m_userTec, m_userTecRaw), m_userTec);
}

// Setup and Show draw unknown readings as 0; this must run after them so those controls show the
// no-reading mark instead.
void CDlgGainOffsetKelmir::ShowUnread()
{
    const auto unread = [](OVNumericControl* control, bool read) {
        if (control && !read)
            scaled_numeric::ShowNoReading(control);
    };
    unread(m_digitalGain, m_digitalGainRaw.has_value());
    unread(m_digitalOffset, m_digitalOffsetRaw.has_value());
    for (TapRow* row : {&m_dayGain, &m_dayOffset, &m_nightGain, &m_nightOffset})
        for (int c = 0; c < kChannels; ++c)
            unread(row->controls[c], row->raw[c].has_value());
    unread(m_threshold, m_dayNightThreshold.has_value());
    for (int c = 0; c < kChannels; ++c)
        unread(m_fineControls[c], m_fine[c].has_value());
    unread(m_userTec, m_userTecRaw.has_value());
}

// The redraw for later refreshes, in place on the scales set up once. Unknown readings draw as 0
// until ShowUnread marks them.
void CDlgGainOffsetKelmir::ShowValues()
{
    scaled_numeric::Show(m_digitalGain, limits_scale::ShownFromRaw(m_digitalGainScale, m_digitalGainRaw.value_or(0)));
    scaled_numeric::Show(m_digitalOffset,
                         limits_scale::ShownFromRaw(m_digitalOffsetScale, m_digitalOffsetRaw.value_or(0)));
    for (TapRow* row : {&m_dayGain, &m_dayOffset, &m_nightGain, &m_nightOffset})
        for (int c = 0; c < kChannels; ++c)
            scaled_numeric::Show(row->controls[c], limits_scale::ShownFromRaw(*row->scale, row->raw[c].value_or(0)));
    scaled_numeric::Show(m_threshold, static_cast<double>(m_dayNightThreshold.value_or(0)));
    // A fresh reading below the EM minimum is raised and written here too, as in SetupControls.
    RaiseFineToMinimum();
    for (int c = 0; c < kChannels; ++c)
        scaled_numeric::Show(m_fineControls[c], static_cast<double>(m_fine[c].value_or(0)));
    // Snapping may write the set-point on every refresh while the camera holds a word off the
    // table.
    scaled_numeric::Show(m_userTec, SnapUserTecValue(m_userTecRaw.value_or(0), true));
}

bool CDlgGainOffsetKelmir::RefreshFromStorage()
{
    if (!CanRefresh())
        return true;
    ReloadValues();

    // Each list is filled and listened to on every refresh, including the first.
    for (ComboParam* combo : {&m_dayNightMode, &m_tbMode, &m_powerControl, &m_ccdTemperatureMode}) {
        combo->Fill(this, m_pStorage, m_pXmlDoc.get());
        ListenTo(combo->m_pszName);
    }
    for (ComboParam& combo : m_coarse) {
        combo.Fill(this, m_pStorage, m_pXmlDoc.get());
        ListenTo(combo.m_pszName);
    }
    // Only the tap mode's name is listened to; OnParamChanged then asks GetActiveTaps again.
    ListenTo(go::kTapsMode);
    for (const char* name : {names::kDayNightThreshold, go::kDigitalGain, go::kDigitalOffset, names::kUserTECValue})
        ListenTo(name);
    for (TapRow* row : {&m_dayGain, &m_dayOffset, &m_nightGain, &m_nightOffset})
        for (int c = 0; c < kChannels; ++c)
            ListenTo(row->Name(c));

    // Set up once: a changed limits parameter takes effect in a new panel.
    if (!m_bSetUp) {
        SetupControls();
        m_bSetUp = true;
    } else {
        ShowValues();
    }
    // Readings first, then unread marks, then the lists and check boxes, then enabling, which
    // reads the mode values just loaded.
    ShowUnread();
    UpdateData(false);
    UpdateEnabling();
    return true;
}

// ---- the operator's edits ----

bool CDlgGainOffsetKelmir::OnCommand(wnd::WPARAM wParam, wnd::LPARAM lParam)
{
    // The control's id and the notification code are packed into wParam.
    const int id = static_cast<int>(wnd::LoWord(wParam));
    const unsigned code = wnd::HiWord(wParam);
    if (code == wnd::OVN_CHANGED) {
        // Each channel's five edit ids are compared; at most one matches.
        for (int c = 0; c < kChannels; ++c) {
            const ChannelIds& ids = kChannelIds[c];
            if (id == ids.dayGain)
                OnTapCommitted(m_dayGain, c);
            else if (id == ids.dayOffset)
                OnTapCommitted(m_dayOffset, c);
            else if (id == ids.nightGain)
                OnTapCommitted(m_nightGain, c);
            else if (id == ids.nightOffset)
                OnTapCommitted(m_nightOffset, c);
            else if (id == ids.fine)
                OnFineCommitted(c);
        }
        // CommitSingle updates the reading; its result gates the write, which sends the new raw
        // word.
        if (id == IDC_DIGITAL_GAIN && scaled_numeric::CommitSingle(m_digitalGain, m_digitalGainScale, m_digitalGainRaw))
            WriteParamInt(go::kDigitalGain, *m_digitalGainRaw);
        else if (id == IDC_DIGITAL_OFFSET &&
                 scaled_numeric::CommitSingle(m_digitalOffset, m_digitalOffsetScale, m_digitalOffsetRaw))
            WriteParamInt(go::kDigitalOffset, *m_digitalOffsetRaw);
        else if (id == IDC_DAY_NIGHT_THRESHOLD &&
                 scaled_numeric::CommitSingle(m_threshold, m_thresholdScale, m_dayNightThreshold))
            WriteParamInt(names::kDayNightThreshold, *m_dayNightThreshold);
        else if (id == IDC_USER_TEC)
            OnUserTecCommitted();
    } else if (code == wnd::BN_CLICKED) {
        // Link boxes only copy their state into the ints; Linked and the fine code read those
        // ints.
        if (id == IDC_SYNC)
            OnBnClickedSync();
        else if (id == IDC_DAY_LINK_GAIN || id == IDC_DAY_LINK_OFFSET || id == IDC_NIGHT_LINK_GAIN ||
                 id == IDC_NIGHT_LINK_OFFSET || id == IDC_FINE_LINK_GAIN)
            UpdateData(true);
    } else if (code == wnd::CBN_SELCHANGE) {
        if (id == IDC_DAY_NIGHT_MODE) {
            WriteChoice(m_dayNightMode);
            UpdateEnabling();
        } else if (id == IDC_TB_MODE) {
            OnCbnSelchangeTBMode();
        } else if (id == IDC_TEC_MODE) {
            WriteChoice(m_powerControl);
        } else if (id == IDC_TEMPERATURE_MODE) {
            WriteChoice(m_ccdTemperatureMode);
            // Outside debug mode, the user set-point is editable only under the "User" temperature
            // mode.
            if (!m_bDebugMode)
                m_userTec->setEnabled(UserTecMode());
        } else {
            for (int c = 0; c < kChannels; ++c)
                if (id == kChannelIds[c].coarse)
                    OnCoarseChoice(c);
        }
    }
    // Every command is passed on to COptionDialog as well.
    return COptionDialog::OnCommand(wParam, lParam);
}

void CDlgGainOffsetKelmir::OnTapCommitted(TapRow& row, int channel)
{
    // CommitTap updates row.raw and calls back for each tap to write. Linked is taken at commit
    // time, so a disabled Link box moves only the one tap.
    scaled_numeric::CommitTap(row.controls, row.raw, channel, Linked(row), *row.scale,
                              [this, &row](int k) { WriteTap(row, k); });
}

bool CDlgGainOffsetKelmir::Linked(const TapRow& row) const
{
    // A Link box the operator cannot use links nothing, ticked or not.
    const int id = row.day ? (row.gain ? IDC_DAY_LINK_GAIN : IDC_DAY_LINK_OFFSET)
                           : (row.gain ? IDC_NIGHT_LINK_GAIN : IDC_NIGHT_LINK_OFFSET);
    const QWidget* box = Control(id);
    // The ticked state is read from the row's int, the enabled state from the control itself.
    return *row.link != 0 && box && box->isEnabled();
}

void CDlgGainOffsetKelmir::OnFineCommitted(int channel)
{
    OVNumericControl* control = m_fineControls[channel];
    const Reading known = m_fine[channel];
    // Nothing happens unless the operator's value differs from the known one.
    if (!scaled_numeric::OperatorChanged(control, known ? std::optional<double>(static_cast<double>(*known))
                                                        : std::nullopt))
        return;
    // The shown value is redrawn and then read back; the fine value is its integer part.
    scaled_numeric::Show(control, control->value);
    const auto fine = static_cast<std::int64_t>(std::trunc(control->value));
    const QWidget* linkBox = Control(IDC_FINE_LINK_GAIN);
    // A fine value without a reading has no step to take the others along: it alone is written.
    if (!m_fineLinkGain || !linkBox || !linkBox->isEnabled() || !known) {
        if (known == fine)
            return;
        m_fine[channel] = fine;
        WriteFine(channel);
        return;
    }
    // Linked: every enabled channel with a reading moves by the same step. With known 100 and new
    // 110 the step is 10, so a channel at 50 goes to 60; the edited channel itself comes out at
    // 110.
    const std::int64_t delta = fine - *known;
    if (delta == 0)
        return;
    for (int k = 0; k < kChannels; ++k) {
        // A channel that is not active (or held by the tap balance) stays, as does one the
        // camera did not answer.
        if (!m_fineControls[k]->isEnabled() || !m_fine[k])
            continue;
        // Each value is read back from the control after Show, so what Show leaves in it is what
        // is stored and written.
        scaled_numeric::Show(m_fineControls[k], static_cast<double>(*m_fine[k] + delta));
        m_fine[k] = static_cast<std::int64_t>(std::trunc(m_fineControls[k]->value));
        WriteFine(k);
    }
}

void CDlgGainOffsetKelmir::OnUserTecCommitted()
{
    // The camera's set-point is compared as the celsius of its snapped row, the value the control
    // shows.
    const std::optional<double> camera =
        m_userTecRaw ? std::optional<double>(kelmir_gain::SnapUserTec(*m_userTecRaw).celsius) : std::nullopt;
    if (!scaled_numeric::OperatorChanged(m_userTec, camera))
        return;
    scaled_numeric::Show(m_userTec, m_userTec->value);
    // The integer part of the degrees; CelsiusToTecRaw gives nothing for a value it cannot
    // convert, and then nothing is written.
    const std::optional<int> raw = kelmir_gain::CelsiusToTecRaw(static_cast<int>(std::trunc(m_userTec->value)));
    // Over no reading any set-point is written, also the old placeholder's.
    if (!raw || m_userTecRaw == *raw)
        return;
    m_userTecRaw = *raw;
    WriteParamInt(names::kUserTECValue, *raw);
}

bool CDlgGainOffsetKelmir::WriteChoice(ComboParam& combo)
{
    // The listener is off during the write, so its notice does not come back to this panel.
    m_pStorage->RemoveParamChangedListener(combo.m_pszName, this);
    // UpdateData(true) moves the list's selection into the ComboParam before it is read.
    UpdateData(true);
    const std::optional<int> value = combo.SelectedValue();
    // No choice (none was picked) writes nothing.
    int result = -1;
    if (value) {
        combo.m_value = *value;
        result = SetCameraParamInt(combo.m_pszName, *value);
    }
    m_pStorage->AddParamChangedListener(combo.m_pszName, this);
    // Either a written result or one the camera reports as unchanged counts as success for
    // OnCoarseChoice.
    return Written(result) || result == kOrvParamUnchanged;
}

void CDlgGainOffsetKelmir::OnCbnSelchangeTBMode()
{
    m_pStorage->RemoveParamChangedListener(go::kTBMode, this);
    UpdateData(true);
    if (const std::optional<int> value = m_tbMode.SelectedValue()) {
        m_tbMode.m_value = *value;
        // The one-time balance runs when the register goes from 0 to 2; a refused 0 stops it.
        if (m_bDebugMode || *value != 2 || Written(SetCameraParamInt(go::kTBMode, 0)))
            SetCameraParamInt(go::kTBMode, *value);
    }
    m_pStorage->AddParamChangedListener(go::kTBMode, this);
    // The balance mode decides which channels may be edited.
    UpdateEnabling();
}

void CDlgGainOffsetKelmir::SetCoarse(int channel, int choice)
{
    ComboParam& coarse = m_coarse[channel];
    // The list's value is set before the write, whatever the camera answers.
    coarse.m_value = choice;
    m_pStorage->RemoveParamChangedListener(coarse.m_pszName, this);
    // Listener off during the write, as in WriteChoice.
    const int result = SetCameraParamInt(coarse.m_pszName, choice);
    m_pStorage->AddParamChangedListener(coarse.m_pszName, this);
    // A choice the camera did not take leaves the fine value of the preset it holds (its own
    // choice comes back to the list).
    if (!Written(result) && result != kOrvParamUnchanged)
        return;
    // The fine value is the one held in the new preset.
    m_fine[channel] = ReadFine(channel);
    ShowFine(channel);
}

void CDlgGainOffsetKelmir::OnCoarseChoice(int channel)
{
    // A choice the camera refused moves nothing else: neither the fine value nor, with Sync, the
    // other channels; the camera's own choice comes back to the list.
    if (!WriteChoice(m_coarse[channel]))
        return;
    m_fine[channel] = ReadFine(channel);
    ShowFine(channel);
    // Only channel #1's choice spreads, and only with Sync ticked and enabled.
    if (channel == 0 && m_sync && Control(IDC_SYNC)->isEnabled())
        SyncCoarse();
    // The lists SyncCoarse changed now show their new selection.
    UpdateData(false);
}

void CDlgGainOffsetKelmir::SyncCoarse()
{
    const ComboParam& a = m_coarse[0];
    // A first choice nobody read is given to no other channel.
    const std::optional<int> choice = a.Value();
    if (!choice)
        return;
    for (int c = 1; c < kChannels; ++c) {
        // Only the active channels follow.
        if (m_coarse[c].m_value == *choice || !m_fineControls[c]->isEnabled())
            continue;
        // The selected item is copied before SetCoarse, so a later UpdateData(false) shows the new
        // choice.
        m_coarse[c].m_nIndex = a.m_nIndex;
        SetCoarse(c, *choice);
    }
}

void CDlgGainOffsetKelmir::OnBnClickedSync()
{
    // The click's new Sync state goes into m_sync first.
    UpdateData(true);
    if (m_sync) {
        // Ticking Sync brings the other lists to channel #1's choice at once; the coarse lists
        // past #1 then lose their enabling.
        SyncCoarse();
        UpdateData(false);
    }
    UpdateEnabling();
}

// ---- changes made elsewhere ----

void CDlgGainOffsetKelmir::OnParamChanged(const _OrvStParam* param)
{
    if (!param)
        return;
    const char* name = param->name;
    // Only the low 32 bits count, as a signed value: a word of 0xFFFFFFFF becomes -1.
    const std::int64_t value = static_cast<std::int32_t>(param->value.n);
    auto is = [name](const char* other) { return std::strcmp(name, other) == 0; };
    if (is(names::kDayNightMode) || is(go::kTBMode)) {
        (is(go::kTBMode) ? m_tbMode : m_dayNightMode).OnValueChanged(static_cast<int>(value));
        UpdateEnabling();
    } else if (is(names::kPowerControlEnable)) {
        m_powerControl.OnValueChanged(static_cast<int>(value));
    } else if (is(names::kCCDTemperatureMode)) {
        m_ccdTemperatureMode.OnValueChanged(static_cast<int>(value));
    } else if (is(go::kTapsMode)) {
        // The count is asked for again from storage rather than taken from the notice.
        m_activeTaps = GetActiveTaps(*m_pStorage);
        UpdateEnabling();
    } else if (is(names::kDayNightThreshold)) {
        m_dayNightThreshold = value;
        scaled_numeric::Show(m_threshold, static_cast<double>(value));
    } else if (is(go::kDigitalGain)) {
        m_digitalGainRaw = value;
        scaled_numeric::Show(m_digitalGain, limits_scale::ShownFromRaw(m_digitalGainScale, value));
    } else if (is(go::kDigitalOffset)) {
        m_digitalOffsetRaw = value;
        scaled_numeric::Show(m_digitalOffset, limits_scale::ShownFromRaw(m_digitalOffsetScale, value));
    } else if (is(names::kUserTECValue)) {
        m_userTecRaw = value;
        // A set-point heard from elsewhere is shown as its row but not written back.
        scaled_numeric::Show(m_userTec, SnapUserTecValue(value, false));
    } else {
        bool found = false;
        for (TapRow* row : {&m_dayGain, &m_dayOffset, &m_nightGain, &m_nightOffset}) {
            for (int c = 0; c < kChannels && !found; ++c) {
                if (is(row->Name(c))) {
                    // TapChanged stores the value. When the row is linked, it moves the other taps
                    // too and writes them through WriteTap.
                    scaled_numeric::TapChanged(row->controls, row->raw, c, value, Linked(*row), *row->scale,
                                               [this, row](int k) { WriteTap(*row, k); });
                    // found stops the search once a name matches, so later loops skip.
                    found = true;
                }
            }
        }
        // A coarse choice made elsewhere: the fine value is not reloaded.
        for (int c = 0; c < kChannels && !found; ++c) {
            if (is(m_coarse[c].m_pszName)) {
                m_coarse[c].OnValueChanged(static_cast<int>(value));
                found = true;
            }
        }
        // The preset a channel's fine value lives in (its value after a write it did not take).
        for (int c = 0; c < kChannels && !found; ++c) {
            const char* preset = FinePreset(c);
            if (preset && is(preset)) {
                // The fine part is taken from the preset word just heard.
                m_fine[c] = kelmir_gain::FineOf(value);
                ShowFine(c);
                found = true;
            }
        }
    }
    // The lists and check boxes redraw after any notice.
    UpdateData(false);
}

void CDlgGainOffsetKelmir::OnParamUnread(const _OrvStParam* param)
{
    // The base runs first, then the fine value of a channel whose coarse list or preset went
    // unread is dropped.
    COptionDialog::OnParamUnread(param);
    if (!param)
        return;
    for (int c = 0; c < kChannels; ++c) {
        const char* preset = FinePreset(c);
        if (std::strcmp(param->name, m_coarse[c].m_pszName) == 0 || (preset && std::strcmp(param->name, preset) == 0)) {
            m_fine[c].reset();
            ShowFine(c);
        }
    }
    // What was enabled from a mode now follows no mode.
    if (std::strcmp(param->name, names::kCCDTemperatureMode) == 0 || std::strcmp(param->name, names::kDayNightMode) == 0 ||
        std::strcmp(param->name, go::kTBMode) == 0)
        UpdateEnabling();
}

// ---- enabling and debug info ----

void CDlgGainOffsetKelmir::UpdateEnabling()
{
    std::vector<QWidget*> all = {m_digitalGain, m_digitalOffset, m_threshold, m_userTec};
    for (int id : {IDC_TB_MODE, IDC_DAY_NIGHT_MODE, IDC_TEC_MODE, IDC_TEMPERATURE_MODE, IDC_DAY_LINK_GAIN,
                   IDC_DAY_LINK_OFFSET, IDC_NIGHT_LINK_GAIN, IDC_NIGHT_LINK_OFFSET, IDC_SYNC, IDC_FINE_LINK_GAIN})
        all.push_back(Control(id));
    for (int c = 0; c < kChannels; ++c)
        for (int id : {kChannelIds[c].dayGain, kChannelIds[c].dayOffset, kChannelIds[c].nightGain,
                       kChannelIds[c].nightOffset, kChannelIds[c].coarse, kChannelIds[c].fine})
            all.push_back(Control(id));
    if (m_bDebugMode) {
        for (QWidget* w : all)
            w->setEnabled(true);
        return;
    }
    m_userTec->setEnabled(UserTecMode());
    // Tap balance needs more than one active tap.
    Control(IDC_TB_MODE)->setEnabled(m_activeTaps > 1);

    // A mode nobody read enables no more than a balanced one does.
    const bool balanced = KnownValue(go::kTBMode) != Reading(0);
    const bool checksOn = !balanced && m_activeTaps > 1;
    // With 2 active taps and balance 0, channels #1 and #2 are on; balanced, only #1 is.
    auto channelOn = [this, balanced](int c) { return balanced ? c == 0 : c < m_activeTaps; };
    auto group = [&](const TapRow& gain, const TapRow& offset, int linkGain, int linkOffset, bool active) {
        for (int c = 0; c < kChannels; ++c) {
            gain.controls[c]->setEnabled(active && channelOn(c));
            offset.controls[c]->setEnabled(active && channelOn(c));
        }
        Control(linkGain)->setEnabled(active && checksOn);
        Control(linkOffset)->setEnabled(active && checksOn);
    };
    // Day or Night alone, otherwise both with the threshold; a mode nobody read enables neither.
    const std::optional<int> mode = m_dayNightMode.Value();
    // Mode 0 is day only, 1 night only, anything else both with the threshold; an unread mode
    // enables neither group.
    const bool both = mode && *mode != 0 && *mode != 1;
    m_threshold->setEnabled(both);
    group(m_dayGain, m_dayOffset, IDC_DAY_LINK_GAIN, IDC_DAY_LINK_OFFSET, both || mode == 0);
    group(m_nightGain, m_nightOffset, IDC_NIGHT_LINK_GAIN, IDC_NIGHT_LINK_OFFSET, both || mode == 1);
    Control(IDC_SYNC)->setEnabled(checksOn);
    Control(IDC_FINE_LINK_GAIN)->setEnabled(checksOn);
    for (int c = 0; c < kChannels; ++c) {
        m_fineControls[c]->setEnabled(channelOn(c));
        // With Sync ticked and no balance, only channel #1's coarse list is editable; the others
        // follow it.
        Control(kChannelIds[c].coarse)->setEnabled(channelOn(c) && (balanced || !m_sync || c == 0));
    }
}

void CDlgGainOffsetKelmir::SetShowDebugInfo(bool show)
{
    m_bShowDebugInfo = show;
    // The whole area: the preset rows and the ADC read-outs with their box and captions, which
    // have no ids; left shown, they would lie below the shortened panel.
    const QRect area = Control(IDC_REG_VALUES)->geometry();
    // Each direct child lying inside the debug box, the box itself included, is hidden or shown.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (area.contains(w->geometry()))
            w->setVisible(show);
    // The panel's height is set to end kMargin below the debug box when shown, otherwise below the
    // EM gain box.
    panel_template::FitHeightBelow(this, show ? IDC_REG_VALUES : IDC_EM_GAIN_BOX, kMargin);
}

void CDlgGainOffsetKelmir::RefreshLiveValues()
{
    // Nothing is read while the debug area is hidden.
    if (!m_bShowDebugInfo || !m_pStorage)
        return;
    for (int r = 0; r < kPresets; ++r) {
        for (int c = 0; c < kChannels; ++c) {
            const Reading preset = m_pStorage->ReadInt(kelmir_gain::PresetName(r, c));
            char text[16];
            // Eight hex digits of the low 32 bits; an unread preset shows kNoReading.
            std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(preset.value_or(0)));
            m_presetTexts[r * kChannels + c] = preset ? text : kNoReading;
        }
    }
    // Every ADC read-out starts as kNoReading; a loop that stops early leaves the rest that way.
    m_adcTexts.fill(kNoReading);
    // The ADC read-outs need supervisor mode; refused, only the presets are shown. A channel is
    // selected within the select word the camera answered, never within one nobody read.
    if (m_pStorage->SetSupervisorMode(true) == 0) {
        for (int n = 0; n < kelmir_gain::kAdcChannels; ++n) {
            // The select word is read again for every channel, and AdcSelectWord picks channel n
            // within it; an unread word or a refused write stops the loop.
            const Reading word = m_pStorage->ReadInt(names::kADCAddrSel);
            if (!word)
                break;
            const std::int64_t select = kelmir_gain::AdcSelectWord(*word, n);
            if (m_pStorage->SetParamIntIfOnline(names::kADCAddrSel, select, true, false) != 0)
                break;
            if (const Reading data = m_pStorage->ReadInt(names::kADCData))
                m_adcTexts[n] = kelmir_gain::FormatAdc(n, *data);
        }
        // Supervisor mode is turned off only after it was turned on.
        m_pStorage->SetSupervisorMode(false);
    }
    UpdateData(false);
}

void CDlgGainOffsetKelmir::ClearLiveValues()
{
    // Both read-out sets are reset to kNoReading and shown.
    m_presetTexts.fill(kNoReading);
    m_adcTexts.fill(kNoReading);
    UpdateData(false);
}

std::optional<float> CDlgGainOffsetKelmir::TecRawToCelsius(std::int64_t raw) const
{
    // Passes the conversion to kelmir_gain::TecRawToCelsius unchanged.
    return kelmir_gain::TecRawToCelsius(raw);
}
