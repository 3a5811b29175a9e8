/*
 * Implements the numeric control's behaviour. Init records the range, value, style and scale, then
 * CreateChildren drops any previous children and builds the edit, the spin attached to it, the
 * optional drop-down button and the pop-up slider. UpdateChildren clamps `value` and pushes it
 * into all three views; UpdateEditAndSpin shows ctl::kNoReading in the edit instead while
 * `noReading` is set. Operator input arrives through OnWindowMessage (the spin's scroll messages,
 * sent to OnSpin) and OnCommand (button, slider and edit codes). Each handler writes `value`
 * before Notify sends the parent a command, with `notifying_` raised for as long as that command
 * is being handled.
 */
#include "controls/OVNumericControl.h"

#include "controls/CUpDownCtrl.h"
#include "controls/DlgItem.h"
#include "controls/NumericLogic.h"
#include "controls/OVButton.h"
#include "controls/OVEdit.h"
#include "controls/OVScaleFunction.h"
#include "controls/OVSlider.h"
#include "controls/SystemLook.h"
#include "controls/ValueText.h"
#include "controls/WindowIds.h"

#include <QEvent>
#include <QScopedValueRollback>

#include <cmath>

OVNumericControl::OVNumericControl(QWidget* parent, int id) : QWidget(parent)
{
    // The id is kept as the control's dialog id, so every command built in Init and Notify carries
    // it in its low word.
    wnd::SetDlgCtrlID(this, id);
}

OVNumericControl::~OVNumericControl()
{
    // The pop-up belongs to the dialog as a window; it goes with its control.
    delete slider;
}

void OVNumericControl::Init(int style_, QWidget* owner_, double minValue_, double maxValue_, double value_,
                            int spinSteps_, bool integerMode_, const OVScaleFunction* scale_, const QRect* rect)
{
    // A null rect keeps the previous popupRect, which is either the header's default or the one
    // from an earlier Init.
    if (rect)
        popupRect = *rect;
    style = style_;
    // Init turns stepping off. SetStep must be called again after it; stepMin and stepMax at 0
    // make SetStep take them again from the new bounds.
    step = stepMin = stepMax = 0;
    owner = owner_;
    minValue = minValue_;
    maxValue = maxValue_;
    value = value_;
    integerMode = integerMode_;
    spinSteps = ctl::SpinStepsFor(minValue, maxValue, integerMode, spinSteps_);
    // A null scale falls back to an OVNoneScale that the control owns. It is created on the first
    // such Init and reused by later ones.
    if (!scale_) {
        if (!ownScale_)
            ownScale_ = std::make_unique<OVNoneScale>();
        scale_ = ownScale_.get();
    }
    scale = scale_;
    // A rebuild drops any half-typed edit and ends the no-reading state.
    editCommitted = true;
    noReading = false;
    CreateChildren();
    wnd::PostCommand(wnd::FindCommandWindow(parentWidget()),
                     wnd::MakeWParam(static_cast<unsigned>(wnd::GetDlgCtrlID(this)), 0), wnd::WindowHandle(this));
    UpdateChildren();
}

void OVNumericControl::DropChildren()
{
    // Init may run inside a child's own handler (a panel rebuilding on 1001), so the old children
    // leave the window now and are deleted once control returns to the event loop.
    if (slider)
        slider->owner = nullptr;
    for (QWidget* child : {static_cast<QWidget*>(edit), static_cast<QWidget*>(slider), static_cast<QWidget*>(button),
                           static_cast<QWidget*>(spin)}) {
        if (!child)
            continue;
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    // The members are cleared so that code running before the rebuild, such as UpdateSpinRange,
    // sees no children.
    edit = nullptr;
    slider = nullptr;
    button = nullptr;
    spin = nullptr;
}

void OVNumericControl::CreateChildren()
{
    DropChildren();
    const QRect r = rect();
    // The drop-down button takes the rightmost 16 pixels and the edit the rest. For a rect 0..99
    // wide, the button starts at x = 99 + 1 - 16 = 84 and the edit is 84 wide.
    const int b = (style & kDropDown) ? 16 : 0;
    if (b)
        button = new OVButton(this, this, QRect(r.right() + 1 - 16, r.top(), 16, r.height()), wnd::IDC_OV_BUTTON);
    // The pop-up is made at the origin with popupRect's size; ShowPopup moves it into place.
    QWidget* dialog = parentWidget() ? parentWidget() : this;
    slider = new OVSlider(dialog, this, QRect(QPoint(0, 0), popupRect.size()), QSize(8, 14), minValue, maxValue,
                          integerMode, true, scale, (style & kDropDown) != 0, (style & kVertical) != 0);
    // An empty format keeps the slider's own labels. The edit is given the format either way.
    if (!format.isEmpty())
        slider->SetLabelFormat(format);
    edit = new OVEdit(this, this, QRect(r.left(), r.top(), r.width() - b, r.height()), wnd::IDC_OV_EDIT, integerMode);
    edit->format = format;
    edit->setFont(wnd::ControlFont());
    spin = new CUpDownCtrl(this, wnd::IDC_OV_SPIN);
    spin->AttachToBuddy(edit);
    // The spin gets its range before it is shown, so its first position is computed against the
    // new spinSteps.
    UpdateSpinRange();
    spin->show();
    UpdateChildren();
    // New children start in the control's current enabled state.
    ApplyEnabled(isEnabled());
}

void OVNumericControl::UpdateSpinRange()
{
    if (!spin)
        return;
    // With reversed bounds (the gain panels pass them that way), the spin range is reversed too,
    // so its order follows minValue and maxValue as given.
    if (minValue > maxValue)
        spin->SetRange32(spinSteps, 0);
    else
        spin->SetRange32(0, spinSteps);
}

void OVNumericControl::ClampValue()
{
    value = ctl::ClampNumeric(value, minValue, maxValue);
}

void OVNumericControl::UpdateEditAndSpin()
{
    // Without a reading the spin is still placed at `value`, which ShowNoReading leaves unchanged,
    // so the spin does not move.
    if (edit && noReading)
        edit->setText(QString::fromLatin1(ctl::kNoReading));
    else if (edit)
        edit->SetValue(value);
    if (spin)
        spin->SetPos32(ctl::SpinPositionFor(value, minValue, maxValue, spinSteps));
}

void OVNumericControl::UpdateChildren()
{
    ClampValue();
    UpdateEditAndSpin();
    if (slider)
        slider->SetPos(value);
}

void OVNumericControl::SetValue(double value_)
{
    value = value_;
    noReading = false;
    UpdateChildren();
}

void OVNumericControl::ShowNoReading()
{
    noReading = true;
    UpdateEditAndSpin();
}

void OVNumericControl::SetRange(double minValue_, double maxValue_)
{
    minValue = minValue_;
    maxValue = maxValue_;
    // While stepping is on, stepMin and stepMax hold the truncated bounds, e.g. -7.5 and 23.9 give
    // -7 and 23. The bounds themselves are then snapped to multiples of step.
    if (step != 0) {
        stepMin = static_cast<int>(std::trunc(minValue));
        stepMax = static_cast<int>(std::trunc(maxValue));
        // Both bounds snap toward zero, as SetStep does, so SetRange then SetStep agree.
        maxValue = ctl::SnapTowardZero(maxValue, step);
        minValue = ctl::SnapTowardZero(minValue, step);
    }
    // Only integer mode recounts the spin positions; in floating-point mode the count from Init
    // stays.
    if (integerMode)
        spinSteps = ctl::SpinStepsFor(minValue, maxValue, true, spinSteps);
    if (slider)
        slider->SetRange(minValue, maxValue);
    UpdateSpinRange();
    // The value is clamped into the new range, but the parent is not notified.
    UpdateChildren();
}

bool OVNumericControl::SetStep(int step_)
{
    // A negative step counts as 0, which turns stepping off and leaves the range and value
    // untouched.
    step = step_ < 0 ? 0 : step_;
    if (step == 0)
        return false;
    if (stepMin == 0)
        stepMin = static_cast<int>(std::trunc(minValue));
    if (stepMax == 0)
        stepMax = static_cast<int>(std::trunc(maxValue));
    const double newMin = ctl::SnapTowardZero(stepMin, step);
    const double newMax = ctl::SnapTowardZero(stepMax, step);
    // SetRange runs only when snapping actually moved a bound.
    if (newMin != minValue || newMax != maxValue)
        SetRange(newMin, newMax);
    // For example, with step 5 a value of 12 becomes 10 and SetStep returns true. No command is
    // sent either way.
    const double snapped = ctl::SnapTowardZero(value, step);
    if (snapped != value) {
        value = snapped;  // a control without a reading keeps showing none
        UpdateChildren();
        return true;
    }
    return false;
}

void OVNumericControl::Notify(unsigned code)
{
    // The flag is restored when the send returns, even when notifications nest.
    const QScopedValueRollback<bool> notifying(notifying_, true);
    wnd::SendCommand(wnd::FindCommandTarget(parentWidget()),
                     wnd::MakeWParam(static_cast<unsigned>(wnd::GetDlgCtrlID(this)), code), wnd::WindowHandle(this));
}

double OVNumericControl::SliderValue() const
{
    // The ends of the travel are the bounds themselves, free of the scale's round-off.
    if (slider->current == slider->scaledMin)
        return minValue;
    if (slider->current == slider->scaledMax)
        return maxValue;
    return scale->FromScaled(slider->current);
}

void OVNumericControl::OnSliderMoved(unsigned code)
{
    // A slider move is the operator's value, so it ends the no-reading state.
    value = SliderValue();
    noReading = false;
    ClampValue();
    // A release (1001) always notifies; a drag step (1002) notifies only with liveNotify. The
    // parent reads `value` before the edit and spin are refreshed.
    if (code == wnd::OVN_CHANGED || liveNotify)
        Notify(code);
    UpdateEditAndSpin();
    if (code == wnd::OVN_CHANGED && slider)
        slider->update();
}

void OVNumericControl::ShowPopup()
{
    // The pop-up can open only when kDropDown built both the slider and the button.
    if (!slider || !button)
        return;
    QPoint topLeft;
    if (style & kPopupAtRect) {
        QWidget* dialog = parentWidget() ? parentWidget() : this;
        topLeft = dialog->mapToGlobal(popupRect.topLeft());
    } else {
        // By default the pop-up's right edge lines up with the control's right edge, just below
        // it. A 100x20 control with a 200-wide slider puts the pop-up 100 pixels left of the
        // control and 20 below its top.
        topLeft = mapToGlobal(QPoint(width(), height())) - QPoint(slider->width(), 0);
    }
    // Disabled first: a disabled button hands its focus on, which must not close the pop-up.
    button->setEnabled(false);
    slider->move(topLeft);
    // The slider is placed at the current value each time it opens.
    slider->SetPos(value);
    slider->show();
    slider->setFocus(Qt::PopupFocusReason);
}

void OVNumericControl::OnSpin(unsigned code)
{
    if (code == wnd::SB_THUMBPOSITION) {
        // A click that follows typing commits the typed number instead of stepping. Text with no
        // number just restores the shown value, yet 1002 is still sent.
        if (!editCommitted) {
            if (const std::optional<double> typed = edit ? edit->GetValue() : std::nullopt) {
                value = *typed;
                noReading = false;
            }
            UpdateChildren();
            editCommitted = true;
        } else if (noReading) {
            UpdateChildren();  // the spin back at its place; no step from an unread value
            return;
        } else {
            // The arrow moved the spin one position from the value's own, so the target lies on
            // the clicked side; the spin then returns to the value's position, ready for the
            // next click.
            const double target = ctl::SpinValueFor(spin->GetPos32(), minValue, maxValue, spinSteps);
            // With stepping on, the move goes through StepToward with step rather than straight to
            // target.
            value = step != 0 ? ctl::StepToward(value, target, step) : target;
            UpdateChildren();
        }
        Notify(wnd::OVN_CHANGING);
        return;
    }
    // Any other spin code sends 1001 when liveNotify is set; otherwise only SB_ENDSCROLL does.
    // Nothing is sent while there is no reading.
    if ((liveNotify || code == wnd::SB_ENDSCROLL) && !noReading)
        Notify(wnd::OVN_CHANGED);
}

bool OVNumericControl::OnWindowMessage(unsigned message, wnd::WPARAM wParam, wnd::LPARAM lParam)
{
    // Only vertical scrolls from this control's own spin are taken; false leaves every other
    // message to the caller.
    if (message == wnd::WM_VSCROLL && spin && wnd::WindowFromHandle(lParam) == spin) {
        OnSpin(wnd::LoWord(wParam));
        return true;
    }
    return false;
}

bool OVNumericControl::OnCommand(wnd::WPARAM wParam, wnd::LPARAM)
{
    const int id = static_cast<int>(wnd::LoWord(wParam));
    const unsigned code = wnd::HiWord(wParam);
    switch (id) {
    case wnd::IDC_OV_BUTTON:
        // The button's command opens the pop-up only while the button shows as pressed.
        if (button && button->state == OVButton::Pressed)
            ShowPopup();
        return true;
    case wnd::IDC_OV_SLIDER:
        if (code == wnd::OVN_KILLFOCUS) {
            if (button) {
                button->state = OVButton::Normal;
                button->update();
            }
            // Losing focus is handled as closing the pop-up, so both paths re-enable the button
            // that ShowPopup disabled.
            OnCommand(wnd::MakeWParam(wnd::IDC_OV_SLIDER, wnd::OVN_POPUP_CLOSED), 0);
        } else if (code == wnd::OVN_POPUP_CLOSED) {
            if (button) {
                button->state = OVButton::Normal;
                button->setEnabled(isEnabled());
                button->update();
            }
        } else if (code == wnd::OVN_CHANGED || code == wnd::OVN_CHANGING) {
            OnSliderMoved(code);
        }
        return true;
    case wnd::IDC_OV_EDIT:
        // Code 1 marks typed text that is not yet committed, which OnSpin checks. Code 0 commits
        // it.
        if (code == 1) {
            editCommitted = false;
        } else if (code == 0 && edit) {
            editCommitted = true;
            // Focus loss hands back the value last shown: without a reading there is none.
            const bool entered = edit->enterPressed;
            std::optional<double> typed = edit->GetValue();
            if (noReading && !entered)
                typed.reset();
            // Text without a number changes nothing: the edit shows the value again.
            if (typed) {
                value = *typed;
                noReading = false;
            }
            UpdateChildren();
            if (typed)
                Notify(wnd::OVN_CHANGED);
        }
        return true;
    default:
        // Ids other than the three children are not this control's; returning false lets the
        // caller handle them.
        return false;
    }
}

void OVNumericControl::ApplyEnabled(bool enabled)
{
    if (button) {
        // The button's drawn state follows the enabled state, not only its Qt flag.
        button->state = enabled ? OVButton::Normal : OVButton::Disabled;
        button->setEnabled(enabled);
        button->update();
    }
    if (edit)
        edit->setEnabled(enabled);
    if (spin)
        spin->setEnabled(enabled);
    if (slider)
        slider->Enable(enabled);
}

void OVNumericControl::changeEvent(QEvent* event)
{
    // Enabling or disabling the control, or an ancestor, reaches the children here.
    if (event->type() == QEvent::EnabledChange)
        ApplyEnabled(isEnabled());
    QWidget::changeEvent(event);
}
