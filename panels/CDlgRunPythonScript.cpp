/*
 * Keeps a list of Python script paths in a file in the camera link's data folder (or the current
 * folder without a link), runs a chosen script or a typed command line through the single
 * PythonHost instance, and shows the output in a terminal pane. RunScript and OnBnClickedSend
 * start a job on the host, then BeginJob marks it running, turns Send into Stop and starts the
 * output timer. PollJob drains the host's output on each tick until the host is idle, then appends
 * the finish line and restores the controls. AddScript, DeleteScript and DeleteAllScripts change
 * m_Scripts, save it through SaveScriptList and redraw it with LayoutScriptList. The destructor
 * stops the host and takes the camera link back from it.
 */
#include "panels/CDlgRunPythonScript.h"

#include "camera/CameraLink.h"
#include "controls/CEditTerm.h"
#include "controls/DialogUnits.h"
#include "controls/DlgItem.h"
#include "controls/FileDialog.h"
#include "controls/IconResource.h"
#include "controls/MessageBox.h"
#include "controls/WindowIds.h"
#include "panels/ScriptListLogic.h"
#include "tools/PythonHost.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <system_error>

namespace {

constexpr const char* kNoPython = "Python library was not loaded";
constexpr const char* kScriptFilter = "Python Script Files(*.py)|*.py||";
constexpr const char* kAddTitle = "Load Python Script";
constexpr const char* kBackupName = "py.cfg.bak";
constexpr int kMinRows = 5;
constexpr int kMaxRows = 8;
constexpr int kMinTerminalLines = 6;
/// How long closing waits for the console's names to be forgotten.
constexpr auto kStopWait = std::chrono::milliseconds(1000);

// Every use goes through the host's single instance, so the camera link given to it here is the
// one any script started from this panel sees.
script::PythonHost& Host() { return script::PythonHost::Instance(); }

// Joins the numbers with ", ": {3, 7, 12} gives "3, 7, 12", and an empty vector gives an empty
// string.
std::string LineNumbers(const std::vector<int>& numbers)
{
    std::string text;
    for (int n : numbers)
        text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

}  // namespace

CDlgRunPythonScript::CDlgRunPythonScript(QWidget* mainWnd, CCameraLink* link) : COptionDialog(IDD, mainWnd, link)
{
    // The list has one place, whatever folder a script run made current.
    std::error_code ec;
    const std::filesystem::path folder = link ? link->DataFolder() : std::filesystem::current_path(ec);
    // If absolute() fails (ec is set), the unresolved joined path is used instead.
    m_listFile = std::filesystem::absolute(folder / script_list::kFileName, ec);
    if (ec)
        m_listFile = folder / script_list::kFileName;
    // The host holds this link until the destructor clears it.
    Host().SetCameraLink(link);
}

CDlgRunPythonScript::~CDlgRunPythonScript()
{
    // Stopped first, so no further PollJob tick runs while the host is being stopped.
    if (m_pOutputTimer)
        m_pOutputTimer->stop();
    script::PythonHost& host = Host();
    // A stop, then a hard stop; a script that still runs is left behind, without the link. The
    // next console starts without this one's names; the interpreter itself stays.
    if (host.StopOrAbandon(script::PythonHost::kExitStopBudget) && host.Available() && host.ClearNames())
        host.WaitIdle(kStopWait);
    host.SetCameraLink(nullptr);
}

// ---- template 231 ----

void CDlgRunPythonScript::BuildTemplate()
{
    // Geometry is given in dialog units and converted by MapDialogRect; labels are 8 units high
    // and buttons 40 by 14.
    const auto place = [](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(wnd::MapDialogRect(x, y, width, height));
    };
    const auto label = [&](const char* text, int id, int x, int y, int width) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        wnd::SetDlgCtrlID(l, id);
        place(l, x, y, width, 8);
        return l;
    };
    const auto button = [&](const char* text, int id, int x, int y) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        wnd::SetDlgCtrlID(b, id);
        place(b, x, y, 40, 14);
        // A click is routed through OnCommand with the button's ID, so it takes the same path as a
        // menu command, including the Send click guard.
        connect(b, &QPushButton::clicked, this,
                [this, id] { OnCommand(wnd::MakeWParam(id, wnd::BN_CLICKED), wnd::WindowHandle(GetDlgItem(id))); });
        return b;
    };

    label("Scripts list:", IDC_SCRIPTS_LABEL, 4, 4, 80);
    m_lbScripts = new QListWidget(this);
    wnd::SetDlgCtrlID(m_lbScripts, IDC_SCRIPTS);
    place(m_lbScripts, 4, 14, 311, 60);
    m_lbScripts->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lbScripts, &QListWidget::itemDoubleClicked, this, [this] { RunScript(); });
    connect(m_lbScripts, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { OnContextMenu(pos); });

    m_stTerminalLabel = label("Terminal:", IDC_TERMINAL_LABEL, 4, 78, 80);
    auto* output = new CEditTermMultiLine(this, IDC_OUTPUT);
    output->setReadOnly(true);
    // Output is capped at kMaxOutputLines blocks, and older blocks drop off the top as new output
    // arrives.
    output->setMaximumBlockCount(kMaxOutputLines);
    output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    output->setLineWrapMode(QPlainTextEdit::NoWrap);
    place(output, 4, 88, 311, 134);
    m_editOutput = output;

    m_editCommand = new CEditTerm(this, IDC_COMMAND);
    place(m_editCommand, 4, 227, 223, 12);
    m_btnSend = button("Send", IDC_SEND, 231, 226);
    m_btnClear = button("Clear", IDC_CLEAR, 275, 226);
    // The panel starts at 319 by 245 dialog units and cannot shrink below 400 by 300 pixels.
    resize(wnd::MapDialogRect(0, 0, 319, 245).size());
    setMinimumSize(400, 300);

    m_pOutputTimer = new QTimer(this);
    // Runs only between BeginJob and the PollJob tick that sees the job end.
    m_pOutputTimer->setInterval(kOutputPollMs);
    connect(m_pOutputTimer, &QTimer::timeout, this, [this] { PollJob(); });
    m_pClickGuard = new QTimer(this);
    // After each change of the Send button's meaning it stays disabled for kClickGuardMs, and
    // OnCommand ignores IDC_SEND while this timer is active.
    m_pClickGuard->setSingleShot(true);
    m_pClickGuard->setInterval(kClickGuardMs);
    connect(m_pClickGuard, &QTimer::timeout, this, [this] { m_btnSend->setEnabled(true); });
}

bool CDlgRunPythonScript::OnInitDialog()
{
    COptionDialog::OnInitDialog();
    const QIcon icon = wnd::LoadIconResource(IDI_PYTHON);
    if (!icon.isNull())
        setWindowIcon(icon);
    // From here on, resizeEvent moves controls by the difference from this recorded size; it
    // returns early while m_nWidth is negative.
    m_nHeight = height();
    m_nWidth = width();
    // The row height is the font height plus 2 pixels; LayoutScriptList sizes the list in these
    // rows.
    m_nItemHeight = m_lbScripts->fontMetrics().height() + 2;
    LoadScriptList();
    LayoutScriptList();
    return true;
}

bool CDlgRunPythonScript::OnCommand(wnd::WPARAM wParam, wnd::LPARAM lParam)
{
    switch (wnd::LoWord(wParam)) {
    case IDC_SEND:
        // A click that came while the button changed its meaning was meant for the other one.
        if (!m_pClickGuard->isActive())
            OnBnClickedSend();
        return true;
    case IDC_CLEAR:
        OnBnClickedClear();
        return true;
    case ID_SCRIPT_RUN:
        RunScript();
        return true;
    case ID_SCRIPT_ADD:
        AddScript();
        return true;
    case ID_SCRIPT_DELETE:
        DeleteScript();
        return true;
    case ID_SCRIPT_DELETE_ALL:
        DeleteAllScripts();
        return true;
    default:
        return COptionDialog::OnCommand(wParam, lParam);
    }
}

void CDlgRunPythonScript::OnOK()
{
    // Enter in the command field sends the line instead of closing the panel; while a job runs
    // Enter does nothing, so it cannot stop a job.
    if (m_editCommand && focusWidget() == m_editCommand) {
        if (!m_bJobRunning)
            OnBnClickedSend();
        return;
    }
    COptionDialog::OnOK();
}

QString CDlgRunPythonScript::OutputText() const { return m_editOutput ? m_editOutput->toPlainText() : QString(); }

// ---- the list ----

void CDlgRunPythonScript::LoadScriptList()
{
    using State = script_list::Loaded::State;
    const script_list::Loaded loaded = script_list::Load(m_listFile);
    const std::string file = m_listFile.string();
    switch (loaded.state) {
    case State::Missing:
        // A missing file leaves the list empty without setting m_bKeepOldList, so the first save
        // simply creates the file.
        AppendOutput("No script list yet: " + file + " is created when a script is added.\n");
        return;
    case State::Unreadable:
        // The list stays empty, and the flag makes SaveScriptList copy the unreadable file aside
        // before any save replaces it.
        m_bKeepOldList = true;
        AppendOutput("The script list " + file + " cannot be read (" + loaded.error + "); it is left as it is.\n");
        return;
    case State::Ok:
        break;
    }
    // The usable paths are taken even when other lines were skipped; the skipped lines only cause
    // a backup before the first rewrite.
    m_Scripts = loaded.paths;
    if (!loaded.rejectedLines.empty()) {
        m_bKeepOldList = true;
        AppendOutput("The script list " + file + ": line " + LineNumbers(loaded.rejectedLines) +
                     " holds no script path and was skipped; the file is kept as " + kBackupName +
                     " when the list changes.\n");
    }
    for (const auto& [line, why] : loaded.notScripts) {
        m_bKeepOldList = true;
        AppendOutput("The script list " + file + ": line " + std::to_string(line) + " was skipped: " + why +
                     ", no script file; the file is kept as " + kBackupName + " when the list changes.\n");
    }
}

void CDlgRunPythonScript::SaveScriptList()
{
    if (m_bKeepOldList) {
        // Whatever the list file held that we could not use is kept before it is replaced.
        std::error_code ec;
        const std::filesystem::path backup = m_listFile.parent_path() / kBackupName;
        // If the copy fails, nothing is written and m_bKeepOldList stays true, so the next change
        // tries the backup again.
        std::filesystem::copy_file(m_listFile, backup, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            AppendOutput("The script list is not saved: " + m_listFile.string() + " could not be kept as " +
                         backup.string() + " (" + ec.message() + ").\n");
            return;
        }
        // Cleared only after a successful copy, so the backup is made once and later saves write
        // the list file directly.
        m_bKeepOldList = false;
        AppendOutput("The former script list was kept as " + backup.string() + ".\n");
    }
    std::string error;
    if (!script_list::Save(m_listFile, m_Scripts, error))
        AppendOutput("The script list could not be saved to " + m_listFile.string() + " (" + error + ").\n");
}

void CDlgRunPythonScript::LayoutScriptList()
{
    const int selected = m_lbScripts->currentRow();
    m_lbScripts->clear();
    for (const std::string& path : m_Scripts)
        m_lbScripts->addItem(QString::fromStdString(path));
    // The selection is restored by row index; if the list shrank below that row, no row is
    // selected.
    if (selected >= 0 && selected < m_lbScripts->count())
        m_lbScripts->setCurrentRow(selected);
    // The list grows with its rows (at least five, at most kMaxRows: beyond that it scrolls);
    // the terminal keeps its bottom edge and at least kMinTerminalLines lines of text.
    const int outputBottom = m_editOutput->geometry().bottom();
    const int leastOutput = kMinTerminalLines * m_editOutput->fontMetrics().lineSpacing() + 2 * m_editOutput->frameWidth() + 8;
    const int gaps = 2 + m_stTerminalLabel->height() + 2;
    // The row count is clamped to 5..8 and then reduced, down to 1, until the terminal keeps
    // leastOutput pixels. For example, with a row height of 16, a list top of 20, gaps of 18, an
    // output bottom of 200 and leastOutput of 94, 8 rows leave 200-174+1=27 pixels, so it drops
    // row by row to 3, which leaves 107.
    int rows = std::clamp(static_cast<int>(m_Scripts.size()), kMinRows, kMaxRows);
    QRect list = m_lbScripts->geometry();
    while (rows > 1 && outputBottom - (list.top() + rows * m_nItemHeight + 8 + gaps) + 1 < leastOutput)
        --rows;
    list.setHeight(rows * m_nItemHeight + 8);
    m_lbScripts->setGeometry(list);
    QRect label = m_stTerminalLabel->geometry();
    // The +1 is needed because QRect::bottom() is top+height-1. The label sits 2 pixels below the
    // list and the terminal 2 below the label; setTop keeps the terminal's bottom edge and changes
    // its height.
    label.moveTop(list.bottom() + 1 + 2);
    m_stTerminalLabel->setGeometry(label);
    QRect output = m_editOutput->geometry();
    output.setTop(label.bottom() + 1 + 2);
    m_editOutput->setGeometry(output);
    update();
}

void CDlgRunPythonScript::resizeEvent(QResizeEvent* event)
{
    COptionDialog::resizeEvent(event);
    // Skips resizes before OnInitDialog recorded a size, and resizes that leave the size
    // unchanged.
    if (m_nWidth < 0 || (width() == m_nWidth && height() == m_nHeight))
        return;
    const int dx = width() - m_nWidth;
    const int dy = height() - m_nHeight;
    m_nWidth = width();
    m_nHeight = height();
    // The list only widens, because its height belongs to LayoutScriptList. The terminal takes
    // both deltas, while the command field moves down by dy and widens by dx.
    m_lbScripts->resize(m_lbScripts->width() + dx, m_lbScripts->height());
    m_editOutput->resize(m_editOutput->width() + dx, m_editOutput->height() + dy);
    m_editCommand->setGeometry(m_editCommand->geometry().translated(0, dy).adjusted(0, 0, dx, 0));
    m_btnSend->move(m_btnSend->pos() + QPoint(dx, dy));
    m_btnClear->move(m_btnClear->pos() + QPoint(dx, dy));
    update();
}

void CDlgRunPythonScript::OnContextMenu(const QPoint& pos)
{
    if (QListWidgetItem* item = m_lbScripts->itemAt(pos))
        m_lbScripts->setCurrentItem(item);
    // Run and Delete need a selected row and no running job, Add is always offered, and Delete All
    // needs a non-empty list.
    const bool selected = m_lbScripts->currentRow() >= 0 && !m_bJobRunning;
    QMenu menu(this);
    const auto add = [&](const char* text, unsigned id, bool enabled) {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        action->setData(id);
        action->setEnabled(enabled);
    };
    add("Run", ID_SCRIPT_RUN, selected);
    add("Add", ID_SCRIPT_ADD, true);
    add("Delete", ID_SCRIPT_DELETE, selected);
    add("Delete All", ID_SCRIPT_DELETE_ALL, !m_Scripts.empty());
    if (QAction* chosen = menu.exec(m_lbScripts->viewport()->mapToGlobal(pos)))
        OnCommand(wnd::MakeWParam(chosen->data().toUInt(), 0), 0);
}

void CDlgRunPythonScript::AddScript()
{
    wnd::FileDialogRequest request;
    request.title = QString::fromLatin1(kAddTitle);
    request.filter = QString::fromLatin1(kScriptFilter);
    request.defaultSuffix = QStringLiteral("py");
    request.parent = this;
    const std::optional<QString> chosen = wnd::ShowFileDialog(request);
    if (!chosen || chosen->isEmpty())
        return;
    std::error_code ec;
    // An absolute path is stored so the entry does not depend on the current folder; if absolute()
    // fails, the chosen text is used as is.
    std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(chosen->toStdString()), ec);
    if (ec)
        path = chosen->toStdString();
    // Both checks report to the terminal and leave the list and its file unchanged.
    if (!script_list::IsPathLine(path.string())) {
        AppendOutput("This path cannot be kept in the script list: " + path.string() + "\n");
        return;
    }
    if (const std::string why = script_list::NotAScriptFile(path); !why.empty()) {
        AppendOutput("This is no script file: " + path.string() + " is " + why + ".\n");
        return;
    }
    m_Scripts.push_back(path.string());
    SaveScriptList();
    LayoutScriptList();
    // Selects the new script, which LayoutScriptList placed in the last row.
    m_lbScripts->setCurrentRow(static_cast<int>(m_Scripts.size()) - 1);
}

void CDlgRunPythonScript::DeleteScript()
{
    const int row = m_lbScripts->currentRow();
    // Also covers row -1, when nothing is selected.
    if (row < 0 || row >= static_cast<int>(m_Scripts.size()))
        return;
    m_Scripts.erase(m_Scripts.begin() + row);
    SaveScriptList();
    LayoutScriptList();
}

void CDlgRunPythonScript::DeleteAllScripts()
{
    m_Scripts.clear();
    // The empty list is saved too, after a backup if the old file held unused lines.
    SaveScriptList();
    LayoutScriptList();
}

// ---- jobs ----

bool CDlgRunPythonScript::ReportNoPython()
{
    // Returns true, after an error box, when the host has no Python; callers then stop.
    if (Host().Available())
        return false;
    ShowMessageA(kNoPython, nullptr, wnd::MB_OK | wnd::MB_ICONERROR);
    return true;
}

void CDlgRunPythonScript::RunScript()
{
    // Only one job runs at a time; the list is also disabled while one runs.
    if (m_bJobRunning || ReportNoPython())
        return;
    const int row = m_lbScripts->currentRow();
    if (row < 0 || row >= static_cast<int>(m_Scripts.size()))
        return;
    const std::string path = m_Scripts[static_cast<std::size_t>(row)];
    // The job holds the camera channel from before its first frame.
    if (!Host().RunFile(path)) {
        AppendOutput(path + " could not start: " + Host().RefusalText() + "\n");
        return;
    }
    AppendOutput(path + " is running...\n");
    // Only scripts get a finish line; a command passes an empty one, which AppendOutput ignores.
    BeginJob(path + " is finished...\n");
}

void CDlgRunPythonScript::OnBnClickedSend()
{
    if (m_bJobRunning) {
        // While a job runs the button is "Stop".
        Host().RequestStop();
        return;
    }
    if (ReportNoPython())
        return;
    // The text is sent as typed, even when empty, and the field is not cleared afterwards.
    if (!Host().RunLine(m_editCommand->text().toStdString())) {
        AppendOutput("The command could not start: " + Host().RefusalText() + "\n");
        return;
    }
    BeginJob(std::string());
}

void CDlgRunPythonScript::OnBnClickedClear() { m_editOutput->clear(); }

void CDlgRunPythonScript::BeginJob(const std::string& finishLine)
{
    m_bJobRunning = true;
    m_finishLine = finishLine;
    SetJobControls(true);
    // Set up before the timer starts, so the first tick already sees the job as running.
    m_pOutputTimer->start();
}

void CDlgRunPythonScript::PollJob()
{
    script::PythonHost& host = Host();
    const bool running = host.Running();
    std::string text = host.TakeOutput(running);
    if (!running && !text.empty() && text.back() != '\n')
        text += '\n';
    AppendOutput(text);
    // While the job runs, a tick only drains output; the end is handled once, on the first tick
    // that finds the host idle.
    if (running)
        return;
    m_pOutputTimer->stop();
    AppendOutput(m_finishLine);
    m_finishLine.clear();
    m_bJobRunning = false;
    SetJobControls(false);
}

void CDlgRunPythonScript::SetJobControls(bool running)
{
    m_lbScripts->setEnabled(!running);
    m_editCommand->setReadOnly(running);
    // Disabled, a pressed button also drops the release that would click it.
    m_btnSend->setEnabled(false);
    m_btnSend->setText(QString::fromLatin1(running ? "Stop" : "Send"));
    // The button is re-enabled when this single-shot timer fires.
    m_pClickGuard->start();
    // When a job ends and nothing has focus, focus returns to the command field so the next line
    // can be typed.
    if (!running && focusWidget() == nullptr)
        m_editCommand->setFocus();
}

void CDlgRunPythonScript::AppendOutput(const std::string& text)
{
    if (text.empty())
        return;
    QScrollBar* bar = m_editOutput->verticalScrollBar();
    m_editOutput->moveCursor(QTextCursor::End);
    QString chunk = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Each appended block starts a paragraph of its own; the final line end is implied.
    if (chunk.endsWith(QLatin1Char('\n')))
        chunk.chop(1);
    // A non-empty document gets the chunk as a new paragraph; an empty one takes it directly. For
    // example, "a\nb\n" becomes "a\nb".
    if (!m_editOutput->document()->isEmpty())
        m_editOutput->appendPlainText(chunk);
    else
        m_editOutput->setPlainText(chunk);
    // Each append scrolls the terminal to its last line.
    bar->setValue(bar->maximum());
}
