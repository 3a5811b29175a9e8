/*
 * Runs the camera's output panel: two output rows (polarity and mapping), two strobes (a mode and
 * position and duration slider groups), and a pulse generator (time base, period, width, pulse
 * count or continuous mode, start and stop). RefreshFromStorage reads everything through
 * ReloadValues, fills the combos, collapses the rows the camera lacks, sets up the numeric
 * controls and pushes values to the controls with UpdateData(false). Operator actions arrive
 * through OnCommand and the scroll handlers and write registers. OnParamChanged and OnParamUnread
 * apply changes made elsewhere. Period and width are held as optional microseconds, register
 * counts times the time-base step, and an empty optional is shown as no reading.
 */
#include "panels/CDlgOutput.h"

#include "camera/CameraLink.h"
#include "controls/Command.h"
#include "controls/DialogUnits.h"
#include "controls/DlgItem.h"
#include "controls/IconResource.h"
#include "controls/OVNumericControl.h"
#include "controls/ParamBinding.h"
#include "controls/WindowIds.h"
#include "panels/AcquisitionLogic.h"
#include "panels/OutputLogic.h"
#include "panels/OutputTemplate.h"
#include "panels/PanelNames.h"
#include "panels/PanelTemplate.h"
#include "panels/SliderGroups.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace {

namespace names = panel_names::output;
using acq::ToControlInt;
using panel_names::SameName;
using panel_names::SameNameIgnoringCase;
using panel_template::BottomOf;

// Each row ties a parameter name to the five dialog ids of one slider group; rows 0 and 1 belong
// to strobe 1 and rows 2 and 3 to strobe 2, an order that kStrobe2First and CollapseStrobe2 rely
// on.
constexpr SliderGroupIds kGroupSpecs[CDlgOutput::kGroupCount] = {
    {names::kStrobe1Position, 1455, 1456, 1457, 1458, 1459},
    {names::kStrobe1Duration, 1460, 1461, 1462, 1463, 1464},
    {names::kStrobe2Position, 1445, 1446, 1447, 1448, 1449},
    {names::kStrobe2Duration, 1450, 1451, 1452, 1453, 1454},
};
// Parallel to kGroupSpecs: the caption at the same index is hidden when that group's parameter is
// not defined.
constexpr int kGroupCaptions[CDlgOutput::kGroupCount] = {1658, 1659, 1660, 1661};

// The first kOutputComboCount entries must be the output rows and the last two the strobe modes,
// because RefreshFromStorage treats the two ranges differently.
std::array<ComboParam, CDlgOutput::kComboCount> MakeCombos()
{
    return {ComboParam(names::kOut1Polarity, CDlgOutput::IDC_OUT1_POLARITY, 1672),
            ComboParam(names::kOut1Mapping, CDlgOutput::IDC_OUT1_MAPPING, 1672),
            ComboParam(names::kOut2Polarity, CDlgOutput::IDC_OUT2_POLARITY, 1673),
            ComboParam(names::kOut2Mapping, CDlgOutput::IDC_OUT2_MAPPING, 1673),
            ComboParam(names::kStrobe1Mode, CDlgOutput::IDC_STROBE1_MODE, 1656),
            ComboParam(names::kStrobe2Mode, CDlgOutput::IDC_STROBE2_MODE, 1657)};
}
constexpr int kOutputComboCount = 4;
// Hidden by CollapseOutput, leaving only the first output row in the box.
constexpr int kOut2Row[] = {1673, 1433, 1435};
constexpr int kStrobe2First = 2;  ///< the first of strobe 2's slider groups

// Ids moved or hidden as one block by the collapses; the strobe lists include their slider-group
// ids, so a whole strobe moves together.
constexpr int kStrobe2List[] = {1541, 1657, 1444, 1660, 1448, 1449, 1445, 1447, 1446, 1661, 1453, 1454, 1450, 1452, 1451};
constexpr int kStrobe1List[] = {1540, 1656, 1431, 1658, 1458, 1459, 1455, 1457, 1456, 1659, 1463, 1464, 1460, 1462, 1461};
constexpr int kPulseList[] = {1542, 1662, 1663, 1534, 1664, 1037, 1665, 1666, 1667, 1668, 1669,
                              1466, 1465, 1251, 1467, 1468, 1670, 1535, 1021, 1011, 1027, 1671};

constexpr int kMargin = 8;
constexpr int kNumericStyle = OVNumericControl::kDropDown | OVNumericControl::kPopupAtRect;
constexpr int kPopupWidth = 158;

/// A bound of a time control in µs: the controls show whole numbers up to the largest int.
double TimeBound(double us)
{
    // Clamps to the int maximum, for example 3e9 µs becomes 2147483647, so a coarse time base
    // cannot push a bound past what the controls show.
    return std::min(us, static_cast<double>(std::numeric_limits<int>::max()));
}

/// Holds a time control's lower bound at one step of the time base: less cannot be written (one
/// count is the least), and the logarithmic pop-up has no place for 0.
void HoldLowerBoundAtStep(OVNumericControl* control)
{
    // Example: step 10, range 0..1000 becomes 10..1000. When the maximum is below one step, or the
    // step is not positive, the range is left as it is.
    if (control && control->step > 0 && control->minValue < control->step && control->maxValue >= control->step)
        control->SetRange(control->step, control->maxValue);
}

/// The pulse train: width and period marked under two pulses.
QPixmap PulsePicture(QSize size)
{
    QPixmap picture(size);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The trace keeps 6 px from each side and leaves 42 px at the bottom for the two rows of
    // dimension labels.
    const double left = 6, right = size.width() - 6.0;
    const double high = 12, low = size.height() - 42.0;
    // Two periods plus a low tail fill the width: with a 230 px picture, period = 218 / 2.2 ≈ 99
    // px and the pulse is 40% of it, about 40 px.
    const double period = (right - left) / 2.2;
    const double width = period * 0.4;
    QPolygonF train;
    train << QPointF(left, low);
    for (int k = 0; k < 2; ++k) {
        const double x = left + 6 + k * period;
        train << QPointF(x, low) << QPointF(x, high) << QPointF(x + width, high) << QPointF(x + width, low);
    }
    train << QPointF(right, low);
    p.setPen(QPen(QColor(0, 70, 160), 2));
    p.drawPolyline(train);

    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(QPen(Qt::black, 1));
    const double x0 = left + 6;
    // Draws a horizontal dimension line with a short tick at each end and centres the label just
    // below it.
    auto span = [&p](double from, double to, double y, const QString& text) {
        p.drawLine(QPointF(from, y), QPointF(to, y));
        p.drawLine(QPointF(from, y - 3), QPointF(from, y + 3));
        p.drawLine(QPointF(to, y - 3), QPointF(to, y + 3));
        p.drawText(QRectF(from, y + 2, to - from, 12), Qt::AlignHCenter | Qt::AlignTop, text);
    };
    // The width and delay spans sit side by side on one row and together make up the period span
    // on the row below, which shows delay = period − width.
    span(x0, x0 + width, low + 8, QStringLiteral("Width"));
    span(x0 + width, x0 + period, low + 8, QStringLiteral("Delay"));
    span(x0, x0 + period, low + 24, QStringLiteral("Period"));
    return picture;
}

}  // namespace

CDlgOutput::CDlgOutput(QWidget* pMainWnd, CCameraLink* pStorage)
    : COptionDialog(IDD, pMainWnd, pStorage),
      m_combos(MakeCombos()),
      m_gran(names::kPulseGran, IDC_GRANULARITY)
{
}

CDlgOutput::~CDlgOutput()
{
    // The controls use the shared scale until they go; the scale goes with the panel after them.
    delete m_periodCtl.data();
    delete m_widthCtl.data();
}

// ---- template ----

void CDlgOutput::BuildTemplate()
{
    // Every control comes from the template, so the numeric controls can only be looked up after
    // Build.
    panel_template::Build(this, output::kTemplate, output::kTemplateWidth, output::kTemplateHeight);
    m_periodCtl = dynamic_cast<OVNumericControl*>(GetDlgItem(IDC_PERIOD));
    m_widthCtl = dynamic_cast<OVNumericControl*>(GetDlgItem(IDC_WIDTH));
    // Delay and frequency are values the panel computes, so the operator can neither type into
    // them nor tab to them.
    for (int id : {IDC_DELAY, IDC_FREQUENCY})
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id))) {
            edit->setReadOnly(true);
            edit->setFocusPolicy(Qt::NoFocus);
        }
    const output::Placeholder& pic = output::kPulsePicture;
    auto* picture = new QLabel(this);
    wnd::SetDlgCtrlID(picture, pic.id);
    picture->setFrameShape(QFrame::Box);
    picture->setGeometry(wnd::MapDialogRect(pic.x, pic.y, pic.width, pic.height));
    // The pixmap is sized after the geometry is set and from the contents rect, so the box frame
    // is left out of the drawing.
    picture->setPixmap(PulsePicture(picture->contentsRect().size()));
}

bool CDlgOutput::OnPreInitDialog()
{
    // The slider groups and the count need their ids before the first data exchange binds them to
    // controls.
    AssignSliderGroupIds(m_groups, kGroupSpecs, this);
    m_count.m_nEditId = IDC_COUNT_EDIT;
    m_count.m_nSpinId = IDC_COUNT_SPIN;
    return true;
}

void CDlgOutput::DoDataExchange(bool save)
{
    for (ComboParam& combo : m_combos)
        combo.Exchange(save);
    m_gran.Exchange(save);
    for (CSliderEditSpin& g : m_groups)
        g.DataExchange(this, save);
    m_count.DataExchange(this);
    // The radio pair is set only when loading; saving sends nothing for it, because mode changes
    // are written at once by OnCountModeClicked.
    if (!save) {
        auto* continuous = qobject_cast<QRadioButton*>(GetDlgItem(IDC_CONTINUOUS));
        auto* send = qobject_cast<QRadioButton*>(GetDlgItem(IDC_SEND));
        if (continuous && send && m_pulseNumber)
            (output::ContinuousOf(*m_pulseNumber) != 0 ? continuous : send)->setChecked(true);
    }
}

// ---- reading the camera ----

std::int64_t CDlgOutput::ReadInt(const char* name)
{
    // A failed read and a real 0 both come back as 0.
    return Read(name).value_or(0);
}

std::optional<std::int64_t> CDlgOutput::Read(const char* name)
{
    std::int64_t value = 0;
    // A missing link or any non-zero status from GetParamInt counts as no reading.
    if (!m_pStorage || m_pStorage->GetParamInt(name, &value) != 0)
        return std::nullopt;
    return value;
}

std::int64_t CDlgOutput::Step() const
{
    // A time base nobody read stands for the finest; no period or width is known on it then.
    return output::StepOf(m_gran.Value().value_or(0));
}

double CDlgOutput::WidthMax() const
{
    // Without a period the width is bounded only by the longest period the camera takes.
    return m_period ? TimeBound(static_cast<double>(*m_period)) : PeriodBounds().second;
}

// Example: a record of 1..65535 counts on a 10 µs step gives 10..655350 µs.
std::pair<double, double> CDlgOutput::PeriodBounds() const
{
    // The record bounds counts; on a coarser time base each count is a step of microseconds.
    const double step = static_cast<double>(Step());
    return {TimeBound(m_periodMin * step), TimeBound(m_periodMax * step)};
}

void CDlgOutput::SetText(int id, const std::string& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id)))
        edit->setText(QString::fromStdString(text));
}

// Only fills the panel's readings; the controls are updated later by RefreshFromStorage.
void CDlgOutput::ReloadValues()
{
    if (!CanRefresh())
        return;
    // The record's maximum frame time is kept so that ApplyFrameTimeLimit and later refreshes have
    // a bound when the frame time cannot be read.
    if (_OrvStParam record; IsParamDefined(names::kFrameTime, &record))
        m_frameTimeMax = record.max.n;
    // A frame time nobody read bounds the strobes no more than the longest one does, as at a tick.
    m_frameTime = Read(names::kFrameTime).value_or(m_frameTimeMax);
    // Converts a reading to a control integer and keeps an empty reading empty.
    auto control = [](std::optional<std::int64_t> v) {
        return v ? std::optional<std::int64_t>(ToControlInt(*v)) : std::nullopt;
    };
    for (ComboParam& combo : m_combos)
        combo.SetRead(control(Read(combo.m_pszName)));
    m_gran.SetRead(control(Read(names::kPulseGran)));
    // Taken after the time base is read, so the period and width below are converted with the new
    // step.
    const std::int64_t step = Step();
    // A count on an unknown time base is no time either.
    const std::optional<std::int64_t> period = Read(names::kPulsePeriod);
    const std::optional<std::int64_t> width = Read(names::kPulseWidth);
    m_period = period && m_gran.m_value ? Reading(output::ToMicroseconds(*period, step)) : std::nullopt;
    m_width = width && m_gran.m_value ? Reading(output::ToMicroseconds(*width, step)) : std::nullopt;
    // The pulse enable is a boolean on some cameras and a one-bit integer on others; the
    // integer read takes both.
    ReadPulseEnable();
    // Holds both the pulse count and the continuous flag; they are split with PulseCountOf and
    // ContinuousOf.
    m_pulseNumber = Read(names::kPulseNumber);
}

// ---- refresh ----

void CDlgOutput::SetGroupFromRecord(int i)
{
    CSliderEditSpin& g = m_groups[i];
    const SliderGroupIds& spec = kGroupSpecs[i];
    _OrvStParam record;
    // An undefined parameter leaves the group empty and hidden and marks it absent, so
    // ApplyFrameTimeLimit skips it and RefreshFromStorage collapses strobe 2.
    if (!IsParamDefined(spec.name, &record)) {
        g.SetRange(0, 0, 0, true);
        g.Show(0);
        if (QWidget* caption = GetDlgItem(kGroupCaptions[i]))
            caption->hide();
        m_groupAbsent[i] = true;
        m_groupMin[i] = 0;
        return;
    }
    m_groupAbsent[i] = false;
    m_groupMin[i] = ToControlInt(record.min.n);
    // Outside debug mode a strobe may go no further than the current frame time instead of the
    // record's maximum.
    const std::int64_t max = m_bDebugMode ? record.max.n : m_frameTime;
    const std::optional<std::int64_t> value = Read(spec.name);
    g.SetRangeRead(ToControlInt(record.min.n), ToControlInt(max),
                   value ? std::optional<int>(ToControlInt(*value)) : std::nullopt, true);
    ListenTo(spec.name);
}

bool CDlgOutput::RefreshFromStorage()
{
    if (!CanRefresh())
        return true;
    // Readings come first: the fills, collapses and numeric set-up below all use them.
    ReloadValues();

    bool outputEmpty = false;
    for (int i = 0; i < kOutputComboCount; ++i) {
        ComboParam& combo = m_combos[i];
        // One output combo that cannot be filled, or fills empty, is enough to collapse the second
        // output row.
        if (!combo.Fill(this, m_pStorage, m_pXmlDoc.get()) || combo.Combo()->count() == 0)
            outputEmpty = true;
        ListenTo(combo.m_pszName);
    }
    if (outputEmpty)
        CollapseOutput();

    for (int i = kOutputComboCount; i < kComboCount; ++i) {
        m_combos[i].Fill(this, m_pStorage, m_pXmlDoc.get());
        ListenTo(m_combos[i].m_pszName);
    }

    // Any absent slider group, including one of strobe 1's, collapses strobe 2.
    bool strobeAbsent = false;
    for (int i = 0; i < kGroupCount; ++i) {
        SetGroupFromRecord(i);
        strobeAbsent = strobeAbsent || m_groupAbsent[i];
    }
    if (strobeAbsent)
        CollapseStrobe2();

    m_gran.Fill(this, m_pStorage, m_pXmlDoc.get());
    ListenTo(names::kPulseGran);

    // The icons are loaded once per panel and reused on every refresh.
    if (!m_iconsLoaded) {
        m_iconOff = wnd::LoadIconResource(wnd::IDI_STATE_HIGH);
        m_iconOn = wnd::LoadIconResource(wnd::IDI_STATE_NORMAL);
        m_iconsLoaded = true;
    }
    // The state icon starts as stopped; ShowPulseState below replaces it with the state that was
    // read, or with no reading.
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_PULSE_STATE))) {
        icon->setProperty(kIconIdProperty, wnd::IDI_STATE_HIGH);
        SetStaticIcon(icon, m_iconOff);
    }
    SetText(IDC_DELAY, {});
    SetText(IDC_FREQUENCY, {});

    InitPulseControls();

    m_count.DataExchange(this);
    // The count range is 1..kMaxPulseCount; an unread word leaves the value empty.
    m_count.SetRangeRead(1, output::kMaxPulseCount,
                         m_pulseNumber ? std::optional<int>(output::PulseCountOf(*m_pulseNumber)) : std::nullopt);
    EnableCount();
    ListenTo(names::kPulseNumber);
    ListenTo(names::kPulseEnable);

    // A period nobody read does not shut the pulse controls as a period of 0 would.
    if (m_period)
        SetPulsePeriod(*m_period, true, false);
    // A width read on one step is snapped to the step now in force.
    if (m_width)
        m_width = output::Snap(*m_width, Step());
    EnableWidthByRange();
    ShowWidth();

    // When the index equals the panel's own, nothing is rescaled; only bounds, steps and the
    // enable states are applied.
    SetGranularity(m_gran.Combo() ? m_gran.Combo()->currentIndex() : -1, false);

    ApplyFrameTimeLimit();
    ShowPulseState();
    UpdateData(false);
    // Runs after the data exchange has filled the controls, so its no-reading marks are what stays
    // shown.
    ShowUnreadPulse();
    return true;
}

void CDlgOutput::ShowUnreadPulse()
{
    const QString none = QString::fromLatin1(kNoReading);
    if (!m_period) {
        if (OVNumericControl* period = Period())
            period->ShowNoReading();
        // The frequency is derived from the period, so it has no value without one.
        SetText(IDC_FREQUENCY, none.toStdString());
    }
    if (!m_width) {
        if (OVNumericControl* width = Width())
            width->ShowNoReading();
    }
    ShowDelay();
    if (!m_pulseNumber) {
        m_count.ShowNoReading();
        // The zero ends the id list.
        const int modes[3] = {IDC_CONTINUOUS, IDC_SEND, 0};
        SetRadioGroup(this, 0, modes);
    }
}

void CDlgOutput::ShowDelay()
{
    // Example: a period of 100 µs and a width of 40 µs show a delay of 60; if either is unread the
    // no-reading text is shown.
    SetText(IDC_DELAY, m_period && m_width ? std::to_string(*m_period - *m_width) : std::string(kNoReading));
}

bool CDlgOutput::ReadPulseNumber(bool countTyped)
{
    // A word already known is not read again; only an unknown one costs a camera read.
    if (m_pulseNumber)
        return true;
    m_pulseNumber = Read(names::kPulseNumber);
    if (!m_pulseNumber) {
        ShowUnreadPulse();
        return false;
    }
    EnableCount();
    // The count control keeps what the operator typed, and only the enable state follows the word
    // just read.
    if (countTyped)
        return true;  // the operator typed a count: it stands
    ShowCount();
    return true;
}

void CDlgOutput::InitPulseControls()
{
    OVNumericControl* period = Period();
    OVNumericControl* width = Width();
    if (!period || !width)
        return;
    // Later refreshes only move bounds and values; Init runs once, guarded by m_numericReady.
    if (m_numericReady) {
        // The time base may have changed since: the period's bounds follow it before its value.
        const auto [periodMin, periodMax] = PeriodBounds();
        period->SetRange(periodMin, periodMax);
        // Under no reading the controls hold 0; ShowUnreadPulse dashes them.
        period->SetValue(static_cast<double>(m_period.value_or(0)));
        width->SetValue(static_cast<double>(m_width.value_or(0)));
        return;
    }
    _OrvStParam record;
    IsParamDefined(names::kPulsePeriod, &record);
    // Kept as counts; PeriodBounds turns them into microseconds on whatever step is current.
    m_periodMin = static_cast<double>(record.min.n);
    m_periodMax = static_cast<double>(record.max.n);
    // Pop-ups open just right of their control, kPopupWidth wide and as tall as the control.
    auto popupOf = [](const OVNumericControl* control) {
        const QRect r = control->geometry();
        return QRect(r.x() + r.width(), r.y(), kPopupWidth, r.height());
    };
    const QRect periodPopup = popupOf(period);
    const QRect widthPopup = popupOf(width);
    const auto [periodMin, periodMax] = PeriodBounds();
    period->Init(kNumericStyle, this, periodMin, periodMax, static_cast<double>(m_period.value_or(0)), 100, true, &m_scale,
                 &periodPopup);
    width->Init(kNumericStyle, this, m_periodMin, WidthMax(),
                static_cast<double>(m_width.value_or(0)), 1, true, &m_scale, &widthPopup);
    // Only committed values are reported (1001).
    period->liveNotify = false;
    width->liveNotify = false;
    // Marks the set-up as done, so the next call takes the short path above, and starts listening
    // to period and width only once the controls exist.
    m_numericReady = true;
    ListenTo(names::kPulsePeriod);
    ListenTo(names::kPulseWidth);
}

// ---- the pulse generator ----

void CDlgOutput::ShowWidth()
{
    if (OVNumericControl* width = Width()) {
        // The value goes in first, so an unread width is set to 0 and then dashed.
        width->SetValue(static_cast<double>(m_width.value_or(0)));
        if (!m_width)
            width->ShowNoReading();
    }
    ShowDelay();
}

void CDlgOutput::EnableWidthByRange()
{
    OVNumericControl* width = Width();
    if (!width)
        return;
    // Disables the width when its range spans less than one whole unit, for example 1..1.5 gives
    // trunc(0.5) = 0.
    width->setEnabled(std::trunc(std::fabs(width->maxValue - width->minValue)) != 0);
}

void CDlgOutput::SetPulsePeriod(std::int64_t us, bool force, bool write)
{
    OVNumericControl* period = Period();
    OVNumericControl* width = Width();
    QWidget* granularity = GetDlgItem(IDC_GRANULARITY);
    // A period of 0 or less disables the time base, period and width and keeps the old period, so
    // the operator cannot edit timing that cannot run.
    if (us <= 0) {
        for (QWidget* w : {granularity, static_cast<QWidget*>(period), static_cast<QWidget*>(width)})
            if (w)
                w->setEnabled(false);
        return;
    }
    const std::int64_t step = Step();
    const std::int64_t p = output::Snap(us, step);
    // Not forced, an unchanged snapped period does nothing, which spares repeated redraws and
    // writes.
    if (!force && m_period == p)
        return;
    m_period = p;
    if (period)
        period->SetValue(static_cast<double>(p));
    // Only a width the camera answered is cut.
    bool capped = false;
    // Example: with a 50 µs period, a width of 80 becomes 50; only when write is set is the cut
    // width sent to the camera.
    if (m_width && *m_width > p) {
        m_width = p;
        capped = true;
    }
    if (width) {
        width->SetRange(1.0, TimeBound(static_cast<double>(p)));
        HoldLowerBoundAtStep(width);
        width->SetValue(static_cast<double>(m_width.value_or(0)));
        if (!m_width)
            width->ShowNoReading();
    }
    ShowDelay();
    SetText(IDC_FREQUENCY, output::FrequencyText(p));
    // Turns the controls back on only after an earlier non-positive period had turned them off.
    if (granularity && !granularity->isEnabled()) {
        granularity->setEnabled(true);
        if (period)
            period->setEnabled(true);
        if (width)
            width->setEnabled(true);
    }
    EnableWidthByRange();
    if (write && capped)
        WriteParamInt(names::kPulseWidth, output::RegisterOf(*m_width, step));
}

void CDlgOutput::CommitPulsePeriod(std::int64_t us)
{
    // No count of a time base nobody read is written.
    if (!m_gran.m_value) {
        ShowUnreadPulse();
        return;
    }
    const std::int64_t step = Step();
    const std::int64_t p = output::Snap(us, step);
    const Reading camera = KnownValue(names::kPulsePeriod);
    // The value matches what the camera already holds: the display is refreshed but nothing is
    // written.
    if (m_period && camera && output::ToMicroseconds(*camera, step) == p) {
        SetPulsePeriod(p, true, false);  // the operator only passed over the camera's period
        return;
    }
    // The period first: refused, the action stops (the width is neither cut nor written) and
    // the camera's period, or no reading, is shown again.
    if (!Written(WriteParamInt(names::kPulsePeriod, output::RegisterOf(p, step))))
        return;
    SetPulsePeriod(p, true, true);
}

void CDlgOutput::CommitPulseWidth(std::int64_t us)
{
    if (!m_gran.m_value) {
        ShowUnreadPulse();
        return;
    }
    const std::int64_t step = Step();
    const std::int64_t w = output::Snap(us, step);
    const Reading camera = KnownValue(names::kPulseWidth);
    // A width equal to the camera's is shown but not written again.
    const bool same = m_width && camera && output::ToMicroseconds(*camera, step) == w;
    SetPulseWidth(w, true, !same);
}

void CDlgOutput::SetPulseWidth(std::int64_t us, bool force, bool write)
{
    const std::int64_t step = Step();
    const std::int64_t w = output::Snap(us, step);
    // Runs before the early return, so the width's enable state follows its range even when the
    // value stays the same.
    EnableWidthByRange();
    if (!force && m_width == w)
        return;
    m_width = w;
    ShowWidth();
    if (write)
        WriteParamInt(names::kPulseWidth, output::RegisterOf(w, step));
}

void CDlgOutput::SetGranularity(int index, bool write)
{
    QComboBox* combo = m_gran.Combo();
    // Only a valid index that differs from the panel's own counts as a change; -1 or an index
    // outside the list changes nothing.
    const bool changed = combo && index >= 0 && index < combo->count() && index != m_gran.m_nIndex;
    Reading period = m_period;
    Reading width = m_width;
    if (changed) {
        // The registers keep their counts; the microseconds follow the new step.
        const std::int64_t oldStep = Step();
        m_gran.m_nIndex = index;
        {
            // Blocks the combo's signals so that setting the index raises no second selection
            // change.
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(index);
        }
        m_gran.m_value = combo->itemData(index).toInt();
        if (period)
            period = output::Rescale(*period, oldStep, Step());
        if (width)
            width = output::Rescale(*width, oldStep, Step());
    }
    // Writes whenever asked, even when the index did not change, so picking the current item sends
    // it again.
    if (write && combo && m_gran.m_nIndex >= 0) {
        m_gran.m_value = combo->itemData(m_gran.m_nIndex).toInt();
        WriteParamInt(names::kPulseGran, *m_gran.m_value);
    }
    // SetStep takes an int, so a larger step is clamped to INT32_MAX.
    const int step = static_cast<int>(std::min<std::int64_t>(Step(), INT32_MAX));
    if (OVNumericControl* periodCtl = Period()) {
        const auto [periodMin, periodMax] = PeriodBounds();
        periodCtl->SetRange(periodMin, periodMax);
        periodCtl->SetStep(step);
        HoldLowerBoundAtStep(periodCtl);
    }
    // Not forced: m_period still holds the value from the old step, so the rescaled period is
    // shown and its width cut, with no write, because the registers already hold these counts.
    if (changed && period)
        SetPulsePeriod(*period, false, false);
    if (OVNumericControl* widthCtl = Width()) {
        widthCtl->SetRange(m_periodMin, WidthMax());
        widthCtl->SetStep(step);
        HoldLowerBoundAtStep(widthCtl);
    }
    if (changed && width) {
        // The width is snapped to the new step and redrawn only if snapping changed it.
        const std::int64_t w = output::Snap(*width, Step());
        if (m_width != w) {
            m_width = w;
            ShowWidth();
        }
    }
    EnableWidthByRange();
}

void CDlgOutput::ReadPulseEnable()
{
    const std::optional<std::int64_t> enable = Read(names::kPulseEnable);
    // Any non-zero value means running; a failed read leaves the state unknown.
    m_pulseEnable = enable ? std::optional<bool>(*enable != 0) : std::nullopt;
}

void CDlgOutput::ShowPulseState()
{
    if (!m_pulseEnable) {
        // Neither running nor stopped is known; the button starts it.
        if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(IDC_START)))
            button->setText(QStringLiteral("Start"));
        if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_PULSE_STATE))) {
            // Clears the icon id and picture so the text can show no reading.
            icon->setProperty(kIconIdProperty, QVariant());
            icon->setPixmap(QPixmap());
            icon->setText(QString::fromLatin1(kNoReading));
        }
        return;
    }
    if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(IDC_START)))
        button->setText(*m_pulseEnable ? QStringLiteral("Stop") : QStringLiteral("Start"));
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_PULSE_STATE))) {
        icon->setText(QString());
        icon->setProperty(kIconIdProperty, *m_pulseEnable ? wnd::IDI_STATE_NORMAL : wnd::IDI_STATE_HIGH);
        SetStaticIcon(icon, *m_pulseEnable ? m_iconOn : m_iconOff);
    }
}

void CDlgOutput::ShowCount()
{
    if (!m_pulseNumber)
        return;
    // The count is clamped into 1..kMaxPulseCount before it is shown, and the radio buttons follow
    // the word's continuous flag.
    m_count.SetValue(std::clamp(output::PulseCountOf(*m_pulseNumber), 1, output::kMaxPulseCount), false);
    EnableCount();
    auto* continuous = qobject_cast<QRadioButton*>(GetDlgItem(IDC_CONTINUOUS));
    auto* send = qobject_cast<QRadioButton*>(GetDlgItem(IDC_SEND));
    if (continuous && send)
        (output::ContinuousOf(*m_pulseNumber) != 0 ? continuous : send)->setChecked(true);
}

// ---- the strobes and the frame time ----

void CDlgOutput::ApplyFrameTimeLimit()
{
    // In debug mode the strobes keep the record's maximum, so the frame time sets no limit.
    if (m_bDebugMode || !m_pStorage)
        return;
    std::int64_t ft = ReadInt(names::kFrameTime);
    // A failed read gives 0 here and falls back to the record's maximum frame time.
    if (ft == 0)
        ft = m_frameTimeMax;
    // Frame time unchanged: the strobe ranges already match it.
    if (ft == m_frameTime)
        return;
    m_frameTime = ft;
    for (int i = 0; i < kGroupCount; ++i) {
        if (m_groupAbsent[i])
            continue;
        CSliderEditSpin& g = m_groups[i];
        if (ft != 0 && !KnownValue(kGroupSpecs[i].name)) {
            // A value nobody read is not held in the range, nor written.
            g.SetRangeRead(m_groupMin[i], ToControlInt(ft), std::nullopt, false);
        } else if (ft != 0) {
            const int before = g.m_nValue;
            g.SetRange(m_groupMin[i], ToControlInt(ft), before, false);
            // A value the new range held at an end reaches the camera.
            if (g.m_nValue != before)
                WriteGroupKeepingListener(i);
        }
        // A frame time that is still 0 after the fallback disables every present strobe group and
        // both strobe modes.
        g.Enable(ft != 0);
    }
    for (int id : {IDC_STROBE1_MODE, IDC_STROBE2_MODE})
        if (QWidget* combo = GetDlgItem(id))
            combo->setEnabled(ft != 0);
}

void CDlgOutput::RefreshLiveValues()
{
    // Ignored without a camera link.
    if (m_pStorage)
        ApplyFrameTimeLimit();
}

void CDlgOutput::WriteGroupKeepingListener(int i)
{
    if (m_pStorage)
        SetCameraParamInt(kGroupSpecs[i].name, m_groups[i].m_nValue);
}

// ---- collapses ----

void CDlgOutput::CollapseOutput()
{
    // Example: box bottom 120, margin 8, first-row bottom 70 gives a shift of 42; the result is
    // never negative.
    const int shift = std::max(0, BottomOf(this, IDC_OUTPUT_BOX) - kMargin - BottomOf(this, IDC_OUT1_POLARITY));
    if (QWidget* box = GetDlgItem(IDC_OUTPUT_BOX))
        box->resize(box->width(), box->height() - shift);
    // The box keeps only the first row: what is left of the second would lie over strobe 1.
    panel_template::Hide(this, kOut2Row);
    panel_template::MoveUp(this, kStrobe1List, shift);
    panel_template::MoveUp(this, kStrobe2List, shift);
    panel_template::MoveUp(this, kPulseList, shift);
    // Shrinks the pulse box so that it ends kMargin above whatever lies below it once everything
    // has moved.
    panel_template::FitHeightBelow(this, IDC_PULSE_BOX, kMargin);
}

void CDlgOutput::CollapseStrobe2()
{
    if (auto* box = qobject_cast<QGroupBox*>(GetDlgItem(IDC_STROBE1_BOX)))
        box->setTitle(QStringLiteral("Strobe"));
    // The pulse generator takes the second strobe's place: none of its controls stays over it.
    panel_template::Hide(this, kStrobe2List);
    // Hiding the ids is not enough for the slider groups, which are also set to hidden through
    // Show(0).
    for (int i = kStrobe2First; i < kGroupCount; ++i)
        m_groups[i].Show(0);
    // Moves the pulse generator up by the gap between its box and the bottom of strobe 1's box.
    const int shift = panel_template::RectOf(this, IDC_PULSE_BOX).y() - BottomOf(this, IDC_STROBE1_BOX);
    panel_template::MoveUp(this, kPulseList, shift);
    panel_template::FitHeightBelow(this, IDC_PULSE_BOX, kMargin);
}

// ---- the operator ----

bool CDlgOutput::OnCommand(wnd::WPARAM wParam, wnd::LPARAM lParam)
{
    const unsigned id = wnd::LoWord(wParam);
    const unsigned code = wnd::HiWord(wParam);
    // A slider group's edit that loses focus commits its text; OnEditCommit returning 1 means the
    // value changed and is written.
    if (code == wnd::EN_KILLFOCUS) {
        for (int i = 0; i < kGroupCount; ++i) {
            CSliderEditSpin& g = m_groups[i];
            if (static_cast<unsigned>(g.m_nEditId) != id || !g.m_edit)
                continue;
            if (g.OnEditCommit() == 1)
                WriteParamInt(kGroupSpecs[i].name, g.m_nValue);
            return false;
        }
        if (id == IDC_COUNT_EDIT) {
            const bool unread = !m_pulseNumber;
            // A count is written only if it differs from the camera's or the word was unread, and
            // only after the word has been read, because the mode half must be kept.
            if (m_count.OnEditKillFocus() == 1 && (unread || m_count.m_nValue != output::PulseCountOf(*m_pulseNumber)) &&
                ReadPulseNumber(true)) {
                // The typed count with the mode the camera holds.
                m_pulseNumber = output::PulseNumberOf(m_count.m_nValue, output::ContinuousOf(*m_pulseNumber));
                WriteCount();
            }
            return false;
        }
    }
    // Radio clicks are handled whatever the notification code is.
    if (id == IDC_CONTINUOUS || id == IDC_SEND) {
        OnCountModeClicked();
        return false;
    }
    if (code == wnd::OVN_CHANGED) {
        if (id == IDC_WIDTH && Width()) {
            CommitPulseWidth(static_cast<std::int64_t>(std::trunc(Width()->value)));
        } else if (id == IDC_PERIOD && Period()) {
            CommitPulsePeriod(static_cast<std::int64_t>(std::trunc(Period()->value)));
        } else {
            // A numeric notification from any other control stops here and is not passed to the
            // base class.
            return false;
        }
    }
    if (code == wnd::BN_CLICKED && id == IDC_START) {
        OnBnClickedStart();
        return true;
    }
    if (code == wnd::CBN_SELCHANGE) {
        if (id == IDC_GRANULARITY) {
            OnGranularityChosen();
            return true;
        }
        for (int i = 0; i < kComboCount; ++i) {
            if (static_cast<unsigned>(m_combos[i].m_nComboId) == id) {
                OnComboChosen(i);
                return true;
            }
        }
    }
    return COptionDialog::OnCommand(wParam, lParam);
}

void CDlgOutput::OnComboChosen(int i)
{
    ComboParam& combo = m_combos[i];
    // An empty choice writes nothing.
    if (const std::optional<int> value = combo.TakeChoice())
        WriteParamInt(combo.m_pszName, *value);
}

void CDlgOutput::OnGranularityChosen()
{
    // The combo already shows the pick; the panel's own index still holds the old one, so the
    // period and width are converted from the old step.
    if (QComboBox* combo = m_gran.Combo())
        SetGranularity(combo->currentIndex(), true);
}

void CDlgOutput::OnCountModeClicked()
{
    // Radio changes made while the panel is activating are not the operator's, so they are
    // ignored.
    if (m_bActivating)
        return;
    auto* continuous = qobject_cast<QRadioButton*>(GetDlgItem(IDC_CONTINUOUS));
    const std::int64_t flag = continuous && continuous->isChecked() ? output::kContinuous : 0;
    // The mode shares its word with the count: a word nobody read is read before either half
    // is written.
    const bool unread = !m_pulseNumber;
    // An unread word that still cannot be read stops the click, and nothing is written.
    if (!ReadPulseNumber(false))
        return;
    // The same mode on a word that was already known needs no write.
    if (flag == output::ContinuousOf(*m_pulseNumber) && !unread)
        return;
    m_pulseNumber = output::PulseNumberOf(output::PulseCountOf(*m_pulseNumber), flag);
    EnableCount();
    WriteCount();
    // A word read just now brings its count to the control, which had shown no reading.
    if (unread)
        ShowCount();
}

void CDlgOutput::EnableCount()
{
    // The count is for counted pulses; over a word nobody read it is the operator's to type,
    // and the word is read before it is written.
    m_count.Enable(!m_pulseNumber || output::ContinuousOf(*m_pulseNumber) == 0);
}

void CDlgOutput::WriteCount()
{
    if (m_pulseNumber)
        WriteParamInt(names::kPulseNumber, *m_pulseNumber);
}

int CDlgOutput::WritePulseEnable(bool on)
{
    _OrvStParam record;
    // -1 when the camera does not define the parameter; otherwise the status of the write, where 0
    // means success.
    if (!IsParamDefined(names::kPulseEnable, &record))
        return -1;
    if (record.type == OrvParam_Bool)
        return m_pStorage->SetParamBool(names::kPulseEnable, on, true);
    return SetCameraParamInt(names::kPulseEnable, on ? 1 : 0);
}

void CDlgOutput::OnBnClickedStart()
{
    if (!m_pStorage)
        return;
    // The listener is off during the write so that the panel does not receive its own change, and
    // it is added again afterwards.
    m_pStorage->RemoveParamChangedListener(names::kPulseEnable, this);
    // From a state nobody read the button starts the generator.
    const bool on = !m_pulseEnable || !*m_pulseEnable;
    // On a failed write the state is read back, which may leave it unknown.
    if (WritePulseEnable(on) != 0)
        ReadPulseEnable();
    else
        m_pulseEnable = on;
    ShowPulseState();
    m_pStorage->AddParamChangedListener(names::kPulseEnable, this);
}

void CDlgOutput::OnHScroll(unsigned code, int pos, QWidget* scrollBar)
{
    // A nested scroll message (a handler that moved a control) does nothing.
    if (m_nHScrollBusy.exchange(1))
        return;
    // ScrollSliderGroups returns the index of the group the scroll moved, or a negative value if
    // none did.
    if (const int i = ScrollSliderGroups(m_groups, &CSliderEditSpin::OnHScroll, code, pos, scrollBar); i >= 0)
        WriteGroupKeepingListener(i);
    m_nHScrollBusy = 0;
}

void CDlgOutput::OnVScroll(unsigned code, int pos, QWidget* scrollBar)
{
    if (m_nVScrollBusy.exchange(1))
        return;
    const int count = m_count.OnVScroll(code, pos, scrollBar);
    // The count changed: the word is rebuilt with the new count and the camera's mode. When the
    // word is unread, nothing is written.
    if (count == 1 && m_pulseNumber) {
        m_pulseNumber = output::PulseNumberOf(m_count.m_nValue, output::ContinuousOf(*m_pulseNumber));
        // Without leaving the listener: the echo only shows the same count.
        if (m_pStorage)
            SetCameraParamInt(names::kPulseNumber, *m_pulseNumber);
    } else if (count == 0) {
        if (const int i = ScrollSliderGroups(m_groups, &CSliderEditSpin::OnVScroll, code, pos, scrollBar); i >= 0)
            WriteGroupKeepingListener(i);
    }
    m_nVScrollBusy = 0;
}

// ---- changes made elsewhere ----

void CDlgOutput::OnParamChanged(const _OrvStParam* param)
{
    if (!param)
        return;
    const char* name = param->name;
    // A boolean arrives as 0 or 1 so that every comparison below works on one integer.
    const std::int64_t value = param->type == OrvParam_Bool ? (param->value.b.value != 0 ? 1 : 0) : param->value.n;

    // A combo parameter matches at most one combo, and nothing else is checked after it.
    for (ComboParam& combo : m_combos) {
        if (!SameName(name, combo.m_pszName))
            continue;
        combo.OnValueChanged(ToControlInt(value));
        UpdateData(false);
        return;
    }
    bool handled = false;
    for (int i = 0; i < kGroupCount && !handled; ++i) {
        if (SameNameIgnoringCase(name, kGroupSpecs[i].name)) {
            m_groups[i].SetValue(ToControlInt(value), false);
            handled = true;
        }
    }
    if (!handled && SameName(name, names::kPulseGran)) {
        const int g = ToControlInt(value);
        // A time base that is not in the combo's map is stored without moving the index, so the
        // step follows the new value but nothing is rescaled.
        if (m_gran.m_value != g) {
            const auto item = m_gran.m_map.find(g);
            // The counts in the registers were made with the old step: the conversion takes
            // them from it before the new one applies.
            if (item != m_gran.m_map.end())
                SetGranularity(item->second, false);
            else
                m_gran.m_value = g;
        }
        UpdateData(false);
        return;
    }
    if (!handled && SameName(name, names::kPulseEnable)) {
        m_pulseEnable = value != 0;
        ShowPulseState();
    } else if (!handled && SameName(name, names::kPulseNumber)) {
        // The word is rebuilt from its count and mode halves before the comparison, so only those
        // two parts decide whether the count is redrawn.
        const std::int64_t word = output::PulseNumberOf(output::PulseCountOf(value), output::ContinuousOf(value));
        if (m_pulseNumber != word) {
            m_pulseNumber = word;
            ShowCount();
        }
    }

    // The period is checked even after a slider group matched; its name only needs to match
    // ignoring case.
    if (SameNameIgnoringCase(name, names::kPulsePeriod)) {
        // Kept even when it is 0 or less: the read-outs then follow the camera, not an old period.
        // A count on a time base nobody read is no time.
        if (!m_gran.m_value) {
            ShowUnreadPulse();
            UpdateData(false);
            return;
        }
        // The register holds counts, which become microseconds on the current step.
        const std::int64_t period = output::ToMicroseconds(value, Step());
        m_period = period;
        // The width is saved before the call so a cut made by SetPulsePeriod can be detected and
        // written.
        const Reading width = m_width;
        SetPulsePeriod(period, true, false);
        // A width the new period cuts is written as shown: the camera holds what the panel shows.
        if (m_width && m_width != width)
            WriteParamInt(names::kPulseWidth, output::RegisterOf(*m_width, Step()));
    } else if (SameNameIgnoringCase(name, names::kPulseWidth) && !m_gran.m_value) {
        ShowUnreadPulse();
    } else if (SameNameIgnoringCase(name, names::kPulseWidth)) {
        // The width is converted and snapped to the step without a write, because it came from the
        // camera.
        m_width = output::Snap(output::ToMicroseconds(value, Step()), Step());
        EnableWidthByRange();
        ShowWidth();
    }
    UpdateData(false);
}

void CDlgOutput::OnParamUnread(const _OrvStParam* param)
{
    // The base class acts first; the panel then clears its own reading for that name.
    COptionDialog::OnParamUnread(param);
    const char* name = param->name;
    // An unread enable only changes the start button and icon; the pulse read-outs are left alone.
    if (SameName(name, names::kPulseEnable)) {
        m_pulseEnable.reset();
        ShowPulseState();
        return;
    }
    if (SameName(name, names::kPulseNumber)) {
        m_pulseNumber.reset();
        EnableCount();
    } else if (SameNameIgnoringCase(name, names::kPulsePeriod)) {
        m_period.reset();
    } else if (SameNameIgnoringCase(name, names::kPulseWidth)) {
        m_width.reset();
    } else if (SameName(name, names::kPulseGran)) {
        // Period and width are counts of the time base: without it they are no time.
        m_period.reset();
        m_width.reset();
    } else {
        // Names the panel does not hold as readings need no redisplay.
        return;
    }
    ShowUnreadPulse();
}
