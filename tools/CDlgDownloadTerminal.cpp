/*
 * Runs an upload of a chosen table file to the camera as a modal dialog, leaving the transfer
 * itself to m_engine. Load hands the type and path to the engine's Start. From then on, one of two
 * timers calls Tick, and ShowEngine copies the engine's log, progress and wanted timer onto the
 * widgets. ShowEngine also holds the camera channel exactly while the engine runs. Cancel, Escape
 * and close all go through MayClose and AskToStop, which may stop the run and wait for it to end
 * (m_closeWhenIdle). CloseAfterStop shows what the run left in the sector before the dialog ends.
 */
#include "tools/CDlgDownloadTerminal.h"

#include "camera/CameraLink.h"
#include "controls/DlgItem.h"
#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "logging/ConfiguratorLog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <span>

namespace {

// Pairs a combo label with the download type code, which is stored as the item's data and read
// back by SelectedType.
struct TypeItem {
    const char* text;
    int code;
};

// Guru mode offers factory and user spaces, AFE and every table; the plain list below offers no
// DPM, no factory space and no AFE, and labels the user BPM space just "BPM".
constexpr TypeItem kGuruItems[] = {
    {"DPM Factory Space", download::kDpmFactory}, {"BPM Factory Space", download::kBpmFactory},
    {"DPM User Space", download::kDpmUser},       {"BPM User Space", download::kBpmUser},
    {"FFC #1", download::kFfc1},                  {"FFC #2", download::kFfc2},
    {"LUT #1", download::kLut1},                  {"LUT #2", download::kLut2},
    {"LUT #3", download::kLut3},                  {"LUT #4", download::kLut4},
    {"AFE", download::kAfe},                      {"RGS", download::kRgs},
};
constexpr TypeItem kPlainItems[] = {
    {"BPM", download::kBpmUser}, {"FFC #1", download::kFfc1}, {"FFC #2", download::kFfc2}, {"LUT #1", download::kLut1},
    {"LUT #2", download::kLut2}, {"LUT #3", download::kLut3}, {"LUT #4", download::kLut4}, {"RGS", download::kRgs},
};

// Maps a type code to the file dialog filter in "Description|pattern||" form. Any code not named
// here falls to the LUT filter, which is how the four LUT codes get it.
QString FilterOf(int type)
{
    switch (type) {
    case download::kDpmUser:
    case download::kDpmFactory: return "DPM(*.dcm)|*.dcm||";
    case download::kBpmUser:
    case download::kBpmFactory: return "BPM(*.bcm)|*.bcm||";
    case download::kFfc1:
    case download::kFfc2: return "FFC(*.ffc)|*.ffc||";
    case download::kAfe: return "AFE(*.txt)|*.txt||";
    case download::kRgs: return "RGS(*.rgs)|*.rgs||";
    default: return "LUT(*.lut)|*.lut||";
    }
}

}  // namespace

// The engine is built over the same link and clock; guruMode only chooses which type list the
// combo shows.
CDlgDownloadTerminal::CDlgDownloadTerminal(QWidget* parent, CCameraLink* link, bool guruMode, bool largeSensor,
                                           platform::IClock* clock)
    : QDialog(parent), m_pLink(link), m_engine(*link, clock), m_largeSensor(largeSensor)
{
    setWindowTitle("Download Terminal");
    setModal(true);
    // Each trace line is logged under this class's name with the engine's operation appended, for
    // example "CDlgDownloadTerminal::" plus op.
    m_engine.SetTraceSink([](const char* op, const std::string& text) {
        const std::string function = std::string("CDlgDownloadTerminal::") + op;
        CORVEL_LOG(OL_TRACE, 0, L"DlgDownloadTerminal", function.c_str(), L"%s", text.c_str());
    });

    m_type = new QComboBox(this);
    // A span over either array lets one loop fill the combo from whichever list the mode picks.
    for (const TypeItem& item : guruMode ? std::span<const TypeItem>(kGuruItems) : std::span<const TypeItem>(kPlainItems))
        m_type->addItem(item.text, item.code);
    m_type->setCurrentIndex(0);
    m_pathLabel = new QLabel("File:", this);
    m_path = new QLineEdit(this);
    m_browse = new QPushButton("...", this);
    m_load = new QPushButton("Load File", this);
    m_cancel = new QPushButton("Cancel", this);
    m_kb = new QLineEdit(this);
    m_kb->setReadOnly(true);
    m_progress = new QProgressBar(this);
    // A range of 0..1 makes the idle bar show empty; a 0..0 range would make QProgressBar show a
    // busy indicator.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_log = new QPlainTextEdit(this);
    m_log->setReadOnly(true);
    m_log->setMinimumSize(420, 220);

    wnd::SetDlgCtrlID(m_type, IDC_FILE_TYPE);
    wnd::SetDlgCtrlID(m_pathLabel, IDC_PATH_LABEL);
    wnd::SetDlgCtrlID(m_path, IDC_FILE_PATH);
    wnd::SetDlgCtrlID(m_browse, IDC_BROWSE);
    wnd::SetDlgCtrlID(m_load, IDC_BT_LOAD);
    wnd::SetDlgCtrlID(m_cancel, IDC_BT_CANCEL);
    wnd::SetDlgCtrlID(m_kb, IDC_KB);
    wnd::SetDlgCtrlID(m_progress, IDC_PROGRESS);
    wnd::SetDlgCtrlID(m_log, IDC_LOG);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("File type:", this), 0, 0);
    grid->addWidget(m_type, 0, 1, 1, 2);
    grid->addWidget(m_pathLabel, 1, 0);
    grid->addWidget(m_path, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_kb);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_load);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(progressRow);
    layout->addWidget(m_log, 1);
    layout->addLayout(buttons);

    // Both timers lead to OnTimer; ShowEngine keeps at most one of them running, the one matching
    // the engine's TimerId.
    m_readTimer = new QTimer(this);
    m_writeTimer = new QTimer(this);
    connect(m_readTimer, &QTimer::timeout, this, [this] { OnTimer(); });
    connect(m_writeTimer, &QTimer::timeout, this, [this] { OnTimer(); });
    connect(m_load, &QPushButton::clicked, this, [this] { OnBnClickedBtLoad(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBnClickedBrowse(); });
    // A new type may clear a path whose extension no longer fits it.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { OnCbnSelchangeFileType(); });
    connect(m_path, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    m_load->setDefault(true);
    // With no path yet, this leaves Load disabled until a file is given.
    UpdateControls();
}

CDlgDownloadTerminal::~CDlgDownloadTerminal()
{
    // The dialog goes while a run goes (the program ends on a signal): a sector already erased
    // gets the rest of the table, or is written back, within a bound; what it loses goes to
    // the log.
    const download::ExitReport report = m_engine.FinishForExit(download::kExitBound);
    // Pages lost raise the record to an error; otherwise it is a warning.
    if (!report.text.empty())
        CORVEL_LOG(report.pagesLost ? OL_ERROR : OL_WARNING, 1, L"DlgDownloadTerminal",
                   "CDlgDownloadTerminal::~CDlgDownloadTerminal", L"%s", report.text.c_str());
    // SetLoading will not run again, so a channel still held for the upload is released here.
    if (m_loading)
        m_pLink->m_ChannelOwner.Release(ChannelUser::Upload);
    // The listener hears the end only if it heard the start.
    if (m_loading && m_loadingListener)
        m_loadingListener(false);
}

int CDlgDownloadTerminal::SelectedType() const
{
    // Gives -1 when nothing is selected, which Browse refuses as an undefined type.
    return m_type->currentIndex() < 0 ? -1 : m_type->currentData().toInt();
}

// Locks the type, path, browse and load controls while a run goes, and shows the KB text and
// progress only during a run with a type and path. For example, running with a path: only Cancel,
// the KB field and the bar stay enabled.
void CDlgDownloadTerminal::UpdateControls()
{
    const bool running = m_engine.Running();
    const bool selected = m_type->currentIndex() >= 0;
    const bool hasPath = !m_path->text().isEmpty();
    m_type->setEnabled(!running);
    m_pathLabel->setEnabled(selected);
    m_path->setEnabled(selected && !running);
    m_browse->setEnabled(selected && !running);
    m_load->setEnabled(selected && hasPath && !running);
    // A stop that writes back the kept half runs to its end, unless the camera does not take it.
    m_cancel->setEnabled(!m_engine.Stopping() || m_engine.Retrying());
    m_kb->setEnabled(selected && hasPath && running);
    m_progress->setEnabled(selected && hasPath && running);
}

void CDlgDownloadTerminal::SetLoading(bool loading)
{
    // ShowEngine calls this on every tick, so the guard keeps Acquire and Release paired and the
    // listener told only on a change.
    if (loading == m_loading)
        return;
    m_loading = loading;
    // No other user reaches the camera between the flash steps.
    if (loading)
        m_pLink->m_ChannelOwner.Acquire(ChannelUser::Upload);
    else
        m_pLink->m_ChannelOwner.Release(ChannelUser::Upload);
    if (m_loadingListener)
        m_loadingListener(loading);
}

void CDlgDownloadTerminal::ShowEngine()
{
    const QString log = QString::fromStdString(m_engine.Log());
    // The text is replaced only when it changed, so a tick that adds nothing keeps the operator's
    // scroll position; new text scrolls to the bottom.
    if (m_log->toPlainText() != log) {
        m_log->setPlainText(log);
        m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
    }
    m_kb->setText(QString::fromStdString(m_engine.KbText()));
    // The range is at least 0..1 and the value is clamped into it. For example, ProgressMax 0 and
    // ProgressPos 0 give range 0..1 with value 0, never a busy bar.
    m_progress->setRange(0, std::max(1, m_engine.ProgressMax()));
    m_progress->setValue(std::min(m_engine.ProgressPos(), std::max(1, m_engine.ProgressMax())));

    // While paused, id 0 matches neither timer, so both stop. A running timer is restarted only
    // when its period changed, so a tick's wait is not reset on every call.
    const int id = m_paused ? 0 : m_engine.TimerId();
    QTimer* wanted = id == download::kReadTimerId ? m_readTimer : id == download::kWriteTimerId ? m_writeTimer : nullptr;
    for (QTimer* timer : {m_readTimer, m_writeTimer}) {
        if (timer != wanted)
            timer->stop();
        else if (!timer->isActive() || timer->interval() != m_engine.TimerPeriodMs())
            timer->start(m_engine.TimerPeriodMs());
    }
    // The channel is held exactly while the engine reports a run.
    SetLoading(m_engine.Running());
    UpdateControls();
    // A close deferred by MayClose happens on the first refresh after the run ends.
    if (m_closeWhenIdle && !m_engine.Running())
        CloseAfterStop();
}

// Does nothing during a run. TypeUndefined and BadExtension return at once; every other result
// reaches ShowEngine, so the engine's log shows the outcome.
void CDlgDownloadTerminal::OnBnClickedBtLoad()
{
    if (m_engine.Running())
        return;
    const int type = SelectedType();
    const std::string path = m_path->text().toStdString();
    const download::StartResult result = m_engine.Start(type, path, m_largeSensor);
    switch (result) {
    case download::StartResult::TypeUndefined:
        wnd::ShowMessageBox("FileType undefined", QString(), wnd::MB_OK, this);
        return;
    case download::StartResult::BadExtension:
        wnd::ShowMessageBox("File extension incorrected", QString(), wnd::MB_OK, this);
        return;
    case download::StartResult::CannotOpen:
        wnd::ShowMessageBox(QString("File <%1> cannot be open").arg(QString::fromStdString(path)), QString(), wnd::MB_OK, this);
        break;
    case download::StartResult::TooLarge:
        // The byte limit is divided down to whole megabytes; integer division drops any remainder.
        wnd::ShowMessageBox(QString("File <%1> is too large to upload (more than %2 MB)")
                                .arg(QString::fromStdString(path))
                                .arg(download::kMaxFileBytes / (1024 * 1024)),
                            QString(), wnd::MB_OK, this);
        break;
    case download::StartResult::DoesNotExist:
        wnd::ShowMessageBox(QString("File <%1> does not exist").arg(QString::fromStdString(path)), QString(), wnd::MB_OK, this);
        break;
    default:
        break;
    }
    // A table without pixels empties its space: asked before anything is sent.
    if (result == download::StartResult::Started && m_engine.EmptiesSpace() &&
        wnd::ShowMessageBox(QString("The file holds no pixels: the %1 will be emptied. Go on?").arg(m_type->currentText()),
                            QString(), wnd::MB_YESNO | wnd::MB_ICONQUESTION, this) != wnd::IDYES)
        m_engine.Cancel();
    ShowEngine();
}

// A tick that arrives while a question box is open does nothing, so the run stands still until it
// is answered.
void CDlgDownloadTerminal::OnTimer()
{
    if (m_paused)
        return;
    m_engine.Tick();
    ShowEngine();
    // The note is shown after ShowEngine, so the widgets behind the box are already current.
    if (m_engine.TakeResetNote())
        wnd::ShowMessageBox(download::UploadEngine::kResetNote, QString(), wnd::MB_OK, this);
}

// During a run this only stops the engine and leaves the dialog open; when idle it closes the
// dialog with an accepted result.
void CDlgDownloadTerminal::OnBnClickedCancel()
{
    if (m_engine.Running()) {
        // A stop that waits on a step the camera does not take is given up by a second Cancel;
        // that loses what the step holds: asked first.
        if (m_engine.Stopping() && m_engine.Retrying() && !AskToStop("Give up?"))
            return;
        m_engine.Cancel();
        ShowEngine();
        return;
    }
    // A double click stops and closes at once: the state the run left the sector in is said.
    CloseAfterStop(true);
}

void CDlgDownloadTerminal::OnBnClickedBrowse()
{
    const int type = SelectedType();
    // Anything outside 0..kFileTypeCount-1, including -1 for no selection, is refused.
    if (type < 0 || type >= download::kFileTypeCount) {
        wnd::ShowMessageBox("FileType undefined", QString(), wnd::MB_OK, this);
        return;
    }
    wnd::FileDialogRequest request;
    request.filter = FilterOf(type);
    request.initialName = m_path->text();
    request.parent = this;
    // A cancelled dialog, or one that returns an empty name, keeps the old path.
    if (const std::optional<QString> file = wnd::ShowFileDialog(request); file && !file->isEmpty())
        m_path->setText(*file);
    m_progress->setValue(0);
    UpdateControls();
}

// A path that does not fit the new type is cleared along with its KB text; an empty path is left
// alone.
void CDlgDownloadTerminal::OnCbnSelchangeFileType()
{
    m_progress->setValue(0);
    const std::string path = m_path->text().toStdString();
    if (!path.empty() && !download::PathFitsType(path, SelectedType())) {
        m_path->clear();
        m_kb->clear();
    }
    UpdateControls();
}

// Returns true only when no run goes; in every other case it returns false, and the dialog is
// closed here through CloseAfterStop or later through m_closeWhenIdle. A stop already running
// without a retry is simply waited for. Otherwise the operator is asked, and "Yes" cancels the
// run.
bool CDlgDownloadTerminal::MayClose()
{
    if (!m_engine.Running())
        return true;
    if (m_engine.Stopping() && !m_engine.Retrying()) {
        m_closeWhenIdle = true;
        return false;
    }
    if (!AskToStop("Stop it and close the Download Terminal?"))
        return false;
    m_engine.Cancel();
    // The erase the camera does not answer: the stop would wait on it; "Yes" gives it up.
    if (m_engine.Retrying())
        m_engine.Cancel();
    if (m_engine.Running()) {
        // The kept half is being written back; the dialog closes when it is done.
        m_closeWhenIdle = true;
        ShowEngine();
        return false;
    }
    // Closed here, once: a close that was waiting for the stop would close (and tell) as well.
    m_closeWhenIdle = false;
    ShowEngine();
    CloseAfterStop();
    return false;
}

// m_paused makes ShowEngine stop both timers and OnTimer skip ticks; after the answer, ShowEngine
// starts the wanted timer again.
bool CDlgDownloadTerminal::AskToStop(const char* question)
{
    // The run stands still while the operator reads the question.
    m_paused = true;
    ShowEngine();
    const std::string text = "An upload is running. " + m_engine.StopConsequence() + "\n\n" + question;
    const int answer = wnd::ShowMessageBox(QString::fromStdString(text), QString(), wnd::MB_YESNO | wnd::MB_ICONQUESTION, this);
    m_paused = false;
    ShowEngine();
    return answer == wnd::IDYES;
}

// Clears the pending close first, so this runs once. The sector warning takes precedence; the
// modes text is shown only when no sector state is reported. accepted picks accept over reject as
// the dialog's result.
void CDlgDownloadTerminal::CloseAfterStop(bool accepted)
{
    m_closeWhenIdle = false;
    // The log goes with the dialog: a sector that no longer holds what it did, or a camera a
    // register file may have left in supervisor mode, is said in a box.
    if (m_engine.SectorTouched() && !m_engine.SectorState().empty())
        wnd::ShowMessageBox(QString::fromStdString(m_engine.SectorState()), QString(), wnd::MB_OK | wnd::MB_ICONWARNING,
                            this);
    else if (const std::string left = m_engine.ModesLeftOpenText(); !left.empty())
        wnd::ShowMessageBox(QString::fromStdString(left), QString(), wnd::MB_OK | wnd::MB_ICONWARNING, this);
    if (accepted)
        QDialog::accept();
    else
        QDialog::reject();
}

// Escape and the window's close button reach the dialog through reject, so both pass MayClose's
// questions before the dialog ends.
void CDlgDownloadTerminal::reject()
{
    if (MayClose())
        CloseAfterStop(false);
}
