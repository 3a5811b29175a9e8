/*
 * Builds the parts of a log record: severity names, the time text, formatted wide messages and the
 * trimmed view of a record that channels print. Messages are formatted into fixed buffers of
 * kMessageChars characters under a thread-local UTF-8 locale. When glibc refuses a narrow
 * argument, a piece-by-piece formatter takes over. Heap texts from MakeTimeString, FormatMessageV,
 * FormatMessageAV and CopyWide go back through ReleaseString, which skips the constant failure
 * texts. The wall clock can be replaced through SetWallClock, and the time reads here
 * (ReadWallClock, ReadLocalTime, MakeTimeString) go through it.
 */
#include "logging/LogRecord.h"

#include "platform/TextConv.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <locale.h>
#include <mutex>
#include <string>

namespace orvlog {

// Indexed by SeverityIndex; severities 5 and 6 both map to MANDATORY.
const wchar_t* const kSeverityNames[6] = {L"DEBUG", L"TRACE", L"NOTICE", L"WARNING", L"ERROR", L"MANDATORY"};

namespace {

// Failure texts are constants: ReleaseString recognises them and frees nothing.
const char kTimeFailure[] = "error_data error_time";
const wchar_t kMessageFailure[] = L"Can't prepare error message";
// Room for the time text and its terminator.
constexpr std::size_t kTimeBytes = 32;

// Both are allocated once and never destroyed, so they stay usable during static destruction.
std::mutex& ClockMutex() { static auto* m = new std::mutex; return *m; }
WallClock& ClockSlot() { static auto* c = new WallClock; return *c; }

// Narrow arguments of wide formats are UTF-8, whatever locale the program runs in.
locale_t Utf8Locale()
{
    // Made once per process. It falls back to the C locale, and it is null if both fail.
    static const locale_t locale = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

class ScopedUtf8Locale {
public:
    // uselocale switches only the calling thread. previous_ stays null when no locale exists, and
    // nothing is restored then.
    ScopedUtf8Locale() : previous_(Utf8Locale() ? ::uselocale(Utf8Locale()) : nullptr) {}
    ~ScopedUtf8Locale() { if (previous_) ::uselocale(previous_); }
    ScopedUtf8Locale(const ScopedUtf8Locale&) = delete;
    ScopedUtf8Locale& operator=(const ScopedUtf8Locale&) = delete;

private:
    locale_t previous_;
};

// Formats one conversion at a time, for a format whose narrow text arguments glibc refused: a
// narrow argument is decoded on its own, with U+FFFD for each bad byte, and the rest of the text
// is kept. False for what it does not know (positional arguments), which keeps glibc's result.
bool FormatPieceByPiece(wchar_t* buffer, std::size_t size, const wchar_t* format, va_list args)
{
    std::wstring out;
    // Each conversion is formatted into `piece`, at most size characters. The last slot is forced
    // to 0, so a failed or cut swprintf still leaves a terminated text.
    std::wstring piece(size, L'\0');
    const auto put = [&](const std::wstring& spec, auto value) {
        piece[0] = L'\0';
        std::swprintf(piece.data(), piece.size(), spec.c_str(), value);
        piece.back() = L'\0';
        out += piece.c_str();
    };
    // Stops once the output is as long as the buffer; the final cut drops the rest. Example:
    // L"%5s|%d" with "ab" and 3 builds spec "%5" and appends "   ab", then "|", then "3".
    for (const wchar_t* p = format; *p && out.size() < size;) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        std::wstring spec = L"%";
        ++p;
        while (*p && std::wcschr(L"-+ #0'I", *p))
            spec += *p++;
        const auto number = [&] {
            // A '*' width or precision takes an int argument and writes it into the spec as
            // digits.
            if (*p == L'*') {
                spec += std::to_wstring(va_arg(args, int));
                ++p;
            }
            while (*p >= L'0' && *p <= L'9')
                spec += *p++;
        };
        number();
        if (*p == L'.') {
            spec += *p++;
            number();
        }
        // Positional arguments cannot be walked in order here, so the buffer keeps glibc's result.
        if (*p == L'$')
            return false;
        std::wstring length;
        while (*p && std::wcschr(L"hlLqjzZt", *p))
            length += *p++;
        const wchar_t conversion = *p ? *p++ : L'\0';
        // An 'l' picks the wide form for %c and %s and also passes a long for integer conversions.
        // 'll', 'q', 'L' and 'j' pass a long long, and other lengths are copied into the spec as
        // given.
        const bool wideLength = length == L"l";
        const bool longLong = length == L"ll" || length == L"q" || length == L"L" || length == L"j";
        const bool pointerSized = length == L"l" || length == L"z" || length == L"Z" || length == L"t";
        switch (conversion) {
        case L'%':
            out += L'%';
            break;
        case L'd': case L'i':
            if (longLong) put(spec + L"lld", va_arg(args, long long));
            else if (pointerSized) put(spec + L"ld", va_arg(args, long));
            else put(spec + length + conversion, va_arg(args, int));
            break;
        case L'o': case L'u': case L'x': case L'X':
            if (longLong) put(spec + L"ll" + conversion, va_arg(args, unsigned long long));
            else if (pointerSized) put(spec + L"l" + conversion, va_arg(args, unsigned long));
            else put(spec + length + conversion, va_arg(args, unsigned int));
            break;
        case L'c': case L'C':
            if (wideLength || conversion == L'C') put(spec + L"lc", va_arg(args, wint_t));
            else put(spec + L"c", va_arg(args, int));
            break;
        case L'e': case L'E': case L'f': case L'F': case L'g': case L'G': case L'a': case L'A':
            if (length == L"L") put(spec + L"L" + conversion, va_arg(args, long double));
            else put(spec + conversion, va_arg(args, double));
            break;
        case L's': case L'S':
            if (wideLength || conversion == L'S') {
                put(spec + L"ls", va_arg(args, const wchar_t*));
            } else {
                const char* narrow = va_arg(args, const char*);
                // Narrow text is converted from UTF-8 on its own and printed with %ls; a null
                // pointer prints "(null)".
                put(spec + L"ls", narrow ? platform::Utf8ToWide(narrow).c_str() : L"(null)");
            }
            break;
        case L'p':
            put(spec + L"p", va_arg(args, void*));
            break;
        case L'n':
            (void)va_arg(args, void*);
            break;
        case L'm':
            put(spec + L"ls", platform::Utf8ToWide(std::strerror(errno)).c_str());
            break;
        // An unknown conversion leaves the buffer untouched and returns false.
        default:
            return false;
        }
    }
    // Cut to size - 1 characters, then copied with its terminator.
    out.resize(std::min(out.size(), size - 1));
    std::wmemcpy(buffer, out.c_str(), out.size() + 1);
    return true;
}

// Formats into `buffer` of `size` characters; output that does not fit is cut, never refused
// (glibc writes the part that fits and terminates it before answering -1). A narrow argument
// that is no valid UTF-8 makes glibc stop there; such a format is formatted again piece by piece.
void FormatInto(wchar_t* buffer, std::size_t size, const wchar_t* format, va_list args)
{
    // Needs a size of at least 1. The buffer starts empty, so a null format gives an empty text.
    buffer[0] = L'\0';
    if (format) {
        va_list again;
        // The copy is needed because vswprintf consumes args, and the fallback must start again
        // from the first argument.
        va_copy(again, args);
        // The UTF-8 locale stays set for the fallback too, until this block ends.
        ScopedUtf8Locale utf8;
        const int written = std::vswprintf(buffer, size, format, args);
        buffer[size - 1] = L'\0';
        // A cut fills the buffer to size - 1, so -1 with a shorter text means a refused argument.
        // Example: size 10 and 13 characters of output leave 9; 9 + 1 is not below 10, so the cut
        // stands. A stop at a bad byte after 2 characters gives 3 < 10, and the text is formatted
        // again.
        if (written < 0 && std::wcslen(buffer) + 1 < size)
            FormatPieceByPiece(buffer, size, format, again);
        va_end(again);
    }
    buffer[size - 1] = L'\0';
}

// Drops a multi-byte sequence that a cut left incomplete at the end of UTF-8 text.
std::size_t CompleteUtf8Length(const char* text, std::size_t length)
{
    // Steps back over up to four continuation bytes (10xxxxxx) to the byte before them; when the
    // text is empty or made only of continuation bytes, the length is kept.
    std::size_t start = length;
    while (start > 0 && length - start < 4 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return length;
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    std::size_t need = 1;
    if ((lead & 0xE0) == 0xC0) need = 2;
    else if ((lead & 0xF0) == 0xE0) need = 3;
    else if ((lead & 0xF8) == 0xF0) need = 4;
    else return length;
    // Example: text of length n ending in E2 82 gives start n - 1. The lead E2 needs 3 bytes but
    // only 2 are present, so n - 2 is returned. A complete or ASCII ending keeps the length.
    return (length - (start - 1) < need) ? start - 1 : length;
}

wchar_t* CopyWide(std::wstring_view text)
{
    // Returns the constant failure text when memory runs out, and ReleaseString then frees
    // nothing; text longer than kMessageChars is cut.
    auto* out = static_cast<wchar_t*>(std::malloc((kMessageChars + 1) * sizeof(wchar_t)));
    if (!out)
        return const_cast<wchar_t*>(kMessageFailure);
    const std::size_t n = std::min(text.size(), kMessageChars);
    std::wmemcpy(out, text.data(), n);
    out[n] = L'\0';
    return out;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Index into kSeverityNames, 6 for "bad severity".
std::uint32_t SeverityIndex(std::int32_t severity)
{
    const auto index = static_cast<std::uint32_t>(severity);
    // Severity 6 gives 5 (MANDATORY). Severity 7 and above, and any negative value (huge once
    // unsigned), give 6.
    return index == 6 ? 5 : std::min(index, 6u);
}

}  // namespace

const wchar_t* SeverityName(std::int32_t severity)
{
    const std::uint32_t index = SeverityIndex(severity);
    return index == 6 ? kBadSeverity : kSeverityNames[index];
}

std::wstring_view SeverityNameView(std::int32_t severity)
{
    // Built once from the same names, with kBadSeverity at index 6.
    static const std::array<std::wstring_view, 7> names = {kSeverityNames[0], kSeverityNames[1], kSeverityNames[2],
                                                           kSeverityNames[3], kSeverityNames[4], kSeverityNames[5],
                                                           kBadSeverity};
    return names[SeverityIndex(severity)];
}

void InitOwnLogRecord(_OwnLogRecord& record)
{
    record.processId = 0;
    record.threadId = 0;
    record.timeText = nullptr;
    record.moduleName = nullptr;
    record.moduleTag = nullptr;
    record.sourceFile = nullptr;
    record.function = nullptr;
    record.line = 0;
    // Defaults: mandatory severity, code -1 and day -1.
    record.severity = OL_MANDATORY;
    record.code = -1;
    record.message = nullptr;
    record.day = -1;
}

void SetWallClock(WallClock clock)
{
    std::lock_guard lock(ClockMutex());
    ClockSlot() = std::move(clock);
}

bool ReadWallClock(std::chrono::system_clock::time_point& now)
{
    {
        std::lock_guard lock(ClockMutex());
        // The clock is called under the mutex, so it must not call SetWallClock or ReadWallClock
        // itself; an empty clock means the system clock is used.
        if (ClockSlot())
            return ClockSlot()(now);
    }
    now = std::chrono::system_clock::now();
    return true;
}

bool ReadLocalTime(LocalTime& out, bool* converted)
{
    std::chrono::system_clock::time_point now;
    // False only when the clock fails. A failed local conversion still returns true, with
    // *converted false and out left untouched.
    if (!ReadWallClock(now))
        return false;
    const auto since = now.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm fields{};
    const bool ok = ::localtime_r(&whole, &fields) != nullptr;
    if (converted)
        *converted = ok;
    if (!ok)
        return true;
    out.day = fields.tm_mday;
    out.month = fields.tm_mon + 1;
    out.year = fields.tm_year + 1900;
    out.hour = fields.tm_hour;
    out.minute = fields.tm_min;
    out.second = fields.tm_sec;
    // floor keeps the milliseconds within 0-999, also for times before the epoch.
    out.millisecond = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds).count());
    return true;
}

wchar_t* FormatMessageV(const wchar_t* format, va_list args)
{
    // kMessageChars characters plus the terminator; the result is freed with ReleaseString.
    auto* out = static_cast<wchar_t*>(std::malloc((kMessageChars + 1) * sizeof(wchar_t)));
    if (!out)
        return const_cast<wchar_t*>(kMessageFailure);
    FormatInto(out, kMessageChars + 1, format, args);
    return out;
}

wchar_t* FormatMessageAV(const char* format, va_list args)
{
    char narrow[kMessageChars + 1];
    narrow[0] = '\0';
    // vsnprintf cuts at kMessageChars bytes, which may split a UTF-8 sequence; CompleteUtf8Length
    // drops such a tail before the conversion.
    if (format)
        std::vsnprintf(narrow, sizeof narrow, format, args);
    narrow[kMessageChars] = '\0';
    const std::size_t length = CompleteUtf8Length(narrow, std::strlen(narrow));
    return CopyWide(platform::Utf8ToWide(std::string_view(narrow, length)));
}

std::wstring FormatWide(std::size_t maxChars, const wchar_t* format, ...)
{
    std::wstring out(maxChars + 1, L'\0');
    va_list args;
    va_start(args, format);
    FormatInto(out.data(), out.size(), format, args);
    va_end(args);
    // Shrinks to the formatted text, at most maxChars characters.
    out.resize(std::wcslen(out.c_str()));
    return out;
}

char* MakeTimeString(_OwnLogRecord* record)
{
    LocalTime now;
    bool converted = false;
    if (!ReadLocalTime(now, &converted) || !converted)
        return const_cast<char*>(kTimeFailure);
    auto* out = static_cast<char*>(std::malloc(kTimeBytes));
    if (!out)
        return const_cast<char*>(kTimeFailure);
    // Day, month and time fields are padded to two digits but the milliseconds are not: 7 ms
    // prints ".7".
    std::snprintf(out, kTimeBytes, "%02d.%02d.%d %02d:%02d:%02d.%hu", now.day, now.month, now.year, now.hour,
                  now.minute, now.second, static_cast<unsigned short>(now.millisecond));
    // The record's date fields are set only when a time was taken.
    if (record) {
        record->day = now.day;
        record->month = now.month;
        record->year = now.year;
    }
    return out;
}

void ReleaseString(void* text)
{
    // A pointer compare: null and the constant failure texts are never freed.
    if (!text || text == kTimeFailure || text == kMessageFailure)
        return;
    std::free(text);
}

std::wstring_view ShortenSourcePath(const wchar_t* path)
{
    // At most 259 characters are looked at.
    const std::wstring_view whole(path, ::wcsnlen(path, 259));
    // The next-to-last separator, searched from the end.
    int seen = 0;
    // Keeps the last folder and the file name: a/b/c.cpp gives b/c.cpp. With fewer than two
    // separators the whole path is returned.
    for (std::size_t i = whole.size(); i-- > 0;)
        if (IsSeparator(whole[i]) && ++seen == 2)
            return whole.substr(i + 1);
    return whole;
}

NormalizedRecord Normalize(const _OwnLogRecord& record, int level)
{
    static constexpr std::string_view kUndefined = "undefined";
    static constexpr std::wstring_view kUndefinedW = L"undefined";
    const auto narrow = [](const char* text) { return text ? std::string_view(text) : kUndefined; };
    // Filled field by field: zeroing the whole record first costs more than the fields.
    std::string_view timeText, moduleName, moduleTag, function;
    std::wstring_view sourceFile;
    // Level 3 adds the function and the shortened source file, 4 adds the time text, and 5 adds
    // the module name and tag. Below 3, only the message and severity are set, and null texts
    // become "undefined".
    if (level >= 3) {
        function = narrow(record.function);
        sourceFile = record.sourceFile ? ShortenSourcePath(record.sourceFile) : kUndefinedW;
    }
    if (level >= 4)
        timeText = narrow(record.timeText);
    if (level >= 5) {
        moduleName = narrow(record.moduleName);
        moduleTag = narrow(record.moduleTag);
    }
    // The views point into the record's own strings, so the result is valid only while they live;
    // the nesting level and job id are left at 0 for the caller.
    return NormalizedRecord{&record,
                            timeText,
                            moduleName,
                            moduleTag,
                            function,
                            sourceFile,
                            record.message ? std::wstring_view(record.message) : kUndefinedW,
                            SeverityNameView(record.severity),
                            0,
                            0};
}

}  // namespace orvlog
