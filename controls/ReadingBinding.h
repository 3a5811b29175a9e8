// What a control shows of one camera parameter: the value, or the no-reading text when the
// camera's value is not known. One small binding per control kind; a panel registers its
// bindings with its base, which shows no reading on every control of a parameter the store
// reports unknown (a read that failed, a write over no reading that the camera refused), so
// no control keeps a value nobody read. The controls themselves block the spin steps that
// would start from no reading; a click, pick or typed value is the operator's own value.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

class CEditSpin;
class CSliderEditSpin;
class OVNumericControl;
class QAbstractButton;
class QComboBox;

/// The camera's value of a parameter; nothing while it is not known.
using Reading = std::optional<std::int64_t>;

/// A reading as a control's integer (a list value, a slider position); nothing while unknown.
inline std::optional<int> ReadingInt(const Reading& reading)
{
    if (!reading)
        return std::nullopt;
    return static_cast<int>(*reading);
}

class ReadingBinding {
public:
    /// A numeric control; `toShown` turns the register value into the control's (identity when empty).
    static ReadingBinding Numeric(OVNumericControl* control, std::function<double(std::int64_t)> toShown = {});
    /// A slider group or an edit group (borrowed; it outlives the panel's bindings).
    static ReadingBinding SliderGroup(CSliderEditSpin& group);
    static ReadingBinding EditSpin(CEditSpin& group);
    /// A list whose items carry the values as their data (no choice for a value without one).
    static ReadingBinding List(QComboBox* combo);
    /// A group of radio buttons found by id in `dialog`: values[i] checks ids[i] (id 0: none).
    static ReadingBinding Radio(QWidget* dialog, std::array<int, 3> ids, std::array<std::int64_t, 3> values);
    /// A check box: ticked for a value other than 0, the partly-checked mark for no reading.
    static ReadingBinding CheckBox(QAbstractButton* box);
    /// A read-out (a label or a read-only edit) with the text of a value.
    static ReadingBinding ReadOut(QWidget* label, std::function<std::string(std::int64_t)> text);
    /// Any other view: `show` gets the reading.
    static ReadingBinding Custom(std::function<void(const Reading&)> show);

    /// Shows the reading: the value, or no reading.
    void Show(const Reading& reading) const;

private:
    std::function<void(const Reading&)> show_;
};
