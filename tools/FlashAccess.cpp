/*
 * Drives the camera's parameter flash over the link. Each public operation clears the last
 * failure, recovers the port, sends control words built by Command, and polls the status through
 * WaitReady or PollErase. Every failure goes through FailResult, which files it as a flash fault,
 * a refusal or no answer, with a text for LastError. m_erasePolls is shared erase state (-1 when
 * none runs), so PollErase only works after a StartErase that succeeded. Reads fetch one 4-byte
 * word per command; a write sends a checksummed page block, then the program command.
 */
#include "tools/FlashAccess.h"

#include "camera/CameraLink.h"
#include "camera/RegisterProtocol.h"

#include <array>
#include <chrono>
#include <cstdio>

namespace flash {

namespace {

// Indexed by sector number; SectorName returns "" for any index outside 0..kSectorCount-1 instead
// of reading past the array.
constexpr std::array<const char*, kSectorCount> kSectorNames = {
    "Factory Sector", "User1 Sector", "User2 Sector", "User3 Sector", "User4 Sector", "LUT1 Sector",
    "LUT2 Sector",    "LUT3 Sector",  "LUT4 Sector",  "DPM Sector",   "BPM Sector",   "FFC1 Sector",
    "FFC2 Sector",    "AFE Sector",   "E Sector",     "MNG Sector"};

/// Flash status polls and data reads.
constexpr protocol::ReadFrameBytes kStatusRead = protocol::ReadFrame(protocol::kParamFlashStatus);
constexpr protocol::ReadFrameBytes kDataRead = protocol::ReadFrame(protocol::kFlashDataRegister);

// Builds the log text: the two flash failure bits give the status, a refusal its own wording, and
// any other result is reported as no answer with its code.
std::string Describe(const char* what, int result)
{
    char text[96];
    switch (result) {
    case protocol::kFlashBit2:
    case protocol::kFlashBit1:
        std::snprintf(text, sizeof text, "%s: flash failure (status %d)", what, result);
        break;
    case link_result::kRefused:
        std::snprintf(text, sizeof text, "%s: refused by the camera", what);
        break;
    default:
        std::snprintf(text, sizeof text, "%s: no answer (%d)", what, result);
        break;
    }
    return text;
}

}  // namespace

const char* SectorName(int sector)
{
    return sector >= 0 && sector < kSectorCount ? kSectorNames[static_cast<std::size_t>(sector)] : "";
}

std::string PageRanges(const std::vector<int>& pages)
{
    std::string text;
    char range[32];
    // Collapses ascending runs. For example, {5,6,7,12}: from i=0, j advances to 2 giving "5-7",
    // then i=3 gives "12", so the text is "5-7, 12".
    for (std::size_t i = 0; i < pages.size();) {
        std::size_t j = i;
        while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1)
            ++j;
        if (j == i)
            std::snprintf(range, sizeof range, "%d", pages[i]);
        else
            std::snprintf(range, sizeof range, "%d-%d", pages[i], pages[j]);
        // The separator goes only between entries, so an empty vector yields "".
        text += text.empty() ? range : std::string(", ") + range;
        i = j + 1;
    }
    return text;
}

FlashAccess::FlashAccess(CCameraLink& link, platform::IClock* clock)
    : m_link(link), m_clock(clock ? clock : &platform::DefaultClock())
{
}

bool FlashAccess::Fail(std::string text, Failure failure)
{
    m_error = std::move(text);
    m_failure = failure;
    return false;
}

bool FlashAccess::FailResult(const char* what, int result)
{
    // The class decides what callers see through NoAnswer() and FlashFault(): only the flash bits
    // count as a flash fault.
    const bool bits = result == protocol::kFlashBit2 || result == protocol::kFlashBit1;
    return Fail(Describe(what, result), bits                             ? Failure::Flash
                                        : result == link_result::kRefused ? Failure::Refused
                                                                          : Failure::NoAnswer);
}

void FlashAccess::RecoverPort()
{
    m_link.ReopenAtRate();
    // A camera lost stays lost until somebody looks for it again; a flash step does.
    if (m_link.Step() != LinkStep::InStep)
        m_link.Resync();
}

bool FlashAccess::SetSupervisorMode(bool on)
{
    // Clearing first means a successful call leaves LastError() empty.
    Clear();
    RecoverPort();
    const int result = m_link.SetSupervisorMode(on);
    return result == 0 || FailResult("supervisor mode", result);
}

bool FlashAccess::Command(std::uint8_t op, int sector, std::uint8_t b1, std::uint8_t b0, const char* what)
{
    // Word layout: the op is the top byte, then the sector's low byte, then b1 and b0. For
    // example, a read at offset 0x1234 puts 0x12 in b1 and 0x34 in b0.
    const std::uint32_t word = (static_cast<std::uint32_t>(op) << 24) | (static_cast<std::uint32_t>(sector & 0xFF) << 16) |
                               (static_cast<std::uint32_t>(b1) << 8) | b0;
    const protocol::WriteFrameBytes frame = protocol::WriteFrame(protocol::kFlashControlRegister, word);
    const int result = m_link.SendFlashCommand(frame.data(), static_cast<std::uint32_t>(frame.size()));
    return result == 0 || FailResult(what, result);
}

bool FlashAccess::WaitReady(const char* what, bool judgeBits)
{
    // A result of 0 is ready. kFlashBit0 counts as busy and is polled again, without a pause, up
    // to kBusyPollLimit times. Any other result fails at once.
    for (int i = 0; i < kBusyPollLimit; ++i) {
        const int result = m_link.SendFlashCommand(kStatusRead.data(), static_cast<std::uint32_t>(kStatusRead.size()));
        if (result == 0)
            return true;
        // After a page block, bits 1 and 2 still belong to an earlier command, so they are not
        // judged.
        if (!judgeBits && (result == protocol::kFlashBit1 || result == protocol::kFlashBit2))
            return true;
        if (result != protocol::kFlashBit0)
            return FailResult(what, result);
    }
    return Fail(std::string(what) + ": the flash stays busy (time-out)");
}

bool FlashAccess::EraseFlashSector(int sector)
{
    if (!StartErase(sector))
        return false;
    EraseProgress progress = EraseProgress::Busy;
    // Late is treated like Busy here, so the blocking erase waits out the whole grace time.
    while (progress == EraseProgress::Busy || progress == EraseProgress::Late)
        progress = PollErase();
    return progress == EraseProgress::Done;
}

bool FlashAccess::StartErase(int sector)
{
    Clear();
    RecoverPort();
    // Set to -1 before the checks, so a failed start makes a later PollErase report that no erase
    // is running.
    m_erasePolls = -1;
    if (sector < 0 || sector >= kSectorCount)
        return Fail("erase: no such sector", Failure::Refused);
    if (!Command(protocol::kFlashErase, sector, 0, 0, "erase"))
        return false;
    m_erasePolls = 0;
    return true;
}

FlashAccess::EraseProgress FlashAccess::PollErase()
{
    if (m_erasePolls < 0) {
        Fail("erase: no erase running", Failure::Refused);
        return EraseProgress::Failed;
    }
    ++m_erasePolls;
    // The sleep comes before each status read, so the first poll is one interval after the
    // command.
    m_clock->SleepFor(std::chrono::milliseconds(kErasePollIntervalMs));
    RecoverPort();
    CCameraLink::AnswerBuffer answer{};
    std::uint32_t length = kStatusRead.size();
    const int result = m_link.TransactFixedTimeout(kStatusRead.data(), &length, answer);
    // An answer without an ack counts as a refusal; either way the erase is no longer tracked.
    if (result != 0 || answer[0] != protocol::kAck) {
        FailResult("erase", result != 0 ? result : link_result::kRefused);
        m_erasePolls = -1;
        return EraseProgress::Failed;
    }
    // The status is byte 4 of the answer: bit 0 is busy, and bits 0x06 are failures.
    const std::uint8_t status = answer[4];
    if (status & 0x01) {
        // Late is returned once, on poll 300; Busy then continues to poll 900. The time-out text
        // then reads (300+600)*100/1000 = 90 s.
        if (m_erasePolls == kErasePollLimit)
            return EraseProgress::Late;
        if (m_erasePolls < kErasePollLimit + kEraseGracePolls)
            return EraseProgress::Busy;
        m_erasePolls = -1;
        char text[96];
        std::snprintf(text, sizeof text, "erase: the flash stays busy past %d s (time-out)",
                      (kErasePollLimit + kEraseGracePolls) * kErasePollIntervalMs / 1000);
        Fail(text);
        return EraseProgress::Failed;
    }
    // Not busy means the erase is over whether or not it succeeded, so tracking stops before the
    // failure bits are judged.
    m_erasePolls = -1;
    if (status & 0x06) {
        FailResult("erase", protocol::DecodeFlashStatus(status));
        return EraseProgress::Failed;
    }
    return EraseProgress::Done;
}

bool FlashAccess::ReadFlashWords(int sector, std::uint8_t* dst, std::uint32_t start, std::uint32_t end)
{
    Clear();
    // For example, start 0 and end 8 read two words into dst[0..7]; a start of 2 is refused before
    // anything is sent.
    if (!dst || sector < 0 || sector >= kSectorCount || start % 4 != 0 || end % 4 != 0 || start >= end ||
        end > kSectorBytes)
        return Fail("read: offsets out of range", Failure::Refused);
    RecoverPort();
    for (std::uint32_t offset = start; offset < end; offset += 4) {
        if (!Command(protocol::kFlashReadWord, sector, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset),
                     "read") ||
            !WaitReady("read"))
            return false;
        CCameraLink::AnswerBuffer answer{};
        std::uint32_t length = kDataRead.size();
        const int result = m_link.TransactFixedTimeout(kDataRead.data(), &length, answer);
        if (result != 0 || answer[0] != protocol::kAck)
            return FailResult("read", result != 0 ? result : link_result::kRefused);
        // The word follows the ack byte, as bytes 1 to 4 of the answer, in the order received.
        for (int i = 0; i < 4; ++i)
            dst[offset - start + static_cast<std::uint32_t>(i)] = answer[static_cast<std::size_t>(1 + i)];
    }
    return true;
}

bool FlashAccess::WriteFlashPage(int sector, int page, const std::uint8_t* src)
{
    Clear();
    // The page must lie within kSectorBytes / kPageBytes pages.
    if (!src || sector < 0 || sector >= kSectorCount || page < 0 || page >= static_cast<int>(kSectorBytes / kPageBytes))
        return Fail("write: no such page", Failure::Refused);
    RecoverPort();
    // Block layout: the command byte, two bytes left zero, kPageBytes data bytes, then the
    // checksum.
    std::array<std::uint8_t, 3 + kPageBytes + 1> block{};
    block[0] = protocol::kPageBlockCommand;
    std::uint8_t sum = 0;
    for (std::uint32_t i = 0; i < kPageBytes; ++i) {
        block[3 + i] = src[i];
        sum = static_cast<std::uint8_t>(sum + src[i]);
    }
    // The checksum is the negated sum, so the data plus the checksum add to 0 mod 256. For
    // example, data summing to 0x10 gets 0xF0.
    block[3 + kPageBytes] = static_cast<std::uint8_t>(-sum);
    const int result = m_link.SendFlashCommand(block.data(), static_cast<std::uint32_t>(block.size()));
    if (result != 0)
        return FailResult("write", result);
    // The page block is no flash command: failure bits read after it are the last command's
    // (they stay until the next one), so that poll only waits out busy.
    return WaitReady("write", false) &&
           Command(protocol::kFlashProgram, sector, static_cast<std::uint8_t>(page), 0, "write") && WaitReady("write");
}

}  // namespace flash
