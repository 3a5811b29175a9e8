// Identification of the camera on an open channel: the rate it answers at, whether it still
// answers, its configuration index ("CamCode") and its identity: model and serial-number texts
// read raw from the manufacturing registers, the sensor's colour type, the variant tag panels
// read and the key that names the camera's GUI-settings files.
#include "camera/CameraLink.h"
#include "camera/LinkLog.h"
#include "camera/LinkText.h"
#include "camera/ValueCoder.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr int kDetectionRates[] = {115200, 57600, 38400, 19200, 9600};

/// A camera that does not answer "Ping" gets one more chance after this wait.
constexpr std::chrono::milliseconds kConnectRetryWait{1000};
/// "CamCode" is read at most this many times until it names a machine configuration.
constexpr int kCamCodeReads = 11;
constexpr std::int64_t kFirstCamCode = 4;
constexpr std::int64_t kLastCamCode = 11;

/// Manufacturing registers of the identity texts, four characters each: `MfgName1` to
/// `MfgName5` and `MfgASN1`, `MfgASN2`.
constexpr std::uint16_t kModelTextRegister = 0x7028;
constexpr int kModelTextWords = 5;
constexpr std::uint16_t kSerialTextRegister = 0x7010;
constexpr int kSerialTextWords = 2;
/// A configuration-6 camera keeps both texts one register further on.
constexpr int kShiftedTextConfiguration = 6;
constexpr std::uint16_t kShiftedTextOffset = 4;

/// "CCD_Type" values of colour sensors, whose white balance the operator can choose.
constexpr std::int64_t kColourSensorTypes[] = {12, 10};

constexpr char kVariantStandard[4] = {'_', 'J', 'S', '_'};
constexpr char kVariantIds[4] = {'_', 'I', 'D', 'S'};

/// Echo is off while the camera is identified, unless the operator logs; it comes back on
/// every way out.
struct EchoScope {
    CCameraLink& link;
    explicit EchoScope(CCameraLink& l) : link(l) { link.SetEchoToTerminal(link.LoggingLevel() > 0); }
    ~EchoScope() { link.SetEchoToTerminal(true); }
};

/// Also marks the detection, so refused reads at a wrong rate are not reported.
struct DetectionScope {
    EchoScope echo;
    explicit DetectionScope(CCameraLink& l) : echo(l) { echo.link.m_bDetectingBaudRate = 1; }
    ~DetectionScope() { echo.link.m_bDetectingBaudRate = 0; }
};

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

/// The characters of `words` consecutive registers from `first`, read raw, each register's up
/// to its first zero byte; nothing when a register cannot be read (a text with a piece missing
/// would name another camera). Every register is read all the same.
std::optional<std::string> ReadIdentityText(CCameraLink& link, std::uint16_t first, int words)
{
    std::string text;
    bool complete = true;
    for (int i = 0; i < words; ++i) {
        std::uint8_t bytes[4] = {};
        if (link.ReadRegisterBytes(static_cast<std::uint16_t>(first + 4 * i), bytes) != 0) {
            complete = false;
            continue;
        }
        text += camera::IdentityTextPiece(bytes);
    }
    if (!complete)
        return std::nullopt;
    return text;
}

}  // namespace

bool CCameraLink::DetectBaudRate()
{
    DetectionScope scope(*this);
    int result = -1;
    for (int rate : kDetectionRates) {
        bool ping = false;
        if (SetBaudRate(rate) != 0) {
            // The switch failed: whatever rate the line runs at, see whether the camera answers.
            m_nBaudRate = -1;
            result = GetParamBool("Ping", &ping);
        } else if (GetParamBool("Ping", &ping) == 0 && ping) {
            result = 0;
        } else {
            // A camera whose "Ping" register holds another value still answers reads.
            result = GetParamBool("Ping", &ping);
        }
        if (result == 0)
            break;
    }
    // A camera found nowhere owes no answer either: the line is as the last rate left it.
    if (result != 0) {
        m_nBaudRate = -1;
    } else {
        m_nAnsweredRate = m_nBaudRate;
        StartNewLine();
    }
    return result == 0;
}

bool CCameraLink::ProbeNextRate()
{
    if (m_bPortLost && Reopen() != 0)
        return false;
    DetectionScope scope(*this);
    constexpr int kRates = static_cast<int>(std::size(kDetectionRates));
    // Even steps try the rate that answered last (a camera that comes back mostly runs at it),
    // odd steps the other rates in turn.
    const int first = m_nAnsweredRate > 0 ? m_nAnsweredRate : kDetectionRates[0];
    int others[kRates] = {};
    int count = 0;
    // Rates the host cannot run at are left out (trying them only fails and logs the same
    // error at every step), unless it can run at none of them: then the line is tried as it is.
    bool anyUsable = false;
    for (int candidate : kDetectionRates)
        anyUsable = anyUsable || HostCanUseRate(candidate);
    for (int candidate : kDetectionRates)
        if (candidate != first && (!anyUsable || HostCanUseRate(candidate)))
            others[count++] = candidate;
    const int steps = 2 * std::max(count, 1);
    m_nProbeStep %= steps;
    const int rate = m_nProbeStep % 2 == 0 || count == 0 ? first : others[(m_nProbeStep / 2) % count];
    if (SetBaudRate(rate) != 0)
        m_nBaudRate = -1;  // whatever rate the line runs at, see whether the camera answers
    // A camera that was lost may still owe answers: they go before "Ping" is asked, and the
    // answer read may still be one of them. The camera is back once it proved in step with the
    // word read (whatever its "Ping" holds), as the last answer before the line stays quiet.
    const ResyncTiming timing = ResyncTimes();
    std::uint8_t bytes[4] = {};
    const bool found = WaitQuiet(timing.quietMs, timing.quietMs, nullptr) &&
                       ReadRegisterBytes(protocol::kPingRegister, bytes) == 0 &&
                       ResyncOnce(timing, ValueCoder::BytesToWord(bytes), timing.afterMs);
    if (!found) {
        m_nProbeStep = (m_nProbeStep + 1) % steps;
        return false;
    }
    if (m_nBaudRate > 0)
        m_nAnsweredRate = m_nBaudRate;
    m_nProbeStep = 0;
    m_nPingWord = ValueCoder::BytesToWord(bytes);
    m_bLinkAlive = 1;
    StartNewLine();
    return true;
}

RateChange CCameraLink::ChangeBaudRate(std::int64_t index, int rate)
{
    constexpr const char* kMethod = "CCameraLink::ChangeBaudRate";
    const int before = m_nBaudRate;
    const std::string beforeText = before > 0 ? camera::FormatText("%d baud", before) : std::string("its present rate");
    if (!HostCanUseRate(rate)) {
        camera::LinkLog(kMethod, "%d baud refused: the host's port cannot run at it", rate);
        ShowLinkMessage(camera::FormatText("The serial port cannot run at %d baud.\nThe camera was not told to change: "
                                           "both sides stay at %s.",
                                           rate, beforeText.c_str()));
        return RateChange::HostCannot;
    }
    const int result = SetParamIntIfOnline("BaudRate", index, true, false);
    if (result != 0 && result != kOrvParamUnchanged)
        return RateChange::NotTaken;
    // The camera listens at the new rate from now on: the host follows, once more if the first
    // switch failed.
    if (SetBaudRate(rate) == 0 || SetBaudRate(rate) == 0)
        return RateChange::Switched;
    m_bLinkAlive = 0;
    GoOffline();
    SetStep(LinkStep::Lost, camera::FormatText("the camera moved to %d baud; the host could not follow", rate).c_str());
    ShowLinkMessage(camera::FormatText("The camera now runs at %d baud, but the serial port could not follow and stays "
                                       "at %s.\nThe reconnect search keeps looking for the camera at every rate the port can use; "
                                       "if it is not found, switch the camera off and on (it then starts at the rate "
                                       "it has saved).",
                                       rate, beforeText.c_str()));
    return RateChange::CameraAlone;
}

bool CCameraLink::IsConnected(bool force)
{
    if (!force)
        return m_bLinkAlive != 0;
    if (AnswersPing())
        return true;
    // A camera busy with its flash or just powered up answers a moment later.
    m_pClock->SleepFor(kConnectRetryWait);
    return AnswersPing();
}

bool CCameraLink::AnswersPing()
{
    // A camera out of step or lost is back once it proved in step with "Ping".
    if (m_Step != LinkStep::InStep)
        return Resync() && CameraAnsweredPing();
    // Any answer counts, whatever the register holds; so does a "Ping" left unanswered after
    // which the camera proved in step: only a failed resynchronisation loses the camera.
    bool ping = false;
    const std::uint64_t unanswered = m_nUnanswered;
    const int result = GetParamBool("Ping", &ping);
    const bool inStepAfter = m_nUnanswered != unanswered && m_Step == LinkStep::InStep;
    m_bLinkAlive = result == 0 || inStepAfter ? 1 : 0;
    return CameraAnsweredPing();
}

bool CCameraLink::CameraAnsweredPing()
{
    if (!m_bLinkAlive)
        return false;
    // A camera that was lost to an exchange and is back before any poll saw it go.
    if (camera::CameraPresent(m_eConnection))
        EnterConnection(camera::ConnectionEvent::CameraAnswered);
    return true;
}

std::int32_t ReadCamCode(CCameraLink* link, int* readResult)
{
    if (readResult)
        *readResult = -1;
    if (!link)
        return -1;
    if (!link->m_bLinkAlive && !link->IsConnected(true))
        return -1;
    std::int64_t code = -1;
    int result = -1;
    for (int i = 0; i < kCamCodeReads; ++i) {
        result = link->GetParamInt("CamCode", &code);
        if (result == 0 && code >= kFirstCamCode && code <= kLastCamCode)
            break;
    }
    if (readResult)
        *readResult = result;
    return result == 0 ? static_cast<std::int32_t>(code) : -1;
}

int CCameraLink::ReadCameraInfo()
{
    const std::int32_t configBefore = m_nConfigIndex;
    const std::string modelBefore = m_strModelName;
    const std::string serialBefore = m_strSerialNumber;
    int codeResult = -1;
    m_nConfigIndex = ReadCamCode(this, &codeResult);
    EchoScope echo(*this);

    bool ping = false;
    const int first = GetParamBool("Ping", &ping);
    int result = GetParamBool("Ping", &ping);
    // A refusal is an answer too: the camera is there, whatever it could not be asked.
    const bool answered = m_bLinkAlive != 0;
    // The connection follows what this identification found, on every way out.
    auto settle = [&](bool identified) {
        using camera::ConnectionEvent;
        if (!answered) {
            EnterConnection(ConnectionEvent::CameraSilent);
            return;
        }
        EnterConnection(ConnectionEvent::CameraAnswered);
        if (!identified) {
            EnterConnection(ConnectionEvent::IdentificationFailed);
            return;
        }
        const bool same = m_nConfigIndex == configBefore && m_strModelName == modelBefore &&
                          m_strSerialNumber == serialBefore;
        EnterConnection(same ? ConnectionEvent::Identified : ConnectionEvent::CameraChanged);
    };
    // A refusal the operator was shown on the first read is not undone by a quiet second one.
    if (first == link_result::kReadReported)
        result = first;
    if (result == link_result::kReadReported) {
        GoOfflineIfLost();
        settle(false);
        return result;
    }

    // Every identification read must be answered: a camera with a word missing is not
    // identified (its reads are tried again on the reconnect tick), and nothing is chosen from
    // a word nobody read.
    bool allRead = codeResult == 0 && result == 0;
    if (result == 0) {
        const std::uint16_t offset = m_nConfigIndex == kShiftedTextConfiguration ? kShiftedTextOffset : 0;
        const std::optional<std::string> model = ReadIdentityText(*this, kModelTextRegister + offset, kModelTextWords);
        const std::optional<std::string> serial = ReadIdentityText(*this, kSerialTextRegister + offset, kSerialTextWords);
        allRead = allRead && model && serial;
        m_strModelName = model.value_or(std::string());
        m_strSerialNumber = serial.value_or(std::string());
        if (!m_strModelName.empty())
            m_bLinkAlive = 1;
    } else {
        // Without an answer the serial number may be an earlier camera's; its GUI settings
        // must not be loaded for this one, nor saved under its name.
        m_strSerialNumber.clear();
    }
    SetIdentified(true);

    const std::string_view modelName = m_strModelName;
    const std::string_view sensorCode = modelName.size() > 5 ? modelName.substr(5, 3) : std::string_view();

    std::int64_t ccdType = 0;
    const bool ccdRead = GetParamInt("CCD_Type", &ccdType) == 0;
    allRead = allRead && ccdRead;
    m_bWhiteBalanceSensor = 0;
    for (std::int64_t colour : kColourSensorTypes)
        if (ccdRead && ccdType == colour)
            m_bWhiteBalanceSensor = 1;

    m_nImageWidthMax = 1024;
    m_nImageHeightMax = 768;

    const bool idsModel = Contains(modelName, "ISD") || Contains(modelName, "SDI");
    std::memcpy(m_nVariantTag, idsModel ? kVariantIds : kVariantStandard, sizeof m_nVariantTag);

    // Only an identified camera has GUI-settings files.
    m_strSettingsKey = m_bLinkAlive ? camera::SettingsKeyOfSerial(m_strSerialNumber) : std::string();
    if (!m_strSettingsKey.empty() && m_bLinkAlive) {
        // The GUI settings that go with the space the camera boots from; none when that space
        // or anything else of the identity is unknown.
        std::int64_t space = 0;
        const bool spaceRead = GetParamInt("BootFrom", &space) == 0;
        allRead = allRead && spaceRead;
        if (allRead)
            LoadGuiSettings(static_cast<long>(space));
    }
    if (sensorCode == "192" && modelName.size() > 1 && Contains(modelName.substr(1), "S192"))
        std::memcpy(m_nVariantTag, kVariantIds, sizeof m_nVariantTag);

    GoOfflineIfLost();
    // Only a configuration index and texts the camera answered identify it: a refused
    // "CamCode" is no configuration of its own, and another's map must not be used for it.
    const bool identified = allRead && !m_strModelName.empty();
    if (!identified)
        m_strSettingsKey.clear();
    settle(identified);
    return 0;
}

bool CCameraLink::WatchPresence()
{
    using camera::ConnectionState;
    switch (m_eConnection) {
    case ConnectionState::NoPort:
        return false;
    case ConnectionState::NoAnswer:
        if (!ProbeNextRate())
            return false;
        ReadCameraInfo();
        break;
    case ConnectionState::NotIdentified:
        // Its identification reads are tried again; a camera that went meanwhile is lost.
        ReadCameraInfo();
        break;
    case ConnectionState::NotConfigured:
    case ConnectionState::Configured:
        AnswersPing();
        PollAnswered();
        return false;
    }
    return m_eConnection == ConnectionState::NotConfigured;
}

bool CCameraLink::PollAnswered()
{
    if (m_bLinkAlive)
        return true;
    EnterConnection(m_bPortLost ? camera::ConnectionEvent::PortLost : camera::ConnectionEvent::CameraSilent);
    return false;
}

void CCameraLink::EnterConnection(camera::ConnectionEvent event)
{
    const camera::ConnectionState next = camera::NextConnectionState(m_eConnection, event);
    // Writes reach a camera only while its own configuration is in the store; a configured
    // camera that answers again (the state stays) takes them again.
    if (next == m_eConnection) {
        if (next == camera::ConnectionState::Configured)
            GoOnlineIfAlive();
        return;
    }
    if (LoggingLevel() > 0)
        camera::LinkLog("CCameraLink::EnterConnection", "%s: %s -> %s", camera::ConnectionEventName(event),
                        camera::ConnectionStateName(m_eConnection), camera::ConnectionStateName(next));
    const camera::ConnectionState previous = m_eConnection;
    m_eConnection = next;
    if (next == camera::ConnectionState::Configured)
        GoOnlineIfAlive();
    else if (previous == camera::ConnectionState::Configured || !camera::CameraPresent(next))
        GoOffline();
}

void CCameraLink::ForgetConfiguration()
{
    struct Kept {
        _OrvStParam param;
        RegisterLink reg;
    };
    std::vector<Kept> kept;
    for (const char* name : kIdentificationParams) {
        Kept k;
        if (GetParamData(name, &k.param) == 0 && GetRegisterLink(*this, name, k.reg) == 0)
            kept.push_back(std::move(k));
    }
    ClearStorage();
    m_ExposureParam = _OrvStParam{};
    for (const Kept& k : kept)
        if (AddParam(k.param) == 0)
            LinkRegister(*this, k.param.name, k.reg);
    // The enumeration texts of the echo belong to the map that is gone.
    m_pRegisterMap.reset();
    m_bConfigurationLost = 1;
    EnterConnection(camera::ConnectionEvent::MapMissing);
    camera::LinkLog("CCameraLink::ForgetConfiguration", "configuration %d has no register map: %zu parameters kept",
                    m_nConfigIndex, kept.size());
}

void CCameraLink::KeepExposureRecord()
{
    // The panels take the bounds of the exposure range from this copy.
    m_ExposureParam = _OrvStParam{};
    GetParamData("Exposure", &m_ExposureParam);  // left empty without the record
}

bool CCameraLink::RefuseWithoutConfiguration(const char* what)
{
    if (!m_bConfigurationLost)
        return false;
    camera::LinkLog("CCameraLink::RefuseWithoutConfiguration", "%s refused: no configuration", what);
    const char* why = m_eConnection == camera::ConnectionState::NotIdentified
                          ? "The camera could not be configured: it could not be identified."
                          : "The camera could not be configured: its register map did not load.";
    ShowLinkMessage(camera::FormatText("%s\n%s is not available; only raw commands can be sent.", why, what));
    return true;
}
