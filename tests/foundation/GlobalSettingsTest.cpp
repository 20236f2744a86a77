/*
 * Exercises the plug-in's own settings file and the maker-wide one through real files below a
 * scratch home folder. Most tests put a file or layout in place, then build a settings store or a
 * whole processor, which reads the files as it is constructed, and compare values, file bytes or
 * log messages afterwards. One fixture wipes the maker folder around every test; a second adds a
 * folder outside it, so that stray writes show up. Plug-in settings belong to one store object,
 * while unsaved maker-wide changes can last in the process, which decides where a test needs a
 * fresh store. Steps that need other user rights or a file size limit run in a forked child that
 * answers through its exit status.
 */
#include "foundation/GlobalSettings.h"
#include "foundation/SettingsKeys.h"
#include "engine/QuelvoAudioProcessor.h"
#include "support/ProcessorFixture.h"
#include "support/TestHelpers.h"

#include "support/ScratchHome.h"

#include <csignal>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Spells out the expected paths by itself instead of asking GlobalSettings, so a wrong path in the
// store cannot hide by appearing on both sides of a comparison.
class GlobalSettingsTest : public testing::Test
{
protected:
    // Wiping before as well as after keeps a test independent of what an earlier run left behind
    // if it ended before its TearDown.
    void SetUp() override { quelvo::test::wipeMakerFolder(); }
    void TearDown() override { quelvo::test::wipeMakerFolder(); }

    static juce::File makerFolder() { return quelvo::test::scratchDocuments().getChildFile ("Nemrith"); }
    static juce::File pluginFile() { return makerFolder().getChildFile ("Settings/Quelvo.qvs"); }
    static juce::File sharedFile() { return makerFolder().getChildFile ("Settings/Nemrith.qvs"); }

    // The settings folder may not exist yet because SetUp wiped it, so it is made first. A failed
    // ASSERT here leaves this helper but not the calling test, which carries on with its failure
    // recorded.
    static void writePluginFile (const juce::String& text)
    {
        pluginFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (pluginFile().replaceWithText (text));
    }

    // Gives the bytes as text without changing line ends, so expected texts have to spell out each
    // \r\n.
    static juce::String readBytes (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block.toString();
    }
};

TEST_F (GlobalSettingsTest, FoldersAndFilesSitUnderTheDocumentsFolder)
{
    GlobalSettings settings;
    const auto base = settings.getBaseFolder();

    EXPECT_EQ (base, makerFolder());
    EXPECT_EQ (settings.getSettingsFolder(), base.getChildFile ("Settings"));
    EXPECT_EQ (settings.getTempFolder(), base.getChildFile ("Temp"));
    EXPECT_EQ (settings.getNewsFolder(), base.getChildFile ("Temp/News"));
    EXPECT_EQ (settings.getPresetsFolder(), base.getChildFile ("Presets/Quelvo"));
    // These getters give path texts rather than File objects, so they are wrapped before the
    // comparison.
    EXPECT_EQ (juce::File (settings.getPluginSettingsFile()), pluginFile());
    EXPECT_EQ (juce::File (settings.getSharedSettingsFile()), sharedFile());
    EXPECT_EQ (juce::File (settings.getNewsFile()), base.getChildFile ("Temp/News/Quelvo.qvn"));

    // The test makes no folder itself, so their presence shows that the store created them, nested
    // ones included.
    for (auto folder : { base, base.getChildFile ("Settings"), base.getChildFile ("Temp/News"), base.getChildFile ("Presets/Quelvo") })
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();

    EXPECT_FALSE (base.getFullPathName().startsWith ("/opt"));
}

TEST_F (GlobalSettingsTest, FirstReadCreatesAnEmptyFileAndGivesTheDefault)
{
    GlobalSettings settings;
    EXPECT_EQ (settings.getPluginDouble (SettingsKeys::windowSize, 1.0), 1.0);
    // No default is passed here or for the tail block size, so true and 8192 are the store's own
    // fallbacks, unlike the 1.0 given by the caller above.
    EXPECT_TRUE (settings.getPluginBool (SettingsKeys::caseSound));
    EXPECT_EQ (settings.getPluginInt (SettingsKeys::tailBlockSize), 8192);
    EXPECT_TRUE (settings.getSharedBool (SettingsKeys::notifications, true));

    ASSERT_TRUE (pluginFile().existsAsFile());
    // A read that falls back to a default does not write that default: the file exists but stays
    // empty until a save.
    EXPECT_EQ (pluginFile().getSize(), 0);
    EXPECT_EQ (settings.pluginSettings->getTagName(), "Quelvo_GLOBAL_SETTINGS");
    EXPECT_EQ (settings.sharedSettings->getTagName(), "NEMRITH_GLOBAL_SETTINGS");
}

TEST_F (GlobalSettingsTest, FileBytesAfterAFirstSaveAndAfterReloadAndSave)
{
    {
        // The inner scope ends the processor before the file is examined and before a separate
        // store reloads it. Contrast and the tail block size are not touched here, yet the save
        // writes them too, so the expected text has five keys.
        QuelvoAudioProcessor processor;
        // 1.25 and 0.125 are exact in binary, so their text form has no rounding digits and the
        // bytes can be compared literally.
        processor.guiScale = 1.25;
        processor.brightness = 0.125f;
        processor.windowState.caseSoundEnabled = false;
        ASSERT_TRUE (processor.saveGlobalSettings());
    }

    // Keys in the order they were first set.
    const juce::String firstSave = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                   "\r\n"
                                   "<Quelvo_GLOBAL_SETTINGS WindowSize=\"1.25\" Brightness=\"0.125\" Contrast=\"0.0\" CaseSound=\"0\"\r\n"
                                   "                        TailBlockSize=\"8192\"/>\r\n";
    // The writer breaks a long attribute list and indents the next line to the column of the first
    // attribute: 1 for the bracket, 22 for the root name and 1 for the space give 24 spaces.
    EXPECT_EQ (readBytes (pluginFile()), firstSave);

    {
        GlobalSettings settings;
        // Loading first brings the five saved keys into this store's tree, so the save below
        // writes them back along with the new one.
        settings.loadPluginSettings();
        settings.setPluginInt ("Another", 3);
        ASSERT_TRUE (settings.savePluginSettings());
    }

    // The reload sorted the keys by name, ignoring case; a new key goes to the end.
    const juce::String secondSave = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                    "\r\n"
                                    "<Quelvo_GLOBAL_SETTINGS Brightness=\"0.125\" CaseSound=\"0\" Contrast=\"0.0\" TailBlockSize=\"8192\"\r\n"
                                    "                        WindowSize=\"1.25\" Another=\"3\"/>\r\n";
    // WindowSize was first in the file and is now last of the old keys, since the sort happens on
    // load. Another was set after that sort, so it follows WindowSize although its name would sort
    // first.
    EXPECT_EQ (readBytes (pluginFile()), secondSave);
}

TEST_F (GlobalSettingsTest, AttributesAreSortedIgnoringCaseAndTheRootNameIsKept)
{
    // The attributes stand out of order and the root has a foreign name, so both the sort and the
    // acceptance of any root name are visible in one file.
    writePluginFile ("<OtherRoot b=\"2\" A=\"1\" c=\"3\"/>");

    GlobalSettings settings;
    auto* tree = settings.loadPluginSettings();
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (tree->getTagName(), "OtherRoot");
    ASSERT_EQ (tree->getNumAttributes(), 3);
    EXPECT_EQ (tree->getAttributeName (0), "A");
    EXPECT_EQ (tree->getAttributeName (1), "b");
    EXPECT_EQ (tree->getAttributeName (2), "c");

    ASSERT_TRUE (settings.savePluginSettings());
    // The save writes the order held in memory, A, b, c, not the order b, A, c that the file had,
    // and keeps the root name it was loaded with.
    EXPECT_TRUE (readBytes (pluginFile()).contains ("<OtherRoot A=\"1\" b=\"2\" c=\"3\"/>"));
}

TEST_F (GlobalSettingsTest, UnreadableFilesReadAsDefaultsAndAreRewrittenValid)
{
    using namespace std::string_literals;
    // The literals are std::string because the last text has a zero byte inside: a plain C string
    // would end there and lose the closing characters. The second and third texts hold CaseSound 0
    // and WindowSize 1.5, so accepting even part of them would show up against the defaults true
    // and 1.0.
    const std::string badFiles[] = {
        "this is not XML"s,
        "<!DOCTYPE r SYSTEM \"/etc/passwd\"><Quelvo_GLOBAL_SETTINGS CaseSound=\"0\" WindowSize=\"1.5\" x=\"\xff\"/>"s, // invalid UTF-8
        "<Quelvo_GLOBAL_SETTINGS CaseSound=\"0\" WindowSize=\"1.5\"\0/>"s, // a zero byte
    };

    for (const auto& text : badFiles)
    {
        pluginFile().getParentDirectory().createDirectory();
        // Written as raw bytes, since passing through a juce::String could alter the invalid byte
        // or stop at the zero.
        pluginFile().replaceWithData (text.data(), text.size());

        GlobalSettings settings;
        EXPECT_EQ (settings.getPluginDouble (SettingsKeys::windowSize, 1.0), 1.0) << text;
        EXPECT_TRUE (settings.getPluginBool (SettingsKeys::caseSound)) << text;

        // Unlike a file that cannot be read at all, one whose text was read but refused may be
        // replaced, so this save has to succeed.
        settings.setPluginDouble (SettingsKeys::windowSize, 1.5);
        ASSERT_TRUE (settings.savePluginSettings());

        // A new store has to parse the file again; the old one would answer from its own tree.
        GlobalSettings reread;
        EXPECT_EQ (reread.getPluginDouble (SettingsKeys::windowSize, 1.0), 1.5) << text;
    }
}

TEST_F (GlobalSettingsTest, ExternalEntitiesAreNeverRead)
{
    // The parser must not follow the entities to the file system.
    writePluginFile ("<!DOCTYPE r [<!ENTITY e SYSTEM \"/dev/zero\"><!ENTITY p SYSTEM \"/etc/hostname\">]>"
                     "<Quelvo_GLOBAL_SETTINGS WindowSize=\"&e;\" Contrast=\"&p;\"/>");

    GlobalSettings settings;
    auto* tree = settings.loadPluginSettings();
    ASSERT_NE (tree, nullptr);
    // An unexpanded reference such as &e; has three characters and an empty value has none, so
    // both pass the bound, while content read from the device would exceed it.
    EXPECT_LT (tree->getStringAttribute ("WindowSize").length(), 8);
    const auto hostName = juce::File ("/etc/hostname").loadFileAsString().trim();

    // The file may be absent or empty on some machines, and an empty text counts as contained in
    // every string, which would fail the check for no reason.
    if (hostName.isNotEmpty())
    {
        EXPECT_FALSE (tree->getStringAttribute ("Contrast").contains (hostName));
    }
}

TEST_F (GlobalSettingsTest, AnOversizedFileReadsAsDefaults)
{
    juce::String text ("<Quelvo_GLOBAL_SETTINGS WindowSize=\"1.5\" Padding=\"");
    // 2 << 20 is 2,097,152 characters, twice the reader's limit of 1 MiB. WindowSize stands before
    // the padding, so getting 1.0 below shows that the whole file is refused, not cut at the limit
    // and read in part.
    text << juce::String::repeatedString ("x", 2 << 20) << "\"/>";
    writePluginFile (text);

    GlobalSettings settings;
    EXPECT_EQ (settings.getPluginDouble (SettingsKeys::windowSize, 1.0), 1.0);
}

TEST_F (GlobalSettingsTest, ValuesAreReadWithXmlRulesThenClampedByTheProcessor)
{
    struct Case
    {
        const char* windowSize;
        double expectedScale;
        const char* brightness;
        float expectedBrightness;
    };

    // The scale is held within 0.5 to 2.0 and the brightness within -0.5 to 0.5. A text without a
    // number parses as 0, so the scale for "not a number" becomes 0.5 through the clamp, whereas
    // "nan" is replaced by the default 1.0 first. Likewise 2e-12345678901 shrinks to 0 and clamps
    // to 0.5, while 3e99999999999 is infinite and gives 1.0.
    const Case cases[] = {
        { "5", 2.0, "-2", -0.5f },
        { "0.1", 0.5, "0.25", 0.25f },
        { "not a number", 0.5, "1", 0.5f },
        { "nan", 1.0, "inf", 0.0f }, // not finite: the default, then the clamp
        { "1.75", 1.75, "-0.125", -0.125f },
        { "3e99999999999", 1.0, "1e-99999999999", 0.0f }, // exponents past an int: infinite, zero
        { "2e-12345678901", 0.5, "-7e+012345678901", 0.0f },
    };

    for (const auto& c : cases)
    {
        writePluginFile (juce::String ("<Quelvo_GLOBAL_SETTINGS WindowSize=\"") + c.windowSize + "\" Brightness=\"" + c.brightness + "\"/>");
        // The processor reads the file while it is constructed, so the file must be written before
        // this line and a new processor is needed for each case.
        QuelvoAudioProcessor processor;
        EXPECT_EQ (processor.guiScale, c.expectedScale) << c.windowSize;
        EXPECT_EQ (processor.brightness, c.expectedBrightness) << c.brightness;
    }
}

TEST_F (GlobalSettingsTest, BooleansFollowTheirFirstCharacter)
{
    // Leading white space is skipped before the first character is looked at, so " t" is true. Of
    // the digits tried here just 1 counts as true; 2 does not, although a conversion through int
    // would make it so.
    const std::pair<const char*, bool> cases[] = {
        { "1", true },
        { "yes", true },
        { "True", true },
        { " t", true },
        { "Y", true },
        { "0", false },
        { "no", false },
        { "false", false },
        { "2", false },
        { "", false },
    };

    for (const auto& [text, expected] : cases)
    {
        // The same text goes to both files, so the rule is checked for a maker-wide key and a
        // plug-in key at once.
        sharedFile().getParentDirectory().createDirectory();
        sharedFile().replaceWithText (juce::String ("<NEMRITH_GLOBAL_SETTINGS QV-LHMouse=\"") + text + "\"/>");
        writePluginFile (juce::String ("<Quelvo_GLOBAL_SETTINGS CaseSound=\"") + text + "\"/>");

        QuelvoAudioProcessor processor;
        EXPECT_EQ (processor.leftHandedMouse, expected) << "'" << text << "'";
        EXPECT_EQ (processor.windowState.caseSoundEnabled.load(), expected) << "'" << text << "'";
    }

    // A missing key differs from an empty one: without CaseSound the default true applies, while
    // the empty value in the last case above gave false. The maker-wide file still holds that last
    // case, with its empty value.
    writePluginFile ("<Quelvo_GLOBAL_SETTINGS/>");
    QuelvoAudioProcessor processor;
    EXPECT_TRUE (processor.windowState.caseSoundEnabled.load());
    EXPECT_FALSE (processor.leftHandedMouse);
    EXPECT_FALSE (processor.accelerateGui);
}

TEST_F (GlobalSettingsTest, ALinkedFolderIsUsedThroughItsTarget)
{
    // The target sits beside the documents folder, so it is not part of the maker folder and this
    // test has to clear it before and after use.
    const auto target = quelvo::test::scratchDocuments().getSiblingFile ("RealMakerFolder");
    target.deleteRecursively();
    ASSERT_TRUE (target.createDirectory());
    // The object is the link's target and the argument is the place where the link appears. The
    // maker folder must not exist yet, which SetUp ensures.
    ASSERT_TRUE (target.createSymbolicLink (makerFolder(), true));

    GlobalSettings settings;
    // The store reports the resolved path, so paths built from it name the real folder and not the
    // link.
    EXPECT_EQ (settings.getBaseFolder(), target);
    EXPECT_EQ (settings.getSettingsFolder(), target.getChildFile ("Settings"));

    // The link goes along with its target, so that no dangling link remains at the maker folder.
    makerFolder().deleteFile();
    target.deleteRecursively();
}

TEST_F (GlobalSettingsTest, TheLastSaveWinsUnlessTheSaverReloaded)
{
    // Both stores load before either saves, so each works on its own copy of the same empty state.
    GlobalSettings first, second;
    first.loadPluginSettings();
    second.loadPluginSettings();

    first.setPluginInt ("A", 1);
    first.savePluginSettings();

    second.setPluginInt ("B", 2);
    // The second store's tree was loaded before A was saved, so it holds just B and its save
    // replaces the file without A.
    second.savePluginSettings();

    GlobalSettings check;
    // -1.0 is a value that no step stores, so getting it back means that the key is absent from
    // the file.
    EXPECT_EQ (check.getPluginDouble ("A", -1.0), -1.0);
    EXPECT_EQ (check.getPluginDouble ("B", -1.0), 2.0);

    // This reload picks up B from the file, so the save that follows writes A and B together.
    first.loadPluginSettings();
    first.setPluginInt ("A", 1);
    first.savePluginSettings();

    // The check store filled its tree at its first read above and would keep answering from it, so
    // it has to reload to see the newer file.
    check.loadPluginSettings();
    EXPECT_EQ (check.getPluginDouble ("A", -1.0), 1.0);
    EXPECT_EQ (check.getPluginDouble ("B", -1.0), 2.0);
}
//==============================================================================
// Layouts that hostile or broken machines present, through a processor's construction and a
// save: each gives the defaults at once (a FIFO would block for ever), nothing outside the
// maker folder is created or changed, and a file that could not be read is never saved over.
class HostileLayoutTest : public GlobalSettingsTest
{
protected:
    // A processor built on an empty maker folder supplies the reference values, so they need not
    // be listed by hand. Building it can create folders and files, hence the second wipe before
    // the test arranges its own layout.
    void SetUp() override
    {
        GlobalSettingsTest::SetUp();
        outside().deleteRecursively();
        ASSERT_TRUE (outside().createDirectory());

        QuelvoAudioProcessor reference;
        defaults = values (reference);
        quelvo::test::wipeMakerFolder();
    }

    // Parameter values in the processor's parameter order, as values() gives them.
    std::vector<float> defaults;

    // Undoes SetUp in reverse, so the folder that belongs to this class goes before the base class
    // clears its own.
    void TearDown() override
    {
        outside().deleteRecursively();
        GlobalSettingsTest::TearDown();
    }

    static juce::File home() { return quelvo::test::scratchDocuments().getParentDirectory(); }
    // Lies under the home folder but not under the maker folder, so snapshot() records whatever a
    // followed link would create or change there.
    static juce::File outside() { return home().getChildFile ("outside"); }
    static juce::File initPreset() { return makerFolder().getChildFile ("Presets/Quelvo/Init.qvp"); }

    static void makeFifo (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        // The mode allows reading, so permissions do not stop an open: without a writer at the
        // other end, opening the FIFO for reading would simply block.
        ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
    }

    static void makeLink (const juce::File& at, const juce::File& target)
    {
        at.getParentDirectory().createDirectory();
        // symlink does not ask whether the target exists, which is what lets the cases make
        // dangling links. The path of the link itself must be free.
        ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
    }

    /** Every entry under the home folder outside the maker folder, with its kind and bytes;
        the maker folder's own entries that are not plain folders or files, with theirs. */
    static std::map<std::string, std::string> snapshot()
    {
        std::map<std::string, std::string> entries;
        // A std::function, because the lambda has to call itself by name for subfolders. It
        // returns void, as the ASSERT inside requires.
        std::function<void (const juce::File&)> walk = [&] (const juce::File& folder)
        {
            // Links are listed but not followed, so the walk stays under the home folder and
            // cannot circle. Entries with hidden names are left out of the snapshot.
            for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*", juce::File::FollowSymlinks::no))
            {
                struct stat info;
                // lstat describes the link itself; stat would describe its target and fail on a
                // dangling link.
                ASSERT_EQ (::lstat (entry.getFullPathName().toRawUTF8(), &info), 0);
                const auto path = entry.getRelativePathFrom (home()).toStdString();
                const auto insideMaker = entry.isAChildOf (makerFolder());
                std::string what;

                if (S_ISLNK (info.st_mode))
                    what = "link to " + entry.getLinkedTarget().getFullPathName().toStdString();
                else if (S_ISFIFO (info.st_mode))
                    what = "fifo";
                else if (S_ISDIR (info.st_mode))
                    what = "folder";
                else if (! insideMaker)
                    what = "file " + entry.loadFileAsString().toStdString();

                // Plain files in the maker folder leave the text empty and plain folders there are
                // dropped here, because loading and saving may create both. A FIFO at
                // Settings/Quelvo.qvs is recorded as "fifo", so replacing it with a regular file
                // would make the entry vanish and the comparison fail.
                if (! what.empty() && (! insideMaker || what != "folder"))
                    entries[path] = what;

                // Just real folders are entered: with lstat, a link to a folder does not count as
                // one.
                if (S_ISDIR (info.st_mode))
                    walk (entry);
            }
        };
        walk (home());
        return entries;
    }

    static std::vector<float> values (QuelvoAudioProcessor& processor)
    {
        std::vector<float> v;

        for (auto* parameter : processor.getParameters())
            v.push_back (parameter->getValue());

        return v;
    }

    // Compares snapshots from before and after a processor's whole life with one save in it. The
    // flag states what the layout has at the Init preset: with a regular file there, the current
    // preset is that file's path even if its text is refused; otherwise it is the plain name
    // "Init".
    void expectDefaultsAndNothingOutsideChanged (const std::string& name, bool initIsRegularFile = false)
    {
        const auto before = snapshot();
        {
            QuelvoAudioProcessor processor;
            EXPECT_EQ (values (processor), defaults) << name;
            EXPECT_EQ (processor.guiScale, 1.0) << name;
            EXPECT_TRUE (processor.windowState.caseSoundEnabled.load()) << name;
            EXPECT_EQ (processor.getTailBlockSize(), 8192) << name;
            EXPECT_EQ (processor.currentPresetFile, initIsRegularFile ? initPreset().getFullPathName() : juce::String ("Init")) << name;

            processor.guiScale = 1.5;
            // The result is not checked, because it depends on the layout: a plug-in file that is
            // a FIFO must not be replaced, while a readable but malformed one is rewritten. The
            // bad-text test reads this 1.5 back.
            processor.saveGlobalSettings();
        }
        EXPECT_EQ (snapshot(), before) << name;
    }
};

TEST_F (HostileLayoutTest, FilesThatAreNotWhatTheySeem)
{
    struct Case
    {
        const char* name;
        // The layout is built by a function and not in advance, since the loop wipes the maker
        // folder before each case.
        std::function<void()> make;
    };

    // Covers the plug-in file, the maker-wide file, the Init preset and the folders above them.
    // The device never ends when read, so a reader without a bound would not return. One dangling
    // link also lacks its target's parent folder, so making that folder would show in the snapshot
    // as well.
    const Case cases[] = {
        { "FIFO at the plug-in file", []
          { makeFifo (pluginFile()); } },
        { "FIFO at the maker-wide file", []
          { makeFifo (sharedFile()); } },
        { "FIFO at the Init preset", []
          { makeFifo (initPreset()); } },
        { "folder at the plug-in file", []
          { pluginFile().getChildFile ("inside").create(); } },
        { "dangling link at the plug-in file", []
          { makeLink (pluginFile(), outside().getChildFile ("Quelvo.qvs")); } },
        { "dangling link at the maker-wide file", []
          { makeLink (sharedFile(), outside().getChildFile ("missing/Nemrith.qvs")); } },
        { "dangling link at the maker folder", []
          { makeLink (makerFolder(), outside().getChildFile ("Nemrith")); } },
        { "dangling link at the settings folder", []
          { makeLink (makerFolder().getChildFile ("Settings"), outside().getChildFile ("Settings")); } },
        { "dangling link at the presets folder", []
          { makeLink (makerFolder().getChildFile ("Presets"), outside().getChildFile ("Presets")); } },
        { "link to a device", []
          { makeLink (pluginFile(), juce::File ("/dev/zero")); } },
        { "link to a file that cannot be read, even by root", []
          { makeLink (pluginFile(), juce::File ("/proc/self/mem")); } },
    };

    for (const auto& c : cases)
    {
        quelvo::test::wipeMakerFolder();
        c.make();
        const auto layout = snapshot();
        expectDefaultsAndNothingOutsideChanged (c.name);

        // Whatever stood at the path still stands there as it was.
        EXPECT_EQ (snapshot(), layout) << c.name;
    }
}

TEST_F (HostileLayoutTest, APresetSavedAtADanglingLinkTakesItsPlace)
{
    const auto preset = makerFolder().getChildFile ("Presets/Quelvo/Linked.qvp");
    const auto target = outside().getChildFile ("Linked.qvp");
    makeLink (preset, target);

    QuelvoAudioProcessor processor;
    // savePresetFile gives an error text, which is empty on success.
    ASSERT_TRUE (processor.savePresetFile (preset).isEmpty());
    // existsAsFile follows links, so this check is what shows that a real file now stands in place
    // of the link; the absent target shows that nothing was written through it.
    EXPECT_FALSE (preset.isSymbolicLink());
    EXPECT_TRUE (preset.existsAsFile());
    EXPECT_FALSE (target.exists());
}

TEST_F (HostileLayoutTest, AFileThatCannotBeReadIsNeverSavedOver)
{
    // The text is valid and differs from the defaults, so a processor that managed to read it
    // would show a scale of 1.75 instead of 1.0.
    const juce::String text = "<Quelvo_GLOBAL_SETTINGS WindowSize=\"1.75\" CaseSound=\"0\"/>";
    writePluginFile (text);
    const auto path = pluginFile().getFullPathName();

    // Root reads every file, so as root the case runs in a child process as an unprivileged
    // user: the maker folder becomes that user's, and the home above it lets the user pass.
    const auto asRoot = ::geteuid() == 0;
    // Customary ids for an account without rights, used when the system has no entry named nobody.
    uid_t user = 65534;
    gid_t group = 65534;

    if (const auto* nobody = ::getpwnam ("nobody"))
    {
        user = nobody->pw_uid;
        group = nobody->pw_gid;
    }

    const juce::File home (quelvo::test::scratchHome());
    struct stat homeInfo;
    // The mode is remembered here so that it can be put back once the child has ended.
    ASSERT_EQ (::stat (home.getFullPathName().toRawUTF8(), &homeInfo), 0);

    if (asRoot)
    {
        // 0711 lets other users pass through the home folder without listing it.
        ASSERT_EQ (::chmod (home.getFullPathName().toRawUTF8(), 0711), 0);

        for (const auto& entry : makerFolder().findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            ASSERT_EQ (::lchown (entry.getFullPathName().toRawUTF8(), user, group), 0);

        // Owning the folder lets the child create and replace files in it, so the folder's rights
        // are not what stops the save: a file can be replaced by renaming another over it without
        // being readable.
        ASSERT_EQ (::lchown (makerFolder().getFullPathName().toRawUTF8(), user, group), 0);
    }

    // Mode 0 denies reading even to the file's owner, which the child is from here on.
    ASSERT_EQ (::chmod (path.toRawUTF8(), 0), 0);

    // The child's findings, as its exit status.
    enum Finding
    {
        // The values also index the texts in findings below, so both lists must keep the same
        // order, with the good result at 0.
        nothingWrong,
        couldNotDrop,
        fileReadable,
        notDefaults,
        savedOver
    };

    const auto pid = ::fork();

    if (pid == 0)
    {
        // The groups have to be dropped before the user, because after setuid the process no
        // longer has the right to change them.
        if (asRoot && (::setgroups (0, nullptr) != 0 || ::setgid (group) != 0 || ::setuid (user) != 0))
            ::_exit (couldNotDrop);

        // Confirms the precondition: if the file can still be read, the results below would prove
        // nothing, so this gets a status of its own.
        if (::access (path.toRawUTF8(), R_OK) == 0)
            ::_exit (fileReadable);

        // The child leaves through _exit on every path, so neither this processor's destructor nor
        // the exit handlers inherited from the test program run in it.
        QuelvoAudioProcessor processor;

        if (processor.guiScale != 1.0)
            ::_exit (notDefaults);

        // Changes a value so that there is something to save. A save that reports success counts
        // as the failure here.
        processor.guiScale = 1.25;
        ::_exit (processor.saveGlobalSettings() ? savedOver : nothingWrong);
    }

    ASSERT_GT (pid, 0);
    // waitpid fills this in when the child ends; with WNOHANG it returns 0 for as long as the
    // child is running.
    int status = -1;

    // A child stuck for a minute is ended and counts as a failure.
    for (int waited = 0; ::waitpid (pid, &status, WNOHANG) == 0; waited += 10)
    {
        // waited counts the 10 ms sleeps, so 60000 is about a minute. After the kill, the status
        // describes a signal and not an exit, and the WIFEXITED check below fails.
        if (waited > 60000)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            break;
        }

        juce::Thread::sleep (10);
    }

    ::chmod (path.toRawUTF8(), 0644);
    ::chmod (home.getFullPathName().toRawUTF8(), homeInfo.st_mode & 07777);

    // Both modes are already restored at this point, so a failed assertion does not leave an
    // unreadable file behind, and the text can be read again below.
    ASSERT_TRUE (WIFEXITED (status)) << "status " << status;
    const char* const findings[] = { "", "could not become an unprivileged user", "the file was readable",
                                     "the processor did not read the defaults", "the save wrote over the file" };
    // The index is limited to the five texts, so an unforeseen status such as 100 shows the last
    // text instead of reading past the array. The comparison itself uses the real status.
    EXPECT_EQ (WEXITSTATUS (status), nothingWrong) << findings[juce::jlimit (0, 4, WEXITSTATUS (status))];
    EXPECT_EQ (pluginFile().loadFileAsString(), text);
}

TEST_F (HostileLayoutTest, BadTextsInEverySettingsFileGiveDefaults)
{
    // Each file in this folder is a case of its own, so a new bad text is covered by adding a
    // file.
    const auto folder = juce::File (QUELVO_TEST_DATA_DIR).getChildFile ("bad-presets");

    for (const auto& bad : folder.findChildFiles (juce::File::findFiles, false, "*"))
    {
        quelvo::test::wipeMakerFolder();

        // The same bytes go to both settings files and the Init preset, so the three readers meet
        // them in one construction.
        for (const auto& target : { pluginFile(), sharedFile(), initPreset() })
        {
            target.getParentDirectory().createDirectory();
            ASSERT_TRUE (bad.copyFileTo (target));
        }

        // The flag is true because a regular file stands at the Init preset, although its content
        // is refused and the parameters keep their defaults.
        expectDefaultsAndNothingOutsideChanged (bad.getFileName().toStdString(), true);

        // A text that was read but is no settings document is rewritten as one.
        GlobalSettings reread;
        // 1.5 is the scale that the helper above set and saved.
        EXPECT_EQ (reread.getPluginDouble (SettingsKeys::windowSize, 1.0), 1.5) << bad.getFileName();
    }
}

TEST_F (HostileLayoutTest, WithoutAUsableHomeNothingIsCreatedAnywhere)
{
    // Copied into a String because the pointer from getenv need not stay valid once the variable
    // is changed.
    const juce::String savedHome (std::getenv ("HOME"));
    const auto rootFolder = juce::File ("/Nemrith");
    // A folder that was there before the test says nothing about the plug-in, so the later check
    // is skipped in that case.
    const auto rootFolderExisted = rootFolder.exists();
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    // Empty and unset are separate cases; the null pointer stands for unset. The relative path
    // would end up below the working folder if it were taken as it is.
    const char* const homes[] = { "", "relative/home", "/nonexistent-quelvo-home", nullptr };

    for (const auto* value : homes)
    {
        if (value != nullptr)
            setenv ("HOME", value, 1);
        else
            unsetenv ("HOME");

        // Made after the variable has changed, because the folders are worked out from the home
        // folder of that moment.
        GlobalSettings settings;
        // A default File has an empty path, which is how the store says that it has no folder; the
        // file getters then give empty texts.
        EXPECT_EQ (settings.getBaseFolder(), juce::File()) << (value ? value : "unset");
        EXPECT_TRUE (settings.getPluginSettingsFile().isEmpty());
        EXPECT_TRUE (settings.getNewsFile().isEmpty());

        {
            QuelvoAudioProcessor processor;
            EXPECT_EQ (processor.guiScale, 1.0);
            EXPECT_EQ (processor.currentPresetFile, "Init");
            processor.guiScale = 1.5;
            // The processor still works on its defaults, and the save reports failure rather than
            // choosing some other place.
            EXPECT_FALSE (processor.saveGlobalSettings());
        }

        if (! rootFolderExisted)
        {
            EXPECT_FALSE (rootFolder.exists()) << (value ? value : "unset");
        }

        // These are the places where an empty or relative home, joined with a folder name, would
        // land.
        EXPECT_FALSE (workingFolder.getChildFile ("relative").exists());
        EXPECT_FALSE (workingFolder.getChildFile ("Nemrith").exists());
        EXPECT_FALSE (juce::File ("/nonexistent-quelvo-home").exists());
    }

    // Later tests in the same process need the real value. The check after it shows that a new
    // store finds the folder again and that the failed lookups were not remembered.
    setenv ("HOME", savedHome.toRawUTF8(), 1);
    EXPECT_EQ (GlobalSettings().getBaseFolder(), makerFolder());
}

//==============================================================================
// Saves that must not lose what a file holds: a text the reader would refuse is never written,
// the maker-wide file that the reader refuses is never rewritten, and a write cut short leaves
// the old file.

/** Collects what the plug-in says in the log while it exists. */
struct LogCapture : juce::Logger
{
    // The logger is global and is not owned by JUCE, so it must be taken out before this object
    // dies. The destructor sets none instead of the previous one, so two captures must not
    // overlap.
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override { messages.add (message); }

    // Counts messages that contain the part, so a message naming it twice counts once.
    int count (const juce::String& part) const
    {
        int n = 0;

        for (const auto& m : messages)
            n += m.contains (part) ? 1 : 0;

        return n;
    }

    juce::StringArray messages;
};

/** A settings root with these attributes, as a file's text. */
juce::String settingsDocument (const juce::String& root, const juce::StringPairArray& attributes)
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + root;

    // Values are inserted without escaping, so they must not contain quotes, ampersands or angle
    // brackets. The keys keep the order in which they were set.
    for (const auto& key : attributes.getAllKeys())
        text << " " << key << "=\"" << attributes[key] << "\"";

    return text + "/>\r\n";
}

/** Other products' keys, OT-K000 onwards. */
juce::StringPairArray otherKeys (int count)
{
    juce::StringPairArray keys;

    for (int i = 0; i < count; ++i)
        keys.set ("OT-K" + juce::String (i).paddedLeft ('0', 3), juce::String (i));

    return keys;
}

// Keeps the raw bytes, where readBytes goes through text, so files with zero bytes or invalid
// UTF-8 can be compared exactly.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

TEST_F (GlobalSettingsTest, WhatASaveWritesTheNextLoadTakes)
{
    // The processor's save sets five keys of the plug-in's file, the menu's three toggles three
    // of the maker-wide file; the reader takes 256 attributes and 1 MiB.
    struct Case
    {
        const char* name;
        bool makerWide;
        juce::StringPairArray attributes;
        // Whether the file would still be within the reader's limits after the save has added its
        // keys.
        bool fits;
    };

    // Brightness comes on top of the others, so 251 others make 252 attributes. As the save
    // replaces this key and adds its other four, 252 becomes 256, which fits, and 253 becomes 257,
    // which does not.
    auto withBrightness = [] (int others)
    {
        auto keys = otherKeys (others);
        keys.set (SettingsKeys::brightness, "0.25");
        return keys;
    };

    auto nearlyAMebibyte = withBrightness (0);
    // The markup around the padding takes 99 bytes, so the file has 1,048,576 - 150 + 99 bytes, 51
    // under the limit. With their leading spaces, WindowSize="1.5", Contrast="0.0" and
    // TailBlockSize="8192" alone need 17 + 15 + 21 = 53 more, so the saved text would be too long.
    nearlyAMebibyte.set ("OT-Padding", juce::String::repeatedString ("x", (1 << 20) - 150));

    const Case cases[] = {
        { "plug-in file, 252 + 4 attributes", false, withBrightness (251), true },
        { "plug-in file, 253 + 4 attributes", false, withBrightness (252), false },
        { "plug-in file, 51 bytes under the size limit", false, nearlyAMebibyte, false },
        { "maker-wide file, 253 + 3 attributes", true, otherKeys (253), true },
        { "maker-wide file, 254 + 3 attributes", true, otherKeys (254), false },
    };

    for (const auto& c : cases)
    {
        quelvo::test::wipeMakerFolder();
        const auto file = c.makerWide ? sharedFile() : pluginFile();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (settingsDocument (c.makerWide ? "NEMRITH_GLOBAL_SETTINGS" : "Quelvo_GLOBAL_SETTINGS", c.attributes)));
        // The starting file must itself be within the limit; otherwise the case would test a
        // refused load and not a refused save.
        ASSERT_LE (file.getSize(), 1 << 20) << c.name;
        const auto before = bytesOf (file);
        LogCapture log;

        if (c.makerWide)
        {
            GlobalSettings settings;
            settings.loadSharedSettings();

            for (const auto* key : { SettingsKeys::leftHandedMouse, SettingsKeys::accelerateGui, SettingsKeys::notifications })
                settings.setSharedInt (key, 1);

            settings.saveSharedSettings();
            // The second save shows that a refusal is logged once and not at each attempt, and
            // that a save which fits can be repeated.
            settings.saveSharedSettings();
        }
        else
        {
            QuelvoAudioProcessor processor;
            // Shows that the processor accepted the file before the save, so a refusal below is
            // due to the added keys.
            EXPECT_EQ (processor.brightness, 0.25f) << c.name;
            processor.guiScale = 1.5;
            EXPECT_EQ (processor.saveGlobalSettings(), c.fits) << c.name;
            EXPECT_EQ (processor.saveGlobalSettings(), c.fits) << c.name;
        }

        // What the file holds now, read as a load reads it (the maker-wide store of this process
        // would also show a change it kept in memory).
        const auto after = bytesOf (file);
        GlobalSettings reread;
        auto* tree = c.makerWide ? reread.loadSharedSettingsFrom (after.getData(), after.getSize()) : reread.loadPluginSettingsFrom (after.getData(), after.getSize());
        // Three toggles are new to the maker-wide file. The processor adds four and not five,
        // since Brightness is already among the attributes.
        const auto expectedAttributes = c.attributes.size() + (c.makerWide ? 3 : 4);

        if (c.fits)
        {
            EXPECT_EQ (tree->getNumAttributes(), expectedAttributes) << c.name;
            EXPECT_EQ (log.messages.size(), 0) << c.name;
        }
        else
        {
            // The file keeps what it held, which the next load still takes; said once.
            EXPECT_EQ (after, before) << c.name;
            EXPECT_EQ (tree->getNumAttributes(), c.attributes.size()) << c.name;
            EXPECT_EQ (log.count (file.getFullPathName()), 1) << c.name << ": " << log.messages.joinIntoString ("; ");
        }

        // A key that was there at the start survives in both outcomes, whether the file was
        // rewritten or left alone.
        EXPECT_EQ (tree->getStringAttribute (c.makerWide ? "OT-K000" : SettingsKeys::brightness), c.makerWide ? "0" : "0.25") << c.name;
    }
}

TEST_F (GlobalSettingsTest, AMakerWideFileThatTheReaderRefusesIsNeverRewritten)
{
    // Another product's settings, in forms that this plug-in's reader refuses or could not
    // write back whole.
    const std::string attributes = "OT-Name=\"Lumen\" QV-LHMouse=\"0\"";
    const std::string plain = "<NEMRITH_GLOBAL_SETTINGS " + attributes + "/>";

    // The two bytes are the little-endian UTF-16 byte order mark. The loop below adds a zero after
    // each character, which is right for ASCII text in that encoding.
    std::string utf16 = "\xff\xfe";

    for (const auto c : "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n" + plain)
        utf16 += { c, '\0' };

    std::string manyAttributes = "<NEMRITH_GLOBAL_SETTINGS " + attributes;

    // With the two attributes already present, 255 more make 257, one past the reader's limit.
    for (int i = 0; i < 255; ++i)
        manyAttributes += " OT-K" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";

    // In the first case the letter after \xe9 is written as \x61, because a plain "a" would be
    // taken as another digit of the hex escape.
    const std::pair<const char*, std::string> cases[] = {
        { "a Latin-1 byte under an ISO-8859-1 declaration",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<NEMRITH_GLOBAL_SETTINGS " + attributes + " OT-City=\"Montr\xe9\x61l\"/>\r\n" },
        { "a document type", "<!DOCTYPE NEMRITH_GLOBAL_SETTINGS>\r\n" + plain },
        { "a processing instruction", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?lumen layout=\"2\"?>\r\n" + plain },
        { "a child four levels down", "<NEMRITH_GLOBAL_SETTINGS " + attributes + "><a><b><c><d/></c></b></a></NEMRITH_GLOBAL_SETTINGS>" },
        { "257 attributes", manyAttributes + "/>" },
        { "UTF-16", utf16 },
        { "a child element, which a settings tree does not keep", "<NEMRITH_GLOBAL_SETTINGS " + attributes + "><Lumen Window=\"3\"/></NEMRITH_GLOBAL_SETTINGS>" },
    };

    for (const auto& [name, bytes] : cases)
    {
        quelvo::test::wipeMakerFolder();
        sharedFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (sharedFile().replaceWithData (bytes.data(), bytes.size()));
        const juce::MemoryBlock original (bytes.data(), bytes.size());
        LogCapture log;

        // The options menu's toggle: reload, set, save; twice, from two stores.
        for (int i = 0; i < 2; ++i)
        {
            GlobalSettings settings;
            settings.loadSharedSettings();
            // The first pass gets the default from a refused file. The second has a new store and
            // an unchanged file, so its true can come just from the value kept in the process. As
            // each case begins with false again, the previous case's value must be gone by then.
            EXPECT_EQ (settings.getSharedBool (SettingsKeys::leftHandedMouse, false), i == 1) << name;
            settings.setSharedInt (SettingsKeys::leftHandedMouse, 1);
            // Goes from 0 to 1 between the passes, so the second save also has a change to write
            // and must still leave the file alone.
            settings.setSharedInt (SettingsKeys::notifications, i);
            settings.saveSharedSettings();

            EXPECT_EQ (bytesOf (sharedFile()), original) << name;
        }

        // The change lasts in memory: a processor made now reads it.
        {
            QuelvoAudioProcessor processor;
            EXPECT_TRUE (processor.leftHandedMouse) << name;
        }

        // The count covers both stores and the processor, so the message is given once for the
        // file and not once per object.
        EXPECT_EQ (log.count (sharedFile().getFullPathName()), 1) << name << ": " << log.messages.joinIntoString ("; ");
        // The two entries are the maker-wide file and the plug-in's own, which the processor
        // created by reading it; a leftover temporary or backup file would make a third.
        EXPECT_EQ (sharedFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2) << name;
    }

    // The same keys in a file that reads back are rewritten, the other product's key kept.
    quelvo::test::wipeMakerFolder();
    sharedFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (sharedFile().replaceWithText (plain));
    GlobalSettings settings;
    settings.loadSharedSettings();
    settings.setSharedInt (SettingsKeys::leftHandedMouse, 1);
    settings.saveSharedSettings();

    GlobalSettings reread;
    reread.loadSharedSettings();
    EXPECT_TRUE (reread.getSharedBool (SettingsKeys::leftHandedMouse, false));
    // A key this plug-in does not know has to pass through load and save unchanged, since the file
    // is shared with other products.
    EXPECT_EQ (reread.sharedSettings->getStringAttribute ("OT-Name"), "Lumen");
}

/** Runs a step in a child process whose files cannot grow past limitBytes: a write beyond it
    fails (SIGXFSZ ignored) instead of ending the process. Gives the step's result, or -1 when
    the child did not end by itself. */
int withFileSizeLimit (rlim_t limitBytes, const std::function<int()>& step)
{
    // The limit applies to the child alone, and so do changes the step makes in memory; the parent
    // sees what it did to files. The step's result becomes an exit status, so it must lie between
    // 0 and 255.
    const auto pid = ::fork();

    if (pid == 0)
    {
        // By default this signal ends the process at the limit. When it is ignored, the write
        // fails with an error that the save can report.
        std::signal (SIGXFSZ, SIG_IGN);
        // Sets the soft and the hard limit alike. Status 100 marks a failed setrlimit, apart from
        // the 0 and 1 that the steps here give.
        const rlimit limit { limitBytes, limitBytes };
        ::_exit (::setrlimit (RLIMIT_FSIZE, &limit) == 0 ? step() : 100);
    }

    int status = 0;

    if (pid < 0 || ::waitpid (pid, &status, 0) != pid || ! WIFEXITED (status))
        return -1;

    return WEXITSTATUS (status);
}

TEST_F (GlobalSettingsTest, AWriteCutShortLeavesTheOldFileAndIsReported)
{
    // Each save gives what it reports: the preset's error text (which the dialog shows), or
    // what a settings save said in the log.
    struct Case
    {
        const char* name;
        juce::File file;
        // Gives an empty text on success and otherwise the report, so that the three kinds of save
        // can be judged alike.
        std::function<juce::String (QuelvoAudioProcessor&)> save;
    };

    const auto preset = makerFolder().getChildFile ("Presets/Quelvo/Kept.qvp");
    const Case cases[] = {
        { "preset", preset, [preset] (QuelvoAudioProcessor& p)
          { return p.savePresetFile (preset); } },
        { "plug-in settings", pluginFile(), [] (QuelvoAudioProcessor& p)
          {
              LogCapture log;
              // The prefix keeps a failed save from looking like success when nothing was logged.
              return p.saveGlobalSettings() ? juce::String() : "false; " + log.messages.joinIntoString ("; ");
          } },
        { "maker-wide settings", sharedFile(), [] (QuelvoAudioProcessor&)
          {
              LogCapture log;
              // The maker-wide file is saved by a store and not by the processor, so this case
              // leaves its argument unused.
              GlobalSettings settings;
              settings.loadSharedSettings();
              settings.setSharedInt (SettingsKeys::leftHandedMouse, 1);
              settings.saveSharedSettings();
              return log.messages.joinIntoString ("; ");
          } },
    };

    for (const auto& c : cases)
    {
        quelvo::test::wipeMakerFolder();
        QuelvoAudioProcessor processor;

        // A file to keep, larger than the limit: a preset, or settings of 40 other keys.
        const auto old = c.file == preset ? processor.createSettingsXml()->toString()
                                          : settingsDocument (c.file == sharedFile() ? "NEMRITH_GLOBAL_SETTINGS" : "Quelvo_GLOBAL_SETTINGS", otherKeys (40));
        c.file.getParentDirectory().createDirectory();
        ASSERT_TRUE (c.file.replaceWithText (old));
        // The old file has to exceed the 300-byte limit, so that a save of similar content is cut
        // short. Forty keys take at least 12 characters apiece, 480 in all.
        ASSERT_GT (c.file.getSize(), 300) << c.name;
        // Counted before the save; the filter does not leave out hidden names, so a hidden
        // temporary file would change the number.
        const auto filesBeside = c.file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*");
        processor.guiScale = 1.5;
        // The parameter changes what a preset holds and the scale what the plug-in file holds, so
        // a successful save must differ from the old text.
        quelvo::test::set (processor, "Drive", 0.75f);

        const auto limited = withFileSizeLimit (300, [&]
                                                {
                                                    const auto report = c.save (processor);
                                                    // This is the system's text for the error that a
                                                    // write past the limit gives, so 0 means that the
                                                    // true cause reached the report and not just some
                                                    // failure.
                                                    return report.contains ("File too large") ? 0 : 1; });
        // Besides a missing report (1), this also catches a limit that could not be set (100) and
        // a child that did not exit normally (-1).
        EXPECT_EQ (limited, 0) << c.name;
        EXPECT_EQ (c.file.loadFileAsString(), old) << c.name;

        // No half-written temporary file is left beside it, hidden or not.
        EXPECT_EQ (c.file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), filesBeside) << c.name;

        // The same save with room to write succeeds.
        EXPECT_EQ (withFileSizeLimit (RLIM_INFINITY, [&]
                                      { return c.save (processor).isEmpty() ? 0 : 1; }),
                   0)
            << c.name;
        // The save ran in a child, but the file is shared, so the new text is visible here. It
        // also shows that the earlier failure came from the limit and not from a save that had
        // nothing to write.
        EXPECT_NE (c.file.loadFileAsString(), old) << c.name;
    }
}

} // namespace
