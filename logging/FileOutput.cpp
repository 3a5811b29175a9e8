#include "logging/FileOutput.h"

#include "logging/LogMutex.h"
#include "logging/MessageBoxShim.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

namespace orvlog {
namespace {

constexpr const wchar_t* kOpenCaption = L"The initialization of file output channel";
constexpr char kByteOrderMark[2] = {'\xFF', '\xFE'};
constexpr char16_t kLineEnd[2] = {u'\r', u'\n'};
/// The code the loss note carries when another writer kept the write lock beyond the time-out.
constexpr int kLockTimedOut = -1;

struct LockSettings {
    std::filesystem::path folder;
    std::chrono::milliseconds timeout = FileOutput::kDefaultLockTimeout;
};
LockSettings& Settings() { static auto* s = new LockSettings; return *s; }

std::string Utf8(const std::wstring& text) { return platform::WideToUtf8(text); }

// The monotonic clock as the kernel last ticked it: read at every record without asking the
// hardware, and fine enough for a look every so many milliseconds.
std::chrono::nanoseconds CoarseNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void AppendUtf16Le(std::string& bytes, std::u16string_view line)
{
    if constexpr (std::endian::native == std::endian::little) {
        bytes.append(reinterpret_cast<const char*>(line.data()), line.size() * 2);
        bytes.append(reinterpret_cast<const char*>(kLineEnd), 4);
    } else {
        for (char16_t unit : line) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        bytes.append("\r\0\n\0", 4);
    }
}

}  // namespace

void FileOutput::SetLockSettings(const std::filesystem::path& folder, std::chrono::milliseconds timeout)
{
    std::lock_guard lock(ProcessMutex());
    Settings().folder = folder;
    Settings().timeout = timeout;
}

FileOutput::FileOutput() : LogOutput(L"File_Output", OL_CHANNEL_FILE) {}

FileOutput::~FileOutput() { Close(); }

void FileOutput::SetFileName(const wchar_t* stem)
{
    if (!stem)
        return;
    stem_ = stem;
    hasStem_ = true;
}

void FileOutput::SetFolder(const wchar_t* folder)
{
    std::error_code ec;
    std::filesystem::path resolved;
    if (folder && *folder) {
        const std::filesystem::path given(Utf8(folder));
        if (std::filesystem::is_directory(given, ec))
            resolved = std::filesystem::canonical(given, ec);
        if (ec)
            resolved.clear();
    }
    if (resolved.empty())
        resolved = std::filesystem::current_path(ec);
    std::wstring text = platform::Utf8ToWide(resolved.string());
    if (text.empty() || text.back() != L'/')
        text += L'/';
    folder_ = std::move(text);
}

std::wstring FileOutput::BuildFileName() const
{
    const std::wstring stem = hasStem_ ? stem_ : std::wstring(L"OLog");
    if (!dated_)
        return folder_ + stem + L".txt";
    wchar_t date[64];
    std::swprintf(date, 64, L"_%02d_%02d_%04d.txt", day_, month_, year_);
    return folder_ + stem + date;
}

bool FileOutput::SetDate(int year, int month, int day)
{
    const bool differs = !hasDate_ || year != year_ || month != month_ || day != day_;
    year_ = year;
    month_ = month;
    day_ = day;
    hasDate_ = true;
    return differs;
}

bool FileOutput::DateDiffers(const _OwnLogRecord& record) const
{
    return !hasDate_ || record.year != year_ || record.month != month_ || record.day != day_;
}

void FileOutput::Report(const std::wstring& text) { ReportStub(kOpenCaption, text.c_str(), 1, 1); }

int FileOutput::Open()
{
    LocalTime now;
    bool converted = false;
    if (!ReadLocalTime(now, &converted)) {
        Report(FormatWide(kMessageChars, L"Failed _ftime64_s, error: %d", -1));
        return -1;
    }
    if (!converted)
        now.year = now.month = now.day = -1;
    if (!SetDate(now.year, now.month, now.day) && fd_ >= 0)
        return 0;

    if (folder_.size() > 1) {
        std::string why;
        if (!platform::CreateFolderPath(Utf8(folder_), &why)) {
            const int code = errno ? errno : -1;
            Report(FormatWide(kMessageChars, L"Can't create directory: %ls; error: %d", folder_.c_str(), code));
            return code;
        }
    }
    const std::wstring name = BuildFileName();

    lock_ = std::make_unique<WriteLock>(kLockName, Settings().folder);
    if (!lock_->IsOpen()) {
        const int code = errno ? errno : -1;
        lock_.reset();
        Report(FormatWide(kMessageChars, L"Can't open mutex: %s; error: %d", kLockName, code));
        return code;
    }
    if (const int code = CreateLogFile(name, recreate_)) {
        Report(FormatWide(kMessageChars, L"Can't create log file: %ls; error: %d", name.c_str(), code));
        return code;
    }
    return 0;
}

int FileOutput::CreateLogFile(const std::wstring& name, bool truncate)
{
    int code = 0;
    {
        // Held so that of two processes creating the file only one writes the mark.
        WriteLockGuard guard(*lock_, Settings().timeout);
        code = OpenFileLocked(name, truncate);
    }
    if (code)
        Close();
    return code;
}

int FileOutput::OpenFileLocked(const std::wstring& name, bool truncate)
{
    const std::string path = Utf8(name);
    // Appending writes land at the end even when another process has just made the file longer.
    // Not blocking at the open, and only a regular file is kept: a pipe or a device at the log's
    // path would block the writer for ever while it holds the write lock of every process.
    fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0)
        return errno ? errno : -1;
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return errno ? errno : -1;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::fcntl(fd_, F_SETFL, O_APPEND);
    // Every process that has the file open holds a shared lock on it for as long as it does.
    // Emptying it needs the exclusive lock, so a start never empties a file that another
    // process is writing: it appends to it instead. The caller holds the write lock, so no
    // other channel opens the file between the two locks.
    if (truncate) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            if (::ftruncate(fd_, 0) != 0)
                return errno ? errno : -1;
        } else if (errno != EWOULDBLOCK) {
            // A file system without locks: emptied as it always was.
            if (::ftruncate(fd_, 0) != 0)
                return errno ? errno : -1;
        }
    }
    ::flock(fd_, LOCK_SH | LOCK_NB);
    if (::fstat(fd_, &st) != 0)
        return errno ? errno : -1;
    // The mark goes only into an empty file (where appending writes it at the start): an
    // existing file keeps its first bytes, and its last line is ended if a writer died in it.
    if (st.st_size == 0 && ::write(fd_, kByteOrderMark, 2) != 2)
        return errno ? errno : -1;
    if (st.st_size > 0)
        EndTornLine(st.st_size);
    if (lock_) {
        WriteLock::Notes& notes = lock_->SharedNotes();
        abandonedSeen_ = notes.abandoned;
        // A new file may have the inode of a removed one that was copied: that copy is over.
        if (st.st_size == 0 && notes.removedDevice == st.st_dev && notes.removedInode == st.st_ino)
            notes.removedDevice = notes.removedInode = 0;
    }
    checkedSize_ = st.st_size == 0 ? 2 : st.st_size;
    nextCheck_ = CoarseNow() + kRemovalCheckPeriod;
    return 0;
}

void FileOutput::EndTornLine(off_t size)
{
    // A writer killed in the middle of a record leaves it without its line end (perhaps cut
    // inside a character); the next record must not be glued onto it.
    if (size <= 2)
        return;
    char tail[4] = {};
    const off_t from = size >= 6 ? size - 4 : 2;
    const ssize_t got = ::pread(fd_, tail, static_cast<std::size_t>(size - from), from);
    if (got == 4 && std::memcmp(tail, kLineEnd, 4) == 0 && size % 2 == 0)
        return;
    if (got < 0)
        return;
    const char ending[5] = {'\0', '\r', '\0', '\n', '\0'};
    const bool odd = size % 2 != 0;
    (void)!::write(fd_, odd ? ending : ending + 1, odd ? 5 : 4);
}

bool FileOutput::CheckDue() const
{
    return lock_->SharedNotes().abandoned != abandonedSeen_ || CoarseNow() >= nextCheck_;
}

void FileOutput::CheckFileUnderLock()
{
    // A writer that died while holding the write lock may have left a torn line in this file.
    if (const std::uint32_t abandoned = lock_->SharedNotes().abandoned; abandoned != abandonedSeen_) {
        abandonedSeen_ = abandoned;
        struct stat st {};
        if (::fstat(fd_, &st) == 0)
            EndTornLine(st.st_size);
    }
    // Whether the file was removed is asked now and then, not at every record.
    const auto now = CoarseNow();
    if (now < nextCheck_)
        return;
    nextCheck_ = now + kRemovalCheckPeriod;
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return;
    if (st.st_nlink > 0) {
        checkedSize_ = st.st_size;
        return;
    }
    // Removed while open: the file is made again under its name, and the lines written to the
    // removed one since the last look are copied into it. Of several processes writing it, each
    // copies only what no other copied before.
    WriteLock::Notes& notes = lock_->SharedNotes();
    off_t from = checkedSize_;
    if (notes.removedDevice == st.st_dev && notes.removedInode == st.st_ino && notes.copiedUpTo > from)
        from = static_cast<off_t>(notes.copiedUpTo);
    const int removed = fd_;
    fd_ = -1;
    int code = 0;
    if (folder_.size() > 1 && !platform::CreateFolderPath(Utf8(folder_)))
        code = errno ? errno : -1;
    if (code == 0)
        code = OpenFileLocked(BuildFileName(), false);
    if (code != 0) {
        // What went into the removed file is lost; the channel tries again at the next record
        // and then says how many were lost.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        ::close(removed);
        Lose(code);
        return;
    }
    std::string chunk(64 * 1024, '\0');
    bool copied = true;
    for (off_t at = from; at < st.st_size && copied;) {
        const ssize_t n = ::pread(removed, chunk.data(), std::min<off_t>(st.st_size - at, chunk.size()), at);
        copied = n > 0 && WriteAll(chunk.data(), static_cast<std::size_t>(n)) == 0;
        at += n > 0 ? n : 0;
    }
    if (!copied)
        Lose(ENOSPC);
    notes.removedDevice = st.st_dev;
    notes.removedInode = st.st_ino;
    notes.copiedUpTo = st.st_size;
    ::close(removed);
}

int FileOutput::WriteAll(const char* data, std::size_t size)
{
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd_, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 && errno ? errno : ENOSPC;
            // A full disk or the file-size limit: the part that went in is taken back, so the
            // file still ends on a whole line and only this record is lost. The caller holds
            // the write lock, so the end moved only by what went in.
            if (written > 0) {
                struct stat st {};
                if (::fstat(fd_, &st) == 0 && st.st_size >= static_cast<off_t>(written))
                    (void)::ftruncate(fd_, st.st_size - static_cast<off_t>(written));
            }
            return error;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

void FileOutput::Lose(int error, bool lockTimedOut)
{
    ++lost_;
    lostError_ = error;
    lostToLock_ = lockTimedOut;
}

void FileOutput::PrependLossNote(const _OwnLogRecord& record)
{
    const std::wstring why = lostToLock_
                                 ? std::wstring(L"another writer kept the write lock past the time-out")
                                 : platform::Utf8ToWide(std::strerror(lostError_));
    const std::wstring message = std::to_wstring(lost_) + (lost_ == 1 ? L" log record was" : L" log records were")
                                 + L" lost before this line: " + why;
    _OwnLogRecord note = record;
    note.moduleName = "LogEngine";
    note.moduleTag = "( )";
    note.sourceFile = L"..\\FileOutput.cpp";
    note.function = "FileOutput::Write";
    note.line = __LINE__;
    note.severity = OL_ERROR;
    note.code = lostError_;
    note.message = message.c_str();
    if (!noteBuffer_)
        noteBuffer_ = std::make_unique<LineBuffer>();
    const std::string recordBytes = bytes_;
    bytes_.clear();
    AppendUtf16Le(bytes_, FormatLine(FormatLevel(), Normalize(note, FormatLevel()), *noteBuffer_));
    bytes_ += recordBytes;
}

int FileOutput::Write(std::u16string_view line, const _OwnLogRecord& record)
{
    if (!lock_)
        return -1;

    WriteLockGuard guard(*lock_, Settings().timeout);
    if (!guard.Locked()) {
        Lose(kLockTimedOut, true);
        return 0;
    }
    // A file that could not be opened again at the last change of date is tried again.
    if (fd_ < 0 || DateDiffers(record)) {
        if (fd_ >= 0) {
            ::fdatasync(fd_);
            ::close(fd_);
        }
        fd_ = -1;
        SetDate(record.year, record.month, record.day);
        // A change of date never empties a file: only Open does, with the recreate flag.
        if (const int code = OpenFileLocked(BuildFileName(), false); code != 0) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = -1;
            Lose(code);
            return 0;
        }
    }
    if (CheckDue()) {
        CheckFileUnderLock();
        if (fd_ < 0) {
            Lose(lostError_);
            return 0;
        }
    }
    // The text and its line end go to the file in one call, so a reader never sees half a line;
    // the note and the record go in together or not at all.
    const bool noted = lost_ > 0;
    const char* data = nullptr;
    std::size_t size = 0;
    if (noted || std::endian::native != std::endian::little) {
        bytes_.clear();
        AppendUtf16Le(bytes_, line);
        if (noted)
            PrependLossNote(record);
        data = bytes_.data();
        size = bytes_.size();
    } else {
        // The line's units are its bytes in the file: copied as they are, with no checks of a
        // string's room per piece.
        const std::size_t text = line.size() * sizeof(char16_t);
        size = text + sizeof kLineEnd;
        if (lineRoom_ < size) {
            lineBytes_ = std::make_unique_for_overwrite<char[]>(size);
            lineRoom_ = size;
        }
        // An empty line's view may hold no pointer at all.
        if (text != 0)
            std::memcpy(lineBytes_.get(), line.data(), text);
        std::memcpy(lineBytes_.get() + text, kLineEnd, sizeof kLineEnd);
        data = lineBytes_.get();
    }
    if (const int error = WriteAll(data, size)) {
        Lose(error);
        return 0;
    }
    if (noted)
        lost_ = 0;
    if (noted || record.severity == OL_ERROR || buffering_ == 0)
        ::fdatasync(fd_);
    return 0;
}

std::optional<std::uint64_t> FileOutput::SizeUnderLock()
{
    if (fd_ < 0 || !lock_)
        return std::nullopt;
    WriteLockGuard guard(*lock_, Settings().timeout);
    if (!guard.Locked())
        return std::nullopt;
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(end);
}

void FileOutput::Close()
{
    if (fd_ >= 0) {
        if (lock_) {
            WriteLockGuard guard(*lock_, Settings().timeout);
            if (guard.Locked() && fd_ >= 0) {
                // What went into a file removed meanwhile is not left behind in it.
                nextCheck_ = {};
                CheckFileUnderLock();
                if (fd_ >= 0)
                    ::fdatasync(fd_);
            }
        }
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    lock_.reset();
}

}  // namespace orvlog
