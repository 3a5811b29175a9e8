/*
 * Implements the shared frame of a camera panel dialog: it routes scroll messages to the panel's
 * handlers, handles Enter, Esc and the close box by telling the slot button and the main window,
 * docks the panel against the main window's right edge and writes values through the camera link.
 * WriteParamInt wraps SetCameraParamInt. Any result that is not zero is queued by
 * QueueCameraValue, and one zero-delay timer later ShowCameraValues replays the store's values
 * through OnParamReading, so bound controls return to the camera's state. Create must run first:
 * it builds the template, records each control's rectangle, strips default buttons and then runs
 * OnInitDialog, which exchanges data into the controls.
 */
#include "controls/COptionDialog.h"

#include "camera/CameraLink.h"
#include "controls/CDrawButton.h"
#include "controls/DlgItem.h"
#include "controls/IconResource.h"
#include "controls/MessageBox.h"
#include "controls/ParamBinding.h"
#include "controls/SystemLook.h"
#include "controls/WindowIds.h"
#include "orvmisc/OrvParamStorage.h"
#include "platform/TextConv.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <utility>
#include <optional>

// The dialog starts without a parent, and Create may reparent it later. The icon is loaded once
// here and applied in OnInitDialog.
COptionDialog::COptionDialog(int nIDTemplate, QWidget* pMainWnd, CCameraLink* pStorage)
    : QDialog(nullptr), m_pStorage(pStorage), m_hSmallIcon(wnd::LoadIconResource(wnd::IDI_MAIN)), m_nIDTemplate(nIDTemplate),
      m_pMainWnd(pMainWnd)
{
    // Closing a panel hides it; it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
}

COptionDialog::~COptionDialog()
{
    // Leave every store before the panel's parts go: no notice may reach a dying panel.
    OrvParamStorage::ForgetListener(this);
}

// ---- window base ----

bool COptionDialog::OnCommand(wnd::WPARAM, wnd::LPARAM)
{
    return false;
}

bool COptionDialog::OnWindowMessage(unsigned message, wnd::WPARAM wParam, wnd::LPARAM lParam)
{
    // The low word of wParam carries the scroll code and the high word the thumb position. lParam
    // is the scrolling control's handle, turned back into its widget.
    if (message == wnd::WM_HSCROLL) {
        OnHScroll(wnd::LoWord(wParam), static_cast<int>(wnd::HiWord(wParam)), wnd::WindowFromHandle(lParam));
        return true;
    }
    if (message == wnd::WM_VSCROLL) {
        OnVScroll(wnd::LoWord(wParam), static_cast<int>(wnd::HiWord(wParam)), wnd::WindowFromHandle(lParam));
        return true;
    }
    return false;
}

bool COptionDialog::Create(int nIDTemplate, QWidget* pParentWnd)
{
    // The id given here replaces the one from the constructor, so TemplateId answers the id of the
    // last Create.
    m_nIDTemplate = nIDTemplate;
    // Reparenting keeps the Qt::Dialog flag, so the panel stays a top-level window owned by the
    // parent instead of becoming an embedded child.
    if (pParentWnd)
        setParent(pParentWnd, windowFlags() | Qt::Dialog);
    BuildTemplate();
    // Only direct children get their rectangle recorded, and only after BuildTemplate, so the
    // property holds the template layout before any later collapse moves them.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setProperty(kTemplateRectProperty, control->geometry());
    // Enter belongs to the panel (focus to the next control), never to a default button.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // Both flags are cleared because an autoDefault button would otherwise become the default
        // while it has the focus and take Enter.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // OnInitDialog runs last, so the controls exist before any data is exchanged.
    OnInitDialog();
    return true;
}

bool COptionDialog::OnInitDialog()
{
    // The panel's id tables must be filled before UpdateData(false) binds and loads the controls;
    // that fixes the order of these calls.
    OnPreInitDialog();
    UpdateData(false);
    setWindowIcon(m_hSmallIcon);
    return true;
}

void COptionDialog::OnOK()
{
    // Enter never accepts the dialog; the panel stays open.
    focusNextChild();
}

void COptionDialog::OnCancel()
{
    // A null owner (never set, or a destroyed button that QPointer cleared) skips the notice.
    if (m_pOwnerButton)
        wnd::SendCommand(m_pOwnerButton, wnd::ID_PANEL_CLOSED, 0);
    // QDialog::reject hides the modeless panel.
    QDialog::reject();
}

void COptionDialog::OnClose()
{
    if (m_pOwnerButton)
        wnd::SendCommand(m_pOwnerButton, wnd::ID_PANEL_CLOSED, 0);
    // The main window hears the button's control id when there is a button, else the panel's own
    // id, so it can tell which slot closed.
    const int id = m_pOwnerButton ? wnd::GetDlgCtrlID(m_pOwnerButton) : wnd::GetDlgCtrlID(this);
    // dynamic_cast yields null when the main window is gone or is not a command target.
    wnd::SendCommand(dynamic_cast<wnd::ICommandTarget*>(m_pMainWnd.data()), wnd::ID_PANEL_CLOSED, id);
}

void COptionDialog::reject()
{
    // Every reject, including Esc handled by the dialog base, goes through OnCancel, so the button
    // is told.
    OnCancel();
}

void COptionDialog::keyPressEvent(QKeyEvent* event)
{
    // Only plain Enter or keypad Enter is caught. Any modifier other than the keypad flag lets the
    // key reach the dialog base.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

void COptionDialog::closeEvent(QCloseEvent* event)
{
    // For a visible panel the button hears ID_PANEL_CLOSED twice: once here and once from OnCancel
    // when the base rejects.
    OnClose();
    // The dialog base ends in reject(), that is OnCancel, for a visible panel.
    QDialog::closeEvent(event);
}

bool COptionDialog::event(QEvent* event)
{
    if (event->type() != QEvent::WindowActivate && event->type() != QEvent::WindowDeactivate)
        return QDialog::event(event);
    // m_bActivating is true only while the base handles the event, so code reached from that
    // handling can tell an activation is in progress.
    m_bActivating = true;
    const bool handled = QDialog::event(event);
    m_bActivating = false;
    // The window system here tells the newly active window before the one that lost the
    // activation, so only an activation moves the panel to the back of the list.
    if (event->type() == QEvent::WindowActivate && m_pActivationList && m_nIndex != -1)
        ctl::MoveToBack(*m_pActivationList, m_nIndex);
    return handled;
}

void COptionDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Moves made here went through the docking rule already; a move by the window system
    // (the operator dragging the caption) has it applied now, and snaps after the drag step.
    if (!event->spontaneous())
        return;
    // Flags 0 keeps SWP_NOMOVE clear, so OnWindowPosChanging applies the docking rule to the place
    // the drag reached.
    wnd::WINDOWPOS pos{this, this->pos().x(), this->pos().y(), 0};
    OnWindowPosChanging(&pos);
    // When the rule leaves the position as it is, no further move is needed.
    if (pos.x == this->pos().x() && pos.y == this->pos().y())
        return;
    // The move is deferred to the event loop so it lands after the window system's drag step. The
    // target is captured by value because pos is local.
    QTimer::singleShot(0, this, [this, x = pos.x, y = pos.y] {
        wnd::SetWindowPos(this, x, y, wnd::SWP_NOSIZE | wnd::SWP_NOZORDER | wnd::SWP_NOACTIVATE);
    });
}

// ---- operations the main window calls ----

bool COptionDialog::RefreshFromStorage()
{
    // The base reads nothing and reports success.
    return true;
}

bool COptionDialog::OnPreInitDialog()
{
    return true;
}

void COptionDialog::SetShowDebugInfo(bool) {}

void COptionDialog::ClearLiveValues() {}

void COptionDialog::SetDebugMode(bool debug)
{
    m_bDebugMode = debug;
}

void COptionDialog::ReloadValues() {}

void COptionDialog::RefreshLiveValues() {}

std::optional<float> COptionDialog::TecRawToCelsius(std::int64_t) const { return std::nullopt; }

void COptionDialog::SetXmlNode(RegisterMapPtr document)
{
    // Assignment is skipped when the same document is passed again.
    if (document != m_pXmlDoc)
        m_pXmlDoc = std::move(document);
    // Without a link, the tag keeps its earlier value.
    if (m_pStorage)
        std::memcpy(m_nVariantTag, m_pStorage->m_nVariantTag, sizeof m_nVariantTag);
}

int COptionDialog::ShowMessageW(const wchar_t* text, const wchar_t* caption, unsigned type)
{
    // Each text is converted only when given, so a null pointer reaches ShowMessageA as null. The
    // optionals keep the converted strings alive through the call.
    std::optional<std::string> narrowText, narrowCaption;
    if (text)
        narrowText = platform::WideToUtf8(text);
    if (caption)
        narrowCaption = platform::WideToUtf8(caption);
    return ShowMessageA(narrowText ? narrowText->c_str() : nullptr, narrowCaption ? narrowCaption->c_str() : nullptr,
                        type);
}

int COptionDialog::ShowMessageA(const char* text, const char* caption, unsigned type)
{
    // A null or empty text shows nothing and answers -1.
    if (!text || !*text)
        return -1;
    // An empty caption counts as no caption.
    const QString title = caption && *caption ? QString::fromUtf8(caption) : wnd::DefaultMessageBoxCaption();
    // The box has no owner window, so afterwards the panel raises itself again.
    const int answer = wnd::ShowMessageBox(QString::fromUtf8(text), title, type, nullptr);
    BringToTop();
    return answer;
}

void COptionDialog::SetOwnerButton(CDrawButton* button)
{
    m_pOwnerButton = button;
}

void COptionDialog::SetActivationList(ctl::ActivationList* list, int index)
{
    m_nIndex = index;
    m_pActivationList = list;
    if (m_pActivationList)
        ctl::MoveToBack(*m_pActivationList, m_nIndex);
}

void COptionDialog::SetNoAnimation(int noAnimation)
{
    m_nNoAnimation = noAnimation;
}

void COptionDialog::OnParamChanged(const _OrvStParam*) {}

// ---- docking ----

COptionDialog::DockReference COptionDialog::GetDockReference() const
{
    // Without the main window the reference stays invalid, and every docking step then does
    // nothing. Without an owner button, the main window's own top and height are used instead.
    DockReference ref;
    if (!m_pMainWnd)
        return ref;
    const QRect main = wnd::GetWindowRect(m_pMainWnd);
    const QRect button = m_pOwnerButton ? wnd::GetWindowRect(m_pOwnerButton) : main;
    ref.valid = true;
    // right is the outer right edge of the main window: for example, x 100 and width 800 give 900.
    ref.right = main.x() + main.width();
    ref.refTop = button.y();
    ref.refHeight = button.height();
    return ref;
}

void COptionDialog::OnWindowPosChanging(wnd::WINDOWPOS* pos)
{
    // Size-only changes (SWP_NOMOVE) and null positions are left alone.
    if (!pos || (pos->flags & wnd::SWP_NOMOVE))
        return;
    const DockReference ref = GetDockReference();
    if (!ref.valid)
        return;
    // The rule may snap x and y. docked is recomputed on every move, so a move away from the
    // docking place undocks the panel.
    const ctl::DockResult r = ctl::ApplyDockingRule(pos->x, pos->y, ref.right, ref.refTop, ref.refHeight);
    pos->x = r.x;
    pos->y = r.y;
    m_bDocked = r.docked;
}

void COptionDialog::CheckDocked()
{
    const DockReference ref = GetDockReference();
    const QRect window = wnd::GetWindowRect(this);
    if (ref.valid && ctl::IsAtDockingPlace(window.x(), window.y(), ref.right, ref.refTop, ref.refHeight))
        m_bDocked = true;
}

wnd::CDeferWindowPos* COptionDialog::MoveDocked(wnd::CDeferWindowPos* batch)
{
    const DockReference ref = GetDockReference();
    if (!ref.valid)
        return batch;
    if (batch) {
        // The docking rule snaps the frame allowance away again when the batch is applied.
        batch->Defer(this, ref.right + 2 * wnd::GetSystemMetrics(wnd::SM_CXDLGFRAME), ref.refTop,
                     wnd::SWP_NOSIZE | wnd::SWP_NOZORDER | wnd::SWP_NOACTIVATE | wnd::SWP_NOOWNERZORDER);
        return batch;
    }
    // Without a batch the move goes through SetWindowPos, and with it through OnWindowPosChanging,
    // which sets m_bDocked.
    wnd::SetWindowPos(this, ref.right, ref.refTop, wnd::SWP_NOSIZE | wnd::SWP_NOZORDER | wnd::SWP_NOACTIVATE);
    return nullptr;
}

QWidget* COptionDialog::GetDlgItem(int id) const
{
    return wnd::GetDlgItem(this, id);
}

// ---- for the panels ----

void COptionDialog::BuildTemplate() {}

void COptionDialog::DoDataExchange(bool) {}

bool COptionDialog::UpdateData(bool save)
{
    DoDataExchange(save);
    return true;
}

void COptionDialog::OnHScroll(unsigned, int, QWidget*) {}

void COptionDialog::OnVScroll(unsigned, int, QWidget*) {}

bool COptionDialog::CanRefresh()
{
    if (!m_pStorage)
        return false;
    // The ping runs only when the link is not already marked alive.
    return m_pStorage->m_bLinkAlive || CheckConnection();
}

bool COptionDialog::CheckConnection()
{
    if (!m_pStorage)
        return false;
    return m_pStorage->AnswersPing();
}

bool COptionDialog::IsParamDefined(const char* name, _OrvStParam* out) const
{
    if (!m_pStorage || !name)
        return false;
    _OrvStParam record;
    // Any non-zero answer of GetParamData counts as not defined, and out is written only on
    // success.
    if (m_pStorage->GetParamData(name, &record) != 0)
        return false;
    if (out)
        *out = record;
    return true;
}

void COptionDialog::ListenTo(const char* name)
{
    if (!m_pStorage || !name)
        return;
    // Removing first keeps a single registration when ListenTo is called again for the same name.
    m_pStorage->RemoveParamChangedListener(name, this);
    m_pStorage->AddParamChangedListener(name, this);
}

int COptionDialog::WriteParamInt(const char* name, std::int64_t value, bool ownErrors)
{
    if (!m_pStorage || !name)
        return -1;
    // The error owner is set only around the set call and cleared to null afterwards, whatever the
    // result.
    if (ownErrors)
        SetLinkErrorOwner(this);
    // Not listening during the set keeps this panel from hearing its own value back.
    m_pStorage->RemoveParamChangedListener(name, this);
    const int result = SetCameraParamInt(name, value);
    m_pStorage->AddParamChangedListener(name, this);
    if (ownErrors)
        SetLinkErrorOwner(nullptr);
    return result;
}

int COptionDialog::SetCameraParamInt(const char* name, std::int64_t value)
{
    if (!m_pStorage || !name)
        return -1;
    // Finding the link online re-arms the offline notice, so a later offline spell is told again.
    if (m_pStorage->IsOnline())
        m_bOfflineTold = false;
    const int result = m_pStorage->SetParamIntIfOnline(name, value, true, false);
    // Only a zero result counts as written; any other result may queue the camera's value.
    if (!Written(result))
        QueueCameraValue(name, result);
    return result;
}

void COptionDialog::QueueCameraValue(const char* name, int result)
{
    // A value the camera holds already, or a name it does not know: nothing to show again.
    if (result == kOrvParamUnchanged || result == kOrvParamUnknown || result == kOrvParamWrongType)
        return;
    // The camera's value, handed back, may make the panel write again; a failure of that write
    // is not handed back once more.
    if (m_bShowingCameraValues)
        return;
    // The offline flag is kept apart from the names, so ShowCameraValues warns at most once per
    // batch.
    if (result == link_result::kOffline)
        m_bOfflineUnwritten = true;
    // Each name is queued once however many writes fail: three failed writes of one name replay it
    // once.
    if (std::find(m_unwritten.begin(), m_unwritten.end(), name) == m_unwritten.end())
        m_unwritten.emplace_back(name);
    // Only the first failure of a batch starts the timer.
    if (m_bCameraValuesQueued)
        return;
    m_bCameraValuesQueued = true;
    // After the operator's action is done: a sequence of writes finishes with the members it
    // started with, and the controls end with the camera's values.
    QTimer::singleShot(0, this, [this] { ShowCameraValues(); });
}

void COptionDialog::ShowCameraValues()
{
    // Clearing the flag first lets a failure after this replay start a new timer.
    m_bCameraValuesQueued = false;
    // The queue is taken and emptied before the replay, so the names handled here do not stay
    // queued.
    const std::vector<std::string> names = std::exchange(m_unwritten, {});
    const bool offline = std::exchange(m_bOfflineUnwritten, false);
    if (m_pStorage) {
        m_bShowingCameraValues = true;
        // The camera's state: its value when known, no reading when nobody read it.
        for (const std::string& name : names) {
            _OrvStParam record;
            // A name the store no longer resolves is skipped.
            if (m_pStorage->GetParamData(name.c_str(), &record) == 0)
                OnParamReading(&record, m_pStorage->IsKnown(name.c_str()));
        }
        m_bShowingCameraValues = false;
    }
    // The warning appears once per offline spell, because m_bOfflineTold clears only when a later
    // write finds the link online.
    if (offline && !m_bOfflineTold) {
        m_bOfflineTold = true;
        ShowMessageA(kCameraOfflineText, nullptr, wnd::MB_OK | wnd::MB_ICONWARNING);
    }
}

void COptionDialog::OnParamReading(const _OrvStParam* param, bool known)
{
    if (known)
        OnParamChanged(param);
    else
        OnParamUnread(param);
}

void COptionDialog::OnParamUnread(const _OrvStParam* param)
{
    // The base shows no reading on every control bound to the name.
    ShowReading(param->name, std::nullopt);
}

void COptionDialog::BindReading(const char* name, ReadingBinding binding, const void* key)
{
    if (!name)
        return;
    // A null key never replaces an earlier binding; each such binding is appended, so several may
    // show the same name.
    if (key) {
        for (BoundReading& bound : m_readings) {
            if (bound.key == key && bound.name == name) {
                bound.binding = std::move(binding);
                return;
            }
        }
    }
    m_readings.push_back({name, key, std::move(binding)});
}

void COptionDialog::ShowReading(const char* name, const Reading& reading) const
{
    // Every binding of the name is shown, in the order the bindings were made.
    for (const BoundReading& bound : m_readings)
        if (bound.name == name)
            bound.binding.Show(reading);
}

Reading COptionDialog::KnownValue(const char* name) const
{
    return m_pStorage ? m_pStorage->KnownInt(name) : std::nullopt;
}

void COptionDialog::SetLinkErrorOwner(COptionDialog* owner)
{
    if (m_pStorage)
        m_pStorage->SetErrorOwner(owner);
}

int COptionDialog::ShowMessageW(const std::string& text, const char* caption, unsigned flags)
{
    // The UTF-8 text goes to ShowMessageA, so the empty-text and caption rules apply to it as
    // well.
    return ShowMessageA(text.c_str(), caption, flags);
}

void COptionDialog::BringToTop()
{
    // A hidden panel is not brought up after a message box.
    if (isVisible()) {
        raise();
        activateWindow();
    }
}
