/*
 * Runs flash work for the camera one step per Tick: it reads one space (defect lists, flat-field
 * words or AFE register pairs) page by page into display rows, and it adds a pixel to a defect
 * list by reading the whole sector back, erasing it, then programming this space and the other
 * half. m_phase chooses the step for each Tick. A read enters supervisor mode in BeginRead and
 * leaves it in Finish. An add goes ReadingBack, Erasing, ProgrammingSpace, ProgrammingOther; a
 * flash fault switches it to restoring m_old. FinishAdd always ends by reading the space again
 * with its errors kept. m_error gathers every failure, one line each.
 */
#include "tools/DefectMapEngine.h"

#include "camera/CameraLink.h"
#include "camera/LinkText.h"
#include "platform/ProfileSettings.h"
#include "tools/DownloadFile.h"

#include <algorithm>

namespace dpm {

namespace {

// Each page is read as 32-bit words, four bytes each.
constexpr std::uint32_t kWordsPerPage = flash::kPageBytes / 4;
// A page that was erased and never programmed reads all ones; no defect word is all ones (its
// second pixel would lie past the last column), so it ends a list like 0 does.
constexpr std::uint32_t kErasedWord = 0xFFFFFFFFu;

// One table row per space code: its name, its flash sector, its page range [first, end) on a
// normal and on a large sensor, and the page where its bottom-up list starts (-1 where it has
// none).
struct SpaceRow {
    const char* name;
    int sector;
    int firstPage, endPage;
    int largeFirstPage, largeEndPage;
    int bottomUpPage;
};

// Indexed by space code, so the row order is the code order. Codes that differ only in their
// lowest bit (rows 0/1 and 2/3) share a sector and have adjacent page ranges; StartAdd finds the
// other half of the sector with m_space ^ 1.
constexpr SpaceRow kSpaces[kSpaceCount] = {
    {"BPM Factory Space", 10, 0, 128, 0, 128, 64},
    {"BPM User Space", 10, 128, 256, 128, 256, 192},
    {"DPM Factory Space", 9, 0, 32, 0, 32, 16},
    {"DPM User Space", 9, 32, 64, 32, 64, 48},
    {"FFC X Factory Space", 11, 0, 64, 0, 128, -1},
    {"FFC Y Factory Space", 11, 64, 128, 128, 192, -1},
    {"FFC X User Space", 12, 0, 64, 0, 128, -1},
    {"FFC Y User Space", 12, 64, 128, 128, 192, -1},
    {"AFE Space", 13, 0, 256, 0, 256, -1},
};

// Byte order is whatever download::FlashWordAt uses for flash pages.
std::uint32_t WordAt(const std::vector<std::uint8_t>& bytes, std::uint32_t offset)
{
    return download::FlashWordAt(bytes, offset);
}

std::string Number(long long value) { return camera::FormatText("%lld", value); }

}  // namespace

// Codes outside the table give nullopt. The sensor size picks the page range; for example, FFC X
// User covers pages 0..63 on a normal sensor and 0..127 on a large one.
std::optional<SpaceInfo> SpaceOf(int code, bool largeSensor)
{
    if (code < 0 || code >= kSpaceCount)
        return std::nullopt;
    const SpaceRow& row = kSpaces[code];
    return SpaceInfo{row.name, row.sector, largeSensor ? row.largeFirstPage : row.firstPage,
                     largeSensor ? row.largeEndPage : row.endPage, row.bottomUpPage};
}

// Relies on the four defect spaces having consecutive codes, which the table order provides.
bool IsDefectSpace(int code) { return code >= kBpmFactory && code <= kDpmUser; }

bool IsFlatFieldSpace(int code) { return code >= kFfcXFactory && code <= kFfcYUser; }

// Each row becomes a "column,row,width" line taken from fields 1..3; field 0, the number, is
// dropped. A separator row repeats the header followed by the bottom-up tag. An empty list gives
// the header and table tag only. Every line ends in CRLF.
std::string FormatListFile(const std::vector<ListRow>& rows)
{
    const std::string header = std::string(defect::kDefectTableComment) + "\r\n";
    std::string text = header + defect::kTableTag + "\r\n";
    for (const ListRow& row : rows) {
        if (row[1] == kSeparatorMark)
            text += header + defect::kBottomUpTag + "\r\n";
        else
            text += row[1] + "," + row[2] + "," + row[3] + "\r\n";
    }
    return text;
}

bool SaveListFile(const std::string& path, const std::vector<ListRow>& rows, std::string* error)
{
    return platform::WriteFileAtomically(path, FormatListFile(rows), error);
}

// The valid ranges start at 1 and end at the sensor's last column and at kMaxRow.
std::string PixelOutOfRangeText(long long x, long long y, bool largeSensor)
{
    return camera::FormatText("Pixel %lld,%lld is outside the sensor's defect map (columns 1..%u, rows 1..%u).", x, y,
                              defect::MaxColumn(largeSensor), defect::kMaxRow);
}

// Returns the file-dialog filter for the space: .bcm for bad-pixel spaces, .dcm for dead-pixel
// spaces, and .txt for every other code, unknown codes included.
const char* SaveFilterOf(int code)
{
    if (code == kBpmFactory || code == kBpmUser)
        return "Bad Pixels Map File(*.bcm)|*.bcm||";
    if (code == kDpmFactory || code == kDpmUser)
        return "Dead Pixels Map File(*.dcm)|*.dcm||";
    return "Text File(*.txt)|*.txt||";
}

// A null clock falls back to the default clock for m_clock. m_flash gets the same link and the
// clock exactly as passed.
DefectMapEngine::DefectMapEngine(CCameraLink& link, bool largeSensor, platform::IClock* clock)
    : m_link(link), m_clock(clock ? clock : &platform::DefaultClock()), m_flash(link, clock), m_large(largeSensor)
{
}

// Gives an empty name while m_space is not a table code.
std::string DefectMapEngine::SpaceName() const
{
    const auto space = SpaceOf(m_space, m_large);
    return space ? space->name : "";
}

// Errors pile up line by line, so a step failure and a later failure to leave supervisor mode both
// reach the operator.
void DefectMapEngine::AddError(const std::string& text)
{
    if (!m_error.empty())
        m_error += "\n";
    m_error += text;
}

bool DefectMapEngine::StartRead(int code)
{
    return BeginRead(code, false);
}

// Refuses an unknown code, and refuses while busy. keepError lets FinishAdd keep an add's errors
// across the re-read. The progress maximum is the space's page count; DPM User on a normal sensor,
// pages 32..63, gives 32. True means the request was taken, not that a read runs: if supervisor
// mode fails, the error is recorded and the engine stays idle.
bool DefectMapEngine::BeginRead(int code, bool keepError)
{
    const auto space = SpaceOf(code, m_large);
    if (!space || Busy())
        return false;
    if (!keepError)
        m_error.clear();
    m_space = code;
    m_rows.clear();
    m_entries = 0;
    // The bump tells viewers that m_rows was replaced rather than appended to.
    ++m_rowsGeneration;
    SetWait("Preparing to read. Wait please");
    m_page = space->firstPage;
    m_endPage = space->endPage;
    m_pagesRead = 0;
    m_progressPos = 0;
    m_progressMax = space->endPage - space->firstPage;
    m_inBottomUp = m_jumped = m_separatorShown = false;
    m_readComplete = false;
    m_afeSection = -1;
    m_afeNumber = 0;
    // Only defect reads rebuild the pixel maps, and StartAdd uses them only for defect spaces.
    if (IsDefectSpace(code)) {
        m_topDown.clear();
        m_bottomUp.clear();
    }
    if (!m_flash.SetSupervisorMode(true)) {
        // Nothing was read; supervisor mode was never entered, so it is not left either.
        AddError(camera::FormatText("Reading of %s failed: %s", space->name, m_flash.LastError().c_str()));
        m_phase = Phase::Idle;
        return true;
    }
    m_phase = Phase::Reading;
    return true;
}

// Stops only reads; an add that is running keeps going. m_readComplete stays false, so StartAdd
// then refuses with ListIncomplete.
void DefectMapEngine::CancelRead()
{
    if (m_phase == Phase::Reading)
        Finish("");
}

// One page or one flash step per call. Among the table codes, only the AFE space reaches the last
// Reading branch.
void DefectMapEngine::Tick()
{
    switch (m_phase) {
    case Phase::Idle:
        return;
    case Phase::Reading:
        if (IsDefectSpace(m_space))
            ReadDefectPage();
        else if (IsFlatFieldSpace(m_space))
            ReadFlatFieldPage();
        else
            ReadAfePage();
        return;
    case Phase::ReadingBack:
        ReadBackPage();
        return;
    case Phase::Erasing:
        Erase();
        return;
    case Phase::ProgrammingSpace:
    case Phase::ProgrammingOther:
        ProgramPage();
        return;
    }
}

void DefectMapEngine::LeaveSupervisorMode()
{
    // Said after a failure too: the camera may still be in supervisor mode.
    if (!m_flash.SetSupervisorMode(false))
        AddError("Leaving supervisor mode failed: " + m_flash.LastError());
}

// Fills the progress bar whatever the outcome.
void DefectMapEngine::Finish(const std::string& error)
{
    if (!error.empty())
        AddError(error);
    LeaveSupervisorMode();
    m_phase = Phase::Idle;
    m_progressPos = m_progressMax;
}

// Only defect reads call this. Flat-field and AFE reads end through Finish, so m_readComplete
// stays false for them.
void DefectMapEngine::FinishComplete()
{
    Finish("");
    m_readComplete = true;
}

// Columns: number, column, row and width, all as decimal text.
void DefectMapEngine::AddPixelRow(const defect::Pixel& pixel, int number)
{
    m_rows.push_back({Number(number), Number(pixel.column), Number(pixel.row), Number(pixel.width)});
    ++m_entries;
}

std::string DefectMapEngine::PageFailure(const SpaceInfo& space) const
{
    return camera::FormatText("Reading of %s stopped at page #%d: %s", space.name, m_page, m_flash.LastError().c_str());
}

// Reads page m_page at byte m_page * kPageBytes of the sector into a zero-filled buffer. On
// failure it has already called Finish and returns false, and the caller must stop there.
bool DefectMapEngine::ReadCurrentPage(const SpaceInfo& space, std::vector<std::uint8_t>& page)
{
    page.assign(flash::kPageBytes, 0);
    const std::uint32_t start = static_cast<std::uint32_t>(m_page) * flash::kPageBytes;
    if (!m_flash.ReadFlashWords(space.sector, page.data(), start, start + flash::kPageBytes)) {
        Finish(PageFailure(space));
        return false;
    }
    ++m_pagesRead;
    m_progressPos = m_page - space.firstPage + 1;
    return true;
}

// One page per tick. On a large sensor, the end of the top-down list jumps once, forward only, to
// the bottom-up page. Reaching that page straight from the top-down list checks the word just
// before it: a 0 there means the bottom-up list starts here. A nonzero word means the top-down
// list goes on through the page, or, after a jump, that there is no bottom-up list.
void DefectMapEngine::ReadDefectPage()
{
    const SpaceInfo space = *SpaceOf(m_space, m_large);
    if (m_page >= m_endPage) {
        FinishComplete();
        return;
    }
    SetWait(camera::FormatText("Reading of %s. Page#%d.\n Wait please", space.name, m_pagesRead));
    if (m_large && m_page == space.bottomUpPage && !m_inBottomUp) {
        // A zero word just before the bottom-up page ends the top-down list there, so the
        // bottom-up list starts at this page.
        std::vector<std::uint8_t> before(4);
        const std::uint32_t start = static_cast<std::uint32_t>(m_page) * flash::kPageBytes;
        if (!m_flash.ReadFlashWords(space.sector, before.data(), start - 4, start)) {
            Finish(PageFailure(space));
            return;
        }
        if (WordAt(before, 0) == 0) {
            m_inBottomUp = true;
        } else if (m_jumped) {
            // The top-down list ended early, yet runs into the bottom-up area: no bottom-up list.
            FinishComplete();
            return;
        }
    }
    std::vector<std::uint8_t> page;
    if (!ReadCurrentPage(space, page))
        return;
    const std::uint32_t mask = defect::ColumnMask(m_large);
    for (std::uint32_t i = 0; i < kWordsPerPage; ++i) {
        const std::uint32_t word = WordAt(page, i * 4);
        // An end word on a normal sensor, or in the bottom-up list, or after the jump, completes
        // the read. Normal sensors therefore never read a bottom-up list.
        if (word == 0 || word == kErasedWord) {
            // The end of the top-down list leads once, and only forward, to the bottom-up page.
            if (!m_large || m_inBottomUp || m_jumped || m_page >= space.bottomUpPage) {
                FinishComplete();
            } else {
                m_jumped = true;
                m_page = space.bottomUpPage;
            }
            return;
        }
        // Rows are numbered by the word's place in the space, from 1.
        const int number = (m_page - space.firstPage) * static_cast<int>(kWordsPerPage) + static_cast<int>(i) + 1;
        for (const defect::Pixel& pixel : defect::DecodeDefectWord(word, mask)) {
            // The separator row goes in once, ahead of the first bottom-up pixel.
            if (m_inBottomUp && !m_separatorShown) {
                m_rows.push_back({kSeparatorName, kSeparatorMark, kSeparatorMark, kSeparatorMark});
                m_separatorShown = true;
            }
            (m_inBottomUp ? m_bottomUp : m_topDown)[pixel.row][pixel.column] = pixel.width;
            AddPixelRow(pixel, number);
        }
    }
    ++m_page;
}

// Each nonzero word becomes one row, numbered from 1 in the order read. The list ends at the first
// 0 word or at the space's last page.
void DefectMapEngine::ReadFlatFieldPage()
{
    const SpaceInfo space = *SpaceOf(m_space, m_large);
    if (m_page >= m_endPage) {
        Finish("");
        return;
    }
    SetWait(camera::FormatText("Reading of %s. Page#%d.\n Wait please", space.name, m_pagesRead));
    std::vector<std::uint8_t> page;
    if (!ReadCurrentPage(space, page))
        return;
    for (std::uint32_t i = 0; i < kWordsPerPage; ++i) {
        const std::uint32_t word = WordAt(page, i * 4);
        if (word == 0) {
            Finish("");
            return;
        }
        m_rows.push_back({Number(static_cast<long long>(m_rows.size()) + 1), Number(word), "", ""});
        ++m_entries;
    }
    ++m_page;
}

// The space is cut into slices of kAfeSlicePages pages, one section each. An all-ones word ends
// the whole read. A 0 word skips the rest of its slice; a skip past the last page ends the read on
// the next tick.
void DefectMapEngine::ReadAfePage()
{
    const SpaceInfo space = *SpaceOf(m_space, m_large);
    if (m_page >= m_endPage) {
        Finish("");
        return;
    }
    SetWait(camera::FormatText("Reading of AFE Sector. Page#%d.\n Wait please", m_page));
    const std::uint32_t start = static_cast<std::uint32_t>(m_page) * flash::kPageBytes;
    std::vector<std::uint8_t> page;
    if (!ReadCurrentPage(space, page))
        return;
    const int slice = m_page / kAfeSlicePages;
    for (std::uint32_t i = 0; i < kWordsPerPage; ++i) {
        const std::uint32_t word = WordAt(page, i * 4);
        if (word == kErasedWord) {
            Finish("");
            return;
        }
        if (word == 0) {
            // The rest of this slice is unused; the next slice is the next section.
            m_page = (slice + 1) * kAfeSlicePages;
            return;
        }
        // A slice whose first word is 0 gets no heading. Each new section is preceded by a blank
        // row (except the first) and a heading row that repeats the name across three columns.
        if (slice != m_afeSection) {
            if (m_afeSection >= 0)
                m_rows.push_back({"", "", "", ""});
            // Even slices are D, odd ones N, numbered from 1 per pair: slice 0 is AFE_D1 and slice
            // 3 is AFE_N2.
            const std::string name = camera::FormatText("%s%d", slice % 2 ? "AFE_N" : "AFE_D", slice / 2 + 1);
            m_rows.push_back({name, name, name, ""});
            m_afeSection = slice;
            m_afeNumber = 0;
        }
        ++m_afeNumber;
        // Shows the word's number within its section, its byte address in the sector, and its high
        // and low halves: 0x12345678 gives "1234" and "5678".
        m_rows.push_back({camera::FormatText("%d(0x%04X)", m_afeNumber, start + i * 4),
                          camera::FormatText("%04x", word >> 16), camera::FormatText("%04x", word & 0xFFFFu), ""});
        ++m_entries;
    }
    ++m_page;
}

// The checks run in order: busy, not a defect space, coordinates outside the sensor, list not read
// completely, pixel already in the top-down map. Only then is flash touched.
AddResult DefectMapEngine::StartAdd(std::uint32_t x, std::uint32_t y)
{
    if (Busy())
        return AddResult::Busy;
    if (!IsDefectSpace(m_space))
        return AddResult::NotDefectSpace;
    m_error.clear();
    if (x < 1 || x > defect::MaxColumn(m_large) || y < 1 || y > defect::kMaxRow) {
        m_error = PixelOutOfRangeText(x, y, m_large);
        return AddResult::OutOfRange;
    }
    if (!m_readComplete) {
        m_error = camera::FormatText("The pixel was not added: the list of %s was not read completely, and writing "
                                     "it back would lose the pixels not read. Read the space again first.",
                                     SpaceName().c_str());
        return AddResult::ListIncomplete;
    }
    if (const auto row = m_topDown.find(y); row != m_topDown.end() && row->second.count(x))
        return AddResult::AlreadyListed;

    bool toBottomUp = false;
    if (m_large && !m_bottomUp.empty()) {
        // Pixels in the lower half of the frame belong to the bottom-up list.
        std::int64_t frameHeight = 0;
        // A height of 0 is no height: it would send every pixel to the bottom-up list.
        if (m_link.GetParamInt("VerFrameSizeMax", &frameHeight) != 0 || frameHeight <= 0) {
            m_error = "The pixel was not added: the camera's frame height (VerFrameSizeMax) could not be read or reads 0, so "
                      "the list it belongs to is unknown.";
            return AddResult::FrameSizeUnknown;
        }
        // With VerFrameSizeMax at 3000, half is 1500: y = 1501 goes to the bottom-up list, y =
        // 1500 to the top-down list. A normal sensor, or a read that found no bottom-up list,
        // always uses top-down.
        toBottomUp = (static_cast<std::uint32_t>(frameHeight) >> 1) < y;
    }
    // Works on copies, so a list that does not fit (ListFull) leaves the maps as read.
    defect::PixelMap topDown = m_topDown;
    defect::PixelMap bottomUp = m_bottomUp;
    (toBottomUp ? bottomUp : topDown)[y].try_emplace(x, 1u);

    const SpaceInfo space = *SpaceOf(m_space, m_large);
    m_layout = defect::LayoutOf(static_cast<defect::Space>(m_space));
    m_buffer.assign(m_layout.sectorLength, 0);
    // The lists are encoded and laid out in m_buffer, which has the length of the whole sector; a
    // returned reason means they did not fit.
    if (auto reason = defect::PlaceDefectLists(m_layout, defect::EncodeDefectMap(topDown),
                                               defect::EncodeDefectMap(bottomUp), m_buffer)) {
        m_buffer.clear();
        m_error = "The pixel was not added, the camera was left as it is: " + *reason + ".";
        return AddResult::ListFull;
    }
    m_topDown = std::move(topDown);
    m_bottomUp = std::move(bottomUp);

    // The add did not start, but a fresh read did, hence Started. That read rebuilds the maps
    // changed above.
    if (!m_flash.SetSupervisorMode(true)) {
        m_buffer.clear();
        AddError(camera::FormatText("The pixel was not added to %s: %s", space.name, m_flash.LastError().c_str()));
        BeginRead(m_space, true);
        return AddResult::Started;
    }
    SetAddingWait();
    // The other space that shares this sector; its pages must be written back unchanged.
    const SpaceInfo other = *SpaceOf(m_space ^ 1, m_large);
    m_otherFirst = other.firstPage;
    m_otherEnd = other.endPage;
    m_stepFailing = false;
    m_eraseStarted = false;
    m_restoring = false;
    m_pageTries = 0;
    m_lostPages.clear();
    // The whole sector is read first, both halves: the other list is kept from it, and a new
    // list that does not go in leaves the sector as it was read.
    m_old.assign(m_layout.sectorLength, 0);
    m_page = 0;
    const int sectorPages = static_cast<int>(m_layout.sectorLength / flash::kPageBytes);
    m_progressPos = 0;
    // Counts the pages read back, one step for the erase, and the pages programmed; a 64-page
    // sector gives 64 + 1 + 64 = 129.
    m_progressMax = sectorPages + 1 + sectorPages;
    m_phase = Phase::ReadingBack;
    return AddResult::Started;
}

// Called only for a normal sensor, after the read-back. All bottom-up pages of the defect spaces
// are above 0, so start - 4 stays inside m_old. A 0 word ending the top-down list there, followed
// by a real word, is a bottom-up list that this sensor's read never showed. In that case the add
// ends before any erase.
bool DefectMapEngine::SpaceHoldsHiddenList()
{
    const SpaceInfo space = *SpaceOf(m_space, m_large);
    // The word before the bottom-up page ends a top-down list there, and a list follows it.
    const std::uint32_t start = static_cast<std::uint32_t>(space.bottomUpPage) * flash::kPageBytes;
    const std::uint32_t after = WordAt(m_old, start);
    if (WordAt(m_old, start - 4) != 0 || after == 0 || after == kErasedWord)
        return false;
    FinishAdd(camera::FormatText("The pixel was not added: %s holds a bottom-up list from page #%d, which is not shown "
                                 "on this configuration, and writing the space would lose it. Nothing was erased.",
                                 space.name, space.bottomUpPage));
    return true;
}

// One page per tick, copied into m_old at the same offset as in the sector. A failure here ends
// the add before anything is erased.
void DefectMapEngine::ReadBackPage()
{
    const int sectorPages = static_cast<int>(m_layout.sectorLength / flash::kPageBytes);
    if (m_page < sectorPages) {
        const std::uint32_t start = static_cast<std::uint32_t>(m_page) * flash::kPageBytes;
        if (!m_flash.ReadFlashWords(m_layout.sector, m_old.data() + start, start, start + flash::kPageBytes)) {
            FinishAdd(camera::FormatText("The pixel was not added: reading page #%d of %s failed (%s). Nothing was "
                                         "erased.",
                                         m_page, flash::SectorName(m_layout.sector), m_flash.LastError().c_str()));
            return;
        }
        m_progressPos = ++m_page;
        return;
    }
    // The space is written from the list: a bottom-up list the list does not show would be lost.
    if (!m_large && SpaceHoldsHiddenList())
        return;
    // The other half goes back as it was read, byte for byte.
    const auto from = static_cast<std::ptrdiff_t>(m_otherFirst) * flash::kPageBytes;
    const auto to = static_cast<std::ptrdiff_t>(m_otherEnd) * flash::kPageBytes;
    // PlaceDefectLists filled only this space's lists; this copy makes the other half of m_buffer
    // match the flash byte for byte.
    std::copy(m_old.begin() + from, m_old.begin() + to, m_buffer.begin() + from);
    m_phase = Phase::Erasing;
}

// First call: sends the erase. Later calls: poll the erase, one status poll per tick.
void DefectMapEngine::Erase()
{
    using Progress = flash::FlashAccess::EraseProgress;
    const char* sector = flash::SectorName(m_layout.sector);
    // The erase goes in steps, one status poll per tick, so the window keeps repainting.
    Progress progress = Progress::Busy;
    // After a failure the erase is sent again, in supervisor mode again: the camera may have
    // restarted meanwhile.
    if (!m_eraseStarted || m_stepFailing) {
        // A start after a failure, or during a restore, is not first: only a refusal of the very
        // first erase can still say that nothing was erased.
        const bool first = !m_eraseStarted && !m_restoring;
        if (first)
            m_progressPos = static_cast<int>(m_layout.sectorLength / flash::kPageBytes);
        // Set before sending, so a failed send is retried through the m_stepFailing branch.
        m_eraseStarted = true;
        if ((m_stepFailing && !m_flash.SetSupervisorMode(true)) || !m_flash.StartErase(m_layout.sector)) {
            // A first erase the camera refused was not carried out.
            if (first && !m_flash.NoAnswer()) {
                m_eraseStarted = false;
                FinishAdd(camera::FormatText("The pixel was not added: erasing %s failed (%s). Nothing was erased.", sector,
                                             m_flash.LastError().c_str()));
                return;
            }
            progress = Progress::Failed;
        }
    } else {
        progress = m_flash.PollErase();
    }
    // A flash fault outside a restore starts a restore. Anything else keeps retrying the erase on
    // each tick until it goes through or GiveUpFailingStep ends it; a restore's erase always
    // retries this way.
    if (progress == Progress::Failed) {
        m_stepError = m_flash.LastError();
        if (m_flash.FlashFault() && !m_restoring) {
            // The erase stopped part-way (a failure bit, or busy past its time): the sector goes
            // back to what was read from it, both halves.
            StartRestore(camera::FormatText("The pixel was not added: erasing %s failed (%s) and may have stopped "
                                            "part-way. The sector is erased again and written back as it was read.",
                                            sector, m_stepError.c_str()));
            return;
        }
        // What the camera did is unknown, or it refused a step after the erase went, or the
        // erase back to the old sector failed; both lists are held only here: the erase is
        // tried again until it goes through, or the operator gives it up.
        m_stepFailing = true;
        SetWait(camera::FormatText("Erasing %s failed (%s).\nTrying again; Close gives it up.", sector,
                                   m_stepError.c_str()));
        return;
    }
    if (m_stepFailing) {
        m_stepFailing = false;
        SetWorkWait();
    }
    // Late still counts as erasing: the wait text names the normal limit and the grace time, in
    // seconds.
    if (progress == Progress::Late) {
        SetWait(camera::FormatText("Erasing %s takes longer than %d s: still waiting up to %d s more.\nIf it does "
                                   "not end, the lists of both spaces may be lost.",
                                   sector, flash::kErasePollLimit * flash::kErasePollIntervalMs / 1000,
                                   flash::kEraseGracePolls * flash::kErasePollIntervalMs / 1000));
        return;
    }
    if (progress == Progress::Busy)
        return;
    // The erase done counts as the one step between read-back and programming. Programming always
    // does this space's range first, then the other half's, whether restoring or adding.
    const SpaceInfo space = *SpaceOf(m_space, m_large);
    ++m_progressPos;
    m_phase = Phase::ProgrammingSpace;
    m_page = space.firstPage;
    m_programEnd = space.endPage;
}

// One page per tick. When this space's range is done it switches to the other half. When that
// range is done too, FinishAdd ends the add and reads the space again, so the list shows what the
// flash holds.
void DefectMapEngine::ProgramPage()
{
    if (m_page >= m_programEnd) {
        if (m_phase == Phase::ProgrammingOther) {
            FinishAdd("");
            return;
        }
        m_phase = Phase::ProgrammingOther;
        m_page = m_otherFirst;
        m_programEnd = m_otherEnd;
        return;
    }
    const std::uint32_t start = static_cast<std::uint32_t>(m_page) * flash::kPageBytes;
    // While restoring, both halves are written back from the read-back copy.
    const std::vector<std::uint8_t>& source = m_restoring ? m_old : m_buffer;
    // Supervisor mode again after a failure: the camera may have restarted meanwhile.
    if (((m_stepFailing || m_pageTries > 0) && !m_flash.SetSupervisorMode(true)) ||
        !m_flash.WriteFlashPage(m_layout.sector, m_page, source.data() + start)) {
        if (!m_restoring) {
            // Programming the same bytes again is harmless (flash only clears bits): a few
            // tries, then the sector goes back to what was read from it.
            if (++m_pageTries < kPageTries)
                return;
            StartRestore(camera::FormatText("The pixel was not added: programming page #%d of %s failed %d times (%s). "
                                            "The sector is erased again and written back as it was read.",
                                            m_page, flash::SectorName(m_layout.sector), kPageTries,
                                            m_flash.LastError().c_str()));
            return;
        }
        // The lists of both halves are held only here now: the page is tried again until the
        // camera takes it, or the operator gives it up (GiveUpFailingStep).
        m_stepFailing = true;
        m_stepError = m_flash.LastError();
        SetWait(camera::FormatText("Programming page #%d of %s failed (%s).\nTrying again; Close gives it up.", m_page,
                                   flash::SectorName(m_layout.sector), m_stepError.c_str()));
        return;
    }
    if (m_stepFailing) {
        m_stepFailing = false;
        SetWorkWait();
    }
    // A page that goes through resets the try count for the next page.
    m_pageTries = 0;
    ++m_progressPos;
    ++m_page;
}

// Sends the engine back to Erasing with m_eraseStarted cleared, so Erase sends a new erase; the
// programming that follows writes m_old. The bar returns to the end of the read-back. m_lostPages
// is kept.
void DefectMapEngine::StartRestore(const std::string& why)
{
    AddError(why);
    m_restoring = true;
    m_pageTries = 0;
    m_eraseStarted = false;
    m_stepFailing = false;
    m_phase = Phase::Erasing;
    m_progressPos = static_cast<int>(m_layout.sectorLength / flash::kPageBytes);
    SetWorkWait();
}

void DefectMapEngine::SetAddingWait()
{
    SetWait(camera::FormatText("Adding the bad pixel to %s.\nWait please...", SpaceName().c_str()));
}

void DefectMapEngine::SetWorkWait()
{
    if (m_restoring)
        SetWait(camera::FormatText("Writing %s back as it was.\nWait please...", flash::SectorName(m_layout.sector)));
    else
        SetAddingWait();
}

// Empty unless a step keeps failing. For example, DPM User on a normal sensor failing at page 40
// reads "pages 40-63 of this space (the other space, pages 0-31, is programmed after them)".
std::string DefectMapEngine::FailingText() const
{
    if (!m_stepFailing)
        return {};
    if (m_phase == Phase::Erasing)
        return camera::FormatText("Erasing %s failed (%s): the sector may be partly erased. Giving up loses the lists of "
                                  "both spaces, held only here.",
                                  flash::SectorName(m_layout.sector), m_stepError.c_str());
    const bool own = m_phase == Phase::ProgrammingSpace;
    std::string text = camera::FormatText("Programming page #%d of %s failed (%s): pages %d-%d of %s", m_page,
                                          flash::SectorName(m_layout.sector), m_stepError.c_str(), m_page,
                                          m_programEnd - 1, own ? "this space" : "the other space");
    if (own)
        text += camera::FormatText(" (the other space, pages %d-%d, is programmed after them)", m_otherFirst,
                                   m_otherEnd - 1);
    return text + (own ? " are not written yet. Giving them up goes on with the other space."
                       : " are not written yet. Giving them up loses them.");
}

// Does nothing unless a step keeps failing. Giving up an erase counts every page of the sector as
// lost and ends the add. Giving up a page counts the rest of the current range as lost; m_page is
// then set to the range end, so the next Tick moves to the other half or finishes.
void DefectMapEngine::GiveUpFailingStep()
{
    if (!m_stepFailing)
        return;
    m_stepFailing = false;
    if (m_phase == Phase::Erasing) {
        m_lostPages.clear();
        for (int p = 0; p < static_cast<int>(m_layout.sectorLength / flash::kPageBytes); ++p)
            m_lostPages.push_back(p);
        FinishAdd(camera::FormatText("The pixel was not added: erasing %s failed (%s) and was given up; the sector may "
                                     "be partly erased.",
                                     flash::SectorName(m_layout.sector), m_stepError.c_str()));
        return;
    }
    const bool own = m_phase == Phase::ProgrammingSpace;
    AddError(camera::FormatText("Programming page #%d of %s failed (%s); pages %d-%d of %s were given up.", m_page,
                                flash::SectorName(m_layout.sector), m_stepError.c_str(), m_page, m_programEnd - 1,
                                own ? "this space" : "the other space"));
    SetAddingWait();
    for (int p = m_page; p < m_programEnd; ++p)
        m_lostPages.push_back(p);
    // The other half is programmed all the same, so its list survives a failure here.
    m_page = m_programEnd;
}

// From the current page to the end of the range. While still in this space, the whole other half
// is lost too, because it would never be programmed.
void DefectMapEngine::LosePagesFrom(int first)
{
    for (int p = first; p < m_programEnd; ++p)
        m_lostPages.push_back(p);
    if (m_phase == Phase::ProgrammingSpace)
        for (int p = m_otherFirst; p < m_otherEnd; ++p)
            m_lostPages.push_back(p);
}

// Called when the program ends, with at most `bound` of time to finish an add by driving Tick
// here. A read is simply cancelled; an idle engine returns an empty report.
ExitReport DefectMapEngine::FinishForExit(std::chrono::milliseconds bound)
{
    CancelRead();
    if (!Busy())
        return {};
    // Nothing erased yet: the add stops here. An erase sent now might not be written back
    // within the bound.
    if (!m_eraseStarted && !m_restoring && (m_phase == Phase::ReadingBack || m_phase == Phase::Erasing)) {
        FinishAdd("The pixel was not added: the program ends. Nothing was erased.");
        // FinishAdd starts a read of the space again; this stops it.
        CancelRead();
        return {};
    }
    const std::string space = SpaceName();
    const platform::IClock::TimePoint deadline = m_clock->Now() + bound;
    // FinishAdd's re-read sets the phase to Reading, which ends the loop as finished work.
    while (Busy() && m_phase != Phase::Reading) {
        // At the deadline, an erase is given up (every sector page lost), and programming loses
        // its remaining pages.
        if (m_clock->Now() >= deadline) {
            if (m_phase == Phase::Erasing) {
                m_stepFailing = true;
                m_stepError = "the program ends";
                GiveUpFailingStep();
            } else {
                LosePagesFrom(m_page);
                FinishAdd(camera::FormatText("The program ends: programming %s stopped at page #%d.",
                                             flash::SectorName(m_layout.sector), m_page));
            }
            break;
        }
        // A step the camera did not take is tried again after the retry period, as the window
        // does, until the bound.
        if (StepFailing())
            m_clock->SleepFor(std::min(std::chrono::milliseconds(kRetryMs),
                                       std::chrono::ceil<std::chrono::milliseconds>(deadline - m_clock->Now())));
        // A sleep may reach the deadline; then no Tick runs, and the next pass handles the
        // timeout.
        if (m_clock->Now() < deadline)
            Tick();
    }
    CancelRead();
    // An add that finished cleanly gives an empty report.
    if (m_lostPages.empty() && m_error.empty())
        return {};
    ExitReport report;
    report.pagesLost = !m_lostPages.empty();
    // Give-ups and timeouts can add the same page twice; sorting and removing duplicates lets
    // PageRanges print each page once.
    std::sort(m_lostPages.begin(), m_lostPages.end());
    m_lostPages.erase(std::unique(m_lostPages.begin(), m_lostPages.end()), m_lostPages.end());
    report.text = report.pagesLost ? camera::FormatText("The program ended while a pixel was added to %s: pages %s of %s "
                                                        "are left erased and lose what they held. %s",
                                                        space.c_str(), flash::PageRanges(m_lostPages).c_str(),
                                                        flash::SectorName(m_layout.sector), m_error.c_str())
                                   : camera::FormatText("The program ended while a pixel was added to %s: %s",
                                                        space.c_str(), m_error.c_str());
    // One log line.
    std::replace(report.text.begin(), report.text.end(), '\n', ' ');
    return report;
}

// Frees both sector buffers and always ends by reading the space again with the errors kept. That
// re-read sets m_readComplete from what the flash now holds, before any further add.
void DefectMapEngine::FinishAdd(const std::string& error)
{
    if (!error.empty())
        AddError(error);
    LeaveSupervisorMode();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_old.clear();
    m_old.shrink_to_fit();
    m_restoring = false;
    m_phase = Phase::Idle;
    BeginRead(m_space, true);
}

}  // namespace dpm
