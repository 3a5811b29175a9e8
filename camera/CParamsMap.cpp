/*
 * Keeps a file's key=value entries in memory and builds the names of the GUI-settings files. Load
 * reads the file and hands it to Parse, which splits it into lines and each line at '=' and trims
 * the edges of each key and value. Set refuses any entry that a reload would not give back
 * unchanged, and Save writes each entry through Format as one "\r\n" line. The path last given to
 * Load or Save is kept in file_ for a later Load with an empty path.
 */
#include "CParamsMap.h"

#include "camera/LinkLog.h"
#include "platform/ProfileSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Key and value edges are trimmed by byte value, with bytes of 0x80 and up counted as high, so
// UTF-8 text at either end survives.
std::string TrimKey(const std::string& piece)
{
    // Skips leading bytes below '0' (spaces, control bytes, punctuation such as '-'), so "--
    // color.mode" becomes "color.mode"; trailing bytes stay.
    std::size_t start = 0;
    while (start < piece.size() && static_cast<unsigned char>(piece[start]) < '0')
        ++start;
    return piece.substr(start);
}

std::string TrimValue(const std::string& piece)
{
    // Drops trailing bytes below ' ', such as the '\r' of a "\r\n" line end, so "1\r" becomes "1";
    // leading spaces stay.
    std::size_t end = piece.size();
    while (end > 0 && static_cast<unsigned char>(piece[end - 1]) < ' ')
        --end;
    return piece.substr(0, end);
}

bool AppendToExisting(const std::filesystem::path& file, const std::string& text)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        camera::LinkLog("CParamsMap::Save", "<%s> not written: %s", file.c_str(), std::strerror(errno));
        return false;
    }
    // The end offset before any write is what the file is cut back to; a failed lseek (-1) leaves
    // whatever was written.
    const off_t start = ::lseek(fd, 0, SEEK_END);
    std::size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so it is reported as ENOSPC.
            const int error = n < 0 ? errno : ENOSPC;
            // A full disk: the lines that went in are taken back, so the file keeps what it had.
            if (start >= 0)
                (void)::ftruncate(fd, start);
            camera::LinkLog("CParamsMap::Save", "<%s> not written: %s", file.c_str(), std::strerror(error));
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // A failed close is reported only when the writes succeeded, so the first error is the one
    // logged.
    if (::close(fd) != 0 && ok) {
        camera::LinkLog("CParamsMap::Save", "<%s> not written: %s", file.c_str(), std::strerror(errno));
        ok = false;
    }
    return ok;
}

}  // namespace

// Appends to `pieces` without clearing it. Empty text adds nothing, a delimiter at the very end
// adds no empty last piece, and two in a row add an empty one: "a==b" gives "a", "", "b".
void SplitString(std::string_view text, char delimiter, std::vector<std::string>& pieces)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t at = text.find(delimiter, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

bool CParamsMap::Load(const std::filesystem::path& file)
{
    // An empty path reuses the one last loaded or saved; entries are cleared before the read, so
    // every failure leaves the map empty.
    if (!file.empty())
        file_ = file;
    entries_.clear();
    if (file_.empty())
        return false;
    std::string text;
    std::string why;
    const platform::ReadFileResult read = platform::ReadWholeFile(file_, kMaxFileBytes, text, &why);
    if (read != platform::ReadFileResult::Ok) {
        // A missing file is the usual case of a camera seen for the first time.
        std::error_code ec;
        // Logged unless the file is simply absent: a path that exists but is no file (a folder) is
        // still reported.
        if (read != platform::ReadFileResult::NotAFile || std::filesystem::exists(file_, ec))
            camera::LinkLog("CParamsMap::Load", "<%s> not read: %s", file_.c_str(), why.c_str());
        return false;
    }
    return Parse(text);
}

bool CParamsMap::Parse(std::string_view text)
{
    entries_.clear();
    // Empty text answers false; any other text answers true even when no line yields an entry.
    if (text.empty())
        return false;
    // A byte-order mark (an editor's "UTF-8") is no part of the first key.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<std::string> lines;
    SplitString(text, '\n', lines);
    for (const std::string& line : lines) {
        std::vector<std::string> pieces;
        SplitString(line, '=', pieces);
        // A line without '=' or with more than one is skipped, and so is "key=", which splits into
        // one piece; a repeated key replaces the earlier value.
        if (pieces.size() != 2)
            continue;
        std::string key = TrimKey(pieces[0]);
        if (key.empty())
            continue;
        entries_[std::move(key)] = TrimValue(pieces[1]);
    }
    return true;
}

// With prefix "-- " the entry color.mode=1 becomes "-- color.mode=1\r\n".
std::string CParamsMap::Format(const char* prefix) const
{
    std::string text;
    for (const auto& [key, value] : entries_) {
        if (prefix)
            text += prefix;
        text += key;
        text += '=';
        text += value;
        text += "\r\n";
    }
    return text;
}

bool CParamsMap::Save(const std::filesystem::path& file, bool append, const char* prefix)
{
    if (file.empty())
        return false;
    // Set before any check can fail, so a later Load with an empty path reads this file.
    file_ = file;
    const std::string text = Format(prefix);
    if (append) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            return false;
        // Appending needs an existing regular file; with no entries nothing is written and false
        // is returned.
        return !entries_.empty() && AppendToExisting(file, text);
    }
    // A file that is there but cannot be read (a folder, a read error, too large) was never
    // loaded: replacing it would lose what it holds.
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::string old;
        std::string why;
        if (platform::ReadWholeFile(file, kMaxFileBytes, old, &why) != platform::ReadFileResult::Ok) {
            camera::LinkLog("CParamsMap::Save", "<%s> not replaced: it cannot be read (%s)", file.c_str(), why.c_str());
            return false;
        }
    }
    std::string error;
    if (!platform::WriteFileAtomically(file, text, &error)) {
        camera::LinkLog("CParamsMap::Save", "<%s> not written: %s", file.c_str(), error.c_str());
        return false;
    }
    // The file was replaced in either case: an empty map leaves it empty and answers false.
    return !entries_.empty();
}

// Each refusal matches what Parse would change: TrimKey strips a start below '0', '=' makes three
// pieces, a line end makes two lines, and TrimValue strips an end below ' '.
const char* CParamsMap::RefusalReason(std::string_view key, std::string_view value)
{
    if (key.empty())
        return "empty key";
    if (static_cast<unsigned char>(key.front()) < '0')
        return "key starts below '0'";
    if (key.find_first_of("=\r\n") != std::string_view::npos)
        return "key holds '=' or a line end";
    if (value.find_first_of("=\r\n") != std::string_view::npos)
        return "value holds '=' or a line end";
    if (!value.empty() && static_cast<unsigned char>(value.back()) < ' ')
        return "value ends in a control byte";
    return nullptr;
}

bool CParamsMap::Set(std::string_view key, std::string_view value)
{
    // An entry the file cannot carry would come back changed or not at all.
    if (const char* reason = RefusalReason(key, value)) {
        // The key is logged only when there is one, cut to its first 80 bytes.
        if (!key.empty())
            camera::LinkLog("CParamsMap::Set", "entry <%.*s> refused: %s", static_cast<int>(std::min<std::size_t>(key.size(), 80)),
                            key.data(), reason);
        return false;
    }
    entries_[std::string(key)] = std::string(value);
    return true;
}

const std::vector<std::pair<const char*, const char*>>& CParamsMap::Defaults()
{
    static const std::vector<std::pair<const char*, const char*>> defaults = {
        {"color.enable", "1"},
        {"color.units", "0"},
        {"color.mode", "1"},
        {"color.parameters", "0.0;1.0;1.0;0.0"},
        {"exposure.tab", "0"},
    };
    return defaults;
}

void CParamsMap::SetDefaults()
{
    // Entries under other keys stay; each Set's result is not checked.
    for (const auto& [key, value] : Defaults())
        Set(key, value);
}

std::string SafeSettingsKey(std::string_view key)
{
    std::string safe;
    for (char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte of 0x80 and up is replaced on its own, so a two-byte UTF-8 letter becomes
        // "__"; "." and ".." alone would name a folder.
        safe += (c == '/' || c == '\\' || byte < 0x20 || byte > 0x7E) ? '_' : c;
    }
    if (safe == "." || safe == "..")
        return "_";
    return safe;
}

std::string GuiSettingsFileName(std::string_view key, long space)
{
    const std::string safe = SafeSettingsKey(key);
    // Any negative space gives "key.gui"; space 2 gives "key.user2.gui".
    if (space < 0)
        return safe + ".gui";
    return safe + ".user" + std::to_string(space) + ".gui";
}
