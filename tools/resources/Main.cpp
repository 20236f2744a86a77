// The resource maker. "QuelvoResourceMaker DIR" writes every embedded sound, picture and icon
// into DIR (created when missing); the build runs it into build/resources.
#include "Maker.h"

#include <thread>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: QuelvoResourceMaker OUTPUT_FOLDER\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // JUCE's shared objects (the typeface cache among them) are set up and torn down properly.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    maker::Output out (folder);

    // Each part draws from its own seeds, so running them side by side changes nothing in the files.
    std::vector<std::thread> parts;
    for (auto* part : { &maker::makeImpulseResponses, &maker::makeSounds, &maker::makeControls,
                        &maker::makePanels, &maker::makeIcons, &maker::makeVectorIcons })
        parts.emplace_back ([part, &out]
                            { part (out); });

    for (auto& t : parts)
        t.join();

    if (! out.allWritten())
    {
        std::cerr << "could not write: " << out.getFailures().joinIntoString (", ") << "\n";
        return 1;
    }

    return 0;
}
