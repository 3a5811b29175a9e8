/*
 * Keeps the log's output channels (system, file, IDE), sends each record to the channels that take
 * its severity, and keeps per-thread ids for job numbers and nesting. Channels are added through
 * AddChannel, which stores a channel only when it opens. Initialize and Close frame the channels'
 * life with banner records built by WriteLibraryRecord. Each thread has a vector whose element 0
 * is a job counter seeded from the wall clock and whose later elements are pushed library function
 * ids; lastThread_ and lastIds_ cache the last lookup and are reset with the map on Close.
 * ParseOwnLog scans the file channel's log from a caller-held position with a query built from the
 * thread's job id, and keeps each thread's result until its next parse.
 */
#include "logging/LogEngine.h"

#include "logging/MessageBoxShim.h"
#include "logging/ProcessInfo.h"
#include "platform/ProcessIds.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvlog {
namespace {

constexpr const wchar_t* kInitCaption = L"The initialization of Log Engine";
// What GetSeverityThreshold answers for a type with no channel; it is above the 4 that
// SetSeverityThreshold stores at most.
constexpr std::int32_t kNoChannelThreshold = 7;
// Parse positions are 32-bit and even: a larger file is read up to here.
constexpr std::uint64_t kLastParsePosition = 0xFFFFFFFEu;

// Closes a descriptor when the scope ends.
struct ScopedFd {
    // The descriptor, or -1 for none; it is set to -1 after a manual close so the destructor does
    // not close it a second time.
    int fd;
    ~ScopedFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

void WriteLibraryRecord(LogEngine& engine, const char* function, std::int32_t line, const std::wstring& message)
{
    // The record's strings point at literals, the caller's message and the time text, so it is
    // valid only until ReleaseString below; MakeTimeString also stores the day, month and year
    // into the record when it gets a time.
    _OwnLogRecord record{};
    InitOwnLogRecord(record);
    record.processId = platform::CurrentProcessId();
    record.threadId = platform::CurrentThreadId();
    char* time = MakeTimeString(&record);
    record.timeText = time;
    record.moduleName = "LogEngine";
    record.moduleTag = "( )";
    record.sourceFile = L"..\\LogEngine.cpp";
    record.function = function;
    record.line = line;
    record.severity = OL_BANNER;
    record.code = 0;
    record.message = message.c_str();
    engine.OutputRecord(record);
    ReleaseString(time);
}

LogEngine::~LogEngine() { Close(); }

std::wstring LogEngine::ChannelNames() const
{
    std::wstring names;
    for (const auto& channel : channels_) {
        if (!names.empty())
            names += L", ";
        names += channel->Name();
    }
    // Cut to 255 characters; a cut may fall inside a channel's name.
    if (names.size() > 255)
        names.resize(255);
    return names;
}

void LogEngine::WriteBanner(const char* function, std::int32_t line, const std::wstring& message)
{
    if (IsRecordNeeded(OL_BANNER))
        WriteLibraryRecord(*this, function, line, message);
}

bool LogEngine::Initialize(const wchar_t* stem, const wchar_t* folder, bool recreate, bool dated,
                           std::int32_t systemLevel, std::int32_t fileLevel, std::int32_t ideLevel)
{
    if (systemLevel != 0)
        OpenSystemChannel(systemLevel);
    if (fileLevel != 0)
        OpenFileChannel(fileLevel, stem, folder, recreate, dated);
    if (ideLevel != 0)
        OpenIDEChannel(ideLevel);
    // Checks the whole list, so channels opened by an earlier call also count as success.
    if (channels_.empty()) {
        ReportStub(L"The Log Engine isn't initialized", L"Output Channels are not opened", 1, 1);
        return false;
    }
    // The banner lists the opened channels and the command line, cut to kMessageChars characters.
    WriteBanner("LogEngine::Initialize", 107,
                FormatWide(kMessageChars, L"   >>>>>>>>>>>>>>>>> Open the log channels: %ls for: %ls",
                           ChannelNames().c_str(), CommandLine().c_str()));
    return true;
}

void LogEngine::Close()
{
    // The banner goes out before the channels close so that it reaches them; with no channels
    // nothing is written.
    if (!channels_.empty()) {
        WriteBanner("LogEngine::Close", 47,
                    FormatWide(kMessageChars, L"   <<<<<<<<<<<<<<<<< Close the log channels: %ls for: %ls",
                               ChannelNames().c_str(), CommandLine().c_str()));
    }
    for (auto& channel : channels_)
        channel->Close();
    channels_.clear();
    threadIds_.clear();
    // lastIds_ points into threadIds_, so it must be dropped together with the map, or the next
    // lookup would use a destroyed vector.
    lastIds_ = nullptr;
    parserResults_.clear();
}

bool LogEngine::AddChannel(std::unique_ptr<LogOutput> channel, std::int32_t level, const wchar_t* what)
{
    // On failure the channel is destroyed here, and a null `what` reports nothing; the format
    // level is set only on a channel that opened.
    if (channel->Open() != 0) {
        if (what)
            ReportStub(kInitCaption, (std::wstring(L"Can't open ") + what + L" output channel").c_str(), 1, 1);
        return false;
    }
    channel->SetFormatLevel(level);
    channels_.push_back(std::move(channel));
    return true;
}

bool LogEngine::OpenSystemChannel(std::int32_t level)
{
    // A second open of a channel type only changes that channel's format level.
    if (LogOutput* existing = FindOutputChannel(OL_CHANNEL_SYSTEM)) {
        existing->SetFormatLevel(level);
        return true;
    }
    return AddChannel(std::make_unique<EventOutput>(), level, L"system");
}

bool LogEngine::OpenFileChannel(std::int32_t level, const wchar_t* stem, const wchar_t* folder, bool recreate, bool dated)
{
    // An existing file channel only gets the new level; stem, folder, recreate and dated are then
    // ignored.
    if (LogOutput* existing = FindOutputChannel(OL_CHANNEL_FILE)) {
        existing->SetFormatLevel(level);
        return true;
    }
    auto channel = std::make_unique<FileOutput>();
    channel->SetFileName(stem);
    channel->SetFolder(folder);
    channel->SetRecreate(recreate);
    channel->SetDatedName(dated);
    // The file channel reports its own failures.
    return AddChannel(std::move(channel), level, nullptr);
}

bool LogEngine::OpenIDEChannel(std::int32_t level)
{
    if (LogOutput* existing = FindOutputChannel(OL_CHANNEL_IDE)) {
        existing->SetFormatLevel(level);
        return true;
    }
    return AddChannel(std::make_unique<IDEOutput>(), level, L"IDE");
}

void LogEngine::CloseOutputChannel(std::int32_t type)
{
    auto it = std::find_if(channels_.begin(), channels_.end(),
                           [&](const auto& channel) { return channel->Type() == type; });
    if (it == channels_.end())
        return;
    // The file channel's format level is raised to 4 for the closing banner, so the banner carries
    // at least time, function and source file (see Normalize); the level is then restored before
    // the channel closes.
    if (type == OL_CHANNEL_FILE) {
        LogOutput& file = **it;
        const std::int32_t level = file.FormatLevel();
        file.SetFormatLevel(4);
        WriteBanner("LogEngine::CloseOutputChannel", 170,
                    FormatWide(kMessageChars, L"   <<<<<<<<<<<<<<<<< Close the log for: %ls", CommandLine().c_str()));
        file.SetFormatLevel(level);
    }
    (*it)->Close();
    channels_.erase(it);
}

LogOutput* LogEngine::FindOutputChannel(std::int32_t type) const
{
    for (const auto& channel : channels_)
        if (channel->Type() == type)
            return channel.get();
    return nullptr;
}

FileOutput* LogEngine::FileChannel() const
{
    // The cast relies on the file-type channel being the FileOutput that OpenFileChannel adds.
    return static_cast<FileOutput*>(FindOutputChannel(OL_CHANNEL_FILE));
}

bool LogEngine::IsInitialized() const
{
    return std::any_of(channels_.begin(), channels_.end(), [](const auto& c) { return c->IsActive(); });
}

void LogEngine::SetSeverityThreshold(std::int32_t threshold, std::int32_t type)
{
    // Starts at 5 and takes the lowest threshold of the active channels. Example: active
    // thresholds 2 and 4 give threshold_ 2, and with none active it stays 5. A request of 5 or
    // more is stored as 4. The unsigned compare makes a negative threshold count as huge, so it
    // never lowers threshold_.
    threshold_ = 5;
    for (auto& channel : channels_)
        if (channel->Type() == type)
            channel->SetThreshold(threshold >= 5 ? 4 : threshold);
    for (auto& channel : channels_)
        if (channel->IsActive()
            && static_cast<std::uint32_t>(channel->Threshold()) < static_cast<std::uint32_t>(threshold_))
            threshold_ = channel->Threshold();
}

std::int32_t LogEngine::GetSeverityThreshold(std::int32_t type) const
{
    const LogOutput* channel = FindOutputChannel(type);
    return channel ? channel->Threshold() : kNoChannelThreshold;
}

void LogEngine::SetFileBuffering(std::int32_t buffering)
{
    if (FileOutput* file = FileChannel())
        file->SetBuffering(buffering);
}

std::int32_t LogEngine::GetFileBuffering() const
{
    const FileOutput* file = FileChannel();
    return file ? file->Buffering() : 0;
}

std::uint64_t LogEngine::GetCurrentPosition() const
{
    FileOutput* file = FileChannel();
    return file && file->IsActive() ? file->GetCurrentPosition() : 0;
}

void LogEngine::OutputRecord(const _OwnLogRecord& record)
{
    // Only the fields that the taking channels print are prepared; a level outside 1-5 prints
    // an empty line.
    int detail = 0;
    // detail is the largest format level among the channels that take the record, ignoring levels
    // above 5: levels 3 and 6 give 3. One Normalize then serves every taking channel.
    bool taken = false;
    for (const auto& channel : channels_) {
        if (!channel->Takes(record.severity))
            continue;
        taken = true;
        if (channel->FormatLevel() <= 5)
            detail = std::max(detail, channel->FormatLevel());
    }
    // Taken even when no channel takes the record: the thread's ids start with its first record.
    const std::int32_t nestingLevel = GetNestingLevel(record.threadId);
    const std::uint64_t jobId = GetJobId(record.threadId);
    if (!taken)
        return;
    NormalizedRecord normalized = Normalize(record, detail);
    // Normalize leaves the nesting level and the job id at 0; they are filled in here.
    normalized.nestingLevel = nestingLevel;
    normalized.jobId = jobId;
    for (auto& channel : channels_)
        if (channel->Takes(record.severity))
            channel->FormatRecord(normalized, *lineBuffer_);
}

std::vector<std::uint32_t>* LogEngine::GetThreadIdVector(std::int32_t thread)
{
    // lastThread_ and lastIds_ cache the last lookup. A new thread gets a vector whose element 0
    // is a job counter seeded with the wall clock's seconds, or 0 when the clock fails.
    if (lastIds_ && lastThread_ == thread)
        return lastIds_;
    auto it = threadIds_.find(thread);
    if (it != threadIds_.end()) {
        lastThread_ = thread;
        lastIds_ = &it->second;
        return lastIds_;
    }
    std::chrono::system_clock::time_point now;
    std::uint32_t seed = 0;
    if (ReadWallClock(now))
        seed = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    lastThread_ = thread;
    lastIds_ = &threadIds_.emplace(thread, std::vector<std::uint32_t>{seed}).first->second;
    return lastIds_;
}

std::uint64_t LogEngine::GetJobId(std::int32_t thread)
{
    const auto* ids = GetThreadIdVector(thread);
    return ids ? MakeJobId(thread, (*ids)[0]) : ~std::uint64_t{0};
}

std::uint64_t LogEngine::NewJobId(std::int32_t thread)
{
    auto* ids = GetThreadIdVector(thread);
    if (!ids)
        return ~std::uint64_t{0};
    (*ids)[0] += 3;
    return MakeJobId(thread, (*ids)[0]);
}

std::int32_t LogEngine::GetNestingLevel(std::int32_t thread) const
{
    if (lastIds_ && lastThread_ == thread)
        return static_cast<std::int32_t>(lastIds_->size()) - 2;
    auto it = threadIds_.find(thread);
    if (it == threadIds_.end())
        return 0;
    return static_cast<std::int32_t>(it->second.size()) - 2;
}

void LogEngine::PushLibFuncId(std::int32_t thread, std::uint32_t id)
{
    if (auto* ids = GetThreadIdVector(thread))
        ids->push_back(id);
}

std::uint32_t LogEngine::GetLibFuncId(std::int32_t thread)
{
    const auto* ids = GetThreadIdVector(thread);
    // Element 0 is never returned; when no id has been pushed the answer is all ones.
    return ids && ids->size() >= 2 ? ids->back() : ~std::uint32_t{0};
}

void LogEngine::PopLibFuncId(std::int32_t thread)
{
    auto it = threadIds_.find(thread);
    // The size check keeps element 0, the job counter, from ever being removed.
    if (it != threadIds_.end() && it->second.size() >= 2)
        it->second.pop_back();
}

int LogEngine::ParseOwnLog(std::int32_t thread, std::uint32_t& position, std::int32_t minSeverity,
                           std::int32_t mode, _ParserDataItem**& items, std::uint32_t& count)
{
    FileOutput* file = FileChannel();
    if (!file)
        return -1;
    const ParserQuery query{GetJobId(thread), minSeverity, mode};
    ReleaseParserData(thread);

    // The size is taken under the write lock, so the scan ends on a record boundary even while
    // other processes append.
    const std::optional<std::uint64_t> lockedSize = file->SizeUnderLock();
    const std::string name = platform::WideToUtf8(file->BuildFileName());
    // Not blocking at the open: a pipe put at the log's path would wait for a writer for ever.
    ScopedFd fd{::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    std::uint64_t size = 0;
    if (fd.fd < 0) {
        // A log that does not exist yet holds no records; nothing is created for the parse.
        if (errno != ENOENT)
            return -1;
    } else {
        struct stat st {};
        if (::fstat(fd.fd, &st) != 0)
            return -1;
        if (S_ISREG(st.st_mode)) {
            size = static_cast<std::uint64_t>(st.st_size);
            // Records appended after the locked size are left for the next parse.
            if (lockedSize)
                size = std::min(size, *lockedSize);
        } else {
            // A pipe, a device or a folder in the log's place holds no records.
            ::close(fd.fd);
            fd.fd = -1;
        }
    }
    // The size is capped because the position handed back is 32-bit.
    size = std::min(size, kLastParsePosition);
    // Rounded down to an even offset, because UTF-16 units are two bytes, and capped at the size.
    // Position 7 gives 6, and position 101 with a size of 80 gives 80.
    const std::uint64_t start = std::min<std::uint64_t>(position & ~1u, size);

    std::unique_ptr<ParserResult> result;
    if (fd.fd >= 0) {
        FileSource source(fd.fd, start);
        result = ScanJobRecords(source, size - start, query);
    } else {
        result = std::make_unique<ParserResult>();
    }
    // The caller's position moves to the end of the scan, so the next call continues from there.
    // The result is kept per thread in parserResults_, so it outlives this call; the thread's next
    // parse replaces it.
    position = static_cast<std::uint32_t>(size);
    items = result->Items();
    count = result->Count();
    parserResults_[thread] = std::move(result);
    return 0;
}

}  // namespace orvlog
