/*
 * Implements two composite value controls for a panel: a slider with an edit, a spin and min/max
 * labels, and an edit with a spin. Each looks up its child widgets by control id in DataExchange,
 * keeps the value, the slider or spin position and a no-reading flag, and mirrors the value into
 * every part it found. The scroll and edit handlers answer 0 when the event is not theirs, -1 when
 * there is nothing to commit yet, and 1 when a finished change is to be committed. SetRange
 * applies range, accelerators and labels only to parts already bound.
 */
#include "controls/CSliderEditSpin.h"

#include "controls/Command.h"
#include "controls/DlgItem.h"
#include "controls/ValueText.h"
#include "controls/WindowIds.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

// Binds once: a member already set is kept, and id 0 means the part is absent. A widget of the
// wrong type leaves the pointer null.
template <class T>
void Bind(QPointer<T>& member, const QWidget* dialog, int id)
{
    if (!member && id != 0)
        member = qobject_cast<T*>(wnd::GetDlgItem(dialog, id));
}

// Widgets of any other type get no text.
void SetWindowText(QWidget* window, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(window))
        label->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(window))
        edit->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(window))
        button->setText(text);
}

void SetEnabled(QWidget* window, bool on)
{
    if (window)
        window->setEnabled(on);
}

void SetVisible(QWidget* window, bool on)
{
    if (window)
        window->setVisible(on);
}

// A negative state toggles, zero turns the state off and any positive value turns it on: for
// example, -1 on true gives false.
bool NewState(int state, bool current)
{
    return state < 0 ? !current : state != 0;
}

}  // namespace

const std::vector<ctl::UDACCEL>& GroupSpinAccel()
{
    // The table is static, so every spin shares one table, built on first use.
    static const std::vector<ctl::UDACCEL> table{{2, 1}, {5, 10}, {10, 100}, {10, 1000}, {10, 10000}};
    return table;
}

// ---- CSliderEditSpin ----

void CSliderEditSpin::DataExchange(const QWidget* dialog, bool save)
{
    // The position is exchanged only with a slider; the edit and spin are just bound.
    if (m_nSliderId != 0) {
        Bind(m_slider, dialog, m_nSliderId);
        if (m_slider) {
            // Saving reads the slider's position into m_nPos. Loading pushes m_nPos, not m_nValue,
            // to the slider.
            if (save)
                m_nPos = m_slider->GetPos();
            else
                m_slider->SetPos(m_nPos);
        }
    }
    Bind(m_edit, dialog, m_nEditId);
    Bind(m_spin, dialog, m_nSpinId);
}

void CSliderEditSpin::SetRange(int min, int max, int value, bool linear)
{
    m_nMin = min;
    m_nMax = max;
    m_bLinear = linear;
    if (m_slider) {
        // The slider's range is in positions mapped from the value range, so a non-linear scale
        // gets its own position span.
        m_slider->SetRange(ValueToPos(min), ValueToPos(max));
        m_slider->update();
    }
    if (m_spin) {
        m_spin->SetRange32(min, max);
        m_spin->SetAccel(GroupSpinAccel());
    }
    // When a parent is set, the labels are looked up again on each call, replacing earlier
    // pointers.
    if (m_hParent) {
        if (m_nMinLabelId != 0)
            m_hMinLabel = wnd::GetDlgItem(m_hParent, m_nMinLabelId);
        if (m_nMaxLabelId != 0)
            m_hMaxLabel = wnd::GetDlgItem(m_hParent, m_nMaxLabelId);
    }
    if (m_hMinLabel) {
        SetWindowText(m_hMinLabel, ValueToText(min));
        // The min label goes below its siblings in the stacking order and the max label above
        // them.
        m_hMinLabel->lower();
    }
    if (m_hMaxLabel) {
        SetWindowText(m_hMaxLabel, ValueToText(max));
        m_hMaxLabel->raise();
    }
    // Forcing rewrites every part even when the value is unchanged, and clears no-reading.
    SetValue(value, true);
    ApplyStates();
}

void CSliderEditSpin::SetRangeRead(int min, int max, std::optional<int> value, bool linear)
{
    // Without a reading, the previous value keeps the range and the parts consistent, and then the
    // edit shows no reading.
    SetRange(min, max, value.value_or(m_nValue), linear);
    if (!value)
        ShowNoReading();
}

int CSliderEditSpin::PosToValue(int pos) const
{
    // The slider's actual range is used when there is a slider; otherwise the range is recomputed
    // from the value limits.
    const int posMin = m_slider ? m_slider->minimum() : ValueToPos(m_nMin);
    const int posMax = m_slider ? m_slider->maximum() : ValueToPos(m_nMax);
    return ctl::SliderPosToValue(pos, posMin, posMax, m_nMin, m_nMax, m_bLinear);
}

int CSliderEditSpin::ValueToPos(int value) const
{
    return ctl::SliderValueToPos(value, m_nMin, m_nMax, m_bLinear);
}

QString CSliderEditSpin::ValueToText(int value) const
{
    if (m_pConverter)
        return QString::fromStdString(m_pConverter->ValueToText(value));
    // A converter takes precedence over labels. Without either, the number is shown in decimal.
    const auto label = m_labels.find(value);
    if (label != m_labels.end())
        return label->second;
    return QString::number(value);
}

bool CSliderEditSpin::Enable(int state)
{
    m_bEnabled = NewState(state, m_bEnabled);
    // Unbound parts are null and are skipped by SetEnabled.
    for (QWidget* w : Parts())
        SetEnabled(w, m_bEnabled);
    return m_bEnabled;
}

bool CSliderEditSpin::Show(int state)
{
    m_bVisible = NewState(state, m_bVisible);
    for (QWidget* w : Parts())
        SetVisible(w, m_bVisible);
    return m_bVisible;
}

std::array<QWidget*, 5> CSliderEditSpin::Parts() const
{
    return {m_slider.data(), m_edit.data(), m_spin.data(), m_hMinLabel.data(), m_hMaxLabel.data()};
}

void CSliderEditSpin::ApplyStates()
{
    // Reapplies the stored states to parts bound since the states were last set.
    Enable(m_bEnabled ? 1 : 0);
    Show(m_bVisible ? 1 : 0);
}

void CSliderEditSpin::SetValue(int value, bool force)
{
    // Out-of-range values are clamped first: with a range of 0..100, 150 becomes 100 before the
    // comparison.
    value = ctl::ClampToRange(value, m_nMin, m_nMax);
    // An unchanged value is skipped unless forced or unless the control shows no reading.
    if (!force && value == m_nValue && !m_bNoReading)
        return;
    m_bNoReading = false;
    m_nValue = value;
    // m_nPos follows the value, keeping the slider position and the value in step.
    m_nPos = ValueToPos(value);
    if (m_slider)
        m_slider->SetPos(m_nPos);
    if (m_spin)
        m_spin->SetPos32(value);
    if (m_edit)
        m_edit->setText(ValueToText(value));
}

void CSliderEditSpin::ShowNoReading()
{
    m_bNoReading = true;
    // Only the edit shows no reading; the slider and spin keep their last positions.
    if (m_edit)
        m_edit->setText(QString::fromLatin1(ctl::kNoReading));
}

int CSliderEditSpin::OnHScroll(unsigned code, int, const QWidget* scrollBar)
{
    // 0 means the scroll came from another control.
    if (!m_slider || scrollBar != m_slider)
        return 0;
    if (m_bNoReading) {
        // No step from a value nobody read (arrow keys, a click in the channel), and a thumb
        // pressed where it stands is no value either: only a place the operator chose is one.
        const int shown = ValueToPos(m_nValue);
        // Codes up to TB_PAGEDOWN are line and page steps. These, and a thumb still on the shown
        // place, are undone while the edit keeps its no-reading text.
        if (code <= wnd::TB_PAGEDOWN || m_slider->GetPos() == shown) {
            m_slider->SetPos(shown);
            return -1;
        }
    }
    // The value follows the slider's position, so a drag updates it continuously, but only
    // TB_ENDTRACK asks for a commit.
    m_nPos = m_slider->GetPos();
    SetValue(PosToValue(m_nPos), true);
    return code == wnd::TB_ENDTRACK ? 1 : -1;
}

int CSliderEditSpin::OnVScroll(unsigned code, int, const QWidget* scrollBar)
{
    if (!m_spin || scrollBar != m_spin)
        return 0;
    if (m_bNoReading) {
        // No step from a value nobody read: the spin goes back, the edit keeps its text.
        m_spin->SetPos32(m_nValue);
        return -1;
    }
    // The spin reports a value, not a slider position, so the position is derived from it.
    const int value = m_spin->GetPos32();
    m_nPos = ValueToPos(value);
    SetValue(value, true);
    // Only SB_ENDSCROLL asks for a commit.
    return code == wnd::SB_ENDSCROLL ? 1 : -1;
}

int CSliderEditSpin::OnEditCommit()
{
    if (!m_edit)
        return 0;
    // At most 255 characters are parsed.
    const std::string text = m_edit->text().left(255).toStdString();
    std::optional<int> typed = m_pConverter ? m_pConverter->TextToValue(text) : ctl::ParseLeadingInt(text);
    // A value label stands for its value ("CONT" for the largest frame count); other text
    // without a number (a typo) leaves the value as it was.
    if (!typed)
        typed = LabelledValue(m_edit->text());
    // Without a reading, any typed number or label is taken even when it equals the old value;
    // other text restores the no-reading text.
    if (m_bNoReading) {
        if (!typed) {
            ShowNoReading();
            return -1;
        }
        SetValue(*typed, true);
        return 1;
    }
    // Text without a value keeps m_nValue. An unchanged value only rewrites the edit in its
    // display form and answers -1.
    const int value = typed.value_or(m_nValue);
    if (value != m_nValue) {
        SetValue(value, true);
        return 1;
    }
    m_edit->setText(ValueToText(m_nValue));
    return -1;
}

std::optional<int> CSliderEditSpin::LabelledValue(const QString& text) const
{
    // The comparison ignores case and surrounding spaces, and blank text matches no label.
    const QString typed = text.trimmed();
    for (const auto& [value, label] : m_labels)
        if (!typed.isEmpty() && typed.compare(label, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

// ---- CEditSpin ----

void CEditSpin::DataExchange(const QWidget* dialog)
{
    Bind(m_edit, dialog, m_nEditId);
    Bind(m_spin, dialog, m_nSpinId);
}

void CEditSpin::SetRange(int min, int max, int value)
{
    m_nMin = min;
    m_nMax = max;
    // The value is limited by the limits just set before it is stored. SetRange always clears
    // no-reading and shows the value.
    value = ValueToPos(value);
    m_bNoReading = false;
    m_nValue = value;
    m_nPos = value;
    if (m_spin) {
        // An edit without a lower limit still spins the right way: the spin runs from INT_MIN.
        m_spin->SetRange32(min == ctl::kNoLimit ? INT_MIN : min, max);
        m_spin->SetAccel(GroupSpinAccel());
    }
    ShowValue(value);
    ApplyStates();
}

void CEditSpin::SetRangeRead(int min, int max, std::optional<int> value)
{
    SetRange(min, max, value.value_or(m_nValue));
    if (!value)
        ShowNoReading();
}

int CEditSpin::ValueToPos(int value) const
{
    return ctl::ClampToSetLimits(value, m_nMin, m_nMax);
}

bool CEditSpin::Enable(int state)
{
    m_bEnabled = NewState(state, m_bEnabled);
    SetEnabled(m_edit, m_bEnabled);
    SetEnabled(m_spin, m_bEnabled);
    return m_bEnabled;
}

bool CEditSpin::Show(int state)
{
    m_bVisible = NewState(state, m_bVisible);
    SetVisible(m_edit, m_bVisible);
    SetVisible(m_spin, m_bVisible);
    return m_bVisible;
}

void CEditSpin::ApplyStates()
{
    Enable(m_bEnabled ? 1 : 0);
    Show(m_bVisible ? 1 : 0);
}

void CEditSpin::ShowValue(int value)
{
    if (m_edit)
        m_edit->setText(QString::number(value));
    if (m_spin)
        m_spin->SetPos32(value);
}

void CEditSpin::SetValue(int value, bool force)
{
    // Forced values are taken as given, without the limits. Unforced ones are limited, then
    // skipped when unchanged and read.
    if (!force) {
        value = ValueToPos(value);
        if (value == m_nValue && !m_bNoReading)
            return;
    }
    m_bNoReading = false;
    m_nValue = value;
    m_nPos = value;
    ShowValue(value);
}

void CEditSpin::ShowNoReading()
{
    m_bNoReading = true;
    if (m_edit)
        m_edit->setText(QString::fromLatin1(ctl::kNoReading));
}

int CEditSpin::OnVScroll(unsigned code, int, const QWidget* scrollBar)
{
    if (!m_spin || scrollBar != m_spin)
        return 0;
    if (m_bNoReading) {
        m_spin->SetPos32(m_nValue);
        return -1;
    }
    const int value = m_spin->GetPos32();
    // The spin's value is taken without ValueToPos; the spin's own range bounds it.
    m_nValue = value;
    m_nPos = value;
    ShowValue(value);
    return code == wnd::SB_ENDSCROLL ? 1 : -1;
}

int CEditSpin::OnEditKillFocus()
{
    if (!m_edit)
        return 0;
    // At most 255 characters are parsed for a leading integer.
    const std::optional<int> typed = ctl::ParseLeadingInt(m_edit->text().left(255).toStdString());
    if (!typed) {
        // Text without a number leaves the value as it was.
        if (m_bNoReading)
            ShowNoReading();
        else
            m_edit->setText(QString::number(m_nValue));
        return -1;
    }
    const int value = ValueToPos(*typed);
    // An unchanged value commits nothing. On a set limit the edit is rewritten, so a typed number
    // beyond the limit, clamped to it, shows the limit again.
    if (value == m_nValue && !m_bNoReading) {
        if (ctl::IsOnSetLimit(m_nValue, m_nMin, m_nMax))
            m_edit->setText(QString::number(m_nValue));
        return -1;
    }
    // A new value, or any value typed over no reading, is taken and committed.
    m_bNoReading = false;
    m_nValue = value;
    m_nPos = value;
    ShowValue(value);
    return 1;
}

int CEditSpin::OnCommand(unsigned wParam)
{
    // Only the edit's EN_KILLFOCUS notice commits: the control id comes in the low word and the
    // notice code in the high word.
    if (m_nEditId != 0 && wnd::LoWord(wParam) == static_cast<unsigned>(m_nEditId) && m_edit &&
        wnd::HiWord(wParam) == wnd::EN_KILLFOCUS)
        return OnEditKillFocus();
    return 0;
}
