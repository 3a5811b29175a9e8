/*
 * Drives a camera's motorised lens from a panel: it builds the controls of template 238, sends
 * focus and iris move commands, edits the focus and iris step sizes, reads the focus encoder and
 * the iris range, and moves the iris to a position picked on the slider, edit or spin. Each
 * refresh first initialises the lens, which also reads the iris range, so the limits m_nIrisLower
 * and m_nIrisUpper are set before the iris step control is ranged from them. Values the camera
 * does not answer are kept as empty readings and shown as missing rather than as zero. Camera
 * notifications arrive in OnParamChanged, and writes that must not echo back unhook the listener
 * around them.
 */
#include "panels/CDlgLensControl.h"

#include "camera/CameraLink.h"
#include "controls/CEdit.h"
#include "controls/DialogUnits.h"
#include "controls/DlgItem.h"
#include "controls/IconResource.h"
#include "controls/OVNumericControl.h"
#include "controls/ParamBinding.h"
#include "controls/WindowIds.h"
#include "panels/PanelNames.h"
#include "panels/ScaledNumeric.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <cstring>

namespace names = panel_names::lens;

namespace {

// Style flags shared by the focus and the iris step controls.
constexpr int kNumericStyle = OVNumericControl::kDropDown | OVNumericControl::kVertical | OVNumericControl::kPopupAtRect;
// Popup widths used by StepPopupRect as they stand, without dialog unit mapping; debug mode gets
// the wider one.
constexpr int kStepPopupWidth = 38;
constexpr int kStepPopupWidthDebug = 76;

// One move button: its control id, face text, tooltip and the parameter name written with 1 when
// it is clicked.
struct MoveButton {
    int id;
    const char* text;
    const char* hint;
    const char* command;
};

// Array order sets the x position: button i sits at 10 + 40 * i, so the fifth starts at 170 and
// with width 36 ends at 206, inside the group spanning 4 .. 210.
constexpr MoveButton kFocusButtons[] = {
    {CDlgLensControl::IDC_FOCUS_NEAR_FULL, "<<", "Near Full", names::kFocusNearFull},
    {CDlgLensControl::IDC_FOCUS_NEAR_STEP, "<", "Near Step", names::kFocusNearStep},
    {CDlgLensControl::IDC_FOCUS_STOP, "", "Stop", names::kFocusStop},
    {CDlgLensControl::IDC_FOCUS_FAR_STEP, ">", "Far Step", names::kFocusFarStep},
    {CDlgLensControl::IDC_FOCUS_FAR_FULL, ">>", "Far Full", names::kFocusFarFull},
};

constexpr MoveButton kIrisButtons[] = {
    {CDlgLensControl::IDC_IRIS_OPEN_FULL, "<<", "Open Full", names::kIrisOpenFull},
    {CDlgLensControl::IDC_IRIS_OPEN_STEP, "<", "Open Step", names::kIrisOpenStep},
    {CDlgLensControl::IDC_IRIS_STOP, "", "Stop", names::kIrisStop},
    {CDlgLensControl::IDC_IRIS_CLOSE_STEP, ">", "Close Step", names::kIrisCloseStep},
    {CDlgLensControl::IDC_IRIS_CLOSE_FULL, ">>", "Close Full", names::kIrisCloseFull},
};

}  // namespace

CDlgLensControl::CDlgLensControl(QWidget* mainWnd, CCameraLink* link) : COptionDialog(IDD, mainWnd, link) {}

// ---- template 238 ----

void CDlgLensControl::BuildTemplate()
{
    // Positions are in dialog units and mapped to pixels, so the layout follows the dialog font.
    const auto place = [](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(wnd::MapDialogRect(x, y, width, height));
    };
    const auto label = [&](const char* text, int x, int y, int width, int id = 0) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        if (id)
            wnd::SetDlgCtrlID(l, id);
        place(l, x, y, width, 8);
        return l;
    };
    const auto group = [&](const char* text, int id, int x, int y, int width, int height) {
        auto* g = new QGroupBox(QString::fromLatin1(text), this);
        wnd::SetDlgCtrlID(g, id);
        place(g, x, y, width, height);
        g->lower();
    };
    const auto button = [&](const char* text, int id, int x, int y, int width) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        wnd::SetDlgCtrlID(b, id);
        place(b, x, y, width, 14);
        // A click is turned into a Win32-style command of id and BN_CLICKED, so OnCommand handles
        // buttons like every other control.
        connect(b, &QPushButton::clicked, this,
                [this, id] { OnCommand(wnd::MakeWParam(id, wnd::BN_CLICKED), wnd::WindowHandle(GetDlgItem(id))); });
        return b;
    };
    const auto edit = [&](int id, int x, int y, int width, bool readOnly) {
        auto* e = new CEdit(this, id);
        e->setReadOnly(readOnly);
        place(e, x, y, width, 12);
        return e;
    };

    // Group boxes are frames beside their controls, drawn below them.
    group("Focus", IDC_FOCUS_GROUP, 4, 36, 206, 48);
    group("Encoder Status", IDC_ENCODER_GROUP, 4, 88, 206, 30);
    group("Iris", IDC_IRIS_GROUP, 4, 122, 206, 80);
    group("Iris Range", IDC_RANGE_GROUP, 4, 206, 206, 48);

    label("Lens Clock Polarity:", 7, 8, 78);
    m_pPolarity = new QComboBox(this);
    wnd::SetDlgCtrlID(m_pPolarity, IDC_LENS_POLARITY);
    place(m_pPolarity, 86, 6, 70, 12);
    // QComboBox::activated fires only on a user pick, so setting the index from refresh or
    // UpdateData never writes the polarity back to the camera.
    connect(m_pPolarity, &QComboBox::activated, this, [this] {
        OnCommand(wnd::MakeWParam(IDC_LENS_POLARITY, CBN_SELCHANGE), wnd::WindowHandle(m_pPolarity));
    });
    button("Init", IDC_LENS_INIT, 162, 5, 44);
    label("Status:", 7, 24, 30);
    label("Done", 40, 24, 80, IDC_LENS_STATUS);

    for (int i = 0; i < 5; ++i) {
        QPushButton* b = button(kFocusButtons[i].text, kFocusButtons[i].id, 10 + 40 * i, 48, 36);
        b->setToolTip(QString::fromLatin1(kFocusButtons[i].hint));
    }
    label("Step:", 10, 68, 24);
    m_pFocusStep = new OVNumericControl(this, IDC_FOCUS_STEP);
    place(m_pFocusStep, 36, 66, 60, 12);

    edit(IDC_ENCODER, 10, 100, 70, true);
    button("Get", IDC_ENCODER_GET, 86, 99, 50);
    button("Reset", IDC_ENCODER_RESET, 142, 99, 50);

    for (int i = 0; i < 5; ++i) {
        QPushButton* b = button(kIrisButtons[i].text, kIrisButtons[i].id, 10 + 40 * i, 134, 36);
        b->setToolTip(QString::fromLatin1(kIrisButtons[i].hint));
    }
    label("Step:", 10, 154, 24);
    m_pIrisStep = new OVNumericControl(this, IDC_IRIS_STEP);
    place(m_pIrisStep, 36, 152, 60, 12);
    label("open", 10, 172, 20);
    place(new CTrackBar(Qt::Horizontal, this, IDC_IRIS_SLIDER), 32, 170, 140, 14);
    label("close", 176, 172, 26);
    label("f/", 10, 188, 10);
    edit(IDC_IRIS_EDIT, 22, 186, 40, false);
    place(new CUpDownCtrl(this, IDC_IRIS_SPIN), 62, 186, 10, 12);
    label("Current Value:", 80, 188, 56);
    edit(IDC_IRIS_POSITION, 138, 186, 66, true);

    label("Min1:", 10, 220, 22);
    edit(IDC_RANGE_MIN1, 34, 218, 50, true);
    label("Min2:", 96, 220, 22);
    edit(IDC_RANGE_MIN2, 120, 218, 50, true);
    label("Max:", 10, 236, 22);
    edit(IDC_RANGE_MAX, 34, 234, 50, true);
    button("Get", IDC_RANGE_GET, 120, 233, 50);

    // 214 by 258 dialog units covers the Iris Range group, whose bottom lies at 206 + 48 = 254.
    resize(wnd::MapDialogRect(0, 0, 214, 258).size());
}

bool CDlgLensControl::OnPreInitDialog()
{
    // The two Stop buttons have empty text and show an icon instead.
    for (int id : {IDC_FOCUS_STOP, IDC_IRIS_STOP})
        if (auto* stop = qobject_cast<QPushButton*>(GetDlgItem(id)))
            stop->setIcon(wnd::LoadIconResource(wnd::IDI_STOP));
    // The slider id doubles as the iris group's id; with this panel as converter the group shows
    // apertures through ValueToText and TextToValue.
    m_iris.m_nId = m_iris.m_nSliderId = IDC_IRIS_SLIDER;
    m_iris.m_nEditId = IDC_IRIS_EDIT;
    m_iris.m_nSpinId = IDC_IRIS_SPIN;
    m_iris.m_hParent = this;
    m_iris.m_pConverter = this;
    return true;
}

void CDlgLensControl::DoDataExchange(bool save)
{
    m_iris.DataExchange(this, save);
    if (save) {
        // Saving takes the combo's current index, or 0 when the combo does not exist.
        m_nPolarityIndex = m_pPolarity ? m_pPolarity->currentIndex() : 0;
        return;
    }
    SetText(IDC_LENS_STATUS, m_strStatus);
    // An index of -1, set when the reading was lost, leaves the combo as the binding drew it.
    if (m_pPolarity && m_nPolarityIndex >= 0 && m_nPolarityIndex < m_pPolarity->count())
        m_pPolarity->setCurrentIndex(m_nPolarityIndex);
}

// ---- refresh ----

bool CDlgLensControl::RefreshFromStorage()
{
    if (!CanRefresh())
        return true;
    // Every refresh initialises the lens and reads its iris range.
    OnBnClickedInit();
    // Values are read after the lens is initialised, so polarity and steps come from the
    // initialised lens.
    ReloadValues();

    // The combo is filled from the XML description and preselects the read value, or 0;
    // m_polarityIndex is handed over as the value-to-index map that OnParamChanged uses later.
    FillComboFromXml(m_pPolarity, static_cast<int>(m_polarity.value_or(0)), m_polarityIndex, m_pStorage,
                     m_pXmlDoc.get(), names::kLensPolarity, nullptr);
    const ReadingBinding list = ReadingBinding::List(m_pPolarity);
    list.Show(m_polarity);  // never the choice of a value nobody read
    // Recording the shown index keeps the next UpdateData(false) from moving the combo.
    m_nPolarityIndex = m_pPolarity->currentIndex();
    BindReading(names::kLensPolarity, ReadingBinding::Custom([this, list](const Reading& reading) {
        if (reading)
            return;  // a known value comes with OnParamChanged
        m_polarity.reset();
        m_nPolarityIndex = -1;
        list.Show(reading);
    }), m_pPolarity);
    ListenTo(names::kLensPolarity);

    _OrvStParam record{};
    if (IsParamDefined(names::kFocusStepValue, &record)) {
        const QRect popup = StepPopupRect(IDC_FOCUS_STEP);
        // Init takes the maximum before the minimum; the step value 0 only fills the control when
        // nothing was read, and ShowNoReading then replaces what is shown.
        m_pFocusStep->Init(kNumericStyle, this, static_cast<double>(record.max.n), static_cast<double>(record.min.n),
                           static_cast<double>(m_focusStep.value_or(0)), static_cast<int>(record.max.n), true, nullptr,
                           &popup);
        m_pFocusStep->liveNotify = false;
        if (!m_focusStep)
            m_pFocusStep->ShowNoReading();
        BindReading(names::kFocusStepValue, scaled_numeric::UnreadBinding(m_pFocusStep, m_focusStep), m_pFocusStep);
        ListenTo(names::kFocusStepValue);
    }

    record = _OrvStParam{};
    if (IsParamDefined(names::kIrisStepValue, &record)) {
        const QRect popup = StepPopupRect(IDC_IRIS_STEP);
        // The iris step maximum is this upper bound less m_nIrisLower; for example an upper bound
        // of 100 and a lower limit of 20 allow steps up to 80.
        const int upper = lens::IrisStepUpper(record.max.n, m_nIrisUpper, m_bDebugMode);
        m_pIrisStep->Init(kNumericStyle, this, upper - m_nIrisLower, static_cast<double>(record.min.n),
                          static_cast<double>(m_irisStep.value_or(0)), static_cast<int>(record.max.n), true, nullptr,
                          &popup);
        m_pIrisStep->liveNotify = false;
        if (!m_irisStep)
            m_pIrisStep->ShowNoReading();
        BindReading(names::kIrisStepValue, scaled_numeric::UnreadBinding(m_pIrisStep, m_irisStep), m_pIrisStep);
        // From now on OnBnClickedGetIrisRange may re-range the step control, which has just been
        // initialised.
        m_bIrisStepReady = true;
        // Listening to the move commands lets moves reported by the camera refresh the shown iris
        // position.
        for (const char* name : {names::kIrisStepValue, names::kIrisOpenFull, names::kIrisOpenStep,
                                 names::kIrisCloseStep, names::kIrisCloseFull})
            ListenTo(name);
    }

    // The encoder is read last, then UpdateData(false) pushes status, polarity and iris group to
    // the controls.
    OnBnClickedGetEncoder();
    UpdateData(false);
    return true;
}

void CDlgLensControl::ReloadValues()
{
    // Each member stays empty when the camera gives no answer.
    m_polarity = ReadAnswer(names::kLensPolarity);
    m_focusStep = ReadAnswer(names::kFocusStepValue);
    m_irisStep = ReadAnswer(names::kIrisStepValue);
}

QRect CDlgLensControl::StepPopupRect(int controlId) const
{
    const QWidget* control = GetDlgItem(controlId);
    const QRect r = control ? control->geometry() : QRect();
    // The popup opens at the control's right edge, level with its top and five control heights
    // tall; a control at x 54 and 90 wide puts it at x 144.
    return QRect(r.x() + r.width(), r.y(), m_bDebugMode ? kStepPopupWidthDebug : kStepPopupWidth, 5 * r.height());
}

// ---- lens and iris range ----

void CDlgLensControl::OnBnClickedInit()
{
    // An initialisation the camera never got has not succeeded, whatever the status holds.
    const bool sent = Written(WriteParamInt(names::kInitLens, 1));
    // Status mask 8 reports success; a failed read gives 0 through Read and so also "Failed".
    m_strStatus = sent && (Read(names::kLensCtrlStatus) & 8) != 0 ? QStringLiteral("Done") : QStringLiteral("Failed");
    // The iris range is read on every initialisation, so the iris limits follow the lens.
    OnBnClickedGetIrisRange();
    UpdateData(false);
}

void CDlgLensControl::OnBnClickedGetIrisRange()
{
    // The request is written first, then its answer word is read.
    WriteParamInt(names::kGetApertureRange, 1);
    const std::optional<std::int64_t> word = ReadAnswer(names::kIrisRange);
    // A missing word is decoded as 0, so the limits come from that; the range texts below show no
    // reading instead.
    const lens::IrisRange range = lens::DecodeIrisRange(word.value_or(0));
    m_nIrisUpper = range.max;
    // The aperture table is built from the maximum before the slider range lower .. max is set,
    // with the value placed at the lower end.
    m_apertures.Build(range.max);
    m_nIrisLower = range.Lower();
    m_iris.SetRange(m_nIrisLower, range.max, m_nIrisLower, true);
    ShowIrisPosition();
    _OrvStParam record{};
    // Only a step control already initialised by a refresh is re-ranged.
    if (m_bIrisStepReady && IsParamDefined(names::kIrisStepValue, &record))
        SetIrisStepLimit(record);
    const auto rangeText = [&](int value) {
        return word ? QString::fromStdString(lens::RangeText(value, m_apertures)) : QString::fromLatin1(kNoReading);
    };
    SetText(IDC_RANGE_MIN1, rangeText(range.min1));
    SetText(IDC_RANGE_MIN2, rangeText(range.min2));
    SetText(IDC_RANGE_MAX, rangeText(range.max));
}

void CDlgLensControl::ShowIrisPosition()
{
    const Reading answer = ReadAnswer(names::kIrisPosition);
    // The position edit shows aperture text derived from the current limits, or the
    // missing-reading text.
    ReadingBinding::ReadOut(GetDlgItem(IDC_IRIS_POSITION), [this](std::int64_t position) {
        return lens::PositionText(static_cast<int>(position), m_nIrisLower, m_nIrisUpper, m_apertures);
    }).Show(answer);
    if (!answer) {
        m_iris.ShowNoReading();
        return;
    }
    // Clamping keeps the slider inside lower .. upper even when the camera reports a position
    // outside it.
    const int shown = lens::ClampToIrisRange(static_cast<int>(*answer), m_nIrisLower, m_nIrisUpper);
    m_iris.SetValue(shown, false);  // a reading again after no reading
}

void CDlgLensControl::SetIrisStepLimit(const _OrvStParam& record)
{
    const int upper = lens::IrisStepUpper(record.max.n, m_nIrisUpper, m_bDebugMode);
    m_pIrisStep->SetRange(upper - m_nIrisLower, static_cast<double>(record.min.n));
    // The numeric control holds a double; the step written to the camera is its truncated value.
    const int step = static_cast<int>(std::trunc(m_pIrisStep->value));
    // A step the camera did not answer is not held in the new range and written.
    if (m_irisStep && *m_irisStep != step) {
        m_irisStep = step;
        WriteParamInt(names::kIrisStepValue, step);
    }
}

void CDlgLensControl::MoveIrisToSlider()
{
    const std::optional<std::int64_t> position = ReadAnswer(names::kIrisPosition);
    if (!position) {
        // No move from a position nobody read: the step would be wrong.
        ShowIrisPosition();
        return;
    }
    // Positions grow toward the closed end, matching the slider labelled open on the left and
    // close on the right.
    const int current = static_cast<int>(*position);
    const int target = m_iris.m_nValue;
    if (current == target)
        return;
    // Unhooking keeps the temporary step write from reaching OnParamChanged, which would put the
    // travel distance into m_irisStep and its control.
    m_pStorage->RemoveParamChangedListener(names::kIrisStepValue, this);
    // Current 10 and target 14 write a step of 4, then send close-step because 10 < 14; current 14
    // and target 10 send open-step with the same step.
    if (Written(SetCameraParamInt(names::kIrisStepValue, std::abs(current - target)))) {
        SendIrisCommand(current < target ? names::kIrisCloseStep : names::kIrisOpenStep);
        // The operator's step stands again for the step buttons; one nobody read is not
        // written back.
        if (m_irisStep)
            SetCameraParamInt(names::kIrisStepValue, *m_irisStep);
    } else {
        // No move with the camera's old step: the slider goes back to where the iris stands.
        ShowIrisPosition();
    }
    // The listener is re-attached on both branches.
    m_pStorage->AddParamChangedListener(names::kIrisStepValue, this);
}

void CDlgLensControl::SendIrisCommand(const char* name)
{
    // The command is written with its own notification unhooked; the position is then read
    // directly by ShowIrisPosition.
    m_pStorage->RemoveParamChangedListener(name, this);
    SetCameraParamInt(name, 1);
    m_pStorage->AddParamChangedListener(name, this);
    ShowIrisPosition();
}

void CDlgLensControl::FocusCommand(const char* name)
{
    // Focus moves leave the listeners as they are.
    if (m_pStorage)
        SetCameraParamInt(name, 1);
}

// ---- encoder and polarity ----

void CDlgLensControl::OnBnClickedGetEncoder()
{
    // A request is written, then the focus state answer is read and shown as its encoder value, or
    // as missing.
    WriteParamInt(names::kGetFocusEncoder, 1);
    ReadingBinding::ReadOut(GetDlgItem(IDC_ENCODER), [](std::int64_t state) {
        return std::to_string(lens::FocusEncoderValue(state));
    }).Show(ReadAnswer(names::kFocusState));
}

void CDlgLensControl::OnBnClickedResetEncoder()
{
    // After a reset the encoder is read again so the edit shows the value the reset left.
    WriteParamInt(names::kResetFocusEncoder, 1);
    OnBnClickedGetEncoder();
}

void CDlgLensControl::OnCbnSelchangePolarity()
{
    // The index is -1 when the combo is empty or nothing is selected.
    const int index = m_pPolarity->currentIndex();
    if (index < 0)
        return;
    m_nPolarityIndex = index;
    // Item data holds the camera value; the index is stored too, so UpdateData keeps the pick.
    m_polarity = m_pPolarity->itemData(index).toInt();
    WriteParamInt(names::kLensPolarity, *m_polarity);
}

// ---- messages ----

bool CDlgLensControl::OnCommand(wnd::WPARAM wParam, wnd::LPARAM lParam)
{
    const int id = static_cast<int>(wnd::LoWord(wParam));
    const unsigned code = wnd::HiWord(wParam);

    if (id == IDC_IRIS_EDIT && code == wnd::EN_KILLFOCUS && GetDlgItem(IDC_IRIS_EDIT)) {
        // A commit answering 1 moves the iris; any other non-zero answer is handled there; 0 falls
        // through to the base class.
        const int result = m_iris.OnEditCommit();
        if (result == 1)
            MoveIrisToSlider();
        if (result != 0)
            return true;
    }
    if (code == wnd::OVN_CHANGED && (id == IDC_FOCUS_STEP || id == IDC_IRIS_STEP)) {
        OVNumericControl* control = id == IDC_FOCUS_STEP ? m_pFocusStep : m_pIrisStep;
        Reading& stored = id == IDC_FOCUS_STEP ? m_focusStep : m_irisStep;
        const int step = static_cast<int>(std::trunc(control->value));
        // Over no reading any step is written, also the old placeholder.
        if (stored != step) {
            stored = step;
            WriteParamInt(id == IDC_FOCUS_STEP ? names::kFocusStepValue : names::kIrisStepValue, step);
        }
        return true;
    }
    if (code == CBN_SELCHANGE && id == IDC_LENS_POLARITY) {
        OnCbnSelchangePolarity();
        return true;
    }
    // The move button tables are searched before the fixed buttons.
    if (code == wnd::BN_CLICKED) {
        for (const MoveButton& b : kFocusButtons)
            if (b.id == id) {
                FocusCommand(b.command);
                return true;
            }
        for (const MoveButton& b : kIrisButtons)
            if (b.id == id) {
                SendIrisCommand(b.command);
                return true;
            }
        switch (id) {
        case IDC_LENS_INIT:
            OnBnClickedInit();
            return true;
        case IDC_ENCODER_GET:
            OnBnClickedGetEncoder();
            return true;
        case IDC_ENCODER_RESET:
            OnBnClickedResetEncoder();
            return true;
        case IDC_RANGE_GET:
            OnBnClickedGetIrisRange();
            return true;
        default:
            break;
        }
    }
    // Commands not handled here go to the base dialog.
    return COptionDialog::OnCommand(wParam, lParam);
}

void CDlgLensControl::OnHScroll(unsigned code, int pos, QWidget* scrollBar)
{
    // exchange returns the previous flag, so a nested scroll that arrives while one is still being
    // handled is dropped.
    if (m_nHScrollBusy.exchange(1))
        return;
    if (m_iris.OnHScroll(code, pos, scrollBar) == 1)
        MoveIrisToSlider();
    m_nHScrollBusy = 0;
}

void CDlgLensControl::OnVScroll(unsigned code, int pos, QWidget* scrollBar)
{
    if (m_nVScrollBusy.exchange(1))
        return;
    if (m_iris.OnVScroll(code, pos, scrollBar) == 1)
        MoveIrisToSlider();
    m_nVScrollBusy = 0;
}

void CDlgLensControl::OnParamChanged(const _OrvStParam* param)
{
    const char* name = param->name;
    // The notified value is truncated to int before every comparison below.
    const int value = static_cast<int>(param->value.n);
    if (std::strcmp(name, names::kLensPolarity) == 0) {
        // Comparing the reading with the value is also true when nothing was read, so a first
        // notification always takes effect.
        if (m_polarity != value) {
            m_polarity = value;
            // A value missing from the map keeps the previous index.
            const auto it = m_polarityIndex.find(value);
            if (it != m_polarityIndex.end())
                m_nPolarityIndex = it->second;
        }
    } else if (std::strcmp(name, names::kFocusStepValue) == 0) {
        if (m_focusStep != value) {
            m_focusStep = value;
            m_pFocusStep->SetValue(value);
        }
    } else if (std::strcmp(name, names::kIrisStepValue) == 0) {
        if (m_irisStep != value) {
            m_irisStep = value;
            m_pIrisStep->SetValue(value);
        }
    } else if (std::strcmp(name, names::kIrisOpenFull) == 0 || std::strcmp(name, names::kIrisOpenStep) == 0 ||
               std::strcmp(name, names::kIrisCloseFull) == 0 || std::strcmp(name, names::kIrisCloseStep) == 0) {
        ShowIrisPosition();
    }
    // Controls are refreshed after every notification, also for names not handled above.
    UpdateData(false);
}

// ---- converter ----

std::string CDlgLensControl::ValueToText(int index)
{
    // Converter for the iris group: a slider index becomes aperture text from the table built with
    // the iris range.
    return m_apertures.IndexToText(index);
}

std::optional<int> CDlgLensControl::TextToValue(const std::string& text)
{
    return m_apertures.TextToIndex(text);
}

// ---- helpers ----

std::int64_t CDlgLensControl::Read(const char* name)
{
    // A missing answer counts as 0, so status bits read as cleared.
    return ReadAnswer(name).value_or(0);
}

std::optional<std::int64_t> CDlgLensControl::ReadAnswer(const char* name)
{
    std::int64_t value = 0;
    // A null storage or a non-zero return from GetParamInt gives an empty reading.
    if (!m_pStorage || m_pStorage->GetParamInt(name, &value) != 0)
        return std::nullopt;
    return value;
}

void CDlgLensControl::SetText(int id, const QString& text)
{
    // Only labels and line edits take text; any other widget with that id is left unchanged.
    if (QWidget* w = GetDlgItem(id)) {
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(text);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(text);
    }
}
