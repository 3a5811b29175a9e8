// Fuzz target: arbitrary bytes as the settings file. Every key that reads a value before a
// write of another key reads the same value after it (in a fresh reader), the written key
// reads back what was written, a write that is refused leaves the file's bytes alone, and a
// write keeps every line of the file but those of its key (read from the bytes here, not
// through the reader, so a file the reader sees only in part is caught).
#include "fuzz/FuzzCheck.h"
#include "platform/ProfileSettings.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The text after a UTF-8 byte-order mark, which is no part of the first line.
std::string_view Body(std::string_view text)
{
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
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

    const std::vector<Name> names = Names(Body(text));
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

    // Every line but those of the written key is still there, in its order. (A file in UTF-16
    // is written back in UTF-16; its lines are not compared here.)
    const std::string after = Read(file);
    const bool utf16 = text.size() >= 2 && (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0);
    if (!utf16) {
        const std::vector<std::string_view> old = Lines(Body(text));
        const std::vector<std::string_view> now = Lines(Body(after));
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
    }

    platform::ProfileSettings reread(file);
    Check(reread.GetProfileString(written.section, written.key, kMissing) == value);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!SameName(names[i], written))
            Check(reread.GetProfileString(names[i].section, names[i].key, kMissing) == before[i]);
    return 0;
}
