// The script list file: which lines are script paths, and a save that replaces the file whole.
#include "panels/ScriptListLogic.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace script_list;

// One row of the Parse table: the raw file text, the paths expected back in file order, and the
// line numbers, counted from 1, expected in rejectedLines.
struct ParseCase {
    const char* name;
    std::string text;
    std::vector<std::string> paths;
    std::vector<int> rejected;
};

TEST(ScriptListLogic, ParseKeepsPathLinesAndNamesTheOthers)
{
    const ParseCase cases[] = {
        {"LfLines", "/a/one.py\n/b/two.py\n", {"/a/one.py", "/b/two.py"}, {}},
        {"CrLfAndEmptyLines", "\r\n/a/one.py\r\n\n\r\n/b/two.py", {"/a/one.py", "/b/two.py"}, {}},
        {"Utf8Path", "/home/b\xC3\xA9la/t\xE2\x82\xAC.py\n", {"/home/b\xC3\xA9la/t\xE2\x82\xAC.py"}, {}},
        {"LongLineWhole", std::string(3000, 'x') + "\n", {std::string(3000, 'x')}, {}},
        {"ControlAndNul", "/ok.py\n\x01x\n" + std::string("a\0b", 3) + "\n/ok2.py\n", {"/ok.py", "/ok2.py"}, {2, 3}},
        {"NotUtf8", "/x\xFF.py\n/y\xC3.py\n/z\xED\xA0\x80.py\n/w\xC0\xAF.py\n", {}, {1, 2, 3, 4}},
        {"Empty", "", {}, {}},
        {"BlanksAroundPaths", " /a/one.py \t\r\n\t/b/t w o.py\n \t \n", {"/a/one.py", "/b/t w o.py"}, {}},
        {"ByteOrderMark", "\xEF\xBB\xBF/a/one.py\r\n/b/two.py\r\n", {"/a/one.py", "/b/two.py"}, {}},
        {"ByteOrderMarkAfterTheStart", "\xEF\xBB\xBF\xEF\xBB\xBF/a.py\n/b\n\xEF\xBB\xBF/c.py\n", {"/b"}, {1, 3}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Parse works on text alone and never looks at the disk, so paths to missing files still
        // come back.
        const Loaded loaded = Parse(c.text);
        // A rejected line does not fail the parse: the state stays Ok, and the bad lines are only
        // listed.
        EXPECT_EQ(loaded.state, Loaded::State::Ok);
        EXPECT_EQ(loaded.paths, c.paths);
        EXPECT_EQ(loaded.rejectedLines, c.rejected);
    }
}

// Load sorts its result by what the disk holds: no file gives Missing, and a folder in the file's
// place gives Unreadable with a non-empty error.
TEST(ScriptListLogic, LoadTellsMissingUnreadableAndOk)
{
    corvel::test::TempDir dir;
    EXPECT_EQ(Load(dir / "py.cfg").state, Loaded::State::Missing);

    std::filesystem::create_directory(dir / "folder.cfg");
    const Loaded folder = Load(dir / "folder.cfg");
    EXPECT_EQ(folder.state, Loaded::State::Unreadable);
    EXPECT_FALSE(folder.error.empty());

    std::string error;
    // Save reports failure through its return value and fills error.
    ASSERT_TRUE(Save(dir / "py.cfg", {"/a.py", "/b c.py"}, error)) << error;
    std::ifstream in(dir / "py.cfg", std::ios::binary);
    // Each path is written followed by "\n", the last one included, with no "\r".
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "/a.py\n/b c.py\n");
    const Loaded back = Load(dir / "py.cfg");
    EXPECT_EQ(back.paths, (std::vector<std::string>{"/a.py", "/b c.py"}));

    // A save that cannot be written leaves the folder in the file's place untouched.
    EXPECT_FALSE(Save(dir / "folder.cfg", {"/a.py"}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.cfg"));
}

// Example failure: a folder or a device in the list "runs" and "finishes" with no error, or
// its line is dropped without a word.
TEST(ScriptListLogic, LoadRefusesWhatIsNoScriptFile)
{
    // Besides parsing, Load checks each path on disk.
    corvel::test::TempDir dir;
    std::ofstream(dir / "good.py") << "print(1)\n";
    std::filesystem::create_directory(dir / "folder");
    const std::string good = (dir / "good.py").string();
    const std::string folder = (dir / "folder").string();
    std::ofstream(dir / "py.cfg") << good << "\n" << folder << "\n/dev/null\n" << (dir / "gone.py").string() << "\n";
    const Loaded loaded = Load(dir / "py.cfg");
    EXPECT_EQ(loaded.paths, (std::vector<std::string>{good, (dir / "gone.py").string()}));
    // pathLines gives the source line of each kept path, parallel to paths.
    EXPECT_EQ(loaded.pathLines, (std::vector<int>{1, 4}));
    EXPECT_EQ(loaded.notScripts, (std::vector<std::pair<int, std::string>>{{2, folder + " is a folder"},
                                                                            {3, "/dev/null is a device"}}));
    // These lines are readable text, so none of them is counted as rejected.
    EXPECT_TRUE(loaded.rejectedLines.empty());
    EXPECT_EQ(NotAScriptFile(dir / "good.py"), "");
    EXPECT_EQ(NotAScriptFile(dir / "gone.py"), "") << "a script deleted since is told when it runs";
}

// Example failure: the first change replaces a linked py.cfg by a file of its own, so the list
// the link pointed to (shared, or kept elsewhere) no longer changes.
TEST(ScriptListLogic, SaveWritesThroughALink)
{
    corvel::test::TempDir dir;
    std::filesystem::create_directory(dir / "shared");
    std::ofstream(dir / "shared" / "list.cfg") << "/old.py\n";
    // The relative link target is resolved from the link's own folder, dir.
    std::filesystem::create_symlink("shared/list.cfg", dir / "py.cfg");
    std::filesystem::create_symlink(dir / "shared" / "new.cfg", dir / "dangling.cfg");
    std::string error;
    ASSERT_TRUE(Save(dir / "py.cfg", {"/a.py"}, error)) << error;
    // The target of a dangling link is created by the save, and the link itself stays in place.
    ASSERT_TRUE(Save(dir / "dangling.cfg", {"/b.py"}, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "py.cfg"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.cfg"));
    EXPECT_EQ(Load(dir / "shared" / "list.cfg").paths, (std::vector<std::string>{"/a.py"}));
    EXPECT_EQ(Load(dir / "shared" / "new.cfg").paths, (std::vector<std::string>{"/b.py"}));
}

}  // namespace
