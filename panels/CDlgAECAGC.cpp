/*
 * Panel for the camera's automatic exposure and gain regulators: two enable switches, a luminance
 * mode and level, and min/max limits for exposure and gain, each shown on a dual slider, two spins
 * and two edits, plus live readouts with state icons. Each limit has a shown value (m_aecLimit,
 * m_agcLimit) and a value the camera took (m_aecCamera, m_agcCamera). SetAecLimit and SetAgcLimit
 * clamp a new limit, write it through WriteLimit, and fall back to the camera's value when the
 * write is refused. RefreshFromStorage reloads everything and replaces the slider placeholders.
 * RefreshLiveValues, reached from UpdateEnables, updates the readouts and pulls exposure limits
 * into a range that has moved. Static guard flags stop control callbacks from re-entering these
 * setters.
 */
#include "panels/CDlgAECAGC.h"

#include "camera/CameraLink.h"
#include "controls/CUpDownCtrl.h"
#include "controls/Command.h"
#include "controls/DlgItem.h"
#include "controls/IconResource.h"
#include "controls/ParamBinding.h"
#include "controls/WindowIds.h"
#include "panels/PanelNames.h"
#include "panels/PanelTemplate.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstring>
#include <span>

namespace names = panel_names::aec_agc;
using aec_agc::ExposurePosition;
using aec_agc::ExposureFromPosition;

// Static, so the flags are shared by every instance of the panel; each is set by a Guard for the
// length of one call.
bool CDlgAECAGC::s_bInSetAec = false;
bool CDlgAECAGC::s_bInSetAgc = false;
bool CDlgAECAGC::s_bInMarker = false;
bool CDlgAECAGC::s_bInWriteLimit = false;

namespace {

using panel_template::Item;
using K = panel_template::Kind;
using D = CDlgAECAGC;

// Template size in the same units as the item coordinates below.
constexpr int kWidth = 200;
constexpr int kHeight = 232;

// Rows in the order the template builds them, each with an id, a control kind, a caption or
// nullptr, and four layout numbers; the spins carry zero layout numbers.
constexpr Item kItems[] = {
    {D::IDC_AEC_ENABLE, K::Check, "AEC Enable", 10, 5, 70, 10},
    {D::IDC_AGC_ENABLE, K::Check, "AGC Enable", 104, 5, 70, 10},

    {D::IDC_EXPOSURE_BOX, K::Group, " Exposure Limits [\xC2\xB5s] ", 4, 19, 192, 62},
    {D::IDC_AEC_SLIDER, K::Static, "", 10, 30, 180, 16},
    {D::IDC_EXPOSURE_LOWER, K::Static, "1", 10, 48, 70, 8},
    {D::IDC_EXPOSURE_UPPER, K::StaticRight, "16777215", 116, 48, 74, 8},
    {D::IDC_AEC_MIN_LABEL, K::Static, "Min:", 10, 63, 18, 8},
    {D::IDC_AEC_MIN, K::Edit, nullptr, 30, 61, 58, 12},
    {D::IDC_AEC_MIN_SPIN, K::Spin, nullptr, 0, 0, 0, 0},
    {D::IDC_AEC_MAX_LABEL, K::Static, "Max:", 106, 63, 20, 8},
    {D::IDC_AEC_MAX, K::Edit, nullptr, 128, 61, 58, 12},
    {D::IDC_AEC_MAX_SPIN, K::Spin, nullptr, 0, 0, 0, 0},

    {D::IDC_GAIN_BOX, K::Group, " Gain Limits [dB]", 4, 85, 192, 62},
    {D::IDC_AGC_SLIDER, K::Static, "", 10, 96, 180, 16},
    {D::IDC_GAIN_LO, K::Static, "Gain Lo", 10, 114, 70, 8},
    {D::IDC_GAIN_HI, K::StaticRight, "Gain Hi", 116, 114, 74, 8},
    {D::IDC_AGC_MIN_LABEL, K::Static, "Min:", 10, 129, 18, 8},
    {D::IDC_AGC_MIN, K::Edit, nullptr, 30, 127, 58, 12},
    {D::IDC_AGC_MIN_SPIN, K::Spin, nullptr, 0, 0, 0, 0},
    {D::IDC_AGC_MAX_LABEL, K::Static, "Max:", 106, 129, 20, 8},
    {D::IDC_AGC_MAX, K::Edit, nullptr, 128, 127, 58, 12},
    {D::IDC_AGC_MAX_SPIN, K::Spin, nullptr, 0, 0, 0, 0},

    {D::IDC_LUMA_BOX, K::Group, " Luminance ", 4, 151, 192, 30},
    {D::IDC_MODE_LABEL, K::Static, "Mode", 10, 165, 22, 8},
    {D::IDC_LUMA_MODE, K::Combo, nullptr, 34, 163, 62, 12},
    {D::IDC_LEVEL_LABEL, K::Static, "Level:", 104, 165, 24, 8},
    {D::IDC_LUMA_LEVEL, K::Edit, nullptr, 130, 163, 56, 12},
    {D::IDC_LUMA_LEVEL_SPIN, K::Spin, nullptr, 0, 0, 0, 0},

    {D::IDC_STATS_BOX, K::Group, " Statistics ", 4, 185, 192, 43},
    {D::IDC_EXPOSURE_CAPTION, K::Static, "Exposure [ms]:", 10, 196, 60, 8},
    {D::IDC_EXPOSURE_NOW, K::Static, "", 72, 196, 70, 8},
    {D::IDC_AEC_STATE, K::Icon, nullptr, 176, 194, 11, 11},
    {D::IDC_GAIN_CAPTION, K::Static, "Gain [dB]:", 10, 206, 60, 8},
    {D::IDC_GAIN_NOW, K::Static, "", 72, 206, 70, 8},
    {D::IDC_AGC_STATE, K::Icon, nullptr, 176, 204, 11, 11},
    {D::IDC_LUMA_CAPTION, K::Static, "Luminance:", 10, 216, 60, 8},
    {D::IDC_LUMA_NOW, K::Static, "", 72, 216, 70, 8},
};

// Controls switched on and off together by UpdateEnables; the two enable check boxes and the
// statistics box are in no group, so they stay usable.
constexpr int kAecGroup[] = {D::IDC_AEC_MIN_LABEL, D::IDC_AEC_MAX_LABEL, D::IDC_AEC_MIN, D::IDC_AEC_MAX,
                             D::IDC_AEC_MIN_SPIN,  D::IDC_AEC_MAX_SPIN,  D::IDC_AEC_SLIDER, D::IDC_EXPOSURE_LOWER,
                             D::IDC_EXPOSURE_UPPER};
constexpr int kAgcGroup[] = {D::IDC_AGC_MIN_LABEL, D::IDC_AGC_MAX_LABEL, D::IDC_AGC_MIN, D::IDC_AGC_MAX,
                             D::IDC_AGC_MIN_SPIN,  D::IDC_AGC_MAX_SPIN,  D::IDC_AGC_SLIDER, D::IDC_GAIN_LO,
                             D::IDC_GAIN_HI};
constexpr int kLumaGroup[] = {D::IDC_MODE_LABEL, D::IDC_LUMA_MODE, D::IDC_LEVEL_LABEL, D::IDC_LUMA_LEVEL,
                              D::IDC_LUMA_LEVEL_SPIN};

/// Sets a flag for the lifetime of the scope; false when it was set already (the caller returns).
class Guard {
public:
    // entered_ is true only when the flag was clear on entry. Only that guard clears the flag on
    // exit, so a nested guard never releases the outer one.
    explicit Guard(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
    ~Guard()
    {
        if (entered_)
            flag_ = false;
    }
    bool Entered() const { return entered_; }

private:
    bool& flag_;
    bool entered_;
};

/// A dual slider's range lo..hi as the panel writes it.
void SetSliderRange(CDualSlider* slider, int lo, int hi)
{
    // The value count is inclusive: lo 0 and hi 99 give 100 values. Over 200 pixels of travel that
    // is 0.5 units per pixel, and a gap of 4 units becomes 8 pixels.
    slider->minValue = lo;
    slider->maxValue = hi;
    slider->valueCount = hi - lo + 1;
    const int travel = slider->geometry.pixelMax - slider->geometry.pixelMin;
    // Zero travel gives zero units per pixel and zero gap instead of a division by zero.
    slider->unitsPerPixel = travel > 0 ? static_cast<double>(slider->valueCount) / travel : 0.0;
    slider->minGapPixels = slider->unitsPerPixel > 0.0 ? slider->minGapUnits / slider->unitsPerPixel : 0.0;
}

int ToInt(std::int64_t v)
{
    // Saturates instead of truncating: 5,000,000,000 becomes INT_MAX.
    return acq::ToControlInt(v);
}

}  // namespace

CDlgAECAGC::CDlgAECAGC(QWidget* mainWnd, CCameraLink* link)
    : COptionDialog(IDD, mainWnd, link), m_lumaMode(names::kLumaMode, IDC_LUMA_MODE)
{
    // Placeholder type and access for the luminance record until RefreshFromStorage reads the real
    // record.
    m_lumaRecord.type = 0;
    m_lumaRecord.access = 3;
    // Binds both switches the same way; the lambda captures a reference to the member it fills,
    // and that member lives as long as the panel.
    for (const bool aec : {true, false}) {
        int& enabled = aec ? m_nAecEnable : m_nAgcEnable;
        BindReading(aec ? names::kAECEnable : names::kAGCEnable, ReadingBinding::Custom([this, aec, &enabled](const Reading& reading) {
            // A reading maps to 0 or 1, and a missing one to kCheckNoReading, so the box shows
            // neither state.
            enabled = reading ? (*reading != 0 ? 1 : 0) : kCheckNoReading;
            SetCheckReading(qobject_cast<QAbstractButton*>(GetDlgItem(aec ? IDC_AEC_ENABLE : IDC_AGC_ENABLE)), enabled);
            UpdateEnables();
        }), &enabled);
    }
}

CDlgAECAGC::~CDlgAECAGC()
{
    // The sliders go with the panel's children; they must not report into a half-destroyed panel.
    if (m_pAecSlider)
        m_pAecSlider->listener = nullptr;
    if (m_pAgcSlider)
        m_pAgcSlider->listener = nullptr;
}

// ---- template 222 ----

void CDlgAECAGC::BuildTemplate()
{
    panel_template::Build(this, kItems, kWidth, kHeight);
}

void CDlgAECAGC::DoDataExchange(bool save)
{
    // Either pointer is null when the control is missing or is not a button.
    auto* aec = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_AEC_ENABLE));
    auto* agc = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_AGC_ENABLE));
    m_lumaMode.Exchange(save);
    if (save) {
        long long level = 0;
        // Only a level the camera answered follows the edit; a typed one is taken by its handler.
        if (m_lumaLevel && aec_agc::ParseInteger(Text(IDC_LUMA_LEVEL).toStdString(), &level))
            m_lumaLevel = ToInt(level);
        return;
    }
    SetCheckReading(aec, m_nAecEnable);
    SetCheckReading(agc, m_nAgcEnable);
    // Loading pushes both switch states and the level text (or the no-reading text) into the
    // controls.
    SetText(IDC_LUMA_LEVEL, LumaText());
}

// ---- refresh ----

bool CDlgAECAGC::RefreshFromStorage()
{
    // Without permission to refresh, nothing is touched and the call still reports success.
    if (!CanRefresh())
        return true;
    ReloadValues();
    if (!m_bIconsLoaded) {
        // Load order must follow the aec_agc::State order used by ShowStateIcon, which indexes
        // m_icons by state; the icons load only once per panel.
        const int ids[] = {wnd::IDI_STATE_OFF, wnd::IDI_STATE_NORMAL, wnd::IDI_STATE_LOW, wnd::IDI_STATE_HIGH};
        for (std::size_t i = 0; i < m_icons.size(); ++i)
            m_icons[i] = wnd::LoadIconResource(ids[i]);
        m_bIconsLoaded = true;
    }
    ListenTo(names::kAECEnable);
    ListenTo(names::kAGCEnable);

    m_lumaMode.Fill(this, m_pStorage, m_pXmlDoc.get());
    ListenTo(names::kLumaMode);

    // Cleared first, so a name that is not defined leaves zero bounds and not the previous
    // record's.
    m_lumaRecord = _OrvStParam{};
    IsParamDefined(names::kLumaLevel, &m_lumaRecord);
    if (CUpDownCtrl* spin = Spin(IDC_LUMA_LEVEL_SPIN)) {
        spin->SetRange32(ToInt(m_lumaRecord.min.n), ToInt(m_lumaRecord.max.n));
        spin->SetPos32(ToInt(m_lumaLevel.value_or(0)));  // without a reading its steps do nothing
    }
    ListenTo(names::kLumaLevel);

    // Exposure limits on the logarithmic slider.
    EnsureSlider(m_pAecSlider, IDC_AEC_SLIDER);
    // The exposure limits depend on the range read by ReloadValues, so this must run after it and
    // after the slider exists.
    ApplyExposureRange();
    ListenTo(names::kAECLimitMin);
    ListenTo(names::kAECLimitMax);

    // Gain limits on the raw range.
    EnsureSlider(m_pAgcSlider, IDC_AGC_SLIDER);
    if (m_pAgcSlider) {
        // Gain limits sit on the slider in raw units; markers 1 and 2 carry limits 0 and 1.
        SetSliderRange(m_pAgcSlider, m_gain.rawMin, m_gain.rawMax);
        for (int i = 0; i < 2; ++i)
            PlaceMarker(m_pAgcSlider, i + 1, ReadingInt(m_agcLimit[i]));
        m_pAgcSlider->update();
    }
    if (CUpDownCtrl* spin = Spin(IDC_AGC_MIN_SPIN)) {
        // Each spin stops at the other limit, so the two cannot cross. With a raw range of 0..100
        // and limits 10 and 60, the min spin spans 0..60 and the max spin 10..100.
        spin->SetRange32(m_gain.rawMin, AgcBound(1));
        spin->SetPos32(ToInt(m_agcLimit[0].value_or(0)));
    }
    if (CUpDownCtrl* spin = Spin(IDC_AGC_MAX_SPIN)) {
        spin->SetRange32(AgcBound(2), m_gain.rawMax);
        spin->SetPos32(ToInt(m_agcLimit[1].value_or(0)));
    }
    // The ends of the gain scale in decibels, to two decimals.
    SetText(IDC_GAIN_LO, QString::asprintf("%.2f", m_gain.low));
    SetText(IDC_GAIN_HI, QString::asprintf("%.2f", m_gain.high));
    SetText(IDC_AGC_MIN, AgcText(0));
    SetText(IDC_AGC_MAX, AgcText(1));
    ListenTo(names::kAGCLimitMin);
    ListenTo(names::kAGCLimitMax);

    UpdateEnables();
    // Runs last, so the controls show the members just reloaded.
    UpdateData(false);
    return true;
}

void CDlgAECAGC::ReloadValues()
{
    if (!CanRefresh())
        return;
    // A switch the camera did not answer shows neither state (kCheckNoReading).
    const auto flag = [this](const char* name) {
        // GetParamInt answers 0 on success; anything else counts as no answer.
        const std::optional<std::int64_t> value = ReadAnswer(name);
        return value ? (*value != 0 ? 1 : 0) : kCheckNoReading;
    };
    m_nAecEnable = flag(names::kAECEnable);
    m_nAgcEnable = flag(names::kAGCEnable);
    m_lumaMode.SetRead(ReadAnswer(names::kLumaMode));
    const std::optional<std::int64_t> level = ReadAnswer(names::kLumaLevel);
    m_lumaLevel = level ? Reading(static_cast<int>(*level)) : std::nullopt;

    // The range must be known before the limits are placed or clamped against it.
    const acq::ExposureRange range = CameraExposureRange();
    m_exposureLower = range.min;
    m_exposureUpper = range.max;
    for (int i = 0; i < 2; ++i) {
        std::int64_t limit = 0;
        const bool read = m_pStorage->GetParamInt(i == 0 ? names::kAECLimitMin : names::kAECLimitMax, &limit) == 0;
        // The shown limit and the camera's limit start equal, so no write follows until one of
        // them changes.
        m_aecLimit[i] = m_aecCamera[i] = read ? Reading(static_cast<int>(limit)) : std::nullopt;
    }
    // A fresh reload retries any hold that ClampExposureRange saw refused.
    m_aecHoldRefused = {};

    _OrvStParam rawRange{};
    IsParamDefined(names::kAGCLimitMin, &rawRange);
    _OrvStParam gainLimits{};
    // The gain step is the default value of the analog-gain-limits record when that record is
    // defined, else aec_agc::kDefaultGainStep.
    const double step = IsParamDefined(names::kAnalogGainLimits, &gainLimits) ? gainLimits.def.d
                                                                              : aec_agc::kDefaultGainStep;
    // The gain scale built from the raw min/max and the step is what GainText and RawFromGain use
    // later.
    m_gain = aec_agc::MakeGainScale(ToInt(rawRange.min.n), ToInt(rawRange.max.n), step);
    for (int i = 0; i < 2; ++i) {
        const std::optional<std::int64_t> limit = ReadAnswer(i == 0 ? names::kAGCLimitMin : names::kAGCLimitMax);
        m_agcLimit[i] = m_agcCamera[i] = limit ? Reading(static_cast<int>(*limit)) : std::nullopt;
    }
}

CDualSlider* CDlgAECAGC::EnsureSlider(CDualSlider*& slider, int id)
{
    // Idempotent: a slider already built is returned as it stands.
    if (slider)
        return slider;
    QWidget* placeholder = GetDlgItem(id);
    if (!placeholder)
        return nullptr;
    const QRect rect = placeholder->geometry();
    // The placeholder is deleted and a dual slider takes its geometry and id, so GetDlgItem(id)
    // later finds the slider.
    delete placeholder;
    slider = new CDualSlider();
    slider->Create(id, this, rect);
    // The panel hears marker moves; the destructor clears this pointer again.
    slider->listener = this;
    return slider;
}

void CDlgAECAGC::PlaceMarker(CDualSlider* slider, int marker, std::optional<int> value)
{
    if (!slider)
        return;
    // An unread limit shows the marker's no-reading state and keeps no position.
    if (!value) {
        slider->ShowNoReading(marker);
        return;
    }
    // Heard back, the position would replace an exact limit by its rounding on the log scale.
    IDualSliderListener* listener = slider->listener;
    slider->listener = nullptr;
    slider->SetMarkerPos(marker, *value);
    slider->listener = listener;
}

void CDlgAECAGC::ApplyExposureRange()
{
    if (m_pAecSlider) {
        // The slider range is in exposure positions, not microseconds, so the markers convert
        // through AecPosition.
        SetSliderRange(m_pAecSlider, ExposurePosition(m_exposureLower), ExposurePosition(m_exposureUpper));
        for (int i = 0; i < 2; ++i)
            PlaceMarker(m_pAecSlider, i + 1, AecPosition(m_aecLimit[i]));
        m_pAecSlider->update();
    }
    if (CUpDownCtrl* spin = Spin(IDC_AEC_MIN_SPIN)) {
        // As for gain, each exposure spin stops at the other limit, falling back to the range's
        // end while that limit is unread.
        spin->SetRange32(ToInt(m_exposureLower), AecBound(1));
        spin->SetPos32(ToInt(m_aecLimit[0].value_or(0)));
    }
    if (CUpDownCtrl* spin = Spin(IDC_AEC_MAX_SPIN)) {
        spin->SetRange32(AecBound(2), ToInt(m_exposureUpper));
        spin->SetPos32(ToInt(m_aecLimit[1].value_or(0)));
    }
    SetText(IDC_EXPOSURE_LOWER, QString::number(m_exposureLower));
    SetText(IDC_EXPOSURE_UPPER, QString::number(m_exposureUpper));
    SetText(IDC_AEC_MIN, AecText(0));
    SetText(IDC_AEC_MAX, AecText(1));
}

QString CDlgAECAGC::AecText(int i) const
{
    // Unread limits show kNoReading, never 0.
    return m_aecLimit[i] ? QString::number(*m_aecLimit[i]) : QString::fromLatin1(kNoReading);
}

QString CDlgAECAGC::LumaText() const
{
    return m_lumaLevel ? QString::number(*m_lumaLevel) : QString::fromLatin1(kNoReading);
}

std::optional<int> CDlgAECAGC::AecPosition(const Reading& limit) const
{
    if (!limit)
        return std::nullopt;
    // The limit is saturated to int before converting to a slider position.
    return ExposurePosition(ToInt(*limit));
}

int CDlgAECAGC::AecBound(int which) const
{
    // A limit nobody read bounds nothing: the exposure range stands in for it.
    const int other = which == 1 ? 1 : 0;
    // AecBound(1) is the upper bound for the min limit, the max limit or else the range's upper
    // end; AecBound(2) is the lower bound for the max limit. With limits unread and a range of
    // 10..1000, they give 1000 and 10.
    return ToInt(m_aecLimit[other].value_or(which == 1 ? m_exposureUpper : m_exposureLower));
}

int CDlgAECAGC::AgcBound(int which) const
{
    const int other = which == 1 ? 1 : 0;
    // Same pairing as AecBound, over the raw gain range.
    return ToInt(m_agcLimit[other].value_or(which == 1 ? m_gain.rawMax : m_gain.rawMin));
}

QString CDlgAECAGC::AgcText(int i) const
{
    // A known raw limit is shown in decibels through the gain scale.
    return m_agcLimit[i] ? QString::fromStdString(aec_agc::GainText(m_gain, ToInt(*m_agcLimit[i])))
                         : QString::fromLatin1(kNoReading);
}

// ---- limits ----

bool CDlgAECAGC::WriteLimit(const char* name, int value)
{
    // Without storage nothing can be written, and the caller keeps the camera's value.
    if (!m_pStorage)
        return false;
    // A write that triggers another limit write through a change notification is refused, not
    // nested.
    Guard guard(s_bInWriteLimit);
    if (!guard.Entered())
        return false;
    const int result = WriteParamInt(name, value, true);
    // Writing the value the camera already holds counts as taken.
    return Written(result) || result == kOrvParamUnchanged;
}

void CDlgAECAGC::SetAecLimit(int which, int value, bool moveMarker, bool write)
{
    Guard guard(s_bInSetAec);
    // Only markers 1 (min) and 2 (max) exist; a nested call from the controls below is dropped.
    if (!guard.Entered() || (which != 1 && which != 2))
        return;
    const int i = which - 1;
    // ClampLimit holds the value within the exposure range and against the other limit, so the
    // result always carries a value before any write.
    Reading shown = aec_agc::ClampLimit(which, value, m_exposureLower, m_exposureUpper, AecBound(which));
    // Only a limit that differs from the camera's reaches it (any one, when the camera's is
    // not known).
    if (write && m_aecCamera[i] != shown) {
        // A limit the camera did not take leaves its own on the panel (or no reading).
        if (WriteLimit(which == 1 ? names::kAECLimitMin : names::kAECLimitMax, ToInt(*shown)))
            m_aecCamera[i] = shown;
        else
            shown = m_aecCamera[i];
    }
    // After a refusal this is the camera's earlier value, which may be no reading.
    m_aecLimit[i] = shown;
    // False when the slider itself was released, so the marker stays where the user left it.
    if (moveMarker)
        PlaceMarker(m_pAecSlider, which, AecPosition(shown));
    const int position = ToInt(shown.value_or(0));
    // Moving one limit moves the other spin's bound, so that spin's range is rebuilt from the new
    // limit.
    if (which == 1) {
        if (CUpDownCtrl* spin = Spin(IDC_AEC_MIN_SPIN))
            spin->SetPos32(position);
        if (CUpDownCtrl* spin = Spin(IDC_AEC_MAX_SPIN))
            spin->SetRange32(AecBound(2), ToInt(m_exposureUpper));
    } else {
        if (CUpDownCtrl* spin = Spin(IDC_AEC_MAX_SPIN))
            spin->SetPos32(position);
        if (CUpDownCtrl* spin = Spin(IDC_AEC_MIN_SPIN))
            spin->SetRange32(ToInt(m_exposureLower), AecBound(1));
    }
    SetText(which == 1 ? IDC_AEC_MIN : IDC_AEC_MAX, AecText(i));
    // DoDataExchange then refreshes the switches and the level text too.
    UpdateData(false);
}

void CDlgAECAGC::SetAgcLimit(int which, int raw, bool moveMarker, bool write)
{
    Guard guard(s_bInSetAgc);
    if (!guard.Entered() || (which != 1 && which != 2))
        return;
    const int i = which - 1;
    // Gain limits are clamped in raw units against the raw range and the other limit.
    Reading shown = aec_agc::ClampLimit(which, raw, m_gain.rawMin, m_gain.rawMax, AgcBound(which));
    if (write && m_agcCamera[i] != shown) {
        if (WriteLimit(which == 1 ? names::kAGCLimitMin : names::kAGCLimitMax, ToInt(*shown)))
            m_agcCamera[i] = shown;
        else
            shown = m_agcCamera[i];
    }
    // Holds the camera's value, or no reading, when the write was refused.
    m_agcLimit[i] = shown;
    if (moveMarker)
        PlaceMarker(m_pAgcSlider, which, ReadingInt(shown));
    const int position = ToInt(shown.value_or(0));
    if (which == 1) {
        if (CUpDownCtrl* spin = Spin(IDC_AGC_MIN_SPIN))
            spin->SetPos32(position);
        if (CUpDownCtrl* spin = Spin(IDC_AGC_MAX_SPIN))
            spin->SetRange32(AgcBound(2), m_gain.rawMax);
    } else {
        if (CUpDownCtrl* spin = Spin(IDC_AGC_MAX_SPIN))
            spin->SetPos32(position);
        if (CUpDownCtrl* spin = Spin(IDC_AGC_MIN_SPIN))
            spin->SetRange32(m_gain.rawMin, AgcBound(1));
    }
    SetText(which == 1 ? IDC_AGC_MIN : IDC_AGC_MAX, AgcText(i));
    UpdateData(false);
}

// ---- the dual sliders ----

void CDlgAECAGC::OnMarkerMoved(int id, int marker, int value)
{
    Guard guard(s_bInMarker);
    // Guarded, because setting text or a marker here can make the slider report again.
    if (!guard.Entered() || (marker != 1 && marker != 2))
        return;
    const int i = marker - 1;
    if (id == IDC_AEC_SLIDER) {
        // A drag moves only the shown limit; nothing is written until release. An exposure marker
        // is turned back from a slider position into microseconds and clamped.
        const int v = aec_agc::ClampLimit(marker, ExposureFromPosition(value), m_exposureLower, m_exposureUpper,
                                          AecBound(marker));
        m_aecLimit[i] = v;
        SetText(marker == 1 ? IDC_AEC_MIN : IDC_AEC_MAX, QString::number(v));
    } else if (id == IDC_AGC_SLIDER) {
        // Gain positions are raw values and are taken as they come, unclamped.
        m_agcLimit[i] = value;
        SetText(marker == 1 ? IDC_AGC_MIN : IDC_AGC_MAX, QString::fromStdString(aec_agc::GainText(m_gain, value)));
    }
}

// Floating-point marker reports are ignored; both sliders work in ints.
void CDlgAECAGC::OnMarkerMovedF(int, int, double) {}

void CDlgAECAGC::OnMarkerReleased(int id, int marker)
{
    if (marker != 1 && marker != 2)
        return;
    if (id == IDC_AEC_SLIDER) {
        // Writes the limit the drag left behind. The marker is not moved again, so its position is
        // not replaced by the rounding of the clamped value.
        if (const Reading& limit = m_aecLimit[marker - 1])
            SetAecLimit(marker, ToInt(*limit), false, true);
    } else if (id == IDC_AGC_SLIDER) {
        if (const Reading& limit = m_agcLimit[marker - 1])
            SetAgcLimit(marker, ToInt(*limit), false, true);
    }
}

bool CDlgAECAGC::OnWindowMessage(unsigned message, wnd::WPARAM wParam, wnd::LPARAM lParam)
{
    if (message == wnd::DSM_MARKER_RELEASED) {
        // The message carries the slider id in wParam and the marker in lParam.
        OnMarkerReleased(static_cast<int>(wParam), static_cast<int>(lParam));
        return true;
    }
    return COptionDialog::OnWindowMessage(message, wParam, lParam);
}

void CDlgAECAGC::OnVScroll(unsigned code, int, QWidget* scrollBar)
{
    // Drops scroll messages that arrive while one is still handled; the flag is cleared on every
    // return path.
    if (m_nVScrollBusy.exchange(1))
        return;
    auto* spin = qobject_cast<CUpDownCtrl*>(scrollBar);
    const int id = spin ? wnd::GetDlgCtrlID(spin) : 0;
    // The position from the control: exposures exceed the 16 bits a scroll message carries.
    const int position = spin ? spin->GetPos32() : 0;
    const bool end = code == wnd::SB_ENDSCROLL;
    // Detaches the slider's listener around the action, so moving the marker does not echo into
    // OnMarkerMoved.
    const auto detached = [](CDualSlider* slider, auto&& action) {
        IDualSliderListener* listener = slider ? slider->listener : nullptr;
        if (slider)
            slider->listener = nullptr;
        action();
        if (slider)
            slider->listener = listener;
    };
    // A spin steps from the value it stands on: without a reading there is none to step from,
    // so it goes back and nothing is written.
    const int limit = id == IDC_AEC_MIN_SPIN || id == IDC_AGC_MIN_SPIN ? 0 : 1;
    const bool aecSpin = id == IDC_AEC_MIN_SPIN || id == IDC_AEC_MAX_SPIN;
    const bool agcSpin = id == IDC_AGC_MIN_SPIN || id == IDC_AGC_MAX_SPIN;
    if (spin && ((id == IDC_LUMA_LEVEL_SPIN && !m_lumaLevel) || (aecSpin && !m_aecCamera[limit]) ||
                 (agcSpin && !m_agcCamera[limit]))) {
        // The spin goes back to the shown value, or 0 when there is none.
        spin->SetPos32(ToInt((aecSpin ? m_aecLimit[limit] : agcSpin ? m_agcLimit[limit] : m_lumaLevel).value_or(0)));
        m_nVScrollBusy = 0;
        return;
    }
    switch (id) {
    case IDC_LUMA_LEVEL_SPIN:
        // The level text follows every step, but it is written to the camera only when scrolling
        // ends.
        m_lumaLevel = position;
        SetText(IDC_LUMA_LEVEL, QString::number(position));
        if (end)
            WriteParamInt(names::kLumaLevel, position);
        break;
    case IDC_AEC_MIN_SPIN:
    case IDC_AEC_MAX_SPIN:
        // Exposure spins change nothing until the end of scrolling, then write once through
        // SetAecLimit.
        if (end)
            detached(m_pAecSlider, [&] { SetAecLimit(id == IDC_AEC_MIN_SPIN ? 1 : 2, position, true, true); });
        break;
    case IDC_AGC_MIN_SPIN:
    case IDC_AGC_MAX_SPIN: {
        const int which = id == IDC_AGC_MIN_SPIN ? 1 : 2;
        if (end)
            detached(m_pAgcSlider, [&] { SetAgcLimit(which, position, true, true); });
        else
            SetText(which == 1 ? IDC_AGC_MIN : IDC_AGC_MAX,
                    QString::fromStdString(aec_agc::GainText(m_gain, position)));
        break;
    }
    default:
        break;
    }
    m_nVScrollBusy = 0;
}

// ---- commands ----

bool CDlgAECAGC::OnCommand(wnd::WPARAM wParam, wnd::LPARAM lParam)
{
    // The control id is in the low word and the notification code in the high word.
    const int id = static_cast<int>(wnd::LoWord(wParam));
    const unsigned code = wnd::HiWord(wParam);
    if (code == wnd::EN_KILLFOCUS) {
        switch (id) {
        case IDC_AEC_MIN:
        case IDC_AEC_MAX:
            OnEnKillfocusAecLimit(id == IDC_AEC_MIN ? 1 : 2);
            return true;
        case IDC_AGC_MIN:
        case IDC_AGC_MAX:
            OnEnKillfocusAgcLimit(id == IDC_AGC_MIN ? 1 : 2);
            return true;
        case IDC_LUMA_LEVEL:
            OnEnKillfocusLumaLevel();
            return true;
        default:
            break;
        }
    }
    if (code == wnd::BN_CLICKED && (id == IDC_AEC_ENABLE || id == IDC_AGC_ENABLE)) {
        OnBnClickedEnable(id == IDC_AEC_ENABLE);
        return true;
    }
    if (code == wnd::CBN_SELCHANGE && id == IDC_LUMA_MODE) {
        OnCbnSelchangeLumaMode();
        return true;
    }
    return COptionDialog::OnCommand(wParam, lParam);
}

void CDlgAECAGC::OnEnKillfocusAecLimit(int which)
{
    const int i = which - 1;
    long long typed = 0;
    if (!aec_agc::ParseInteger(Text(which == 1 ? IDC_AEC_MIN : IDC_AEC_MAX).toStdString(), &typed)) {
        // Not a number: the limit stands and the edit shows it again.
        SetText(which == 1 ? IDC_AEC_MIN : IDC_AEC_MAX, AecText(i));
        return;
    }
    const int value = ToInt(typed);
    // Written when the number differs from the shown limit, or when the camera's limit is unknown
    // even if the number matches.
    if (m_aecLimit[i] != value || !m_aecCamera[i])
        SetAecLimit(which, value, true, true);
}

void CDlgAECAGC::OnEnKillfocusAgcLimit(int which)
{
    const int i = which - 1;
    const int id = which == 1 ? IDC_AGC_MIN : IDC_AGC_MAX;
    const QString shown = AgcText(i);
    const QString text = Text(id).trimmed();
    double typed = 0.0;
    // The decibels shown are a rounding: leaving them as they stand changes nothing.
    if (text == shown || !aec_agc::ParseDecimal(text.toStdString(), &typed)) {
        SetText(id, shown);
        return;
    }
    // Decibels convert to the nearest raw value on the gain scale.
    const int raw = aec_agc::RawFromGain(m_gain, typed);
    if (m_agcLimit[i] != raw || !m_agcCamera[i])
        SetAgcLimit(which, raw, true, true);
    else
        SetText(id, shown);
}

void CDlgAECAGC::OnEnKillfocusLumaLevel()
{
    long long typed = 0;
    if (!aec_agc::ParseInteger(Text(IDC_LUMA_LEVEL).toStdString(), &typed)) {
        SetText(IDC_LUMA_LEVEL, LumaText());
        return;
    }
    // The upper bound is at least the minimum, which std::clamp needs. With an undefined record
    // both are 0, so any number becomes 0.
    const std::int64_t clamped = std::clamp<std::int64_t>(typed, m_lumaRecord.min.n,
                                                          std::max(m_lumaRecord.min.n, m_lumaRecord.max.n));
    const int level = ToInt(clamped);
    m_lumaLevel = level;
    SetText(IDC_LUMA_LEVEL, QString::number(level));
    if (CUpDownCtrl* spin = Spin(IDC_LUMA_LEVEL_SPIN))
        spin->SetPos32(level);
    // Unlike the limits, the level is written with no check of the result and stays shown either
    // way.
    WriteParamInt(names::kLumaLevel, level);
}

void CDlgAECAGC::OnBnClickedEnable(bool aec)
{
    auto* check = qobject_cast<QAbstractButton*>(GetDlgItem(aec ? IDC_AEC_ENABLE : IDC_AGC_ENABLE));
    // A missing box reads as unchecked.
    const int state = check && check->isChecked() ? 1 : 0;
    int& enabled = aec ? m_nAecEnable : m_nAgcEnable;
    const int held = enabled;
    enabled = state;
    // A switch the camera did not take leaves the regulator as it is (no limit is held for it);
    // the box follows the camera's value when it comes back.
    const int result = WriteParamInt(aec ? names::kAECEnable : names::kAGCEnable, state);
    if (!Written(result) && result != kOrvParamUnchanged)
        enabled = held;
    UpdateEnables();
}

void CDlgAECAGC::OnCbnSelchangeLumaMode()
{
    // Reads the combo's selection into the binding before asking for the selected value.
    m_lumaMode.Exchange(true);
    const std::optional<int> value = m_lumaMode.SelectedValue();
    // With no usable selection nothing is written.
    if (!value)
        return;
    m_lumaMode.m_value = *value;
    WriteParamInt(names::kLumaMode, *value);
}

// ---- changes made elsewhere ----

void CDlgAECAGC::OnParamChanged(const _OrvStParam* param)
{
    const char* name = param->name;
    // The value is taken as int for every name below.
    const int value = static_cast<int>(param->value.n);
    if (std::strcmp(name, names::kAECEnable) == 0 || std::strcmp(name, names::kAGCEnable) == 0) {
        (std::strcmp(name, names::kAECEnable) == 0 ? m_nAecEnable : m_nAgcEnable) = value != 0 ? 1 : 0;
        UpdateData(false);
        UpdateEnables();
    } else if (std::strcmp(name, names::kLumaMode) == 0) {
        m_lumaMode.OnValueChanged(value);
    } else if (std::strcmp(name, names::kLumaLevel) == 0) {
        // The level text follows through the final UpdateData(false), which reaches
        // DoDataExchange.
        m_lumaLevel = value;
        if (CUpDownCtrl* spin = Spin(IDC_LUMA_LEVEL_SPIN))
            spin->SetPos32(value);
    } else if (std::strcmp(name, names::kAECLimitMin) == 0 || std::strcmp(name, names::kAECLimitMax) == 0) {
        const int which = std::strcmp(name, names::kAECLimitMin) == 0 ? 1 : 2;
        // The camera's value is stored first, so SetAecLimit writes only when clamping changes it.
        m_aecCamera[which - 1] = value;
        // A limit held within the range and the other limit is written as shown.
        SetAecLimit(which, value, true, true);
    } else if (std::strcmp(name, names::kAGCLimitMin) == 0 || std::strcmp(name, names::kAGCLimitMax) == 0) {
        const int which = std::strcmp(name, names::kAGCLimitMin) == 0 ? 1 : 2;
        m_agcCamera[which - 1] = value;
        // Same for gain, in raw units.
        SetAgcLimit(which, value, true, true);
    }
    UpdateData(false);
}

// ---- enabling and live values ----

void CDlgAECAGC::UpdateEnables()
{
    const bool aec = m_bDebugMode || m_nAecEnable != 0;
    const bool agc = m_bDebugMode || m_nAgcEnable != 0;
    // Debug mode enables every group; luminance stays usable while either regulator is on.
    const bool luma = m_bDebugMode || m_nAecEnable != 0 || m_nAgcEnable != 0;
    const auto enable = [this](std::span<const int> ids, bool on) {
        for (int id : ids)
            if (QWidget* w = GetDlgItem(id)) {
                w->setEnabled(on);
                w->update();
            }
    };
    enable(kAecGroup, aec);
    enable(kAgcGroup, agc);
    enable(kLumaGroup, luma);
    // Every change of enables also refreshes the readouts and state icons.
    RefreshLiveValues();
}

void CDlgAECAGC::RefreshLiveValues()
{
    if (!m_pStorage)
        return;
    // A read that fails shows no reading, never 0.
    const auto readOut = [this](int id, const char* name, const auto& format) {
        std::int64_t value = 0;
        SetText(id, m_pStorage->GetParamInt(name, &value) == 0 ? format(value) : QString::fromLatin1(kNoReading));
    };
    readOut(IDC_EXPOSURE_NOW, names::kExposure,
            [](std::int64_t v) { return QString::asprintf("%.3f", static_cast<double>(v) * 0.001); });
    readOut(IDC_GAIN_NOW, names::kAGCCurrentA,
            [this](std::int64_t v) { return QString::fromStdString(aec_agc::GainText(m_gain, static_cast<int>(v))); });
    readOut(IDC_LUMA_NOW, names::kLumaCurrent, [](std::int64_t v) { return QString::number(static_cast<int>(v)); });

    const auto state = [this](bool enabled, const char* upper, const char* lower) {
        if (!enabled)
            return aec_agc::State::Off;
        // Only the low 32 bits of the flag count. The upper flag is checked first, and the lower
        // one is read only when the upper is clear.
        const bool atUpper = static_cast<std::uint32_t>(Read(upper)) != 0;
        const bool atLower = !atUpper && static_cast<std::uint32_t>(Read(lower)) != 0;
        return aec_agc::StateOf(true, atUpper, atLower);
    };
    ShowStateIcon(IDC_AEC_STATE, state(m_nAecEnable != 0, names::kAECMax, names::kAECMin));
    ShowStateIcon(IDC_AGC_STATE, state(m_nAgcEnable != 0, names::kAGCMax, names::kAGCMin));

    // Limits are pulled into the range only while AEC is on.
    if (m_nAecEnable != 0)
        ClampExposureRange();
}

void CDlgAECAGC::ClearLiveValues()
{
    // Clears every readout and forces both lamps to Off.
    for (int id : {IDC_EXPOSURE_NOW, IDC_GAIN_NOW, IDC_LUMA_NOW})
        SetText(id, QString::fromLatin1(kNoReading));
    // No lamp says the regulators work while nothing is read.
    ShowStateIcon(IDC_AEC_STATE, aec_agc::State::Off);
    ShowStateIcon(IDC_AGC_STATE, aec_agc::State::Off);
}

void CDlgAECAGC::ClampExposureRange()
{
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    // Debug mode takes the bounds of the exposure record itself; otherwise the camera's range
    // applies, with its upper end raised to at least the lower.
    if (m_bDebugMode) {
        _OrvStParam exposure{};
        IsParamDefined(names::kExposure, &exposure);
        lower = exposure.min.n;
        upper = KnownExposureUpper(exposure.max.n);
    } else {
        const acq::ExposureRange range = CameraExposureRange();
        lower = range.min;
        upper = std::max(range.max, range.min);
    }
    // A moved bound clears the remembered refusals, so holds are tried again against the new
    // range.
    const bool boundChanged = lower != m_exposureLower || upper != m_exposureUpper;
    m_exposureLower = lower;
    m_exposureUpper = upper;
    if (boundChanged)
        m_aecHoldRefused = {};
    const char* limitNames[2] = {names::kAECLimitMin, names::kAECLimitMax};
    bool limitHeld = false;
    for (int i = 0; i < 2; ++i) {
        // Only limits the camera has acknowledged and the panel shows are held.
        if (!m_aecCamera[i] || !m_aecLimit[i])
            continue;
        // With a range of 100..5000, a limit of 8000 is held at 5000; a limit already inside is
        // skipped.
        const int held = ToInt(std::clamp<std::int64_t>(*m_aecLimit[i], lower, upper));
        if (held == *m_aecLimit[i] || m_aecHoldRefused[static_cast<std::size_t>(i)] == held)
            continue;
        // Shown only once the camera took it; a refused one is not tried at every tick.
        if (WriteLimit(limitNames[i], held)) {
            m_aecLimit[i] = m_aecCamera[i] = held;
            limitHeld = true;
        } else {
            // The refused value is remembered, so the same write is not retried every tick until
            // the range moves.
            m_aecHoldRefused[static_cast<std::size_t>(i)] = held;
        }
    }
    // Controls are rebuilt only when a bound or a limit actually changed.
    if (boundChanged || limitHeld)
        ApplyExposureRange();
}

acq::ExposureRange CDlgAECAGC::CameraExposureRange()
{
    acq::ExposureLimits limits;
    limits.linkMin = m_pStorage->m_ExposureParam.min.n;
    limits.linkMax = m_pStorage->m_ExposureParam.max.n;
    limits.exposureMin = Read(names::kExposureMin);
    limits.exposureMax = Read(names::kExposureMax);
    // The larger minimum, and ExposureMax below the link's maximum when it is set.
    acq::ExposureRange range = acq::RefreshExposureRange(limits);
    // A maximum of 0 takes the AEC max limit's upper bound instead.
    range.max = KnownExposureUpper(range.max);
    return range;
}

std::int64_t CDlgAECAGC::KnownExposureUpper(std::int64_t upper)
{
    // Any non-zero upper end is kept; only 0 falls back to the AEC limit record, whose maximum
    // stays 0 when that record is not defined.
    if (upper != 0)
        return upper;
    _OrvStParam limit{};
    IsParamDefined(names::kAECLimitMax, &limit);
    return limit.max.n;
}

void CDlgAECAGC::ShowStateIcon(int id, aec_agc::State state)
{
    static constexpr int kIds[] = {wnd::IDI_STATE_OFF, wnd::IDI_STATE_NORMAL, wnd::IDI_STATE_LOW, wnd::IDI_STATE_HIGH};
    // The state's value indexes both kIds and m_icons, so both follow the same Off, Normal, Low,
    // High order.
    const auto index = static_cast<std::size_t>(state);
    auto* icon = qobject_cast<QLabel*>(GetDlgItem(id));
    // The icon id stored on the label skips resetting an icon that already shows.
    if (!icon || icon->property(kIconIdProperty).toInt() == kIds[index])
        return;
    icon->setProperty(kIconIdProperty, kIds[index]);
    SetStaticIcon(icon, m_icons[index]);
}

// ---- helpers ----

CUpDownCtrl* CDlgAECAGC::Spin(int id) const
{
    // Null when the id is missing or is not a spin.
    return qobject_cast<CUpDownCtrl*>(GetDlgItem(id));
}

std::int64_t CDlgAECAGC::Read(const char* name)
{
    // An unanswered read counts as 0.
    return ReadAnswer(name).value_or(0);
}

std::optional<std::int64_t> CDlgAECAGC::ReadAnswer(const char* name)
{
    std::int64_t value = 0;
    // No storage and a failed read both give no answer.
    if (!m_pStorage || m_pStorage->GetParamInt(name, &value) != 0)
        return std::nullopt;
    return value;
}

void CDlgAECAGC::SetText(int id, const QString& text)
{
    QWidget* w = GetDlgItem(id);
    // Only labels and line edits take text; other widgets and missing ids are left alone.
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
}

QString CDlgAECAGC::Text(int id) const
{
    QWidget* w = GetDlgItem(id);
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    // Other widgets and missing ids read as empty text.
    return {};
}
