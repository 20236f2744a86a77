/*
 * Exercises opening web pages, opening folders and moving files to the trash. The fixture swaps in
 * a launcher that records each URI and reports success, so the tests judge what would be launched
 * without starting a program. Trash tests work on real files under the home directory, and read
 * back the info records and moved files to show that a restore is possible.
 */
#include "foundation/DesktopServices.h"
#include "support/TestHelpers.h"

namespace
{
class DesktopServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wexel::setUriLauncher ([this] (const juce::String& uri)
                               { launched.add (uri); return true; });
        trash = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
        // The trash test expects exactly two records, so it depends on starting with no trash
        // folder.
        trash.deleteRecursively();
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Trash Test");
        folder.deleteRecursively();
        folder.createDirectory();
    }

    void TearDown() override
    {
        // The launcher captures this fixture, so it must be replaced before the fixture is
        // destroyed.
        wexel::setUriLauncher ({});
        folder.deleteRecursively();
        trash.deleteRecursively();
    }

    /** The value of one key of a trash info record. */
    static juce::String infoValue (const juce::File& info, const juce::String& key)
    {
        juce::StringArray lines;
        lines.addLines (info.loadFileAsString());

        // Matching the key with its "=" keeps a longer key from passing for it. Later "=" signs
        // stay in the value, and a missing key gives an empty string.
        for (const auto& line : lines)
            if (line.startsWith (key + "="))
                return line.fromFirstOccurrenceOf ("=", false, false);

        return {};
    }

    juce::StringArray launched;
    juce::File trash, folder;
};

TEST_F (DesktopServices, OnlyWebPagesOpenAsPages)
{
    // The scheme matches in any letter case, but a host is required, and spaces or quotes are
    // refused.
    const std::pair<const char*, bool> cases[] = {
        { "https://nemrith.example/quelvo", true },
        { "http://nemrith.example/a?b=c#d", true },
        { "HTTPS://nemrith.example/", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "ftp://nemrith.example/", false },
        { "https://", false },
        { "https://nemrith.example/a b", false },
        { "https://nemrith.example/\"; rm -rf ~", false },
        { "nemrith.example", false },
        { "", false },
    };

    for (const auto& [address, accepted] : cases)
    {
        launched.clear();
        EXPECT_EQ (wexel::openWebPage (address), accepted) << address;
        // A refused address must not reach the launcher at all; a false return alone would not
        // show that.
        EXPECT_EQ (launched.size(), accepted ? 1 : 0) << address;
    }
}

TEST_F (DesktopServices, FoldersOpenAsEscapedFileUris)
{
    // Unescaped, the "#" would start a URI fragment and cut the path short.
    const auto odd = folder.getChildFile ("My #1 presets; $(echo) 'x'");
    odd.createDirectory();

    EXPECT_TRUE (wexel::openFolder (odd));
    ASSERT_EQ (launched.size(), 1);
    EXPECT_TRUE (launched[0].startsWith ("file:///"));
    EXPECT_FALSE (launched[0].containsAnyOf (" #;"));
    EXPECT_EQ (juce::URL::removeEscapeChars (launched[0].fromFirstOccurrenceOf ("file://", false, false)), odd.getFullPathName());

    EXPECT_FALSE (wexel::openFolder (folder.getChildFile ("missing")));
    // Still the one launch from above: the missing folder added none.
    EXPECT_EQ (launched.size(), 1);
}

TEST_F (DesktopServices, TrashKeepsARecordTheDesktopRestoresFrom)
{
    const auto file = folder.getChildFile ("Warm Pad #2.qvp");

    for (int round = 0; round < 2; ++round) // the second file of the same name must not replace the first
    {
        // The previous round moved the file away, so it is written again, with its round number to
        // tell the two apart.
        file.replaceWithText ("content " + juce::String (round));
        const auto result = wexel::moveToTrash (file);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_FALSE (file.exists());
    }

    const auto infos = trash.getChildFile ("info").findChildFiles (juce::File::findFiles, false, "*.trashinfo");
    ASSERT_EQ (infos.size(), 2);
    juce::StringArray contents;

    for (const auto& info : infos)
    {
        EXPECT_TRUE (info.loadFileAsString().startsWith ("[Trash Info]"));
        EXPECT_EQ (juce::URL::removeEscapeChars (infoValue (info, "Path")), file.getFullPathName());
        EXPECT_TRUE (infoValue (info, "DeletionDate").matchesWildcard ("?\?\?\?-?\?-?\?T?\?:?\?:?\?", false)) << infoValue (info, "DeletionDate");

        // The trashed file has the record's name without ".trashinfo"; restoring is moving it back.
        const auto trashed = trash.getChildFile ("files").getChildFile (info.getFileNameWithoutExtension());
        ASSERT_TRUE (trashed.existsAsFile());
        contents.add (trashed.loadFileAsString());
    }

    // Directory listing order is not fixed, so the contents are sorted before comparing.
    contents.sort (false);
    EXPECT_EQ (contents, juce::StringArray ("content 0", "content 1"));
}

TEST_F (DesktopServices, AFailedTrashIsReported)
{
    const auto result = wexel::moveToTrash (folder.getChildFile ("never there.qvp"));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
}
} // namespace
