/*
 * Drives a camera flash upload or a register-file replay as a state machine that advances one
 * small step per Tick, so a window timer (its period in m_periodMs, its id from TimerId) or
 * FinishForExit can run it without blocking. Start parses the file and picks the first state.
 * Defect tables then go Reading → Erasing → Writing, other tables Erasing → Writing, and register
 * files Replaying → Closing. Stops and failures go through Cancel, PageFailed and StartRestore
 * into WritingBack, which re-programs pages held only in memory, and every run ends in
 * EndWithState or Stop. The fields m_eraseSent, m_erased, m_programmed, m_restoring and m_stopping
 * are read by DescribeSector, StopConsequence and FinishForExit to tell the operator what the
 * sector holds at any moment.
 */
#include "tools/UploadEngine.h"

#include "camera/CameraLink.h"
#include "camera/RegisterProtocol.h"
#include "camera/ValueCoder.h"
#include "tools/DownloadParsers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace download {

namespace {

// Formats into a 512-byte buffer; vsnprintf cuts longer text to its first 511 characters and
// always ends it, so the returned string is never longer than that.
std::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

// A null clock falls back to the default clock for the engine's own timing, while m_flash receives
// the clock argument as given, null included.
UploadEngine::UploadEngine(CCameraLink& link, platform::IClock* clock)
    : m_link(link), m_clock(clock ? clock : &platform::DefaultClock()), m_flash(link, clock)
{
}

// Runs the upload to an end within the bound when the program quits. It cancels first when no
// erase was sent, then ticks in a loop, sleeping only while retrying. It returns the text to show
// and whether programmed pages may be missing.
ExitReport UploadEngine::FinishForExit(std::chrono::milliseconds bound)
{
    if (!Running())
        return {};
    // Nothing erased yet: the sector keeps what it holds (a replay takes its closing lines).
    if (!m_eraseSent)
        Cancel();
    // The deadline is fixed once, so retries and ticks together share the whole bound rather than
    // each getting their own.
    const platform::IClock::TimePoint deadline = m_clock->Now() + bound;
    while (Running()) {
        if (m_clock->Now() >= deadline) {
            // Past the deadline a register replay stops without sending its closing lines, and a
            // table run ends leaving supervisor mode with the sector described as the engine last
            // knew it.
            Add(Format("\nThe program ends: the run is stopped after %lld s.\r\n",
                       static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(bound).count())));
            if (m_type == kRgs)
                Stop(false);
            else
                EndWithState("", true);
            break;
        }
        // A step the camera did not take is tried again after the retry period, as the window
        // does, until the bound.
        if (Retrying())
            m_clock->SleepFor(std::min(std::chrono::milliseconds(kRetryMs),
                                       std::chrono::ceil<std::chrono::milliseconds>(deadline - m_clock->Now())));
        // A sleep may reach the deadline, so the deadline is checked again before the tick;
        // otherwise one more camera step would run after the bound.
        if (m_clock->Now() < deadline)
            Tick();
    }
    // A replay touches no flash, so it has nothing to report on exit.
    if (m_type == kRgs)
        return {};
    // Nothing erased: the flash is as it was, but a camera left in supervisor mode is said.
    if (!m_eraseSent)
        return {m_inSupervisor ? Format("The program ended during an upload to %s: %s", flash::SectorName(m_target.sector),
                                        m_sectorState.c_str())
                               : std::string(),
                false};
    // For example, if m_erased is true and m_programmed is {true, true, false}, pagesLost is true
    // and the text describes the sector as partly programmed.
    ExitReport report;
    report.pagesLost = !m_erased || std::find(m_programmed.begin(), m_programmed.end(), false) != m_programmed.end();
    if (report.pagesLost || m_restoring)
        report.text = Format("The program ended during an upload to %s: %s", flash::SectorName(m_target.sector),
                             DescribeSector().c_str());
    return report;
}

// Idle needs no timer. Only the read phase uses the read timer; erase, write, write-back, replay
// and closing all share the write timer.
int UploadEngine::TimerId() const
{
    switch (m_state) {
    case UploadState::Idle: return 0;
    case UploadState::Reading: return kReadTimerId;
    default: return kWriteTimerId;
    }
}

// Read-and-clear: the flag is set only when a replay reaches its last command, so a caller sees
// each finished replay once.
bool UploadEngine::TakeResetNote()
{
    const bool note = m_resetNote;
    m_resetNote = false;
    return note;
}

void UploadEngine::Trace(const char* op, const std::string& text)
{
    if (m_trace)
        m_trace(op, text);
}

// For example, 0.5 done of a 2 KB total gives "0.50KB / 2.00KB".
void UploadEngine::SetKb(double done) { m_kbText = Format("%.2fKB / %.2fKB", done, m_kbTotal); }

// Returns Started without touching anything when a run is already going. Otherwise it resets every
// per-run field before parsing, so nothing from a previous run, such as programmed pages or open
// modes, can leak into this one.
StartResult UploadEngine::Start(int type, const std::string& path, bool largeSensor)
{
    if (Running())
        return StartResult::Started;
    const auto target = TargetFor(type, largeSensor);
    if (!target)
        return StartResult::TypeUndefined;
    if (!PathFitsType(path, type))
        return StartResult::BadExtension;
    m_type = type;
    m_path = path;
    m_target = *target;
    m_log.clear();
    m_kbText.clear();
    m_image = FlashImage{};
    m_commands.clear();
    m_phaseStarted = false;
    m_eraseSent = m_erased = m_stopping = false;
    m_stopClosing.clear();
    m_stopLeavesSupervisor = false;
    m_programmed.clear();
    m_writeBack.clear();
    m_writeBackNext = 0;
    m_retrying = false;
    m_sectorState.clear();
    m_emptiesSpace = false;
    m_inSupervisor = false;
    m_failures = 0;
    m_modes = {};
    m_closeAttempts = 0;
    m_command = 0;
    m_byteIndex = 0;
    m_pageTries = 0;
    m_restoring = m_eraseAgain = false;
    // A defect table reads the whole sector first: the half it keeps, and the half it replaces,
    // so that a table that cannot be written leaves the sector as it was.
    m_page = 0;
    // Only defect types keep the old sector in m_oldBytes; for other types the buffer stays empty
    // and is never read.
    m_lastPage = m_target.writePages;
    m_oldBytes.assign(IsDefectType(type) ? m_target.bufferLength : 0, 0);
    // The bar counts the pages of the running phase: a read-back that starts at page 128 starts empty.
    m_progressMax = m_lastPage - m_page;
    m_progressPos = 0;

    // A file that cannot be loaded reports DoesNotExist for register files and CannotOpen for
    // tables; tooLarge separates an oversize file from one that could not be read.
    bool tooLarge = false;
    const std::optional<std::string> bytes = LoadFileBytes(path, &tooLarge);
    if (!bytes) {
        if (tooLarge) {
            Add(Format("The file is too large: an upload file holds at most %u MB.\r\n",
                       static_cast<unsigned>(kMaxFileBytes / (1024 * 1024))));
            return StartResult::TooLarge;
        }
        Add(kParseErrorText);
        return type == kRgs ? StartResult::DoesNotExist : StartResult::CannotOpen;
    }
    if (type == kRgs) {
        // A register file is progressed by bytes: m_byteCount sums the command lengths, and
        // m_kbTotal is that sum in KB.
        auto parsed = ParseRegisterFile(*bytes);
        if (!parsed.ok()) {
            Add(kParseErrorText);
            Add("\n" + parsed.error().Message());
            return StartResult::ParseFailed;
        }
        m_commands = std::move(parsed.value());
        m_byteCount = 0;
        for (const RegisterCommand& c : m_commands)
            m_byteCount += c.length;
        m_kbTotal = m_byteCount / 1024.0;
    } else {
        auto parsed = ParseTableFile(type, *bytes, largeSensor);
        if (!parsed.ok()) {
            Add(kParseErrorText);
            Add("\n" + parsed.error().Message());
            return StartResult::ParseFailed;
        }
        m_image = std::move(parsed.value());
        // m_emptiesSpace is true when the first half of the buffer, counted from dataFrom in the
        // parsed image, holds only zero bytes.
        if (IsDefectType(type)) {
            const auto from = m_image.bytes.begin() + m_target.dataFrom;
            m_emptiesSpace = std::all_of(from, from + m_target.bufferLength / 2, [](std::uint8_t b) { return b == 0; });
        }
        if (type == kAfe)
            m_lastPage = PagesToWrite(type, m_target, m_image);
        // Each page counts as 0.25 KB, so for example 64 pages make a total of 16.00KB.
        m_kbTotal = (m_lastPage - m_page) * 0.25;
    }
    SetKb(0);
    m_periodMs = kTickMs;
    // Defect tables start by reading the sector. Register files start replaying, and the other
    // tables go straight to the erase.
    if (IsDefectType(type)) {
        m_state = UploadState::Reading;
    } else {
        Trace("OnBnClickedBtLoad", "Set Timer m_bLoad = 1");
        m_state = type == kRgs ? UploadState::Replaying : UploadState::Erasing;
    }
    return StartResult::Started;
}

// Performs one step of the current phase; each step function moves m_state on itself when its
// phase ends.
void UploadEngine::Tick()
{
    switch (m_state) {
    case UploadState::Idle: break;
    case UploadState::Reading: ReadPage(); break;
    case UploadState::Erasing: EraseSector(); break;
    case UploadState::Writing: WritePage(); break;
    case UploadState::WritingBack: WriteBackPage(); break;
    case UploadState::Replaying: ReplayCommand(); break;
    case UploadState::Closing: CloseModes(); break;
    }
}

// The range is half-open: pages from readBackFirst up to but not including readBackEnd, and only
// for defect types.
bool UploadEngine::IsKeptPage(int page) const
{
    return IsDefectType(m_type) && page >= m_target.readBackFirst && page < m_target.readBackEnd;
}

// Shows the inclusive last page; for example, readBackFirst 128 and readBackEnd 256 give "pages
// 128-255".
std::string UploadEngine::KeptPagesText() const
{
    return Format("pages %d-%d", m_target.readBackFirst, m_target.readBackEnd - 1);
}


// Describes the sector in three stages: no erase sent, erase sent but not known finished, and
// erase finished, where the unprogrammed entries of m_programmed are the erased pages.
std::string UploadEngine::DescribeSector() const
{
    const char* sector = flash::SectorName(m_target.sector);
    if (!m_eraseSent)
        return Format("%s is unchanged: nothing was erased.", sector);
    // The inner Format's temporary string lives until the end of the full expression, so its
    // c_str() stays valid while the outer Format runs.
    if (!m_erased)
        return Format("%s may be partly erased: the erase did not finish, its content is undefined (pages 0-%d).%s",
                      sector, m_target.writePages - 1,
                      !IsDefectType(m_type) ? ""
                      : m_restoring
                          ? " What it held, read before the erase (both halves), is lost with it; the new table did not go in."
                          : Format(" The half read back to keep (%s) is lost with it.", KeptPagesText().c_str()).c_str());
    std::vector<int> erased, keptLost;
    for (int p = 0; p < static_cast<int>(m_programmed.size()); ++p) {
        if (m_programmed[static_cast<std::size_t>(p)])
            continue;
        erased.push_back(p);
        if (IsKeptPage(p))
            keptLost.push_back(p);
    }
    if (m_restoring) {
        if (erased.empty())
            return Format("%s is written back as it was: the new table did not go in.", sector);
        return Format("%s is left partly written back: pages %s are erased and lose what they held; the new table did "
                      "not go in.",
                      sector, flash::PageRanges(erased).c_str());
    }
    if (erased.empty())
        return Format("%s is programmed in full.", sector);
    // When every entry of m_programmed is false, the sector reads as left erased rather than as a
    // list of every page.
    std::string text = erased.size() == m_programmed.size()
                           ? Format("%s is left erased: no page was programmed.", sector)
                           : Format("%s is left partly programmed: pages %s are erased.", sector, flash::PageRanges(erased).c_str());
    if (IsDefectType(m_type)) {
        text += keptLost.empty()
                    ? Format(" The half read back to keep (%s) is programmed again as it was.", KeptPagesText().c_str())
                    : Format(" Of the half read back to keep (%s), pages %s are lost.", KeptPagesText().c_str(),
                             flash::PageRanges(keptLost).c_str());
    }
    return text;
}

// Tells the operator what a stop would do right now. The checks go from the most specific state to
// the least: replay, closing, erase retry, write-back retry, no erase sent, erased.
std::string UploadEngine::StopConsequence() const
{
    if (!Running())
        return {};
    const char* sector = flash::SectorName(m_target.sector);
    if (m_state == UploadState::Replaying)
        return "The register commands not yet sent are left out.";
    if (m_state == UploadState::Closing)
        return Format("The camera does not take the lines that take it back to normal mode. Stopping now may leave "
                      "it %s.",
                      rgs::OpenModesText(m_modes));
    if (Retrying() && m_state == UploadState::Erasing) {
        std::string text = Format("%s may be partly erased: the erase does not go through (%s).", sector,
                                  m_flash.LastError().c_str());
        if (IsDefectType(m_type))
            text += m_restoring ? std::string(" Stopping now loses what the sector held (both halves), read before the "
                                              "erase and held only here.")
                                : Format(" Stopping now loses the half read back to keep (%s), held only here.",
                                         KeptPagesText().c_str());
        return text;
    }
    if (Retrying()) {
        // The pages still to write back are those from m_writeBackNext to the end of m_writeBack.
        const std::vector<int> left(m_writeBack.begin() + static_cast<std::ptrdiff_t>(m_writeBackNext), m_writeBack.end());
        if (m_restoring)
            return Format("%s is being written back as it was read, and the camera does not take pages %s back (%s). "
                          "Stopping now loses them.",
                          sector, flash::PageRanges(left).c_str(), m_flash.LastError().c_str());
        return Format("%s is erased, and the camera does not take the half read back to keep (%s) back: pages %s are "
                      "not written yet (%s). Stopping now loses them.",
                      sector, KeptPagesText().c_str(), flash::PageRanges(left).c_str(), m_flash.LastError().c_str());
    }
    if (!m_eraseSent)
        return Format("Nothing is erased yet: %s stays as it is.", sector);
    if (IsDefectType(m_type))
        return Format("%s is erased. Stopping now programs again the half read back to keep (%s) and leaves the "
                      "pages of the file not yet written erased.",
                      sector, KeptPagesText().c_str());
    return Format("%s is erased. Stopping now leaves the pages not yet written erased.", sector);
}

// m_inSupervisor is set only when the camera took the mode, so SupervisorNote never tries to leave
// a mode that was never entered.
bool UploadEngine::EnterSupervisor()
{
    if (!m_flash.SetSupervisorMode(true))
        return false;
    m_inSupervisor = true;
    return true;
}

// The returned text begins with a space so it can follow the sector sentence; an empty result
// means there is nothing to say. With leave set, a successful exit clears the flag.
std::string UploadEngine::SupervisorNote(bool leave)
{
    if (!m_inSupervisor)
        return {};
    if (!leave)
        return " The camera is left in supervisor mode.";
    if (m_flash.SetSupervisorMode(false)) {
        m_inSupervisor = false;
        return {};
    }
    return " Leaving supervisor mode failed (" + m_flash.LastError() + "): the camera may still be in supervisor mode.";
}

// The sector state is kept in m_sectorState as well as logged, because FinishForExit reports it
// later. Stop(false) is used because SupervisorNote has already handled leaving the mode.
void UploadEngine::EndWithState(const std::string& closing, bool leaveSupervisor)
{
    Add(closing);
    m_sectorState = DescribeSector() + SupervisorNote(leaveSupervisor);
    Add(m_sectorState + "\r\n");
    Trace("LoadData2Camera", m_sectorState);
    m_progressPos = 0;
    Stop(false);
}

// Collects the kept-half pages that are not programmed. With none it ends at once; otherwise it
// moves to WritingBack and stores the closing text and supervisor choice for EndWithState to use
// when the last page is back.
void UploadEngine::WriteBackOrStop(const std::string& closing, bool leaveSupervisor)
{
    m_writeBack.clear();
    m_writeBackNext = 0;
    SetRetrying(false);
    for (int p = 0; p < static_cast<int>(m_programmed.size()); ++p)
        if (!m_programmed[static_cast<std::size_t>(p)] && IsKeptPage(p))
            m_writeBack.push_back(p);
    if (m_writeBack.empty()) {
        EndWithState(closing, leaveSupervisor);
        return;
    }
    Add(Format("Writing back %d pages read to keep (%s) to %s...\r\n", static_cast<int>(m_writeBack.size()),
               flash::PageRanges(m_writeBack).c_str(), flash::SectorName(m_target.sector)));
    // m_stopping marks the stop as under way, so a further Cancel only gives up a retry and does
    // not start a second stop.
    m_stopping = true;
    m_stopClosing = closing;
    m_stopLeavesSupervisor = leaveSupervisor;
    m_state = UploadState::WritingBack;
    m_periodMs = kTickMs;
    m_progressMax = static_cast<int>(m_writeBack.size());
    m_progressPos = 0;
}

// The order of the branches matters. During a stop, a Cancel that is not retrying does nothing. A
// replay closes its modes. With no erase sent, which includes the whole read phase, the run just
// ends. During an erase the stop waits for the erase to finish. After the erase, the kept half is
// written back.
void UploadEngine::Cancel()
{
    if (!Running())
        return;
    if (m_stopping) {
        // A second stop gives up only an erase, a write-back or closing lines the camera does not take.
        if (Retrying() && m_state == UploadState::Closing) {
            Add(rgs::ClosingRefusedText(m_modes) + "\r\n");
            Stop(false);
        } else if (Retrying()) {
            const bool erasing = m_state == UploadState::Erasing;
            Add(erasing ? "The erase is given up.\r\n" : "Writing back is given up.\r\n");
            EndWithState(erasing ? "\nOperation was aborted\r\n" : m_stopClosing, true);
        }
        return;
    }
    if (m_type == kRgs) {
        m_progressPos = 0;
        EndReplay("\nOperation was aborted", false);
        return;
    }
    if (!m_eraseSent) {
        // Nothing erased yet: the sector keeps what it holds.
        m_state = UploadState::Idle;
        m_periodMs = 0;
        m_progressPos = 0;
        m_phaseStarted = false;
        Add("\nOperation was aborted");
        m_sectorState = DescribeSector() + SupervisorNote(false);
        Add("\r\n" + m_sectorState + "\r\n");
        return;
    }
    if (m_state == UploadState::Erasing) {
        // The erase runs to its end; the kept half is written back after it.
        Add("\nStopping once the erase is done...\r\n");
        // EraseSector sees this flag once the erase completes and then calls WriteBackOrStop.
        m_stopping = true;
        return;
    }
    WriteBackOrStop("\nOperation was aborted\r\n", false);
}

// The timer period follows the flag: kRetryMs while retrying, otherwise kTickMs.
void UploadEngine::SetRetrying(bool retrying)
{
    m_retrying = retrying;
    m_periodMs = retrying ? kRetryMs : kTickMs;
}

// Resets the run to Idle with no timer. Leaving supervisor mode, when asked, is attempted without
// checking the result.
void UploadEngine::Stop(bool leaveSupervisor)
{
    m_state = UploadState::Idle;
    m_periodMs = 0;
    m_phaseStarted = false;
    m_stopping = false;
    if (leaveSupervisor)
        m_flash.SetSupervisorMode(false);
}

// Reads one page into m_oldBytes per tick. The first tick enters supervisor mode, and a failed
// read ends the run leaving that mode.
void UploadEngine::ReadPage()
{
    const char* sector = flash::SectorName(m_target.sector);
    if (m_page < m_lastPage) {
        if (!m_phaseStarted) {
            if (!EnterSupervisor()) {
                Add("Error on SetSupervisorMode\r\n\r\n");
                EndWithState(m_flash.LastError() + ".\r\n", false);
                return;
            }
            Add(Format("Reading of %d pages from %s...\r\n\r\n", m_lastPage - m_page, sector));
            m_phaseStarted = true;
        }
        const int p = m_page;
        // The flash offset is the page's place within a 256-page window, so page 130 reads at
        // offset 130 × kPageSize, while its place in m_oldBytes stays p × kPageSize.
        const std::uint32_t offset = static_cast<std::uint32_t>(p % 256) * kPageSize;
        if (!m_flash.ReadFlashWords(m_target.sector, m_oldBytes.data() + static_cast<std::size_t>(p) * kPageSize, offset,
                                    offset + kPageSize)) {
            Trace("ReadPages", "Kill ReadPages. Read Error");
            EndWithState(Format("Reading page #%d failed: %s. Operation aborted.\r\n", p, m_flash.LastError().c_str()),
                         true);
            return;
        }
        Add(Format("Data has been read from page #%d\r\n", p));
        m_page = p + 1;
        // For example, with 256 pages and a 64 KB total, finishing page 0 shows 64 − 255 × 0.25 =
        // 0.25 KB done.
        SetKb(m_kbTotal - (m_lastPage - p - 1) * 0.25);
        m_progressPos = m_page;
    }
    if (m_page >= m_lastPage) {
        // The new image keeps the half read back to keep as the camera held it.
        const auto from = static_cast<std::ptrdiff_t>(m_target.readBackFirst) * kPageSize;
        const auto to = static_cast<std::ptrdiff_t>(m_target.readBackEnd) * kPageSize;
        // Overwrites the kept range of the parsed image with the bytes just read. Later writes and
        // write-backs from m_image therefore put those pages back unchanged.
        std::copy(m_oldBytes.begin() + from, m_oldBytes.begin() + to, m_image.bytes.begin() + from);
        Trace("ReadPages", "Set Timer m_bLoad = 1");
        m_phaseStarted = false;
        Add("Reading is done\r\n\r\n");
        m_state = UploadState::Erasing;
        m_periodMs = kTickAfterReadMs;
    }
}

// Sends the erase when it was never sent, when retrying, or when a restore asks for it again; then
// makes one progress poll per tick. Failures fall into three cases: end the run, restore from what
// was read, or retry until it goes through or is given up.
void UploadEngine::EraseSector()
{
    const char* sector = flash::SectorName(m_target.sector);
    bool failed = false;
    // After a lost answer the erase is sent again: the camera may have restarted meanwhile.
    if (!m_eraseSent || m_retrying || m_eraseAgain) {
        if (!m_eraseSent)
            Add(Format("Erasing %s before programming...\r\n\r\n", sector));
        // m_eraseAgain is consumed here, so a restore sends its second erase only once unless a
        // retry follows.
        m_eraseAgain = false;
        if (!EnterSupervisor()) {
            failed = true;
        } else {
            const bool first = !m_eraseSent;
            // From here on the sector may have lost its content, even when the command fails.
            m_eraseSent = true;
            failed = !m_flash.StartErase(m_target.sector);
            // A first erase the camera answered with a refusal was not carried out.
            if (failed && first && !m_flash.NoAnswer())
                m_eraseSent = false;
        }
    }
    if (!failed) {
        // One status poll per tick, so the window keeps repainting through a long erase.
        const flash::FlashAccess::EraseProgress progress = m_flash.PollErase();
        failed = progress == flash::FlashAccess::EraseProgress::Failed;
        if (!failed && m_retrying) {
            SetRetrying(false);
            Add("The camera answers again.\r\n");
        }
        // A late erase only warns and keeps polling; the limits in the message come from the flash
        // module's poll constants.
        if (progress == flash::FlashAccess::EraseProgress::Late) {
            Add(Format("Erasing %s takes longer than %d s: still waiting up to %d s more. %s\r\n", sector,
                       flash::kErasePollLimit * flash::kErasePollIntervalMs / 1000,
                       flash::kEraseGracePolls * flash::kErasePollIntervalMs / 1000,
                       IsDefectType(m_type)
                           ? Format("If it does not end, the half read back to keep (%s), held only here, may be lost.",
                                    KeptPagesText().c_str())
                                 .c_str()
                           : "If it does not end, the sector's content is undefined."));
            return;
        }
        if (progress == flash::FlashAccess::EraseProgress::Busy)
            return;
    }
    if (failed) {
        const std::string cause = m_flash.LastError();
        // Nothing erased (the supervisor step or the first erase refused), or nothing of the
        // sector held here (no defect table): the run ends with the sector as the erase left it.
        if (!m_eraseSent || (m_flash.FlashFault() && !IsDefectType(m_type))) {
            Trace("EraseSectors", "Kill EraseSectors. Erase Error");
            Add(Format("Error in %s Erase\r\n\r\n", sector));
            EndWithState(cause + ".\r\n", true);
            return;
        }
        if (m_flash.FlashFault() && !m_restoring) {
            // The erase stopped part-way (a failure bit, or busy past its time): the sector goes
            // back to what was read from it, both halves.
            Trace("EraseSectors", "Kill EraseSectors. Erase Error");
            Add(Format("Error in %s Erase\r\n\r\n%s. The sector may be partly erased: it is erased again and written "
                       "back as it was read (pages 0-%d).\r\n",
                       sector, cause.c_str(), static_cast<int>(m_oldBytes.size() / kPageSize) - 1));
            StartRestore();
            return;
        }
        // What the camera did with the erase is unknown (no answer, a refusal after the erase
        // went), or the erase back to the old sector failed, and what was read is held only
        // here: the erase is tried again until it goes through, or a stop gives it up.
        if (!m_retrying) {
            Add(Format("Erasing %s: %s. Trying again every %d s until it %s, or the operator gives up.\r\n", sector,
                       cause.c_str(), kRetryMs / 1000, m_flash.NoAnswer() ? "answers" : "goes through"));
            SetRetrying(true);
        }
        return;
    }
    // m_erased is set only after a completed poll; until then DescribeSector treats the sector as
    // possibly partly erased.
    m_erased = true;
    if (m_restoring) {
        // Every page goes back as it was read.
        Add(Format("%s is erased again\r\n", sector));
        // During a restore, every page read before the erase is written back, so m_writeBack lists
        // pages 0 through the last page of m_oldBytes.
        m_programmed.assign(m_oldBytes.size() / kPageSize, false);
        m_writeBack.clear();
        for (int p = 0; p < static_cast<int>(m_programmed.size()); ++p)
            m_writeBack.push_back(p);
        m_writeBackNext = 0;
        m_state = UploadState::WritingBack;
        m_progressMax = static_cast<int>(m_writeBack.size());
        m_progressPos = 0;
        return;
    }
    m_page = 0;
    // The page count is computed again from the image, and m_programmed is sized to it, because
    // DescribeSector and FinishForExit rely on that vector matching the pages written.
    m_lastPage = PagesToWrite(m_type, m_target, m_image);
    m_programmed.assign(static_cast<std::size_t>(m_lastPage), false);
    m_kbTotal = m_lastPage * 0.25;
    m_progressMax = m_lastPage;
    m_progressPos = 0;
    Add(Format("%s is erased\r\n\r\n", sector));
    m_state = UploadState::Writing;
    // A Cancel received during the erase takes effect only now that the sector is known to be
    // erased.
    if (m_stopping) {
        m_stopping = false;
        WriteBackOrStop("\nOperation was aborted\r\n", false);
    }
}

// Opens the log in append mode on each call; if it cannot be opened, the line is dropped without
// an error.
void UploadEngine::AppendWritePages(const std::string& line)
{
    std::ofstream out(m_writePagesFile, std::ios::app | std::ios::binary);
    if (out)
        out << line;
}

// Programs one page per tick from the image. Supervisor mode is entered on page 0 and again after
// any failure. Failures go to PageFailed, which decides between another try, ending the run and a
// restore.
void UploadEngine::WritePage()
{
    const char* sector = flash::SectorName(m_target.sector);
    if (m_page < m_lastPage) {
        const int p = m_page;
        // Supervisor mode again after a failure: the camera may have restarted meanwhile.
        if (p == 0 || m_pageTries > 0) {
            if (!EnterSupervisor()) {
                if (p == 0 && m_pageTries == 0)
                    Add("Error on SetSupervisorMode\r\n\r\n");
                PageFailed(p);
                return;
            }
        }
        if (!m_phaseStarted) {
            Add(Format("Writing of %d pages to %s...\r\n\r\n", m_lastPage, sector));
            m_phaseStarted = true;
        }
        const std::uint8_t* data = m_image.bytes.data() + static_cast<std::size_t>(p) * kPageSize;
        // p % 256 is the page's place within the flash window, matching the offset used by
        // ReadPage.
        if (!m_flash.WriteFlashPage(m_target.sector, p % 256, data)) {
            PageFailed(p);
            return;
        }
        m_pageTries = 0;
        std::string line = Format("sector=%i, page=%i, buffSize=%i, data: ", m_target.sector, p % 256,
                                  static_cast<int>(kPageSize));
        for (int i = 0; i < 16; ++i)
            line += Format("%02X ", data[i]);
        AppendWritePages(line + "...\n");
        Add(Format("Data has been written to page #%d\r\n", p));
        // The page is marked programmed only after the write is confirmed, so DescribeSector lists
        // it as erased until then.
        m_programmed[static_cast<std::size_t>(p)] = true;
        m_page = p + 1;
        SetKb((p + 1) * 0.25);
        m_progressPos = m_page;
    }
    if (m_page >= m_lastPage) {
        Trace("WritePages", "Set Timer m_bLoad = 0");
        Add("Writing is done\r\n\r\n");
        // The note starts with a space meant to follow a sentence; here it stands alone, so the
        // space is dropped.
        if (const std::string note = SupervisorNote(false); !note.empty())
            Add(note.substr(1) + "\r\n");
        Stop(false);
    }
}

// Counts tries for the same page. After the first failure m_pageTries is 1 and the message
// announces try 2 of kPageTries. Once the tries are used up, a non-defect run ends, and a defect
// run restores the old sector.
void UploadEngine::PageFailed(int page)
{
    const std::string cause = m_flash.LastError();
    AppendWritePages(Format("sector=%i, page=%i - write failed\n", m_target.sector, page % 256));
    if (++m_pageTries < kPageTries) {
        // Programming a page again with the same bytes is harmless: flash only clears bits.
        Add(Format("Writing page #%d failed: %s. Trying it again (%d of %d).\r\n", page, cause.c_str(), m_pageTries + 1,
                   kPageTries));
        return;
    }
    m_pageTries = 0;
    Trace("WritePages", "Kill WritePages. Write Error");
    Add(Format("Writing page #%d failed: %s.\r\n", page, cause.c_str()));
    if (!IsDefectType(m_type)) {
        EndWithState("Operation aborted.\r\n", true);
        return;
    }
    // The new table does not go in: the sector goes back to what was read from it, both halves.
    Add(Format("The new table did not go in: %s is erased again and written back as it was read (pages 0-%d).\r\n",
               flash::SectorName(m_target.sector), static_cast<int>(m_programmed.size()) - 1));
    StartRestore();
}

// Sets up an erase of the whole sector followed by a write-back of every page read. m_erased is
// cleared so reports treat the sector as not erased until the new erase finishes, and m_stopping
// is set so Cancel only gives up retries.
void UploadEngine::StartRestore()
{
    m_restoring = true;
    m_erased = false;
    m_eraseAgain = true;
    // Keeps the operator's abort wording if a stop was already requested; otherwise the run ends
    // as a failure.
    m_stopClosing = m_stopping ? "\nOperation was aborted\r\n" : "Operation aborted.\r\n";
    m_stopping = true;
    m_stopLeavesSupervisor = true;
    SetRetrying(false);
    m_state = UploadState::Erasing;
}

// Writes back one page of m_writeBack per tick. During a restore the bytes come from m_oldBytes;
// otherwise they come from the image, whose kept half ReadPage filled from the sector.
void UploadEngine::WriteBackPage()
{
    if (m_writeBackNext < m_writeBack.size()) {
        const int p = m_writeBack[m_writeBackNext];
        const std::vector<std::uint8_t>& source = m_restoring ? m_oldBytes : m_image.bytes;
        const std::uint8_t* data = source.data() + static_cast<std::size_t>(p) * kPageSize;
        // Supervisor mode again after a failure: the camera may have restarted meanwhile.
        const bool enter = m_writeBackNext == 0 || m_retrying;
        // A failed page does not advance m_writeBackNext, so the next tick tries the same page
        // again at the retry period.
        if ((enter && !EnterSupervisor()) || !m_flash.WriteFlashPage(m_target.sector, p % 256, data)) {
            // These pages are held nowhere else: they are tried again until the camera takes
            // them, or the operator gives them up.
            if (!m_retrying) {
                AppendWritePages(Format("sector=%i, page=%i - write failed\n", m_target.sector, p % 256));
                Trace("WritePages", "Kill WritePages. Write Error");
                Add(Format("Writing back page #%d failed: %s. Trying again every %d s; Cancel gives up the pages "
                           "not written back.\r\n",
                           p, m_flash.LastError().c_str(), kRetryMs / 1000));
                SetRetrying(true);
            }
            return;
        }
        if (m_retrying) {
            SetRetrying(false);
            Add("The camera takes the pages again.\r\n");
        }
        m_programmed[static_cast<std::size_t>(p)] = true;
        Add(Format("Data has been written back to page #%d\r\n", p));
        m_progressPos = static_cast<int>(++m_writeBackNext);
    }
    // Runs in the same tick as the last page, so the run ends as soon as the final page is back.
    if (m_writeBackNext >= m_writeBack.size())
        EndWithState(m_stopClosing, m_stopLeavesSupervisor);
}

// Sends one register command per tick. An ACK resets the failure count. Any other answer adds a
// failure: a non-ACK reply with result 0 still moves on, a refusal with a positive result repeats
// the same command on the next tick, and a negative result ends the replay. Three failures in a
// row end it too.
void UploadEngine::ReplayCommand()
{
    if (m_failures >= 3) {
        Trace("LoadRegisters2Camera", "LoadData2Camera <- Aborted");
        m_progressPos = 0;
        EndReplay("Operation aborted.\r\n", false);
        return;
    }
    if (m_command < m_commands.size()) {
        m_progressMax = static_cast<int>(m_byteCount);
        const RegisterCommand& c = m_commands[m_command];
        CCameraLink::AnswerBuffer answer{};
        std::uint32_t length = c.length;
        // length goes in as the command size and comes back as the reply size; the reply print is
        // also limited to the buffer size.
        const int result = m_link.Transact(c.bytes, &length, answer);
        const std::string frame =
            c.length == 3 ? Format("CMD <%02X %02X%02X>", c.bytes[0], c.bytes[1], c.bytes[2])
                          : Format("CMD <%02X %02X%02X %02X%02X%02X%02X>", c.bytes[0], c.bytes[1], c.bytes[2],
                                   c.bytes[3], c.bytes[4], c.bytes[5], c.bytes[6]);
        Add(result == 0 ? frame + " \r\n"
                        : frame + Format(" written:errCode <%d> <0x%08x>\r\n", result, static_cast<unsigned>(result)));
        std::string reply = "rsp=<";
        for (std::uint32_t i = 0; i < length && i < answer.size(); ++i)
            reply += Format("%02x", answer[i]);
        Add(reply + ">\r\n");
        Trace("LoadRegisters2Camera", frame + reply + ">");
        rgs::CommandLine line;
        line.kind = rgs::LineKind::Command;
        line.length = c.length;
        std::copy(c.bytes, c.bytes + c.length, line.frame);
        // The modes the file opens are tracked from the commands sent. An ACK applies the command
        // for sure; a failed channel applies it as unsure, because the camera may have taken it.
        if (result == 0 && answer[0] == 0x06) {
            m_failures = 0;
            m_modes.Apply(line);
        } else {
            ++m_failures;
            if (result < 0)
                m_modes.ApplyUnsure(line);
        }
        // Only a result of 0 advances the byte count, so progress counts commands that were sent
        // and answered.
        if (result == 0) {
            m_byteIndex += c.length;
            ++m_command;
        } else if (result < 0) {
            // The channel is gone: the rest of the file would only fail the same way.
            Trace("LoadRegisters2Camera", "LoadData2Camera <- Aborted");
            m_progressPos = 0;
            EndReplay("Operation aborted.\r\n", true);
            return;
        }
        m_progressPos = static_cast<int>(m_byteIndex);
        m_kbText = Format("%.2fKB/%.2fKB", m_byteIndex / 1024.0, m_byteCount / 1024.0);
    }
    if (m_command >= m_commands.size()) {
        Add("Uploading is finished successfully.\r\n");
        m_progressPos = 0;
        m_resetNote = true;
        Trace("LoadRegisters2Camera", "LoadData2Camera <- end");
        Stop(false);
    }
}

// When the replay left modes open, the run moves to Closing instead of ending. m_stopping is set
// so a Cancel acts only while the closing lines are refused. closing must not be empty; both
// callers pass non-empty text.
void UploadEngine::EndReplay(const std::string& closing, bool afterFailure)
{
    Add(closing);
    if (!m_modes.Open()) {
        Stop(false);
        return;
    }
    if (closing.back() != '\n')
        Add("\r\n");
    // An answer that comes late is let in before the closing lines go.
    m_state = UploadState::Closing;
    m_stopping = true;
    m_closeAttempts = 0;
    m_retrying = false;
    m_periodMs = afterFailure ? kRetryMs : kTickMs;
}

// Sends the closing lines for the open modes in order and stops at the first one not acknowledged.
// Each acknowledged line updates m_modes, so the next attempt builds its list only from the modes
// still open, up to kCloseAttempts attempts.
void UploadEngine::CloseModes()
{
    m_flash.RecoverPort();
    for (const rgs::CommandLine& close : rgs::ClosingCommands(m_modes)) {
        CCameraLink::AnswerBuffer answer{};
        std::uint32_t length = close.length;
        const int result = m_link.Transact(close.frame, &length, answer);
        Trace("LoadRegisters2Camera", Format("closing line <%s>: nRet = %d",
                                             rgs::FormatWriteLine(protocol::FrameAddress(close.frame),
                                                                  ValueCoder::BytesToWord(close.frame + 3)).c_str(),
                                             result));
        if (result != 0 || answer[0] != protocol::kAck)
            break;
        m_modes.Apply(close);
    }
    if (!m_modes.Open()) {
        Add(std::string(rgs::kClosingTakenText) + "\r\n");
        Stop(false);
        return;
    }
    if (++m_closeAttempts >= kCloseAttempts) {
        Add(rgs::ClosingRefusedText(m_modes) + "\r\n");
        Stop(false);
        return;
    }
    // Retrying puts the next attempt kRetryMs away, and it makes a Cancel during closing give up
    // right away with the refused text.
    SetRetrying(true);
}

}  // namespace download
