/*
 * Each factory wraps its control in a closure and hands it to Custom, which stores it; Show then
 * runs that closure with the camera's reading. Controls passed by pointer are held through
 * QPointer, so once a control is destroyed its binding's Show does nothing. Groups passed by
 * reference are captured as references and must outlive the binding. Integer controls get the
 * reading through ToInt.
 */
#include "controls/ReadingBinding.h"

#include "controls/CSliderEditSpin.h"
#include "controls/DlgItem.h"
#include "controls/OVNumericControl.h"
#include "controls/ParamBinding.h"
#include "controls/ValueText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>

namespace {

int ToInt(std::int64_t value)
{
    // Clamps to the int range: 4294967296 shows as INT_MAX, where a plain cast would keep only the
    // low 32 bits and show 0.
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

ReadingBinding ReadingBinding::Numeric(OVNumericControl* control, std::function<double(std::int64_t)> toShown)
{
    QPointer<OVNumericControl> guarded(control);
    return Custom([guarded, toShown](const Reading& reading) {
        if (!guarded)
            return;
        if (!reading)
            guarded->ShowNoReading();
        else
            guarded->SetValue(toShown ? toShown(*reading) : static_cast<double>(*reading));
    });
}

ReadingBinding ReadingBinding::SliderGroup(CSliderEditSpin& group)
{
    return Custom([&group](const Reading& reading) {
        if (!reading)
            group.ShowNoReading();
        else
            group.SetValue(ToInt(*reading), true);
    });
}

ReadingBinding ReadingBinding::EditSpin(CEditSpin& group)
{
    return Custom([&group](const Reading& reading) {
        if (!reading)
            group.ShowNoReading();
        else
            group.SetValue(ToInt(*reading), true);
    });
}

ReadingBinding ReadingBinding::List(QComboBox* combo)
{
    QPointer<QComboBox> guarded(combo);
    return Custom([guarded](const Reading& reading) {
        if (!guarded)
            return;
        // Keeps the combo from emitting index changes while it shows the reading, so the change
        // cannot be taken for the operator's pick.
        const QSignalBlocker quiet(guarded);
        // findData answers -1 when no item carries the value, so an unknown value, like no
        // reading, leaves nothing selected.
        guarded->setCurrentIndex(reading ? guarded->findData(ToInt(*reading)) : -1);
    });
}

ReadingBinding ReadingBinding::Radio(QWidget* dialog, std::array<int, 3> ids, std::array<std::int64_t, 3> values)
{
    QPointer<QWidget> guarded(dialog);
    return Custom([guarded, ids, values](const Reading& reading) {
        if (!guarded)
            return;
        // 0 matches no button, so no reading or an unmatched value makes SetRadioGroup uncheck all
        // three. A slot with id 0 is skipped, and when two slots hold the same value the later one
        // wins.
        int checked = 0;
        for (std::size_t i = 0; reading && i < ids.size(); ++i)
            if (ids[i] != 0 && values[i] == *reading)
                checked = ids[i];
        SetRadioGroup(guarded, checked, ids.data());
    });
}

ReadingBinding ReadingBinding::CheckBox(QAbstractButton* box)
{
    QPointer<QAbstractButton> guarded(box);
    return Custom([guarded](const Reading& reading) {
        if (guarded)
            SetCheckReading(guarded, reading ? (*reading != 0 ? 1 : 0) : kCheckNoReading);
    });
}

ReadingBinding ReadingBinding::ReadOut(QWidget* label, std::function<std::string(std::int64_t)> text)
{
    QPointer<QWidget> guarded(label);
    return Custom([guarded, text](const Reading& reading) {
        if (!guarded)
            return;
        // The text function runs only for a known value; no reading shows ctl::kNoReading. A
        // widget that is neither a line edit nor a label keeps its text.
        const QString shown = reading ? QString::fromStdString(text(*reading)) : QString::fromLatin1(ctl::kNoReading);
        if (auto* edit = qobject_cast<QLineEdit*>(guarded.data()))
            edit->setText(shown);
        else if (auto* l = qobject_cast<QLabel*>(guarded.data()))
            l->setText(shown);
    });
}

ReadingBinding ReadingBinding::Custom(std::function<void(const Reading&)> show)
{
    ReadingBinding binding;
    binding.show_ = std::move(show);
    return binding;
}

void ReadingBinding::Show(const Reading& reading) const
{
    // A binding built from an empty function shows nothing.
    if (show_)
        show_(reading);
}
