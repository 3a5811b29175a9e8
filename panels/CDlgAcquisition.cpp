/*
 * Shows and writes the camera's trigger, strobe, exposure, WDR knee and TDI settings through ten
 * slider groups, ten lists, two knee numerics, the acquisition mode radios and the
 * long-integration box. RefreshFromStorage reads every value into members (LoadValues), fills the
 * lists, sets each group's range from its parameter record, listens to each parameter, collapses
 * the sections the camera lacks and ends with UpdateData(false). The operator's edits, clicks,
 * list choices and scrolls arrive through OnCommand and the scroll handlers, and each writes one
 * parameter. Changes made elsewhere arrive through OnParamChanged and OnParamUnread, which update
 * the members and redraw the controls from them. RefreshLiveValues re-derives the exposure range
 * and applies it when it differs from m_exposure.
 */
#include "panels/CDlgAcquisition.h"

#include "camera/CameraLink.h"
#include "controls/Command.h"
#include "controls/DialogUnits.h"
#include "controls/DlgItem.h"
#include "controls/OVNumericControl.h"
#include "controls/ParamBinding.h"
#include "controls/WindowIds.h"
#include "panels/AcquisitionTemplate.h"
#include "panels/PanelNames.h"
#include "panels/ScaledNumeric.h"
#include "panels/PanelTemplate.h"
#include "panels/SliderGroups.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

namespace {

namespace names = panel_names::acquisition;

using panel_names::SameName;
using panel_names::SameNameIgnoringCase;
using panel_template::BottomOf;

// Scan order of every handler: trigger, strobe, exposure, TDI.
constexpr SliderGroupIds kGroupSpecs[CDlgAcquisition::kGroupCount] = {
    {names::kTriggerDebounce, 1474, 1477, 1478, 1475, 1476},
    {names::kTriggerGlitch, 1479, 1480, 1481, 1482, 1483},
    {names::kTriggerFrames, 1484, 1485, 1486, 1487, 1488},
    {names::kTrStrobeDuration, 1489, 1490, 1491, 1492, 1493},
    {names::kTrStrobeDelay, 1494, 1495, 1496, 1497, 1498},
    {names::kExposureDur, 1500, 1501, 1502, 1503, 1504},
    {names::kTrExposureDelay, 1505, 1506, 1507, 1508, 1509},
    {names::kFrameTimeAbsolute, 1511, 1512, 1513, 1514, 1515},
    {names::kTDINumber, 1521, 1522, 1523, 1524, 1525},
    {names::kTDIDelay, 1527, 1528, 1529, 1530, 1531},
};
// Indexes into kGroupSpecs and m_groups. The handlers treat [0, kStrobeDurationGroup) as trigger,
// [kStrobeDurationGroup, kExposureGroup) as strobe, [kExposureGroup, kFirstTdiGroup) as exposure
// and [kFirstTdiGroup, kGroupCount) as TDI, so a new group must go into its section and the later
// indexes must shift with it.
constexpr int kTriggerFramesGroup = 2;
constexpr int kStrobeDurationGroup = 3;
constexpr int kExposureGroup = 5;
constexpr int kFirstTdiGroup = 8;

// The ten lists, in the order the k...Combo indexes below assume; each pairs a parameter name with
// its list's control id.
std::array<ComboParam, CDlgAcquisition::kComboCount> MakeCombos()
{
    return {ComboParam(names::kTriggerType, 1469),    ComboParam(names::kTriggerMode, 1470),
            ComboParam(names::kTriggerEdge, 1471),    ComboParam(names::kTriggerOverlap, 1472),
            ComboParam(names::kTrStrobeEnable, 1543), ComboParam(names::kExposureMode, 1510),
            ComboParam(names::kWDRMode, 1517),        ComboParam(names::kKnee1Weight, 1518),
            ComboParam(names::kKnee2Weight, 1520),    ComboParam(names::kTDIMode, 1519)};
}
// Indexes into m_combos; 0 to 3 are the trigger lists, which LoadValues, RefreshFromStorage and
// OnParamChanged handle by looping over the first four.
constexpr int kTriggerTypeCombo = 0;
constexpr int kStrobeEnableCombo = 4;
constexpr int kExposureModeCombo = 5;
constexpr int kWdrCombo = 6;
constexpr int kKneeWeightCombo = 7;  // and 8
constexpr int kTdiCombo = 9;

// Entry k of each array belongs to knee k: its parameter name and the id of the numeric control
// that BuildTemplate looks up.
constexpr const char* kKneePositionNames[2] = {names::kKnee1Position, names::kKnee2Position};
constexpr int kKneePositionIds[2] = {1682, 1324};

constexpr int kRadioFreeRunning = 1021;
constexpr int kRadioTriggered = 1022;
constexpr int kSoftwareTrigger = 1473;
constexpr int kLongIntegration = 1516;
constexpr int kTriggerStrobeBox = 1537;
constexpr int kExposureBox = 1538;
constexpr int kStrobeEnable = 1543;
constexpr int kStrobeDivider = 1648;
constexpr int kStrobeDurationCaption = 1649;
constexpr int kExposureDivider = 1655;
constexpr int kWdrCaption = 1685;
constexpr int kTdiCaption = 1690;

// Blocks of control ids that the collapses hide or move up as one; a control added to a section
// must be listed here or it stays where it was.
constexpr int kStrobeDelayAndExposure[] = {1650, 1497, 1498, 1494, 1496, 1495, 1538, 1651,
                                           1510, 1655, 1652, 1503, 1504, 1500, 1502, 1501};
constexpr int kWdrSection[] = {1685, 1517, 1686, 1687, 1688, 1680, 1679, 1681,
                               1682, 1518, 1324, 1520, 1689, 1683, 1684};
constexpr int kTdiSection[] = {1690, 1519, 1656, 1521, 1524, 1525, 1522,
                               1523, 1657, 1527, 1530, 1531, 1528, 1529};
constexpr int kLongIntegrationRow[] = {1516, 1654, 1514, 1515, 1511, 1513, 1512};
constexpr int kKneeControls[] = {1682, 1518, 1324, 1520};
constexpr int kSecondKnee[] = {1680, 1679, 1681, 1683, 1324, 1520};

constexpr int kNumericStyle = OVNumericControl::kDropDown | OVNumericControl::kPopupAtRect;
constexpr int kKneePopupWidth = 158;

// Takes shift pixels off the height of control id, keeping its top; a missing control is skipped.
void Shorten(QWidget* panel, int id, int shift)
{
    if (QWidget* w = wnd::GetDlgItem(panel, id))
        w->resize(w->width(), w->height() - shift);
}

/// The WDR picture: the sensor's response, bent at two knees.
QPixmap WdrPicture(QSize size)
{
    QPixmap picture(size);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The plot leaves 10 px on the left, 8 px on the right, 6 px at the top and 10 px at the
    // bottom for the axes and labels.
    const QRectF plot(10, 6, size.width() - 18, size.height() - 16);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    // Maps fractions of the plot (0..1 on each axis, y growing upwards) to pixels, so at(1, 1) is
    // the plot's top-right corner.
    auto at = [&plot](double x, double y) {
        return QPointF(plot.left() + x * plot.width(), plot.bottom() - y * plot.height());
    };
    // Output against light: steep up to the first knee, flatter to the second, flattest after.
    const QPointF curve[] = {at(0, 0), at(0.22, 0.55), at(0.5, 0.82), at(1, 0.97)};
    p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    // Dashed drops from the two knees, curve[1] and curve[2], down to the x axis.
    for (int k = 1; k <= 2; ++k)
        p.drawLine(QPointF(curve[k].x(), plot.bottom()), curve[k]);
    p.setPen(QPen(QColor(0, 70, 160), 2));
    p.drawPolyline(curve, 4);
    p.setPen(Qt::black);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    // Each label sits 3 px right of and 10 px below its knee.
    p.drawText(curve[1] + QPointF(3, 10), QStringLiteral("P1"));
    p.drawText(curve[2] + QPointF(3, 10), QStringLiteral("P2"));
    return picture;
}

}  // namespace

CDlgAcquisition::CDlgAcquisition(QWidget* pMainWnd, CCameraLink* pStorage)
    : COptionDialog(IDD, pMainWnd, pStorage), m_combos(MakeCombos())
{
}

// ---- template ----

void CDlgAcquisition::BuildTemplate()
{
    // The template's controls are made first, so the GetDlgItem lookups below find the knee
    // numerics.
    panel_template::Build(this, acq::kTemplate, acq::kTemplateWidth, acq::kTemplateHeight);
    // Each divider is drawn as a sunken vertical frame 2 px wide at the left edge of its mapped
    // rectangle, whatever width the placeholder gives.
    for (const acq::Placeholder& d : acq::kDividers) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        wnd::SetDlgCtrlID(line, d.id);
        const QRect r = wnd::MapDialogRect(d.x, d.y, d.width, d.height);
        line->setGeometry(r.x(), r.y(), 2, r.height());
    }
    for (int knee = 0; knee < 2; ++knee)
        m_knees[knee] = dynamic_cast<OVNumericControl*>(GetDlgItem(kKneePositionIds[knee]));
    const acq::Placeholder& pic = acq::kWdrPicture;
    auto* picture = new QLabel(this);
    wnd::SetDlgCtrlID(picture, pic.id);
    picture->setFrameShape(QFrame::Box);
    picture->setGeometry(wnd::MapDialogRect(pic.x, pic.y, pic.width, pic.height));
    // The pixmap is drawn once, at the label's size inside its frame; a later resize of the label
    // does not redraw it.
    picture->setPixmap(WdrPicture(picture->contentsRect().size()));
}

bool CDlgAcquisition::OnPreInitDialog()
{
    // Gives each slider group its control ids from kGroupSpecs before any binding or data exchange
    // uses them.
    AssignSliderGroupIds(m_groups, kGroupSpecs, this);
    const ReadingBinding box = ReadingBinding::CheckBox(qobject_cast<QAbstractButton*>(GetDlgItem(kLongIntegration)));
    // The long-integration box follows the FrameTimeEnable reading: any nonzero value stores 1, a
    // missing reading stores kCheckNoReading, and the box shows the same reading.
    BindReading(names::kFrameTimeEnable, ReadingBinding::Custom([this, box](const Reading& reading) {
        m_nFrameTimeEnable = reading ? (*reading != 0 ? 1 : 0) : kCheckNoReading;
        box.Show(reading);
    }), &m_nFrameTimeEnable);
    // The radio binding maps free running to 0 and triggered to 1; here it only serves to clear
    // both radios when the mode is unread.
    const ReadingBinding modes = ReadingBinding::Radio(this, {kRadioFreeRunning, kRadioTriggered, 0}, {0, 1, 0});
    BindReading(names::kAcquisitionMode, ReadingBinding::Custom([this, modes](const Reading& reading) {
        if (reading)
            return;  // a known mode comes with OnParamChanged
        m_acquisitionMode.reset();
        modes.Show(reading);
        UpdateSoftwareTrigger();
    }), &m_acquisitionMode);
    return true;
}

void CDlgAcquisition::DoDataExchange(bool save)
{
    auto* freeRunning = qobject_cast<QRadioButton*>(GetDlgItem(kRadioFreeRunning));
    auto* triggered = qobject_cast<QRadioButton*>(GetDlgItem(kRadioTriggered));
    if (freeRunning && triggered) {
        // The radios show the camera's mode (the operator's click is taken by its handler); a
        // mode the camera did not answer checks neither.
        if (!save && !m_acquisitionMode) {
            const int modes[3] = {kRadioFreeRunning, kRadioTriggered, 0};
            SetRadioGroup(this, 0, modes);
        } else if (!save) {
            (*m_acquisitionMode != 0 ? triggered : freeRunning)->setChecked(true);
        }
    }
    // The lists and groups exchange in both directions, unlike the radios and the box, which are
    // only ever loaded.
    for (ComboParam& combo : m_combos)
        combo.Exchange(save);
    for (CSliderEditSpin& g : m_groups)
        g.DataExchange(this, save);
    if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(kLongIntegration))) {
        // The box's state is the camera's (set by reads, notifications and its binding); the
        // operator's click is taken by its handler.
        if (!save)
            SetCheckReading(check, m_nFrameTimeEnable);
    }
}

// ---- reading the camera ----

std::int64_t CDlgAcquisition::ReadInt(const char* name)
{
    // A failed read gives 0, which ExposureLimitsNow passes on for a missing ExposureMin or
    // ExposureMax.
    return Read(name).value_or(0);
}

std::optional<int> CDlgAcquisition::Read(const char* name)
{
    std::int64_t value = 0;
    // GetParamInt answers 0 on success; any other answer counts as no reading.
    if (m_pStorage->GetParamInt(name, &value) != 0)
        return std::nullopt;
    return acq::ToControlInt(value);
}

acq::ExposureLimits CDlgAcquisition::ExposureLimitsNow(bool readMax)
{
    acq::ExposureLimits limits;
    // The bounds of the link's Exposure record. ExposureMax is read only when readMax is set and
    // otherwise keeps the ExposureLimits default.
    limits.linkMin = m_pStorage->m_ExposureParam.min.n;
    limits.linkMax = m_pStorage->m_ExposureParam.max.n;
    if (readMax)
        limits.exposureMax = ReadInt(names::kExposureMax);
    limits.exposureMin = ReadInt(names::kExposureMin);
    return limits;
}

void CDlgAcquisition::ReloadValues()
{
    // Returns without reading while CanRefresh refuses.
    if (!CanRefresh())
        return;
    LoadValues();
}

void CDlgAcquisition::LoadValues()
{
    // SetRead takes a 64-bit reading; wide keeps an unanswered read unanswered instead of turning
    // it into 0.
    auto wide = [](std::optional<int> v) { return v ? std::optional<std::int64_t>(*v) : std::nullopt; };
    for (int i = 0; i < 4; ++i)
        m_combos[i].SetRead(wide(Read(m_combos[i].m_pszName)));
    m_acquisitionMode = Read(names::kAcquisitionMode);
    m_combos[kStrobeEnableCombo].SetRead(wide(Read(names::kTrStrobeEnable)));
    m_combos[kExposureModeCombo].SetRead(wide(Read(names::kExposureMode)));
    m_combos[kWdrCombo].SetRead(wide(Read(names::kWDRMode)));
    for (int knee = 0; knee < 2; ++knee) {
        ComboParam& weight = m_combos[kKneeWeightCombo + knee];
        weight.SetRead(wide(Read(weight.m_pszName)));
        const std::optional<int> position = Read(kKneePositionNames[knee]);
        m_kneePosition[knee] = position;
    }
    m_combos[kTdiCombo].SetRead(wide(Read(names::kTDIMode)));
    // readMax is always true here; only RefreshLiveValues skips ExposureMax, and only in triggered
    // mode.
    m_exposure = acq::RefreshExposureRange(ExposureLimitsNow(true));
    const std::optional<int> longIntegration = Read(names::kFrameTimeEnable);
    // Same mapping as the FrameTimeEnable binding: nonzero gives 1, zero gives 0, no answer gives
    // kCheckNoReading.
    m_nFrameTimeEnable = longIntegration ? (*longIntegration != 0 ? 1 : 0) : kCheckNoReading;
}

int CDlgAcquisition::FillCombo(int i)
{
    ComboParam& combo = m_combos[i];
    // Returns the list's item count, or 0 when Fill fails; RefreshFromStorage takes 0 from the WDR
    // or TDI list to mean the camera lacks that section, and collapses it.
    if (!combo.Fill(this, m_pStorage, m_pXmlDoc.get()))
        return 0;
    return combo.Combo()->count();
}

void CDlgAcquisition::SetGroupFromRecord(int i)
{
    CSliderEditSpin& g = m_groups[i];
    const char* name = kGroupSpecs[i].name;
    _OrvStParam record;
    if (!IsParamDefined(name, &record)) {
        // Nothing to show or change: an empty, disabled group.
        g.SetRange(0, 0, 0, false);
        g.Enable(0);
        return;
    }
    g.Enable(1);
    std::int64_t value = 0;
    // The range comes from the record even when the value read fails; the group then shows no
    // reading.
    const bool answered = m_pStorage->GetParamInt(name, &value) == 0;
    g.SetRangeRead(acq::ToControlInt(record.min.n), acq::ToControlInt(record.max.n),
                   answered ? std::optional<int>(acq::ToControlInt(value)) : std::nullopt, false);
    // Only defined parameters are listened to, so an undefined group hears no notification.
    ListenTo(name);
}

bool CDlgAcquisition::RefreshFromStorage()
{
    // Returns true without reading while CanRefresh refuses, so the caller sees no failure.
    if (!CanRefresh())
        return true;
    LoadValues();

    ListenTo(names::kAcquisitionMode);
    for (int i = 0; i < 4; ++i) {
        FillCombo(i);
        ListenTo(m_combos[i].m_pszName);
    }
    UpdateSoftwareTrigger();

    // The frame count's maximum means "continuous".
    CSliderEditSpin& frames = m_groups[kTriggerFramesGroup];
    // Cleared first so that the label for an earlier record's maximum does not remain. With a
    // record maximum of 100, for example, the frame count's end at 100 reads CONT instead of the
    // number.
    frames.m_labels.clear();
    _OrvStParam framesRecord;
    if (IsParamDefined(names::kTriggerFrames, &framesRecord))
        frames.m_labels[acq::ToControlInt(framesRecord.max.n)] = QStringLiteral("CONT");
    for (int i = 0; i <= kTriggerFramesGroup; ++i)
        SetGroupFromRecord(i);

    FillCombo(kStrobeEnableCombo);
    ListenTo(names::kTrStrobeEnable);
    // Strobe duration is collapsed, not just emptied, when its parameter is undefined; the strobe
    // delay group is set either way.
    if (IsParamDefined(names::kTrStrobeDuration))
        SetGroupFromRecord(kStrobeDurationGroup);
    else
        CollapseStrobeDuration();
    SetGroupFromRecord(kStrobeDurationGroup + 1);

    FillCombo(kExposureModeCombo);
    ListenTo(names::kExposureMode);
    // The camera's exposure as read, before any range held it.
    SetGroupFromRecord(kExposureGroup);
    const Reading readExposure = KnownValue(names::kExposureDur);
    for (int i = kExposureGroup + 1; i < kFirstTdiGroup; ++i)
        SetGroupFromRecord(i);
    // Skipped in debug mode or while no exposure maximum is known (0). Otherwise the range from
    // LoadValues replaces the record's. For example, a read exposure of 50000 with a range of 10
    // to 40000 shows as 40000, and 40000 is written to the camera.
    if (!m_bDebugMode && m_exposure.max != 0 && readExposure && IsParamDefined(names::kExposureDur)) {
        const int cameraExposure = acq::ToControlInt(*readExposure);
        CSliderEditSpin& exposure = m_groups[kExposureGroup];
        exposure.SetRange(acq::ToControlInt(m_exposure.min), acq::ToControlInt(m_exposure.max), cameraExposure,
                          false);
        // An exposure outside the camera's range is shown held at its end: the camera gets that.
        if (exposure.m_nValue != cameraExposure)
            WriteParamInt(names::kExposureDur, exposure.m_nValue);
    }
    ListenTo(names::kFrameTimeEnable);

    // A WDR list with no items collapses the whole WDR section; otherwise both knees get their
    // lists, numerics and bindings, and UpdateKnees sets their enables from the WDR mode.
    if (FillCombo(kWdrCombo) == 0) {
        CollapseWdr();
    } else {
        ListenTo(names::kWDRMode);
        for (int knee = 0; knee < 2; ++knee) {
            FillCombo(kKneeWeightCombo + knee);
            ListenTo(m_combos[kKneeWeightCombo + knee].m_pszName);
            UpdateKneePosition(knee);
        }
        UpdateKnees();
    }

    // A TDI list with no items collapses the TDI section, and its groups are never set or listened
    // to.
    if (FillCombo(kTdiCombo) == 0) {
        CollapseTdi();
    } else {
        ListenTo(names::kTDIMode);
        for (int i = kFirstTdiGroup; i < kGroupCount; ++i)
            SetGroupFromRecord(i);
    }

    // Applies m_exposure once more through SetExposureRange, which may write the held exposure
    // back to the camera.
    if (!m_bDebugMode)
        SetExposureRange(m_exposure.min, m_exposure.max);
    // Pushes every member into its control, once all ranges and lists are in place.
    UpdateData(false);
    return true;
}

void CDlgAcquisition::UpdateKneePosition(int knee)
{
    OVNumericControl* numeric = m_knees[knee];
    if (!numeric)
        return;
    const char* name = kKneePositionNames[knee];
    // The numeric is initialised only once, with the record's bounds; later refreshes only set its
    // value, so bounds that change after the first refresh do not reach it.
    if (!m_kneeReady[knee]) {
        _OrvStParam record;
        IsParamDefined(name, &record);
        const QRect placeholder = numeric->geometry();
        // The popup opens 2 px to the right of the control, kKneePopupWidth wide and as tall as
        // the control.
        const QRect popup(placeholder.x() + placeholder.width() + 2, placeholder.y(), kKneePopupWidth,
                          placeholder.height());
        // An unknown position initialises at 0, and ShowNoReading then marks it below.
        numeric->Init(kNumericStyle, this, static_cast<double>(record.min.n), static_cast<double>(record.max.n),
                      static_cast<double>(m_kneePosition[knee].value_or(0)), acq::ToControlInt(record.max.n), true,
                      nullptr, &popup);
        // Only committed values are reported (1001).
        numeric->liveNotify = false;
        m_kneeReady[knee] = true;
    } else {
        numeric->SetValue(static_cast<double>(m_kneePosition[knee].value_or(0)));
    }
    if (!m_kneePosition[knee])
        numeric->ShowNoReading();
    // Binds and listens on every call, so a later unread notification shows no reading on the
    // numeric.
    BindReading(name, scaled_numeric::UnreadBinding(numeric, m_kneePosition[knee]), numeric);
    ListenTo(name);
}

void CDlgAcquisition::SetExposureRange(std::int64_t min, std::int64_t max)
{
    if (m_bDebugMode)
        return;
    // m_exposure is stored even when the range is not applied below, so RefreshLiveValues does not
    // apply the same range again.
    m_exposure = {min, max};
    CSliderEditSpin& exposure = m_groups[kExposureGroup];
    // The write-back is decided from the value shown before the new range holds it.
    const std::optional<int> writeBack = acq::ExposureWriteBack(exposure.m_nValue, m_exposure);
    // Without a maximum the range is not applied and the value stands; without the parameter
    // there is nothing to hold.
    if (max == 0 || !IsParamDefined(names::kExposureDur))
        return;
    const Reading camera = KnownValue(names::kExposureDur);
    exposure.SetRangeRead(acq::ToControlInt(min), acq::ToControlInt(max),
                          camera ? std::optional<int>(acq::ToControlInt(*camera)) : std::nullopt, false);
    // Written only when the camera's exposure is known; with no reading the group shows none and
    // nothing is sent.
    if (writeBack && camera)
        WriteParamInt(names::kExposureDur, exposure.m_nValue);
}

void CDlgAcquisition::RefreshLiveValues()
{
    if (!m_pStorage)
        return;
    // An unread mode compares unequal to 1, so it counts as free running and ExposureMax is read.
    const bool triggered = m_acquisitionMode == 1;
    const acq::ExposureRange range = acq::LiveExposureRange(ExposureLimitsNow(!triggered), triggered);
    // The range is applied only when it changes, so a steady range costs only the reads.
    if (range != m_exposure)
        SetExposureRange(range.min, range.max);
}

// ---- enabling ----

void CDlgAcquisition::UpdateSoftwareTrigger()
{
    // A type or mode nobody read enables the button only where any would (debug mode).
    if (QWidget* button = GetDlgItem(kSoftwareTrigger))
        button->setEnabled(acq::SoftwareTriggerEnabled(m_bDebugMode, m_combos[kTriggerTypeCombo].Value(),
                                                       ReadingInt(m_acquisitionMode)));
}

void CDlgAcquisition::UpdateKnees()
{
    // The knee controls are enabled together; the second knee's controls, which include knee 2's
    // numeric and weight list, are shown or hidden as a group.
    const acq::KneeState state = acq::KneeRules(m_bDebugMode, m_combos[kWdrCombo].Value());
    for (int id : kKneeControls)
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(state.enabled);
    for (int id : kSecondKnee)
        if (QWidget* w = GetDlgItem(id))
            w->setVisible(state.secondShown);
}

// ---- collapses ----

void CDlgAcquisition::CloseUp(int aboveId, int belowId, int box, int divider,
                              std::initializer_list<std::span<const int>> moved)
{
    // A negative CollapseShift result is raised to 0, so such a layout moves nothing.
    const int shift = std::max(0, acq::CollapseShift(BottomOf(this, belowId), BottomOf(this, aboveId)));
    // The box and its divider lose the shift, the listed blocks move up by it, and the panel's
    // height is then fitted below the exposure box.
    Shorten(this, box, shift);
    Shorten(this, divider, shift);
    for (std::span<const int> ids : moved)
        panel_template::MoveUp(this, ids, shift);
    panel_template::FitHeightBelow(this, kExposureBox, acq::kCollapseMargin);
}

void CDlgAcquisition::CollapseStrobeDuration()
{
    CSliderEditSpin& duration = m_groups[kStrobeDurationGroup];
    duration.SetRange(0, 0, 0, true);
    if (QWidget* caption = GetDlgItem(kStrobeDurationCaption))
        caption->hide();
    duration.Show(0);
    // Closes the gap from the strobe enable down to the trigger/strobe box; everything below moves
    // up, including the WDR and TDI sections that may collapse after it.
    CloseUp(kStrobeEnable, kTriggerStrobeBox, kTriggerStrobeBox, kStrobeDivider,
            {kStrobeDelayAndExposure, kWdrSection, kTdiSection, kLongIntegrationRow});
}

void CDlgAcquisition::CollapseWdr()
{
    panel_template::Hide(this, kWdrSection);
    // Closes from the WDR caption down to the TDI caption; only the TDI section and the
    // long-integration row lie below it.
    CloseUp(kWdrCaption, kTdiCaption, kExposureBox, kExposureDivider, {kTdiSection, kLongIntegrationRow});
}

void CDlgAcquisition::CollapseTdi()
{
    panel_template::Hide(this, kTdiSection);
    // Closes from the TDI caption down to the long-integration box, moving only that row.
    CloseUp(kTdiCaption, kLongIntegration, kExposureBox, kExposureDivider, {kLongIntegrationRow});
}

// ---- the operator ----

void CDlgAcquisition::WriteGroup(int i)
{
    // Sends the group's current value under its kGroupSpecs name.
    WriteParamInt(kGroupSpecs[i].name, m_groups[i].m_nValue);
}

bool CDlgAcquisition::CommitGroupEdit(int first, int last, unsigned id)
{
    for (int i = first; i <= last; ++i) {
        CSliderEditSpin& g = m_groups[i];
        // Groups without an edit id or an edit control never match.
        if (g.m_nEditId == 0 || static_cast<unsigned>(g.m_nEditId) != id || !g.m_edit)
            continue;
        // Writes only when OnEditCommit returns 1. A match returns true either way, so the
        // kill-focus never reaches the base class.
        if (g.OnEditCommit() == 1)
            WriteGroup(i);
        return true;
    }
    return false;
}

bool CDlgAcquisition::OnCommand(wnd::WPARAM wParam, wnd::LPARAM lParam)
{
    const unsigned id = wnd::LoWord(wParam);
    const unsigned code = wnd::HiWord(wParam);
    if (code == wnd::EN_KILLFOCUS && CommitGroupEdit(0, kFirstTdiGroup - 1, id))
        return true;
    if (code == wnd::OVN_CHANGED) {
        for (int knee = 0; knee < 2; ++knee) {
            if (!m_knees[knee] || static_cast<unsigned>(kKneePositionIds[knee]) != id)
                continue;
            // The numeric's double is truncated toward zero: 12.7 becomes 12 and -3.5 becomes -3.
            const int value = static_cast<int>(std::trunc(m_knees[knee]->value));
            // Over no reading any value is written, also the old placeholder.
            if (m_kneePosition[knee] != value) {
                m_kneePosition[knee] = value;
                WriteParamInt(kKneePositionNames[knee], value);
            }
            return true;
        }
    }
    if (code == wnd::EN_KILLFOCUS && CommitGroupEdit(kFirstTdiGroup, kGroupCount - 1, id))
        return true;
    if (code == wnd::BN_CLICKED) {
        switch (id) {
        case kSoftwareTrigger:
            WriteParamInt(names::kTriggerSoft, 1);
            return true;
        case kLongIntegration:
            // Pulls the controls into members, then writes the box's ticked state as the new
            // FrameTimeEnable.
            UpdateData(true);
            m_nFrameTimeEnable = Ticked(this, kLongIntegration);
            WriteParamInt(names::kFrameTimeEnable, m_nFrameTimeEnable);
            return true;
        case kRadioFreeRunning:
        case kRadioTriggered:
            OnAcquisitionModeClicked(id == kRadioTriggered ? 1 : 0);
            return true;
        default:
            break;
        }
    }
    if (code == wnd::CBN_SELCHANGE) {
        for (int i = 0; i < kComboCount; ++i) {
            if (static_cast<unsigned>(m_combos[i].m_nComboId) == id) {
                OnComboChosen(i);
                return true;
            }
        }
    }
    return COptionDialog::OnCommand(wParam, lParam);
}

void CDlgAcquisition::OnComboChosen(int i)
{
    // Pulls all controls into members first; a list with no selection writes nothing and keeps its
    // old value.
    UpdateData(true);
    ComboParam& combo = m_combos[i];
    const std::optional<int> value = combo.SelectedValue();
    if (!value)
        return;
    combo.m_value = *value;
    WriteParamInt(combo.m_pszName, *value);
    // Only the trigger type and the WDR mode have dependent controls to update.
    if (i == kTriggerTypeCombo)
        UpdateSoftwareTrigger();
    else if (i == kWdrCombo)
        UpdateKnees();
}

void CDlgAcquisition::OnAcquisitionModeClicked(int mode)
{
    // Clicks that arrive while m_bActivating is set write nothing.
    if (m_bActivating)
        return;
    UpdateData(true);
    m_acquisitionMode = mode;
    WriteParamInt(names::kAcquisitionMode, mode);
    UpdateSoftwareTrigger();
}

void CDlgAcquisition::ScrollGroups(std::atomic<int>& busy, SliderGroupScroll scroll, unsigned code, int pos,
                                   QWidget* scrollBar)
{
    // A nested scroll message (a handler that moved a control) does nothing.
    if (busy.exchange(1))
        return;
    // ScrollSliderGroups returns the index of the group the scroll moved, or a negative value when
    // none moved; only a moved group is written.
    if (const int i = ScrollSliderGroups(m_groups, scroll, code, pos, scrollBar); i >= 0)
        WriteGroup(i);
    // Reset only after the write, so a scroll message raised by the write itself is dropped as
    // well.
    busy = 0;
}

void CDlgAcquisition::OnHScroll(unsigned code, int pos, QWidget* scrollBar)
{
    // Horizontal and vertical scrolls use separate busy flags, so one direction never blocks the
    // other.
    ScrollGroups(m_nHScrollBusy, &CSliderEditSpin::OnHScroll, code, pos, scrollBar);
}

void CDlgAcquisition::OnVScroll(unsigned code, int pos, QWidget* scrollBar)
{
    ScrollGroups(m_nVScrollBusy, &CSliderEditSpin::OnVScroll, code, pos, scrollBar);
}

// ---- changes made elsewhere ----

void CDlgAcquisition::OnParamUnread(const _OrvStParam* param)
{
    // The base handles the unread value first; the dependent enables are then recomputed from the
    // lists' now unknown values.
    COptionDialog::OnParamUnread(param);
    // What was enabled from the list's value now follows no value.
    if (SameName(param->name, names::kTriggerType))
        UpdateSoftwareTrigger();
    else if (SameName(param->name, names::kWDRMode))
        UpdateKnees();
}

void CDlgAcquisition::OnParamChanged(const _OrvStParam* param)
{
    if (!param)
        return;
    const char* name = param->name;
    // The notified value is narrowed with a plain cast here, not with acq::ToControlInt as Read
    // does.
    const int value = static_cast<int>(param->value.n);
    // Finds the group in [first, last] with this name, ignoring case unlike the other name checks;
    // -1 when none matches.
    auto groupIn = [name](int first, int last) {
        for (int i = first; i <= last; ++i)
            if (SameNameIgnoringCase(name, kGroupSpecs[i].name))
                return i;
        return -1;
    };

    int group = -1;
    int triggerCombo = -1;
    // No break: a name that matches several of the first four lists goes to the last of them.
    for (int i = 0; i < 4; ++i)
        if (SameName(name, m_combos[i].m_pszName))
            triggerCombo = i;

    if (triggerCombo >= 0) {
        // The handler ends here only when OnValueChanged accepts the change; otherwise it falls
        // through to the knee checks and the final UpdateData.
        if (m_combos[triggerCombo].OnValueChanged(value)) {
            if (triggerCombo == kTriggerTypeCombo) {
                // The map offers no item for 0: the list shows none, and the panel takes it
                // for the first source.
                if (m_combos[triggerCombo].m_value == 0)
                    m_combos[triggerCombo].m_value = 1;
                UpdateSoftwareTrigger();
            }
            UpdateData(false);
            return;
        }
    } else if (SameName(name, names::kAcquisitionMode)) {
        m_acquisitionMode = value;
        UpdateSoftwareTrigger();
    } else if ((group = groupIn(0, kStrobeDurationGroup - 1)) >= 0) {
        m_groups[group].SetValue(value, false);
    } else if (SameName(name, names::kTrStrobeEnable)) {
        m_combos[kStrobeEnableCombo].OnValueChanged(value);
    } else if ((group = groupIn(kStrobeDurationGroup, kExposureGroup - 1)) >= 0) {
        m_groups[group].SetValue(value, false);
    } else if (SameName(name, names::kExposureMode)) {
        m_combos[kExposureModeCombo].OnValueChanged(value);
    } else if ((group = groupIn(kExposureGroup, kFirstTdiGroup - 1)) >= 0) {
        m_groups[group].SetValue(value, false);
    } else if (SameName(name, names::kFrameTimeEnable)) {
        // Any nonzero value ticks the long-integration box.
        m_nFrameTimeEnable = value != 0 ? 1 : 0;
    } else if (SameName(name, names::kWDRMode)) {
        if (m_combos[kWdrCombo].OnValueChanged(value))
            UpdateKnees();
    } else if (SameName(name, names::kTDIMode)) {
        m_combos[kTdiCombo].OnValueChanged(value);
    } else if ((group = groupIn(kFirstTdiGroup, kGroupCount - 1)) >= 0) {
        m_groups[group].SetValue(value, false);
    }

    // The knee weights and positions are checked on every notification, after the chain above.
    for (int knee = 0; knee < 2; ++knee) {
        if (SameName(name, m_combos[kKneeWeightCombo + knee].m_pszName))
            m_combos[kKneeWeightCombo + knee].OnValueChanged(value);
        // A position equal to the stored one leaves the numeric untouched; an unknown stored
        // position always takes the new value.
        if (SameName(name, kKneePositionNames[knee]) && m_kneePosition[knee] != value) {
            m_kneePosition[knee] = value;
            if (m_knees[knee])
                m_knees[knee]->SetValue(value);
        }
    }
    // Every path that reaches here shows the updated members in the controls.
    UpdateData(false);
}
