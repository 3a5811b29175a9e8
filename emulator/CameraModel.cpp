/*
 * Emulates the camera on a line clock. Receive gathers bytes into a pending frame, drops bytes
 * sent at the wrong rate and refuses unknown command bytes. Each complete frame goes to
 * HandleFrame, which logs it and picks a fault: a scripted one-shot first, else the address's
 * standing fault. HandleFrame answers from the registers or through the flash path, where
 * TakePageBlock, RunFlashCommand and FlashStatusWord share the page buffer, the flash bytes and
 * the busy count. Receive's schedule lays answers end to end through busyUntilUs_, so one late
 * answer delays every later one.
 */
#include "emulator/CameraModel.h"

#include <algorithm>
#include <iterator>

namespace emu {

CameraModel::CameraModel() { Reset(); }

void CameraModel::Reset()
{
    registers_.clear();
    addressFaults_.clear();
    scripted_.clear();
    delays_.clear();
    busyUntilUs_ = 0;
    // Seeded with 1, lateness draws repeat from run to run until SetRandomLateness reseeds. While
    // lateOneIn_ is 0 no draw is taken.
    lateRandom_.seed(1);
    lateOneIn_ = lateMinMs_ = lateMaxMs_ = randomLate_ = 0;
    pending_.clear();
    lastByteAtMs_ = 0;
    receiveTimeoutMs_ = 0;
    late_.clear();
    frames_.clear();
    lostBytes_ = 0;
    baudRate_ = 9600;
    noiseOnMismatch_ = false;
    // Flash and page buffer start fully erased (0xFF).
    flash_.assign(static_cast<std::size_t>(kFlashSectors) * kFlashSectorBytes, 0xFF);
    pageBuffer_.assign(kFlashPageBytes, 0xFF);
    supervisor_ = false;
    flashBusyPolls_ = 0;
    busyLeft_ = 0;
    flashFailures_.clear();
    flashCommandCounts_.clear();

    // The identity registers are set again after the clear above.
    SetRegister(kPingRegister, kPingValue);
    SetRegister(kCamCodeRegister, 4);
    SetRegister(kCcdTypeRegister, 0);
    SetRegister(kBootFromRegister, 0);
    SetTextRegisters(kModelTextRegister, 5, "EMU-2M192-C");
    SetTextRegisters(kSerialTextRegister, 2, " 0042  ");
}

void CameraModel::SetRegister(std::uint16_t address, std::uint32_t value) { registers_[address] = value; }

std::uint32_t CameraModel::Register(std::uint16_t address) const
{
    auto it = registers_.find(address);
    return it == registers_.end() ? 0 : it->second;
}

void CameraModel::SetTextRegisters(std::uint16_t first, int words, const std::string& text)
{
    // Four characters per word, first in the top byte, at addresses 4 apart. For "ABCDE" over 2
    // words, first reads 'A''B''C''D' and first+4 reads 'E',0,0,0. Characters past words*4 are
    // dropped.
    for (int w = 0; w < words; ++w) {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            const std::size_t at = static_cast<std::size_t>(w) * 4 + static_cast<std::size_t>(i);
            const std::uint8_t c = at < text.size() ? static_cast<std::uint8_t>(text[at]) : 0;
            word = (word << 8) | c;
        }
        SetRegister(static_cast<std::uint16_t>(first + 4 * w), word);
    }
}

void CameraModel::SetAddressFault(std::uint16_t address, const Fault& fault) { addressFaults_[address] = fault; }
void CameraModel::ClearAddressFault(std::uint16_t address) { addressFaults_.erase(address); }
void CameraModel::ScriptFault(int address, const Fault& fault) { scripted_.emplace_back(address, fault); }
void CameraModel::SetDelay(std::uint16_t address, int delayMs) { delays_[address] = delayMs; }

void CameraModel::SetRandomLateness(std::uint32_t seed, int oneIn, int minMs, int maxMs)
{
    lateRandom_.seed(seed);
    // oneIn of 0 or less turns lateness off. maxMs is raised to at least minMs so the draw range
    // stays valid: min 50 and max 20 both become 50.
    lateOneIn_ = oneIn > 0 ? oneIn : 0;
    lateMinMs_ = std::max(minMs, 0);
    lateMaxMs_ = std::max(maxMs, lateMinMs_);
    randomLate_ = 0;
}

namespace {

/// Microseconds one byte takes on the line at `rate` (ten bits).
std::uint64_t ByteTimeUs(int rate) { return rate > 0 ? (10'000'000ull + static_cast<std::uint64_t>(rate) - 1) / static_cast<std::uint64_t>(rate) : 0; }

}  // namespace

Fault CameraModel::TakeFault(std::uint16_t address)
{
    // Scripted faults are searched in the order they were scripted, and a negative address matches
    // any frame. Only the first match is consumed, so an entry for another address stays queued. A
    // standing address fault is never consumed.
    for (auto it = scripted_.begin(); it != scripted_.end(); ++it) {
        if (it->first < 0 || it->first == address) {
            Fault fault = it->second;
            scripted_.erase(it);
            return fault;
        }
    }
    auto it = addressFaults_.find(address);
    return it == addressFaults_.end() ? Fault{} : it->second;
}

std::vector<Answer> CameraModel::TakeLateAnswers()
{
    std::vector<Answer> late;
    late.swap(late_);
    return late;
}

void CameraModel::Receive(const std::uint8_t* data, std::size_t size, int hostBaud, std::vector<Answer>& out,
                          std::uint64_t nowMs)
{
    if (size == 0)
        return;
    // Checked before lastByteAtMs_ moves. With a 100 ms time-out, a partial frame whose last byte
    // came at 1000 is dropped when bytes arrive at 1101, and those bytes begin a new frame.
    if (receiveTimeoutMs_ > 0 && !pending_.empty() && nowMs > lastByteAtMs_ + static_cast<std::uint64_t>(receiveTimeoutMs_))
        DropPendingFrame();
    lastByteAtMs_ = nowMs;
    // Every byte of the call counts as lost and any partial frame is discarded. A noise answer
    // does not go through schedule, so it does not occupy the line.
    if (hostBaud != baudRate_) {
        // The UART cannot frame bytes sent at another rate.
        lostBytes_ += size;
        pending_.clear();
        if (noiseOnMismatch_ && size)
            out.push_back(Answer{std::vector<std::uint8_t>(size, 0x00), 0});
        return;
    }
    const std::uint64_t nowUs = nowMs * 1000;
    const std::uint64_t byteUs = ByteTimeUs(hostBaud);
    // One frame at a time: an answer goes out once its frame is in and the answer before it is out.
    auto schedule = [&](Answer answer, std::size_t lastByte, int answerRate) {
        // Byte i of this call ends (i+1) byte times after nowMs. At 9600 one byte takes
        // (10,000,000+9599)/9600 = 1042 µs, so a 3-byte read in one call arrives after 3126 µs. A
        // 5-byte answer on a free line then ends at 3126+5*1042 = 8336 µs. delayMs is rewritten to
        // that end, rounded up: 9 ms after nowMs.
        const std::uint64_t arrivedUs = nowUs + (lastByte + 1) * byteUs;
        const std::uint64_t startUs = std::max(arrivedUs, busyUntilUs_) + static_cast<std::uint64_t>(answer.delayMs) * 1000;
        const std::uint64_t endUs = startUs + answer.bytes.size() * ByteTimeUs(answerRate);
        busyUntilUs_ = endUs;
        answer.delayMs = static_cast<int>((endUs - nowUs + 999) / 1000);
        out.push_back(std::move(answer));
    };
    for (std::size_t i = 0; i < size; ++i) {
        pending_.push_back(data[i]);
        const std::uint8_t command = pending_.front();
        // The first byte decides the frame kind. An unknown byte is refused at once and the
        // pending bytes are cleared, so each unknown byte gets its own refusal and the next byte
        // starts a fresh frame.
        if (command != kReadCommand && command != kWriteCommand && command != kPageBlockCommand) {
            pending_.clear();
            schedule(Answer{{kWriteRefusal, kInvalidCommandCode}, 0}, i, baudRate_);
            continue;
        }
        const std::size_t length = command == kReadCommand ? 3 : command == kWriteCommand ? 7 : kPageBlockSize;
        if (pending_.size() < length)
            continue;
        std::vector<std::uint8_t> frame;
        frame.swap(pending_);
        // Read before HandleFrame, because a write to the rate register changes baudRate_ there.
        const int answerRate = baudRate_;  // a rate switch takes effect after its own answer
        Answer answer = HandleFrame(frame, hostBaud);
        // An empty answer comes from silence, a held-back Late answer or a partial length of 0.
        // Nothing is scheduled and the line stays free.
        if (answer.bytes.empty())
            continue;
        // One draw decides whether the answer is late and a second decides by how much. The
        // generator advances only while lateness is on.
        if (lateOneIn_ > 0 && std::uniform_int_distribution<int>(1, lateOneIn_)(lateRandom_) == 1) {
            answer.delayMs += std::uniform_int_distribution<int>(lateMinMs_, lateMaxMs_)(lateRandom_);
            ++randomLate_;
        }
        schedule(std::move(answer), i, answerRate);
    }
}

void CameraModel::SetBaudRate(int rate)
{
    baudRate_ = rate;
    // For an unlisted rate, the UART still runs at it but the register keeps its index. A listed
    // rate keeps the register's other bits.
    for (std::size_t i = 0; i < std::size(kBaudRates); ++i)
        if (kBaudRates[i] == rate)
            registers_[kBaudRateRegister] = (Register(kBaudRateRegister) & ~kBaudRateMask) | static_cast<std::uint32_t>(i);
}

Answer CameraModel::HandleFrame(const std::vector<std::uint8_t>& frame, int hostBaud)
{
    frames_.push_back(FrameRecord{frame, hostBaud});
    // The address is bytes 1 and 2, high byte first. A page block's "59 00 00" gives address 0.
    const auto address = static_cast<std::uint16_t>((frame[1] << 8) | frame[2]);
    const bool isRead = frame[0] == kReadCommand;
    Answer answer;
    if (auto it = delays_.find(address); it != delays_.end())
        answer.delayMs = it->second;

    const Fault fault = TakeFault(address);
    answer.delayMs += fault.delayMs;
    switch (fault.kind) {
    case FaultKind::Silence:
        return Answer{};
    case FaultKind::Refuse:
        // A refused read answers the status alone, while a refused write adds the code. Extra
        // bytes run 0xE0 to 0xEF and repeat. Refusal comes before the flash path, so a refused
        // flash frame changes nothing.
        answer.bytes.push_back(fault.status);
        if (!isRead)
            answer.bytes.push_back(fault.code);
        for (int i = 0; i < fault.extraBytes; ++i)
            answer.bytes.push_back(static_cast<std::uint8_t>(0xE0 + (i & 0x0F)));
        return answer;
    default:
        break;
    }

    // A control-register write the flash takes falls through to the write branch below, so the
    // word is also stored in the control register.
    if (frame[0] == kPageBlockCommand || (frame[0] == kWriteCommand && address == kFlashControlRegister)) {
        const bool taken = frame[0] == kPageBlockCommand
                               ? TakePageBlock(frame)
                               : RunFlashCommand((std::uint32_t{frame[3]} << 24) | (std::uint32_t{frame[4]} << 16) |
                                                 (std::uint32_t{frame[5]} << 8) | frame[6]);
        if (!taken) {
            answer.bytes = {kWriteRefusal, kFlashRefusedCode};
            return answer;
        }
    }

    answer.bytes.push_back(kAck);
    if (frame[0] == kPageBlockCommand) {
        // Taken above.
    } else if (isRead) {
        // A status read goes through FlashStatusWord and so uses up one busy poll.
        const std::uint32_t word = address == kFlashStatusRegister ? FlashStatusWord() : Register(address);
        for (int shift = 24; shift >= 0; shift -= 8)
            answer.bytes.push_back(static_cast<std::uint8_t>(word >> shift));
    } else {
        const std::uint32_t word = (std::uint32_t{frame[3]} << 24) | (std::uint32_t{frame[4]} << 16) |
                                   (std::uint32_t{frame[5]} << 8) | frame[6];
        SetRegister(address, word);
        // Any write here sets the mode: the password enters supervisor mode, any other word leaves
        // it.
        if (address == kSupervisorRegister)
            supervisor_ = word == kSupervisorPassword;
        // The answer still goes out at the old rate (it is already framed); the UART switches after.
        const std::uint32_t index = word & kBaudRateMask;
        // Indexes 5 to 7 are stored in the register but leave the rate unchanged.
        if (address == kBaudRateRegister && index < std::size(kBaudRates))
            baudRate_ = kBaudRates[index];
    }
    // Truncates only when the answer is longer. A write answered partially has still taken effect.
    if (fault.kind == FaultKind::Partial && fault.partialBytes >= 0 &&
        static_cast<std::size_t>(fault.partialBytes) < answer.bytes.size())
        answer.bytes.resize(static_cast<std::size_t>(fault.partialBytes));
    // A write's ack 06 goes out as 06 06.
    if (fault.kind == FaultKind::Doubled) {
        const std::size_t once = answer.bytes.size();
        for (std::size_t i = 0; i < once; ++i)
            answer.bytes.push_back(answer.bytes[i]);
    }
    // Held back with its delay; the register change is already made.
    if (fault.kind == FaultKind::Late) {
        late_.push_back(std::move(answer));
        return Answer{};
    }
    return answer;
}

// ---- parameter flash ----

std::vector<std::uint8_t> CameraModel::FlashBytes(int sector, std::uint32_t offset, std::uint32_t count) const
{
    // An out-of-range sector or offset gives an empty result; count is cut at the sector's end.
    if (sector < 0 || sector >= kFlashSectors || offset >= kFlashSectorBytes)
        return {};
    count = std::min(count, kFlashSectorBytes - offset);
    const auto from = flash_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::uint32_t>(sector) * kFlashSectorBytes + offset);
    return {from, from + static_cast<std::ptrdiff_t>(count)};
}

void CameraModel::SetFlashBytes(int sector, std::uint32_t offset, const std::vector<std::uint8_t>& bytes)
{
    if (sector < 0 || sector >= kFlashSectors)
        return;
    // Bytes past the sector's end are dropped, not written into the next sector.
    for (std::size_t i = 0; i < bytes.size() && offset + i < kFlashSectorBytes; ++i)
        flash_[static_cast<std::uint32_t>(sector) * kFlashSectorBytes + offset + i] = bytes[i];
}

int CameraModel::FlashCommandCount(std::uint8_t command) const
{
    auto it = flashCommandCounts_.find(command);
    return it == flashCommandCounts_.end() ? 0 : it->second;
}

bool CameraModel::TakePageBlock(const std::vector<std::uint8_t>& frame)
{
    if (!supervisor_ || frame.size() != kPageBlockSize)
        return false;
    std::uint8_t sum = 0;
    // Checksum: the bytes from index 3 through the last byte sum to 0 mod 256. If the page bytes
    // sum to 0x37, the final byte must be 0xC9.
    for (std::size_t i = 3; i < frame.size(); ++i)
        sum = static_cast<std::uint8_t>(sum + frame[i]);
    if (sum != 0)
        return false;
    // Only the page bytes are kept; the checksum byte is not.
    pageBuffer_.assign(frame.begin() + 3, frame.begin() + 3 + kFlashPageBytes);
    // Filling the page buffer is no flash command: the status keeps the bits the last command
    // left (a failed program reads failed until the next command).
    busyLeft_ = flashBusyPolls_;
    return true;
}

bool CameraModel::RunFlashCommand(std::uint32_t word)
{
    // Outside supervisor mode the control register is a plain register: the flash ignores it.
    if (!supervisor_)
        return true;
    const auto command = static_cast<std::uint8_t>(word >> 24);
    const std::uint32_t sector = (word >> 16) & 0xFF;
    // An out-of-range sector or unknown command is refused before the status or the flash changes.
    if (sector >= static_cast<std::uint32_t>(kFlashSectors) ||
        (command != kFlashErase && command != kFlashProgram && command != kFlashReadWord))
        return false;
    busyLeft_ = flashBusyPolls_;
    // Each accepted command clears the status first; failure bits, if any, are set just below.
    SetRegister(kFlashStatusRegister, 0);
    const auto base = static_cast<std::size_t>(sector) * kFlashSectorBytes;
    // A failure is used once. The failed command is not counted and only an erase touches the
    // flash.
    if (auto it = flashFailures_.find(command); it != flashFailures_.end()) {
        SetRegister(kFlashStatusRegister, it->second);
        flashFailures_.erase(it);
        // A failing erase stops part-way, as a real one may: every other page is erased.
        if (command == kFlashErase)
            for (std::size_t page = 0; page < kFlashSectorBytes / kFlashPageBytes; page += 2)
                std::fill_n(flash_.begin() + static_cast<std::ptrdiff_t>(base + page * kFlashPageBytes), kFlashPageBytes,
                            std::uint8_t{0xFF});
        return true;
    }
    // Counts only the commands carried out.
    ++flashCommandCounts_[command];
    if (command == kFlashErase) {
        std::fill_n(flash_.begin() + static_cast<std::ptrdiff_t>(base), kFlashSectorBytes, std::uint8_t{0xFF});
    } else if (command == kFlashProgram) {
        // Programming only clears bits, as flash does: a page not erased keeps its zeros.
        const std::size_t page = base + ((word >> 8) & 0xFF) * kFlashPageBytes;
        for (std::size_t i = 0; i < kFlashPageBytes; ++i)
            flash_[page + i] &= pageBuffer_[i];
    } else {
        // The offset is rounded down to a word: 0x0103 reads from 0x0100. The word goes to the
        // data register high byte first.
        const std::size_t at = base + ((word & 0xFFFF) & ~std::uint32_t{3});
        SetRegister(kFlashDataRegister, (std::uint32_t{flash_[at]} << 24) | (std::uint32_t{flash_[at + 1]} << 16) |
                                            (std::uint32_t{flash_[at + 2]} << 8) | flash_[at + 3]);
    }
    return true;
}

std::uint32_t CameraModel::FlashStatusWord()
{
    // The busy bit while the last command runs; then the register as the camera left it (tests
    // may also set it themselves).
    if (busyLeft_ > 0) {
        // Each status read counts down one poll. With 2 busy polls, the first two reads give 0x01
        // and the third gives the register.
        --busyLeft_;
        return 0x01;
    }
    return Register(kFlashStatusRegister);
}

}  // namespace emu
