// The register protocol of the camera link: one exchange is a frame, a wait the camera may
// need before it answers, the status byte and, after an accepted read, the data word. The
// channel lock is taken by each read and write on its own, not across the exchange. Refusals
// are shown here: through the panel that owns the operation, an application message box, or
// the error dialog when the session cannot go on.
#include "camera/CameraLink.h"
#include "camera/LinkText.h"
#include "camera/ValueCoder.h"
#include "camera/clser.h"

#include <algorithm>
#include <chrono>

struct CCameraLink::ExchangeTiming {
    std::uint32_t writeTimeoutMs;
    std::uint32_t readTimeoutMs;
    int drainLimit;
    /// A status byte that does not come leaves the link alive (flash exchanges: the flash may
    /// be busy).
    bool statusFailureKeepsAlive;
};

namespace protocol {

std::string CameraErrorText(int code)
{
    if (code >= 0 && static_cast<std::size_t>(code) < kCameraErrorTexts.size())
        return kCameraErrorTexts[static_cast<std::size_t>(code)];
    return camera::FormatText("Undef. Error %d", code);
}

const char* UartErrorText(int code)
{
    if (code >= 0 && static_cast<std::size_t>(code) < kUartErrorTexts.size())
        return kUartErrorTexts[static_cast<std::size_t>(code)];
    return "reserved";
}

const char* ParamTypeName(int type)
{
    if (type >= 0 && static_cast<std::size_t>(type) < kOrvParamTypeNames.size())
        return kOrvParamTypeNames[static_cast<std::size_t>(type)];
    return "OrvParam_Unknown";
}

int DecodeFlashStatus(std::uint8_t statusByte)
{
    if (statusByte & 0x01)
        return kFlashBit0;
    if (statusByte & 0x04)
        return kFlashBit2;
    if (statusByte & 0x02)
        return kFlashBit1;
    return 0;
}

}  // namespace protocol

namespace {

constexpr const char* kClosingAdvice = "\n Application should be closed\n Camera should be reloaded";

/// Registers that need the camera's time before it answers, and how long (ms).
struct DelayRow {
    bool writeOnly;
    std::uint16_t address;
    int delayMs;
};
constexpr DelayRow kPostWriteDelays[] = {
    {true, 0x606C, 1000},  // MfgSave
    {true, 0x6064, 1000},  // BootLoad
    {true, 0x6068, 1000},  // BootSave
    {true, 0x6060, 448},   // BootSelector
    {true, 0x5000, 448},   // BootFrom
    {true, 0x010C, 500},   // OutputFormat
    {false, 0x0608, 500},
};

}  // namespace

int CCameraLink::GetPostWriteDelay(const std::uint8_t* frame, std::uint32_t length) const
{
    if (!frame || length < protocol::kReadFrameSize)
        return 0;
    const std::uint16_t address = protocol::FrameAddress(frame);
    const bool write = frame[0] == protocol::kWriteCommand;
    for (const DelayRow& row : kPostWriteDelays)
        if (row.address == address && (write || !row.writeOnly))
            return row.delayMs;
    return 0;
}

// ---- staying in step ----
//
// The camera's answers carry no address, so an answer that comes after its exchange gave up
// would be read as the next frame's, and every value after it would be another register's.
// After any exchange that did not complete the link sends nothing until the camera proved it is
// in step again: the line stays quiet, then "Ping" is answered with its known word as the last
// bytes before the line is quiet once more. A camera works one frame at a time, so that answer
// comes after every answer still owed.

namespace {

/// Rate assumed while none is known: the slowest, so no wait is too short.
constexpr int kSlowestRate = 9600;
/// Bits a byte takes on the line (start, eight data bits, stop).
constexpr std::uint32_t kBitsPerByte = 10;
/// The longest a camera in step keeps the line busy for one frame: a write frame and a read's
/// answer (status and data word).
constexpr std::uint32_t kLongestExchangeBytes = protocol::kWriteFrameSize + 5;
/// Tries of a resynchronisation, and the wait for the proving answer in quiet times.
constexpr int kResyncTries = 3;
constexpr std::uint32_t kAnswerWaitQuietTimes = 2;
/// A line that keeps sending for longer than this is noise, not answers.
constexpr std::uint32_t kNoiseLimitMs = 1000;

const char* StepName(LinkStep step)
{
    switch (step) {
    case LinkStep::InStep: return "in step";
    case LinkStep::OutOfStep: return "out of step";
    case LinkStep::Lost: return "lost";
    }
    return "?";
}

constexpr const char* kStepMethod = "CCameraLink::Resync";

}  // namespace

std::uint32_t CCameraLink::TransferMs(std::uint32_t bytes) const
{
    const auto rate = static_cast<std::uint64_t>(m_nBaudRate > 0 ? m_nBaudRate : kSlowestRate);
    const std::uint64_t bitsMs = std::uint64_t{bytes} * kBitsPerByte * 1000;
    return static_cast<std::uint32_t>((bitsMs + rate - 1) / rate);
}

ResyncTiming CCameraLink::ResyncTimes() const
{
    return ResyncTimes(static_cast<std::uint32_t>(std::max(m_nTimeout, 1)));
}

ResyncTiming CCameraLink::ResyncTimes(std::uint32_t answerTimeoutMs) const
{
    const std::uint32_t timeout = std::max<std::uint32_t>(answerTimeoutMs, 1);
    const std::uint32_t quiet = timeout + TransferMs(kLongestExchangeBytes);
    const std::uint32_t answer = kAnswerWaitQuietTimes * quiet;
    // An earlier "Ping" went out at most an answer wait and a quiet time before the proving one
    // (the try before gave up on it): an answer to it that comes in this try's answer wait is
    // late by at most that and the answer wait, and the camera's answer to the proving frame,
    // one frame at a time, comes at most as late again after it.
    const std::uint32_t after = quiet + 2 * answer;
    return ResyncTiming{quiet, answer, after, kResyncTries};
}

void CCameraLink::SetStep(LinkStep step, const char* why)
{
    if (m_Step == step)
        return;
    // A new line or the rate search is no news; what the exchanges meet is.
    if (why)
        camera::LinkLog(kStepMethod, "camera %s (was %s): %s", StepName(step), StepName(m_Step), why);
    m_Step = step;
}

void CCameraLink::StartNewLine()
{
    m_bRawUnfinished = false;
    m_bPingMayCome = false;
    SetStep(LinkStep::InStep, nullptr);
}

bool CCameraLink::WaitQuiet(std::uint32_t quietMs, std::uint32_t firstByteMs, std::vector<std::uint8_t>* taken)
{
    const std::uint32_t limit = std::max<std::uint32_t>(
        64, static_cast<std::uint32_t>((m_nBaudRate > 0 ? m_nBaudRate : 115200) / kBitsPerByte * kNoiseLimitMs / 1000));
    std::uint32_t count = 0;
    std::uint32_t wait = firstByteMs;
    for (;;) {
        std::uint8_t byte = 0;
        std::uint32_t n = 1;
        const int result = ChannelRead(&byte, &n, wait);
        if (n == 1) {
            if (taken)
                taken->push_back(byte);
            if (++count > limit)
                return false;
            wait = quietMs;
            continue;
        }
        // Nothing came: quiet. Any other failure is the channel's own.
        return result == 0 || result == link_result::kComNothingRead || result == clser::kErrTimeout;
    }
}

bool CCameraLink::ResyncOnce(const ResyncTiming& timing, std::uint32_t word, std::uint32_t afterMs)
{
    if (!WaitQuiet(timing.quietMs, timing.quietMs, nullptr))
        return false;
    const protocol::ReadFrameBytes frame = protocol::ReadFrame(protocol::kPingRegister);
    std::uint32_t n = frame.size();
    if (ChannelWrite(frame.data(), &n, static_cast<std::uint32_t>(m_nTimeout) + TransferMs(n)) != 0 || n != frame.size())
        return false;
    std::vector<std::uint8_t> got;
    if (!WaitQuiet(afterMs, timing.answerMs + TransferMs(frame.size() + 5), &got))
        return false;
    // Answers still owed come first; the camera's answer to this frame is the last, and nothing
    // comes after it for `afterMs`.
    if (got.size() < 5)
        return false;
    const std::uint8_t* tail = got.data() + got.size() - 5;
    return tail[0] == protocol::kAck && ValueCoder::BytesToWord(tail + 1) == word;
}

bool CCameraLink::Resync() { return Resync(static_cast<std::uint32_t>(std::max(m_nTimeout, 1))); }

bool CCameraLink::Resync(std::uint32_t answerTimeoutMs)
{
    // A script's frames and answers are its own.
    if (m_ChannelOwner.Holder() == ChannelUser::Script)
        return false;
    const ResyncTiming timing = ResyncTimes(answerTimeoutMs);
    for (int attempt = 0; attempt < timing.tries; ++attempt) {
        // An answer to an earlier "Ping" could pass for the proving one unless the line stays
        // quiet long enough after it.
        if (ResyncOnce(timing, m_nPingWord, m_bPingMayCome ? timing.afterMs : timing.quietMs)) {
            m_bPingMayCome = false;
            m_bRawUnfinished = false;
            m_bLinkAlive = 1;
            SetStep(LinkStep::InStep, "\"Ping\" answered and the line is quiet");
            return true;
        }
        // This try's "Ping" may still be answered.
        m_bPingMayCome = true;
        if (m_bPortLost)
            break;
    }
    m_bLinkAlive = 0;
    GoOffline();
    SetStep(LinkStep::Lost, camera::FormatText("not back in step after %d tries (quiet %u ms, answer within %u ms)",
                                               timing.tries, timing.quietMs, timing.answerMs)
                                .c_str());
    return false;
}

void CCameraLink::TakeRawUnfinished()
{
    // A raw user's frames are unknown: one may have been a "Ping".
    if (m_bRawUnfinished.exchange(false)) {
        m_bPingMayCome = true;
        if (m_Step == LinkStep::InStep)
            SetStep(LinkStep::OutOfStep, "a raw read or write came up short");
    }
}

bool CCameraLink::SettleBeforeRawUse()
{
    // A holder's frames and answers are its own.
    if (!m_ChannelOwner.IsFree())
        return m_Step == LinkStep::InStep;
    TakeRawUnfinished();
    if (m_Step == LinkStep::OutOfStep)
        return Resync();
    return m_Step == LinkStep::InStep;
}

int CCameraLink::EnterExchange()
{
    // A script run owns the camera's answers: a frame of ours would take one of them.
    if (m_ChannelOwner.Holder() == ChannelUser::Script)
        return link_result::kChannelBusy;
    TakeRawUnfinished();
    if (const std::uint64_t runs = m_ChannelOwner.ScriptRunsEnded(); runs != m_nScriptRunsSeen) {
        m_nScriptRunsSeen = runs;
        m_bPingMayCome = true;
        if (m_Step == LinkStep::InStep)
            SetStep(LinkStep::OutOfStep, "a script run gave the channel back");
    }
    // An answer that came after its time-out, or twice, would be read as this frame's.
    std::uint32_t stray = 0;
    DiscardPendingInput(&stray);
    if (stray > 0 && m_Step == LinkStep::InStep)
        SetStep(LinkStep::OutOfStep, camera::FormatText("%u byte(s) nobody asked for", stray).c_str());
    // The rate search tries the line as it is: its own result says whether the camera is there.
    if (m_bDetectingBaudRate)
        return 0;
    if (m_Step == LinkStep::Lost)
        return link_result::kCameraLost;
    if (m_Step == LinkStep::OutOfStep && !Resync())
        return link_result::kCameraLost;
    return 0;
}

void CCameraLink::ExchangeIncomplete(const char* why, const std::uint8_t* frame, std::uint32_t length,
                                     std::uint32_t answerTimeoutMs)
{
    ++m_nUnanswered;
    if (length >= protocol::kReadFrameSize && frame[0] == protocol::kReadCommand &&
        protocol::FrameAddress(frame) == protocol::kPingRegister)
        m_bPingMayCome = true;
    // The rate search expects silence at the wrong rates: no news.
    if (m_bDetectingBaudRate) {
        SetStep(LinkStep::OutOfStep, nullptr);
        return;
    }
    SetStep(LinkStep::OutOfStep, camera::FormatText("%s after <%s>", why, camera::HexBytes(frame, length, "%02X").c_str()).c_str());
    // In step again: the camera is there, only this frame went unanswered. Its answer may
    // still come as late as the exchange allowed, before the proving one.
    Resync(answerTimeoutMs);
}

int CCameraLink::Exchange(const std::uint8_t* frame, std::uint32_t* length, AnswerBuffer& answer,
                          const ExchangeTiming& timing)
{
    const std::uint32_t frameLength = *length;
    if (const int refused = EnterExchange(); refused != 0) {
        *length = 0;
        if (refused == link_result::kCameraLost) {
            m_bLinkAlive = 0;
            GoOffline();
        }
        return refused;
    }
    // Only an exchange made in step teaches the word "Ping" holds: the rate search may read
    // an answer that was still on its way.
    const bool inStep = m_Step == LinkStep::InStep && !m_bDetectingBaudRate;
    std::uint32_t received = 0;
    int result = 0;
    bool complete = true;
    const char* why = "";
    m_bLinkAlive = 0;
    std::uint32_t n = frameLength;
    result = ChannelWrite(frame, &n, timing.writeTimeoutMs + TransferMs(frameLength));
    if (result == 0 && n != frameLength)
        result = link_result::kShortTransfer;
    if (result != 0) {
        complete = false;
        why = "the frame was not sent";
    } else {
        m_bLinkAlive = 1;
        if (const int delay = GetPostWriteDelay(frame, frameLength); delay > 0)
            m_pClock->SleepFor(std::chrono::milliseconds(delay));

        // Each read's time-out counts the bytes' own time on the line: a frame and its status
        // at 9600 baud take 4 ms more than at 115200.
        n = 1;
        result = ChannelRead(answer.data(), &n, timing.readTimeoutMs + TransferMs(frameLength + 1));
        received += n;
        if (result == 0 && n != 1)
            result = link_result::kShortTransfer;
        if (result != 0) {
            complete = false;
            why = "no status byte";
            if (!timing.statusFailureKeepsAlive)
                m_bLinkAlive = 0;
        } else if (answer[0] == protocol::kAck) {
            if (frameLength >= 1 && frame[0] == protocol::kReadCommand) {
                n = 4;
                result = ChannelRead(answer.data() + 1, &n, timing.readTimeoutMs + TransferMs(4));
                received += n;
                if (result == 0 && n != 4)
                    result = link_result::kShortTransfer;
                // Data that did not come in full is no answer: the camera is off the line.
                if (result != 0) {
                    complete = false;
                    why = "the data word came short";
                    m_bLinkAlive = 0;
                }
            }
        } else {
            // A refusal: whatever the camera sends after its status byte is kept in order, so
            // byte 1 stays the error code of a refused write.
            int drained = 0;
            for (; drained < timing.drainLimit; ++drained) {
                std::uint8_t byte = 0;
                n = 1;
                if (ChannelRead(&byte, &n, timing.readTimeoutMs + TransferMs(1)) != 0 || n == 0)
                    break;
                if (received < answer.size())
                    answer[received] = byte;
                ++received;
            }
            // A camera still sending is no longer answering this frame.
            if (drained == timing.drainLimit) {
                complete = false;
                why = "the refusal did not end";
            }
            result = link_result::kRefused;
        }
    }
    *length = received;
    if (!complete) {
        ExchangeIncomplete(why, frame, frameLength, timing.readTimeoutMs);
    } else if (inStep && result == 0 && frameLength >= protocol::kReadFrameSize &&
               protocol::FrameAddress(frame) == protocol::kPingRegister) {
        // The proof of step is the word "Ping" holds now.
        if (frame[0] == protocol::kReadCommand)
            m_nPingWord = ValueCoder::BytesToWord(answer.data() + 1);
        else if (frame[0] == protocol::kWriteCommand && frameLength >= protocol::kWriteFrameSize)
            m_nPingWord = ValueCoder::BytesToWord(frame + 3);
    }
    GoOfflineIfLost();
    return result;
}

int CCameraLink::Transact(const std::uint8_t* frame, std::uint32_t* length, AnswerBuffer& answer)
{
    if (!frame || !length || *length == 0)
        return link_result::kComFailed;
    const auto timeout = static_cast<std::uint32_t>(m_nTimeout);
    return Exchange(frame, length, answer, ExchangeTiming{timeout, timeout, protocol::kDrainLimit, false});
}

int CCameraLink::TransactFixedTimeout(const std::uint8_t* frame, std::uint32_t* length, AnswerBuffer& answer)
{
    if (!frame || !length || *length == 0)
        return link_result::kComFailed;
    return Exchange(frame, length, answer,
                    ExchangeTiming{protocol::kFlashWriteTimeoutMs, protocol::kFlashReadTimeoutMs,
                                   protocol::kFlashDrainLimit, true});
}

int CCameraLink::ReadRegisterBytes(std::uint16_t address, std::uint8_t bytes[4])
{
    const protocol::ReadFrameBytes frame = protocol::ReadFrame(address);
    AnswerBuffer answer{};
    std::uint32_t length = frame.size();
    if (Transact(frame.data(), &length, answer) != 0 || answer[0] != protocol::kAck)
        return 1;
    std::copy_n(answer.begin() + 1, 4, bytes);
    return 0;
}

namespace {

bool IsFlashStatusRead(const std::uint8_t* frame, bool withExtended)
{
    if (frame[0] != protocol::kReadCommand)
        return false;
    const std::uint16_t address = protocol::FrameAddress(frame);
    return address == protocol::kParamFlashStatus || address == protocol::kEpcsFlashStatus ||
           (withExtended && address == protocol::kFlashStatusExtended);
}

}  // namespace

int CCameraLink::SendRawCommand(const std::uint8_t frame[7])
{
    if (!frame)
        return link_result::kComFailed;
    // A read frame is three bytes; four more would reach the camera as a frame of their own.
    std::uint32_t length = frame[0] == protocol::kReadCommand ? protocol::kReadFrameSize : protocol::kWriteFrameSize;
    AnswerBuffer answer{};
    const int result = Transact(frame, &length, answer);
    if (result == 0 && IsFlashStatusRead(frame, false))
        return protocol::DecodeFlashStatus(answer[4]);
    return result;
}

int CCameraLink::SetSupervisorMode(bool on)
{
    return SendRawCommand(protocol::WriteFrame(protocol::kSupervisorRegister, on ? protocol::kSupervisorPassword : 0).data());
}

int CCameraLink::SendFlashCommand(const std::uint8_t* frame, std::uint32_t length)
{
    if (!frame || length < protocol::kReadFrameSize)
        return link_result::kComFailed;
    AnswerBuffer answer{};
    const int result = TransactFixedTimeout(frame, &length, answer);
    if (result == 0 && IsFlashStatusRead(frame, true))
        return protocol::DecodeFlashStatus(answer[4]);
    return result;
}

bool CCameraLink::RunErrorDialog(const std::string& text, std::uint8_t status, bool refreshTerminal)
{
    int button = kIdOk;
    if (m_pMainWindow)
        button = m_pMainWindow->ShowErrorDialog(text);
    const bool disabled = button == kIdCancel;
    if (disabled) {
        if (ITerminalSink* terminal = m_pMainWindow ? m_pMainWindow->Terminal() : nullptr)
            terminal->SetErrorCheckingDisabled(refreshTerminal);
        SetCheckErrorDisabled(true);
    }
    m_nLastStatus = status;
    {
        // Refusals met while the camera is identified again are not reported once more: an
        // operator answering "OK" to a camera that keeps refusing would never get out.
        const std::uint8_t saved = m_bReportingError;
        m_bReportingError = 1;
        ReadCameraInfo();
        m_bReportingError = saved;
    }
    // Only a camera whose own configuration is in the store takes writes again; one found
    // changed or not identified waits for its rebuild.
    if (m_eConnection == camera::ConnectionState::Configured)
        GoOnlineIfAlive();
    m_nLastStatus = status;
    return !disabled;
}

bool CCameraLink::ReportWriteError(const AnswerBuffer& answer, const char* name, std::uint8_t status)
{
    const int code = answer[1];
    std::string text = camera::FormatText("Write <%s> param to camera\n %s [ID=%d]", name ? name : "",
                                          protocol::CameraErrorText(code).c_str(), code);
    if (code == 0 || m_bNotIdentified) {
        text += kClosingAdvice;
        return RunErrorDialog(text, status, true);
    }
    if (m_pErrorOwner) {
        m_pErrorOwner->ShowMessageW(text, nullptr, kMbIconExclamation | kMbTaskModal | kMbTopmost);
        m_pErrorOwner->BringToTop();
    } else if (m_pMainWindow) {
        m_pMainWindow->ShowAppMessage(text, kAppCaption, kMbOk);
    }
    m_nLastStatus = status;
    return true;
}

void CCameraLink::ReportUnansweredWrite(const char* name)
{
    const std::string text = camera::FormatText("Write <%s> param to camera\n no answer", name ? name : "");
    if (m_pErrorOwner) {
        m_pErrorOwner->ShowMessageW(text, nullptr, kMbIconExclamation | kMbTaskModal | kMbTopmost);
        m_pErrorOwner->BringToTop();
    } else if (m_pMainWindow) {
        m_pMainWindow->ShowAppMessage(text, kAppCaption, kMbOk);
    }
}

bool CCameraLink::ReportReadError(std::uint8_t status, const char* name)
{
    m_nLastStatus = status;
    const int code = status & 0x0F;
    const int uart = status >> 4;
    if (code != 0) {
        std::string text = camera::FormatText("Read <%s> param to camera\n %s [ID=%d]", name ? name : "",
                                              protocol::CameraErrorText(code).c_str(), code);
        if (m_bNotIdentified) {
            text += kClosingAdvice;
            return RunErrorDialog(text, status, false);
        }
        if (m_pErrorOwner)
            m_pErrorOwner->ShowMessageW(text, nullptr, kMbTaskModal | kMbTopmost);
        else if (m_pMainWindow)
            m_pMainWindow->ShowAppMessage(text, kAppCaption, kMbOk);
        return true;
    }
    if (uart != 0) {
        const std::string text = camera::FormatText("UART Error [%d] on read <%s> param to camera\n %s", uart,
                                                    name ? name : "", protocol::UartErrorText(uart));
        if (m_pMainWindow)
            m_pMainWindow->ShowAppMessage(text, kAppCaption, kMbOk);
        return true;
    }
    return false;
}
