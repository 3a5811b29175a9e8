/*
 * Builds the colour panel from a fixed template: the white-balance mode combo, three coefficient
 * controls each with a Unity button, and three read-outs of the coefficients the camera applies.
 * kChannels ties each colour's widget ids to its two parameters, and its index also picks the
 * colour's slot in m_coef, m_coefValue and m_strCurrent. BuildTemplate must run first so m_coef
 * holds the controls; RefreshFromStorage then reads the mode and coefficients, fills the combo,
 * sets up each control and enables them by the rules in EnableCoefficientControls. The poll
 * refreshes the read-outs through RefreshLiveValues, operator changes leave through OnCommand, and
 * notifications arrive in OnParamChanged and OnParamUnread.
 */
#include "panels/CDlgWhiteBalance.h"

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

namespace names = panel_names::white_balance;
using panel_template::Item;
using panel_template::Kind;
using C = CDlgWhiteBalance;

// Popup widths for PopupRectFor; debug mode takes the wider one.
constexpr int kPopupWidth = 38;
constexpr int kPopupWidthDebug = 76;

// clang-format off
constexpr Item kTemplate[] = {
    {0, Kind::Static, "White Balance", 10, 8, 54, 8},
    {C::IDC_MODE, Kind::Combo, nullptr, 66, 6, 80, 12},
    {C::IDC_MANUAL_GROUP, Kind::Group, " Manual WB coef. ", 4, 24, 150, 64},
    {0, Kind::Static, "Red", 10, 38, 28, 8},
    {1323, Kind::Numeric, nullptr, 40, 36, 52, 12},
    {1324, Kind::Button, "Unity", 98, 35, 48, 14},
    {0, Kind::Static, "Green", 10, 54, 28, 8},
    {1325, Kind::Numeric, nullptr, 40, 52, 52, 12},
    {1326, Kind::Button, "Unity", 98, 51, 48, 14},
    {0, Kind::Static, "Blue", 10, 70, 28, 8},
    {1327, Kind::Numeric, nullptr, 40, 68, 52, 12},
    {1328, Kind::Button, "Unity", 98, 67, 48, 14},
    {C::IDC_STATISTICS_GROUP, Kind::Group, " Statistics ", 4, 92, 150, 50},
    {0, Kind::Static, "Red Coef.", 10, 104, 50, 8},
    {1303, Kind::Static, nullptr, 64, 104, 50, 8},
    {0, Kind::Static, "Green Coef.", 10, 116, 50, 8},
    {1304, Kind::Static, nullptr, 64, 116, 50, 8},
    {0, Kind::Static, "Blue Coef.", 10, 128, 50, 8},
    {1305, Kind::Static, nullptr, 64, 128, 50, 8},
};
// clang-format on
constexpr int kTemplateWidth = 158;
constexpr int kTemplateHeight = 146;

}  // namespace

// Red, green, blue in that order; the numbers match the Numeric, Button and Static items of the
// template.
const std::array<CDlgWhiteBalance::Channel, 3> CDlgWhiteBalance::kChannels = {{
    {1323, 1324, 1303, names::kWBRed, names::kWBCRed},
    {1325, 1326, 1304, names::kWBGreen, names::kWBCGreen},
    {1327, 1328, 1305, names::kWBBlue, names::kWBCBlue},
}};

CDlgWhiteBalance::CDlgWhiteBalance(QWidget* mainWnd, CCameraLink* link)
    : COptionDialog(IDD, mainWnd, link), m_mode(names::kWBMode, IDC_MODE)
{
}

void CDlgWhiteBalance::BuildTemplate()
{
    panel_template::Build(this, kTemplate, kTemplateWidth, kTemplateHeight);
    // A slot stays null when its item is missing or not an OVNumericControl; every use tests it.
    for (std::size_t i = 0; i < kChannels.size(); ++i)
        m_coef[i] = dynamic_cast<OVNumericControl*>(GetDlgItem(kChannels[i].numericId));
}

void CDlgWhiteBalance::DoDataExchange(bool save)
{
    m_mode.Exchange(save);
    // Saving takes only the combo selection; loading also puts the read-out texts on their labels.
    if (save)
        return;
    for (std::size_t i = 0; i < kChannels.size(); ++i)
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(kChannels[i].currentId)))
            label->setText(m_strCurrent[i]);
}

void CDlgWhiteBalance::ReloadValues()
{
    if (!CanRefresh())
        return;
    // A mode the camera did not answer selects no item.
    if (std::int64_t mode = 0; m_pStorage->GetParamInt(names::kWBMode, &mode) == 0)
        m_mode.OnValueChanged(static_cast<int>(mode));
    else
        m_mode.SetRead(std::nullopt);
    ReloadCoefficients();
}

void CDlgWhiteBalance::ReloadCoefficients()
{
    for (std::size_t i = 0; i < kChannels.size(); ++i)
        m_coefValue[i] = m_pStorage->ReadInt(kChannels[i].coefficient);
}

void CDlgWhiteBalance::ShowCoefficient(std::size_t i)
{
    if (!m_coef[i])
        return;
    // The control is first given the value (0 when unknown), then marked as having no reading if
    // none is held.
    scaled_numeric::Show(m_coef[i], static_cast<double>(m_coefValue[i].value_or(0)));
    if (!m_coefValue[i])
        scaled_numeric::ShowNoReading(m_coef[i]);
}

bool CDlgWhiteBalance::RefreshFromStorage()
{
    if (!CanRefresh())
        return true;
    ReloadValues();
    // Whether the sensor is colour decides the enabling and whether the poll reads the read-outs
    // at all.
    m_bColor = m_pStorage->m_bWhiteBalanceSensor != 0;

    m_mode.Fill(this, m_pStorage, m_pXmlDoc.get());
    ListenTo(names::kWBMode);

    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        OVNumericControl* control = m_coef[i];
        if (!control)
            continue;
        // An absent coefficient gets the range 0..0, never the limits of the one read before.
        _OrvStParam record{};
        IsParamDefined(kChannels[i].coefficient, &record);
        const QRect popup = scaled_numeric::PopupRectFor(control, m_bDebugMode ? kPopupWidthDebug : kPopupWidth);
        scaled_numeric::SetupPlain(control, this, record, static_cast<int>(m_coefValue[i].value_or(0)), popup);
        if (!m_coefValue[i])
            scaled_numeric::ShowNoReading(control);
        BindReading(kChannels[i].coefficient, scaled_numeric::UnreadBinding(control, m_coefValue[i]), control);
        ListenTo(kChannels[i].coefficient);
    }
    // Read-outs first, then enabling, then UpdateData(false) puts the combo selection and read-out
    // texts on screen.
    ShowCurrentCoefficients();
    EnableCoefficientControls();
    UpdateData(false);
    return true;
}

void CDlgWhiteBalance::EnableCoefficientControls()
{
    // Debug mode enables everything. Otherwise a colour camera enables the combo, and the
    // coefficients only in mode 3 (kManualMode): a colour camera in mode 3 gets both, in mode 1
    // only the combo, while a camera without colour gets neither; an unknown mode does not count
    // as manual.
    const bool mode = m_bDebugMode || m_bColor;
    const bool coefficients = m_bDebugMode || (m_bColor && m_mode.m_value == kManualMode);
    if (QWidget* combo = GetDlgItem(IDC_MODE))
        combo->setEnabled(mode);
    for (const Channel& channel : kChannels) {
        if (QWidget* w = GetDlgItem(channel.numericId))
            w->setEnabled(coefficients);
        if (QWidget* w = GetDlgItem(channel.unityId))
            w->setEnabled(coefficients);
    }
}

void CDlgWhiteBalance::ShowCurrentCoefficients()
{
    if (!CanRefresh())
        return;
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        // A read that fails shows no reading, never 0.
        std::int64_t value = 0;
        const bool read = m_pStorage->GetParamInt(kChannels[i].current, &value) == 0;
        ShowCurrent(i, read ? QString::number(value) : QString::fromLatin1(kNoReading));
    }
}

void CDlgWhiteBalance::ClearLiveValues()
{
    for (std::size_t i = 0; i < kChannels.size(); ++i)
        ShowCurrent(i, QString::fromLatin1(kNoReading));
}

void CDlgWhiteBalance::ShowCurrent(std::size_t channel, const QString& text)
{
    // Each read-out is prefixed with "=", so 255 shows as "=255".
    m_strCurrent[channel] = QStringLiteral("=") + text;
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(kChannels[channel].currentId)))
        label->setText(m_strCurrent[channel]);
}

void CDlgWhiteBalance::RefreshLiveValues()
{
    // Cameras without a colour sensor keep their read-outs as they are between refreshes.
    if (m_bColor)
        ShowCurrentCoefficients();
}

// ---- the operator's changes ----

bool CDlgWhiteBalance::OnCommand(wnd::WPARAM wParam, wnd::LPARAM lParam)
{
    const int id = static_cast<int>(wnd::LoWord(wParam));
    const unsigned code = wnd::HiWord(wParam);
    if (code == wnd::CBN_SELCHANGE && id == IDC_MODE) {
        OnModeChosen();
    } else {
        for (std::size_t i = 0; i < kChannels.size(); ++i) {
            if (code == wnd::OVN_CHANGED && id == kChannels[i].numericId && m_coef[i]) {
                // Truncated toward zero, so 254.9 becomes 254.
                const int v = static_cast<int>(std::trunc(m_coef[i]->value));
                // Without a reading any value entered is written, also the old placeholder.
                if (m_coefValue[i] != v) {
                    // The new value is stored before writing, so a notification carrying the same
                    // value later finds no difference and redraws nothing.
                    m_coefValue[i] = v;
                    scaled_numeric::Show(m_coef[i], v);
                    WriteParamInt(kChannels[i].coefficient, v);
                }
            } else if (code == wnd::BN_CLICKED && id == kChannels[i].unityId) {
                ResetCoefficient(static_cast<int>(i));
            }
        }
    }
    return COptionDialog::OnCommand(wParam, lParam);
}

void CDlgWhiteBalance::OnModeChosen()
{
    // Takes the combo's selection into m_nIndex; with nothing selected the method ends here
    // without a write.
    m_mode.Exchange(true);
    const std::optional<int> value = m_mode.SelectedValue();
    if (!value)
        return;
    // m_value takes the pick before the write, whatever the camera answers.
    m_mode.m_value = *value;
    const bool written = Written(WriteParamInt(names::kWBMode, *value));
    // In debug mode nothing is read back, and the combo keeps the operator's pick.
    if (!m_bDebugMode) {
        // The camera may have set the coefficients of the new mode. A refused mode is not read
        // again: the camera kept the one the panel knows (or no reading), handed back after.
        if (std::int64_t mode = 0; written && m_pStorage->GetParamInt(names::kWBMode, &mode) == 0)
            m_mode.OnValueChanged(static_cast<int>(mode));
        // After the mode write the coefficients are read again, then shown, enabled and the
        // read-outs refreshed, in that order.
        ReloadCoefficients();
        for (std::size_t i = 0; i < kChannels.size(); ++i)
            ShowCoefficient(i);
        EnableCoefficientControls();
        ShowCurrentCoefficients();
        // The list shows the mode the camera holds, the refused one never.
        m_mode.Exchange(false);
    }
}

void CDlgWhiteBalance::ResetCoefficient(int index)
{
    // kUnity is written without comparing with the held value, so each click sends a write, even
    // at 255.
    m_coefValue[static_cast<std::size_t>(index)] = kUnity;
    ShowCoefficient(static_cast<std::size_t>(index));
    WriteParamInt(kChannels[index].coefficient, kUnity);
}

// ---- changes made elsewhere ----

void CDlgWhiteBalance::OnParamUnread(const _OrvStParam* param)
{
    // The base class handles the unread parameter first; only a mode then re-runs the enabling.
    COptionDialog::OnParamUnread(param);
    // A mode nobody read enables the coefficients only in debug mode.
    if (std::strcmp(param->name, names::kWBMode) == 0)
        EnableCoefficientControls();
}

void CDlgWhiteBalance::OnParamChanged(const _OrvStParam* param)
{
    const char* name = param->name;
    const int value = static_cast<int>(param->value.n);
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        // Only a coefficient that differs from the held one redraws its control.
        if (std::strcmp(name, kChannels[i].coefficient) == 0 && m_coefValue[i] != value) {
            m_coefValue[i] = value;
            ShowCoefficient(i);
        }
    }
    // OnValueChanged is true only for a new mode, so enabling and read-outs are redone only then.
    if (std::strcmp(name, names::kWBMode) == 0 && m_mode.OnValueChanged(value)) {
        EnableCoefficientControls();
        ShowCurrentCoefficients();
    }
    // Runs for any notification, also one for a name this panel does not show.
    UpdateData(false);
}
