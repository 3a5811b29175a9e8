/*
 * Builds the temperature panel from a fixed template and ties its fan and cooler controls to
 * camera parameters. BuildTemplate makes the widgets and finds the two level controls, which
 * RefreshFromStorage then needs. A refresh reads the modes, fills both combos and sets up each
 * level control, or hides the cooler group when the map has no TecMode. DoDataExchange moves the
 * combo selections and the two temperature texts between members and widgets. The operator's picks
 * go out through OnCommand as parameter writes, and notifications from elsewhere come back through
 * OnParamChanged, each ending in UpdateData(false).
 */
#include "panels/CDlgTempControl.h"

#include "camera/CameraLink.h"
#include "controls/OVNumericControl.h"
#include "controls/WindowIds.h"
#include "panels/PanelNames.h"
#include "panels/PanelTemplate.h"
#include "panels/ScaledNumeric.h"

#include <QLabel>

#include <cmath>
#include <cstring>

namespace {

namespace names = panel_names::temperature;
using panel_template::Item;
using panel_template::Kind;
using C = CDlgTempControl;

// Widths handed to PopupRectFor for a level control's popup; debug mode takes the wider one.
constexpr int kPopupWidth = 38;
constexpr int kPopupWidthDebug = 76;
// Space FitHeightBelow leaves under the fan group once the cooler group is hidden.
constexpr int kCollapseMargin = 8;

// clang-format off
constexpr Item kTemplate[] = {
    {C::IDC_FAN_GROUP, Kind::Group, "FAN Control", 4, 2, 156, 62},
    {0, Kind::Static, "Camera Temperature:", 10, 15, 76, 8},
    {C::IDC_CAMERA_TEMP, Kind::StaticRight, "-100.00", 88, 15, 40, 8},
    {C::IDC_CAMERA_TEMP_UNIT, Kind::Static, "°C", 132, 15, 14, 8},
    {C::IDC_FAN_MODE_LABEL, Kind::Static, "FAN Mode", 10, 30, 76, 8},
    {C::IDC_FAN_MODE, Kind::Combo, nullptr, 88, 28, 64, 12},
    {C::IDC_FAN_LEVEL_LABEL, Kind::Static, "FAN On Temp", 10, 46, 76, 8},
    {C::IDC_FAN_ON_LEVEL, Kind::Numeric, nullptr, 88, 44, 40, 12},
    {C::IDC_TEC_GROUP, Kind::Group, "TEC Control", 4, 68, 156, 62},
    {C::IDC_CCD_TEMP_LABEL, Kind::Static, "CCD Temperature:", 10, 81, 76, 8},
    {C::IDC_CCD_TEMP, Kind::StaticRight, "-100.00", 88, 81, 40, 8},
    {C::IDC_CCD_TEMP_UNIT, Kind::Static, "°C", 132, 81, 14, 8},
    {C::IDC_TEC_MODE_LABEL, Kind::Static, "TEC Mode", 10, 96, 76, 8},
    {C::IDC_TEC_MODE, Kind::Combo, nullptr, 88, 94, 64, 12},
    {C::IDC_TEC_LEVEL_LABEL, Kind::Static, "CCD Target Temp", 10, 112, 76, 8},
    {C::IDC_TEC_ON_LEVEL, Kind::Numeric, nullptr, 88, 110, 40, 12},
};
// clang-format on
constexpr int kTemplateWidth = 164;
constexpr int kTemplateHeight = 134;

// Every widget the cooler group hides, its read-out and unit included, so a camera without TecMode
// shows no cooler temperature.
constexpr int kTecGroup[] = {C::IDC_TEC_GROUP,    C::IDC_TEC_MODE_LABEL, C::IDC_TEC_LEVEL_LABEL, C::IDC_TEC_MODE,
                             C::IDC_TEC_ON_LEVEL, C::IDC_CCD_TEMP_LABEL, C::IDC_CCD_TEMP,        C::IDC_CCD_TEMP_UNIT};

void SetLabel(QWidget* w, const QString& text)
{
    // Only a QLabel takes the text; a missing item or one of another kind is skipped.
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
}

}  // namespace

CDlgTempControl::CDlgTempControl(QWidget* mainWnd, CCameraLink* link)
    : COptionDialog(IDD, mainWnd, link),
      m_fanMode(names::kFanMode, IDC_FAN_MODE, IDC_FAN_MODE_LABEL),
      m_tecMode(names::kTecMode, IDC_TEC_MODE, IDC_TEC_MODE_LABEL)
{
}

void CDlgTempControl::BuildTemplate()
{
    panel_template::Build(this, kTemplate, kTemplateWidth, kTemplateHeight);
    // Null when the item is missing or not an OVNumericControl; SetupLevel and OnLevelChanged test
    // for that.
    m_pFanOnLevel = dynamic_cast<OVNumericControl*>(GetDlgItem(IDC_FAN_ON_LEVEL));
    m_pTecOnLevel = dynamic_cast<OVNumericControl*>(GetDlgItem(IDC_TEC_ON_LEVEL));
}

void CDlgTempControl::DoDataExchange(bool save)
{
    m_fanMode.Exchange(save);
    m_tecMode.Exchange(save);
    // Only loading shows the temperature texts; saving takes the combo selections alone.
    if (!save) {
        SetLabel(GetDlgItem(IDC_CAMERA_TEMP), m_strCameraTemp);
        SetLabel(GetDlgItem(IDC_CCD_TEMP), m_strCcdTemp);
    }
}

void CDlgTempControl::ReloadValues()
{
    if (!CanRefresh())
        return;
    const auto read = [this](const char* name) -> std::optional<int> {
        // GetParamInt answers 0 on success; any other answer becomes no reading, and a value read
        // is cut to int.
        std::int64_t value = 0;
        if (m_pStorage->GetParamInt(name, &value) != 0)
            return std::nullopt;
        return static_cast<int>(value);
    };
    m_fanMode.SetRead(read(names::kFanMode));
    m_tecMode.SetRead(read(names::kTecMode));
    // The levels' answers stay with the store, which the level controls ask.
    read(names::kFanOnLevel);
    read(names::kTecOnLevel);
}

bool CDlgTempControl::RefreshFromStorage()
{
    // A panel that cannot refresh still answers true, leaving its controls as they were.
    if (!CanRefresh())
        return true;
    ReloadValues();

    m_fanMode.Fill(this, m_pStorage, m_pXmlDoc.get());
    ListenTo(names::kFanMode);
    SetupLevel(m_pFanOnLevel, IDC_FAN_LEVEL_LABEL, names::kFanOnLevel);

    // Without TecMode the cooler group is hidden and the panel shrinks; the cooler's mode and
    // level are then neither filled nor listened to.
    if (!IsParamDefined(names::kTecMode)) {
        HideTecGroup();
    } else {
        m_tecMode.Fill(this, m_pStorage, m_pXmlDoc.get());
        ListenTo(names::kTecMode);
        SetupLevel(m_pTecOnLevel, IDC_TEC_LEVEL_LABEL, names::kTecOnLevel);
    }
    UpdateData(false);
    return true;
}

void CDlgTempControl::SetupLevel(OVNumericControl* control, int labelId, const char* name)
{
    if (!control)
        return;
    // An absent parameter has no control: the edit and its caption hide (and show again on a
    // rebuild for a map that has it). It keeps the range 0..0, never the limits read before.
    _OrvStParam record{};
    const bool defined = IsParamDefined(name, &record);
    control->setVisible(defined);
    if (QWidget* label = GetDlgItem(labelId))
        label->setVisible(defined);
    const QRect popup = scaled_numeric::PopupRectFor(control, m_bDebugMode ? kPopupWidthDebug : kPopupWidth);
    const Reading value = KnownValue(name);
    // An unknown level gives the control 0 to start from; binding.Show then puts the reading, or
    // no reading, on it.
    scaled_numeric::SetupPlain(control, this, record, static_cast<int>(value.value_or(0)), popup);
    const ReadingBinding binding = ReadingBinding::Numeric(control);
    binding.Show(value);
    BindReading(name, binding, control);
    ListenTo(name);
}

void CDlgTempControl::HideTecGroup()
{
    panel_template::Hide(this, kTecGroup);
    // Shrinks the panel to end below the fan group, kCollapseMargin lower.
    panel_template::FitHeightBelow(this, IDC_FAN_GROUP, kCollapseMargin);
    m_bTecHidden = true;
}

void CDlgTempControl::SetTemperatures(const QString& camera, const QString& ccd)
{
    m_strCameraTemp = camera;
    m_strCcdTemp = ccd;
    // UpdateData(false) puts both texts on their labels at once, and redraws the combo selections
    // too.
    UpdateData(false);
}

// ---- the operator's changes ----

bool CDlgTempControl::OnCommand(wnd::WPARAM wParam, wnd::LPARAM lParam)
{
    // The low word carries the control id, the high word the notification code; every command is
    // still passed to the base class afterwards.
    const int id = static_cast<int>(wnd::LoWord(wParam));
    const unsigned code = wnd::HiWord(wParam);
    if (code == wnd::CBN_SELCHANGE && id == IDC_FAN_MODE)
        OnModeChosen(m_fanMode);
    else if (code == wnd::CBN_SELCHANGE && id == IDC_TEC_MODE)
        OnModeChosen(m_tecMode);
    else if (code == wnd::OVN_CHANGED && id == IDC_FAN_ON_LEVEL)
        OnLevelChanged(m_pFanOnLevel, names::kFanOnLevel);
    else if (code == wnd::OVN_CHANGED && id == IDC_TEC_ON_LEVEL)
        OnLevelChanged(m_pTecOnLevel, names::kTecOnLevel);
    return COptionDialog::OnCommand(wParam, lParam);
}

void CDlgTempControl::OnModeChosen(ComboParam& combo)
{
    // Nothing selected gives no value, and nothing is written.
    if (const std::optional<int> value = combo.TakeChoice())
        WriteParamInt(combo.m_pszName, *value);
}

void CDlgTempControl::OnLevelChanged(OVNumericControl* control, const char* name)
{
    if (!control)
        return;
    // The control's value is truncated toward zero, so 23.7 becomes 23 and -4.5 becomes -4.
    const int level = static_cast<int>(std::trunc(control->value));
    // Without a reading any number the operator enters is written, also the old placeholder.
    if (KnownValue(name) == level)
        return;
    // The control shows the whole number before the write goes out.
    scaled_numeric::Show(control, level);
    WriteParamInt(name, level);
}

// ---- changes made elsewhere ----

void CDlgTempControl::OnParamChanged(const _OrvStParam* param)
{
    const char* name = param->name;
    // Only value.n is read, cut to int, whichever parameter changed.
    const int value = static_cast<int>(param->value.n);
    if (std::strcmp(name, names::kFanMode) == 0) {
        m_fanMode.OnValueChanged(value);
    } else if (std::strcmp(name, names::kTecMode) == 0) {
        m_tecMode.OnValueChanged(value);
    } else if (std::strcmp(name, names::kFanOnLevel) == 0) {
        if (m_pFanOnLevel)
            scaled_numeric::Show(m_pFanOnLevel, value);
    } else if (std::strcmp(name, names::kTecOnLevel) == 0) {
        if (m_pTecOnLevel)
            scaled_numeric::Show(m_pTecOnLevel, value);
    }
    // Runs for any notification, also for names this panel does not show.
    UpdateData(false);
}
