// Fuzz target: arbitrary bytes as the settings file. Every key that reads a value before a
// write of another key reads the same value after it (in a fresh reader), the written key
// reads back what was written, a write that is refused leaves the file's bytes alone, and a
// write keeps every line of the file but those of its key (read from the bytes here, UTF-16
// decoded here too, not through the reader, so a file the reader sees only in part is caught).
#include "fuzz/FuzzCheck.h"
#include "platform/ProfileSettings.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

using fuzzcheck::Check;

// One folder for the whole run, also the folder of the settings lock.
const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvel-settings-fuzz-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr);
        ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

std::string Read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

struct Name {
    std::string section;
    std::string key;
};

bool IsUtf16(std::string_view bytes)
{
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// The text of UTF-16 bytes after their byte-order mark, as UTF-8; none when they hold half a
// character or half a surrogate pair. Decoded here, not by the reader's converters.
std::optional<std::string> Utf16Text(std::string_view bytes)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    const bool big = bytes.starts_with("\xFE\xFF");
    const auto unit = [&](std::size_t i) {
        const auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])); };
        return big ? byte(i) << 8 | byte(i + 1) : byte(i + 1) << 8 | byte(i);
    };
    std::string text;
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        std::uint32_t c = unit(i);
        if (c >= 0xDC00 && c < 0xE000)
            return std::nullopt;
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 2 >= bytes.size() || unit(i + 2) < 0xDC00 || unit(i + 2) >= 0xE000)
                return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        }
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | c >> 6);
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | c >> 12);
            text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | c >> 18);
            text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// The file's text: after a UTF-8 byte-order mark (no part of the first line), or decoded from
// UTF-16; none for UTF-16 that cannot be decoded whole.
std::optional<std::string> Body(std::string_view bytes)
{
    if (IsUtf16(bytes))
        return Utf16Text(bytes);
    return std::string(bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes);
}

// The file's lines without their ends (LF, CR LF or a lone CR, as the reader takes them).
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find_first_of("\r\n", start);
        end = end == std::string_view::npos ? text.size() : end;
        lines.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

bool SameName(const Name& a, const Name& b)
{
    return ::strcasecmp(a.section.c_str(), b.section.c_str()) == 0 && ::strcasecmp(a.key.c_str(), b.key.c_str()) == 0;
}

// Every "key=" under a "[section]" line: a superset of the keys the file holds is enough,
// since a name the file does not hold reads the default before and after.
std::vector<Name> Names(std::string_view text)
{
    std::vector<Name> names;
    std::string section;
    bool inSection = false;
    for (std::string_view raw : Lines(text)) {
        if (names.size() >= 200)
            break;
        const std::string_view line = Trim(raw);
        if (!line.empty() && line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string_view::npos) {
                section = std::string(Trim(line.substr(1, close - 1)));
                inSection = true;
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos)
            continue;
        const std::string key(Trim(line.substr(0, equals)));
        if (!key.empty() && !section.empty() && key.find('\0') == std::string::npos
            && section.find('\0') == std::string::npos)
            names.push_back({section, key});
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = Folder() / "Corvel.ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }

    const std::optional<std::string> body = Body(text);
    const std::vector<Name> names = body ? Names(*body) : std::vector<Name>{};
    constexpr const char* kMissing = "\x01missing";
    std::vector<std::string> before;
    {
        platform::ProfileSettings settings(file);
        for (const Name& name : names)
            before.push_back(settings.GetProfileString(name.section, name.key, kMissing));
    }

    // Overwrite one of the file's keys, or add a new one.
    Name written{"Fuzz Section", "Fuzz.Key"};
    if (size > 0 && (data[0] & 1) && !names.empty())
        written = names[data[0] % names.size()];
    const std::string value = "v" + std::to_string(size);
    platform::ProfileSettings writer(file);
    if (!writer.WriteProfileString(written.section, written.key, value)) {
        Check(Read(file) == text);
        return 0;
    }
    // A file that cannot be decoded whole is never replaced.
    Check(body.has_value());

    // Every line but those of the written key is still there, in its order, in the file's own
    // encoding (a UTF-16 file stays UTF-16 in its byte order).
    const std::string after = Read(file);
    Check(IsUtf16(after) == IsUtf16(text) && (!IsUtf16(text) || after.compare(0, 2, text, 0, 2) == 0));
    const std::optional<std::string> bodyAfter = Body(after);
    Check(bodyAfter.has_value());
    const std::vector<std::string_view> old = Lines(*body);
    const std::vector<std::string_view> now = Lines(*bodyAfter);
    std::string section;
    std::size_t at = 0;
    for (std::string_view line : old) {
        const std::string_view trimmed = Trim(line);
        if (!trimmed.empty() && trimmed.front() == '[' && trimmed.find(']') != std::string_view::npos)
            section = std::string(Trim(trimmed.substr(1, trimmed.find(']') - 1)));
        const std::size_t equals = trimmed.find('=');
        if (equals != std::string_view::npos && trimmed.front() != ';' && trimmed.front() != '#' && trimmed.front() != '['
            && SameName({section, std::string(Trim(trimmed.substr(0, equals)))}, written))
            continue;
        while (at < now.size() && now[at] != line)
            ++at;
        Check(at < now.size());
        ++at;
    }

    platform::ProfileSettings reread(file);
    Check(reread.GetProfileString(written.section, written.key, kMissing) == value);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!SameName(names[i], written))
            Check(reread.GetProfileString(names[i].section, names[i].key, kMissing) == before[i]);
    return 0;
}
