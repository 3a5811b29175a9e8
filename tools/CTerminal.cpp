/*
 * Provides a camera command terminal window. It builds its controls in code at dialog-unit
 * positions and keeps its polling and error-check options in the settings store. The order is
 * Create, then BuildTemplate, then OnInitDialog; every widget access checks m_Output or the widget
 * pointer, so calls made before Create do nothing. Each entered line goes to TerminalCommands,
 * which is given this terminal. AddText appends output while keeping the operator's selection and
 * scroll position, and trims the oldest lines beyond kMaxOutputLines. Refusals are kept apart so
 * an output-only clear restores them. Closing the window only asks the main window to hide it.
 */
#include "tools/CTerminal.h"

#include "controls/LastConfig.h"
#include "camera/CameraLink.h"
#include "camera/ISettings.h"
#include "camera/LinkText.h"
#include "camera/RegisterLink.h"
#include "controls/CNumericEdit.h"
#include "controls/DialogUnits.h"
#include "controls/DlgItem.h"
#include "controls/MessageBox.h"
#include "logging/ConfiguratorLog.h"
#include "tools/ITerminalOwner.h"
#include "tools/TerminalCommands.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>

namespace {

/// The refusal of a polling period that is no number of the range.
QString PollingRangeText()
{
    // Builds the message from the lastconfig bounds, so it always names the range that UpdateData
    // checks.
    return QStringLiteral("Please enter a polling time from %1 to %2 ms.")
        .arg(lastconfig::kPollingTimeMinMs)
        .arg(lastconfig::kPollingTimeMaxMs);
}

// An id of zero or less, such as -1 for static labels, leaves the widget without a control ID.
template <class W>
W* Place(W* widget, int id, const QRect& rect)
{
    if (id > 0)
        wnd::SetDlgCtrlID(widget, id);
    widget->setGeometry(rect);
    return widget;
}

/// The edit's text as the output shows it: every line end one break.
QString OutputText(const std::string& text)
{
    // The "\r\n" pairs are replaced first, so each becomes one break and not two; for example
    // "a\r\nb\rc" becomes "a\nb\nc".
    QString out = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

}  // namespace

// A null settings store or clock falls back to the application defaults. owner_ is null when the
// main window does not implement ITerminalOwner.
CTerminal::CTerminal(QWidget* mainWnd, CCameraLink* link, ISettings* settings, platform::IClock* clock)
    : QDialog(nullptr),
      mainWnd_(mainWnd),
      link_(link),
      settings_(settings ? settings : &ApplicationLinkSettings()),
      clock_(clock ? clock : &platform::DefaultClock()),
      owner_(dynamic_cast<ITerminalOwner*>(mainWnd))
{
    // Without a link no command runner exists, and Enter on the command line leaves the line as it
    // is.
    if (link_)
        commands_ = std::make_unique<TerminalCommands>(*link_, *this, *clock_);
}

CTerminal::~CTerminal()
{
    // A terminal that never showed its box has no value of its own to keep.
    if (initialised_)
        WriteSetting(comm::kSection, comm::kCheckErrorDisabled, m_nDisableErrorCheck);
}

// Refuses any other template, and a second Create, since BuildTemplate has already set m_Output.
bool CTerminal::Create(int nIDTemplate, QWidget* parent)
{
    if (nIDTemplate != IDD || m_Output)
        return false;
    // Given a parent, it stays a top-level window through Qt::Window.
    if (parent)
        setParent(parent, windowFlags() | Qt::Window);
    BuildTemplate();
    return OnInitDialog();
}

void CTerminal::BuildTemplate()
{
    setWindowTitle(QStringLiteral("Command Terminal"));
    setSizeGripEnabled(true);

    auto* ok = Place(new QPushButton(QStringLiteral("OK"), this), 1, wnd::MapDialogRect(0, 0, 1, 1));
    ok->setDefault(true);
    ok->setEnabled(false);
    ok->hide();

    m_btnDisablePolling = Place(new QCheckBox(QStringLiteral("Disable Polling"), this), IDC_DISABLE_POLLING,
                                wnd::MapDialogRect(7, 5, 66, 10));
    Place(new QLabel(QStringLiteral("Polling Time:"), this), -1, wnd::MapDialogRect(80, 6, 46, 8));
    // The validator lets only digits in, but still allows an empty field, which UpdateData then
    // refuses. The event filter turns the field's focus loss into the commit of the period.
    m_editPollingTime = Place(new CNumericEdit(this, IDC_POLLING_TIME), IDC_POLLING_TIME, wnd::MapDialogRect(126, 4, 36, 12));
    m_editPollingTime->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_editPollingTime));
    m_editPollingTime->SetOwner(this);
    m_editPollingTime->installEventFilter(this);
    Place(new QLabel(QStringLiteral("ms"), this), -1, wnd::MapDialogRect(165, 6, 12, 8));
    m_btnDisableErrorCheck = Place(new QCheckBox(QStringLiteral("Disable Error Checking"), this),
                                   IDC_DISABLE_ERROR_CHECK, wnd::MapDialogRect(182, 5, 96, 10));
    auto* clear = Place(new QPushButton(QStringLiteral("Clear"), this), IDC_BT_CLEAR, wnd::MapDialogRect(280, 3, 44, 14));
    // Kept off auto-default so that Enter in the dialog does not press Clear.
    clear->setAutoDefault(false);

    m_Output = Place(new QPlainTextEdit(this), IDC_OUTPUT, wnd::MapDialogRect(7, 20, 317, 118));
    m_Output->setReadOnly(true);
    m_Output->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_Output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = m_Output->palette();
    // The read-only output takes the button colour as its background.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    m_Output->setPalette(palette);

    m_CommandLine = Place(new QLineEdit(this), IDC_COMMAND_LINE, wnd::MapDialogRect(7, 143, 317, 14));

    connect(m_CommandLine, &QLineEdit::returnPressed, this, [this] { OnMsgFilterCommand(); });
    connect(m_btnDisablePolling, &QCheckBox::clicked, this, [this] { OnBnClickedDisablePolling(); });
    connect(m_btnDisableErrorCheck, &QCheckBox::clicked, this, [this] { OnBnClickedDisableErrorCheck(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClearButton(); });

    const QRect client = wnd::MapDialogRect(0, 0, 331, 165);
    resize(client.size());
}

bool CTerminal::OnInitDialog()
{
    using namespace lastconfig;
    // Only a stored 1 counts as set; any other value reads as 0.
    m_nDisablePolling = SettingInt(kLastConfigSection, kDisablePolling.name, kDisablePolling.defaultValue) == 1 ? 1 : 0;
    // A stored period outside the range (an edited file, an older version) is brought inside.
    m_nPollingTime = ClampPollingTime(SettingInt(kLastConfigSection, kPollingTime.name, kPollingTime.defaultValue));
    m_nDisableErrorCheck = SettingInt(comm::kSection, comm::kCheckErrorDisabled, 0) == 1 ? 1 : 0;
    // Set before the widgets are filled, so the destructor then writes the error-check value back.
    initialised_ = true;
    UpdateData(false);
    return true;
}

int CTerminal::SettingInt(const char* section, const char* key, int defaultValue) const
{
    return settings_->GetInt(section, key, defaultValue);
}

void CTerminal::WriteSetting(const char* section, const char* key, int value)
{
    settings_->WriteInt(section, key, value);
}

// With save false, this copies the members into the widgets. With save true, it reads them back:
// both check boxes are taken before the period is checked. A period that is empty, too long for a
// number or out of range shows the range box, puts the last good period back in the field and
// returns false.
bool CTerminal::UpdateData(bool save)
{
    if (!m_Output)
        return false;
    if (!save) {
        m_btnDisablePolling->setChecked(m_nDisablePolling == 1);
        m_editPollingTime->setText(QString::number(m_nPollingTime));
        m_btnDisableErrorCheck->setChecked(m_nDisableErrorCheck == 1);
        return true;
    }
    m_nDisablePolling = m_btnDisablePolling->isChecked() ? 1 : 0;
    m_nDisableErrorCheck = m_btnDisableErrorCheck->isChecked() ? 1 : 0;
    bool ok = false;
    const qlonglong period = m_editPollingTime->text().toLongLong(&ok);
    if (!ok || period < lastconfig::kPollingTimeMinMs || period > lastconfig::kPollingTimeMaxMs) {
        wnd::ShowMessageBox(PollingRangeText(), QString(), wnd::MB_OK | wnd::MB_ICONWARNING, this);
        m_editPollingTime->setText(QString::number(m_nPollingTime));
        return false;
    }
    m_nPollingTime = static_cast<int>(period);
    return true;
}

void CTerminal::AddRefusal(const std::string& text)
{
    if (text.empty())
        return;
    // At most 100 refusals are kept; the 101st drops the oldest.
    constexpr std::size_t kMostKept = 100;
    if (m_keptRefusals.size() == kMostKept)
        m_keptRefusals.erase(m_keptRefusals.begin());
    m_keptRefusals.push_back(text);
    // Refusals are also shown at once, like any other output.
    AddText(text);
}

// Ignores empty text. It follows the end only when nothing is selected and the caret sits at the
// end; characterCount counts one final separator, hence the -1.
void CTerminal::AddText(const std::string& text)
{
    if (!m_Output || text.empty())
        return;
    m_bOnlyKept = false;
    QTextDocument* document = m_Output->document();
    QScrollBar* vbar = m_Output->verticalScrollBar();
    const QTextCursor selection = m_Output->textCursor();
    const int anchor = selection.anchor();
    const int position = selection.position();
    const int firstVisible = vbar->value();
    const int length = document->characterCount() - 1;
    const bool followEnd = anchor == position && position == length;

    // Updates are held so that the insert and the trim paint once.
    m_Output->setUpdatesEnabled(false);
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertText(OutputText(text + "\r\n"));

    int removedChars = 0;
    int removedLines = 0;
    // The trailing break leaves an empty last block, which counts toward the limit. For example,
    // with 3 blocks too many, the text before block 3 is cut, and a selection at 500..520 shifts
    // back by that block's position.
    if (document->blockCount() > kMaxOutputLines) {
        removedLines = document->blockCount() - kMaxOutputLines;
        removedChars = document->findBlockByNumber(removedLines).position();
        QTextCursor cut(document);
        cut.setPosition(removedChars, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    }

    QTextCursor caret(document);
    if (followEnd) {
        caret.movePosition(QTextCursor::End);
        m_Output->setTextCursor(caret);
        vbar->setValue(vbar->maximum());
    } else {
        caret.setPosition(std::max(0, anchor - removedChars));
        caret.setPosition(std::max(0, position - removedChars), QTextCursor::KeepAnchor);
        m_Output->setTextCursor(caret);
        // The scroll value counts lines here, so it shifts back by the lines cut.
        vbar->setValue(std::max(0, firstVisible - removedLines));
    }
    m_Output->ensureCursorVisible();
    m_Output->setUpdatesEnabled(true);
    m_Output->viewport()->update();
}

// Does not write the setting; the destructor does. With refreshControls false, only the check box
// is updated, and only once it exists.
void CTerminal::SetErrorCheckingDisabled(bool refreshControls)
{
    m_nDisableErrorCheck = 1;
    if (refreshControls)
        UpdateData(false);
    else if (m_btnDisableErrorCheck)
        m_btnDisableErrorCheck->setChecked(true);
}

void CTerminal::OnParamChanged(const _OrvStParam* param)
{
    // Only integer parameters are echoed, for example "<cmd> 5" for a value of 5.
    if (!param || param->type != OrvParam_Int)
        return;
    RegisterLink reg;
    // Takes the register's command name when the lookup returns 0; otherwise it uses the
    // parameter's own name.
    const std::string cmd = link_ && GetRegisterLink(*link_, param->name, reg) == 0 ? reg.cmd : param->name;
    AddText(camera::FormatText("%s %d", cmd.c_str(), static_cast<std::int32_t>(param->value.n)));
}

bool CTerminal::OnCommand(wnd::WPARAM wParam, wnd::LPARAM)
{
    if (wnd::LoWord(wParam) == IDC_POLLING_TIME && wnd::HiWord(wParam) == 0) {
        // Enter in the period field: the field loses the focus, which takes the new period.
        setFocus(Qt::OtherFocusReason);
        // Returning true marks the command handled.
        return true;
    }
    return false;
}

void CTerminal::OnMsgFilterCommand()
{
    if (!m_CommandLine)
        return;
    // The line is cleared only when the command reports Done; otherwise it stays for editing.
    m_strCommand = m_CommandLine->text().toStdString();
    if (commands_ && commands_->Execute(m_strCommand) == TerminalCommands::Outcome::Done)
        m_CommandLine->clear();
}

// Clears the output but puts the kept refusals back through AddText, so they are not added to the
// list twice.
void CTerminal::OnBnClickedBtClear()
{
    if (m_Output) {
        m_Output->clear();
        // What was refused stays until the operator has cleared it.
        for (const std::string& line : m_keptRefusals)
            AddText(line);
        // Set after the loop, because AddText resets it; HasOutput then ignores output that only
        // holds refusals.
        m_bOnlyKept = !m_keptRefusals.empty();
        m_Output->viewport()->update();
    }
    CORVEL_LOG(OL_TRACE, 0, L"Terminal", "CTerminal::OnBnClickedBtClear", L"%s", kClearRecord);
}

void CTerminal::OnClearButton()
{
    // The button empties the kept list first, so its clear leaves the output empty.
    m_keptRefusals.clear();
    OnBnClickedBtClear();
}

bool CTerminal::HasOutput() const
{
    return m_Output && !m_Output->document()->isEmpty() && !m_bOnlyKept;
}

void CTerminal::OnBnClickedDisablePolling()
{
    // A refused period does not stop the check box from being taken and stored.
    UpdateData(true);
    WriteSetting(kLastConfigSection, lastconfig::kDisablePolling.name, m_nDisablePolling == 1 ? 1 : 0);
}

void CTerminal::OnEnKillfocusPollingTime()
{
    // The range box that UpdateData may open takes the focus, which sends a second focus-out; the
    // flag stops that second pass. After a refusal, the old period is written and the timers are
    // still reset.
    if (inKillFocus_)
        return;
    inKillFocus_ = true;
    UpdateData(true);
    WriteSetting(kLastConfigSection, lastconfig::kPollingTime.name, m_nPollingTime);
    if (owner_)
        owner_->ResetPollingTimers();
    inKillFocus_ = false;
}

void CTerminal::OnBnClickedDisableErrorCheck()
{
    UpdateData(true);
    // The link is told before the setting is stored.
    if (link_)
        link_->SetCheckErrorDisabled(m_nDisableErrorCheck == 1);
    WriteSetting(comm::kSection, comm::kCheckErrorDisabled, m_nDisableErrorCheck);
}

void CTerminal::OnSize(int cx, int cy)
{
    if (!m_CommandLine || !m_Output)
        return;
    // Both keep their left margin on the right too, and the output ends 2 pixels above the
    // command line; at the template's 8-point font that is cx - 22 and cy - h - 45.
    const int h = m_CommandLine->height();
    // For example, with cx 400 and the output at x 11, both get a width of 378.
    const int width = std::max(0, cx - 2 * m_Output->x());
    const int commandTop = cy - h - 10;
    m_CommandLine->setGeometry(m_CommandLine->x(), commandTop, width, h);
    m_Output->setGeometry(m_Output->x(), m_Output->y(), width, std::max(0, commandTop - 2 - m_Output->y()));
}

void CTerminal::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    OnSize(width(), height());
}

void CTerminal::closeEvent(QCloseEvent* event)
{
    // The main window hides the terminal and clears its menu check; the window lives on.
    event->ignore();
    if (mainWnd_)
        wnd::PostCommand(mainWnd_, wnd::MakeWParam(ID_COMMAND_TERMINAL, 0), 0);
}

bool CTerminal::eventFilter(QObject* watched, QEvent* event)
{
    // A focus change to a popup, such as the field's context menu, does not commit the period; the
    // event still goes on to QDialog.
    if (watched == m_editPollingTime && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        OnEnKillfocusPollingTime();
    return QDialog::eventFilter(watched, event);
}
