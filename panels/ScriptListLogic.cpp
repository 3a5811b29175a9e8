/*
 * Reads and writes a list of script paths, one per line of a text file. Load first checks that
 * something exists at the path and reads it within kMaxFileBytes. Parse then splits the text into
 * lines, trims the blanks at each end and keeps the lines IsPathLine accepts, recording each one's
 * 1-based line number. Load finally moves any path that names a folder, device or other
 * non-regular file into notScripts. Utf8Length backs IsPathLine's encoding check, and Save writes
 * Format's text through the platform's atomic writer.
 */
#include "panels/ScriptListLogic.h"

#include "platform/ProfileSettings.h"

#include <system_error>

namespace script_list {

namespace {

// Length of the UTF-8 sequence at text[i], 0 when it is not a valid one.
std::size_t Utf8Length(const std::string& text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned min = 0;
    unsigned code = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and this check also keeps the loop
    // below from reading past the end.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and surrogate halves are refused. For example, C0 80
    // folds to code 0, which is below min 0x80, so the result is 0. E2 82 AC folds to 0x20AC,
    // which is at least 0x800, so the result is 3.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

// Only space and tab count as blanks. Any other whitespace is a control character that IsPathLine
// rejects.
constexpr const char* kBlanks = " \t";

bool IsPathLine(const std::string& text)
{
    // A line that starts with a byte-order mark would lose it when it is the first line again.
    if (text.empty() || text.find_first_of(kBlanks) == 0 || text.find_last_of(kBlanks) == text.size() - 1
        || text.starts_with("\xEF\xBB\xBF"))
        return false;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // This is checked only on each sequence's lead byte, which is enough because continuation
        // bytes are at least 0x80 and never match. A tab inside a path is rejected here.
        if (c < 0x20 || c == 0x7F)
            return false;
        const std::size_t n = Utf8Length(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

Loaded Parse(const std::string& text)
{
    Loaded result;
    result.state = Loaded::State::Ok;
    // A byte-order mark (an editor's "UTF-8") is no part of the first line.
    std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    int number = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // A final LF makes start equal to the size, so no empty trailing line is counted.
        start = end + 1;
        // The count is taken before the empty-line check, so numbers match the file's lines even
        // after skipped blank lines.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(kBlanks);
        if (first == std::string::npos)
            continue;
        line = line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
        if (IsPathLine(line)) {
            result.paths.push_back(std::move(line));
            result.pathLines.push_back(number);
        } else
            result.rejectedLines.push_back(number);
    }
    return result;
}

Loaded Load(const std::filesystem::path& file)
{
    std::error_code ec;
    // symlink_status does not follow a link, so a dangling link counts as present and then ends as
    // Unreadable rather than Missing. A failed query gives no existing type, which yields Missing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
        return Loaded{};
    std::string text;
    std::string error;
    if (platform::ReadWholeFile(file, kMaxFileBytes, text, &error) != platform::ReadFileResult::Ok) {
        Loaded result;
        result.state = Loaded::State::Unreadable;
        result.error = error;
        return result;
    }
    Loaded result = Parse(text);
    // Erasing from paths and pathLines together keeps them index-aligned, and i advances only past
    // a kept path.
    for (std::size_t i = 0; i < result.paths.size();) {
        std::string why = NotAScriptFile(result.paths[i]);
        if (why.empty()) {
            ++i;
            continue;
        }
        result.notScripts.emplace_back(result.pathLines[i], result.paths[i] + " is " + why);
        result.paths.erase(result.paths.begin() + static_cast<std::ptrdiff_t>(i));
        result.pathLines.erase(result.pathLines.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return result;
}

std::string NotAScriptFile(const std::filesystem::path& path)
{
    std::error_code ec;
    // status follows links. A query error yields file_type::none, which, like not_found, is left
    // for the script run to report.
    switch (std::filesystem::status(path, ec).type()) {
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
        return {};
    case std::filesystem::file_type::directory:
        return "a folder";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
        return "a device";
    case std::filesystem::file_type::fifo:
        return "a pipe";
    case std::filesystem::file_type::socket:
        return "a socket";
    default:
        return "no regular file";
    }
}

std::string Format(const std::vector<std::string>& paths)
{
    std::string text;
    // Every path ends with LF, the last one included, and an empty list gives an empty file.
    for (const std::string& path : paths)
        text += path + "\n";
    return text;
}

bool Save(const std::filesystem::path& file, const std::vector<std::string>& paths, std::string& error)
{
    // A link stays a link: the file it points to gets the list.
    return platform::WriteFileAtomically(platform::WriteTarget(file), Format(paths), &error);
}

}  // namespace script_list
