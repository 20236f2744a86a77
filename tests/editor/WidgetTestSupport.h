#pragma once

// Helpers for the widget tests: a small processor with one parameter of each kind, recorders
// for gestures and action messages, synthetic mouse events, and snapshots written as PNG.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/widgets/WexelLookAndFeel.h"
#include "foundation/WexelParameters.h"
#include "support/BareProcessor.h"
#include "support/TestHelpers.h"

namespace juce
{
inline void PrintTo (const StringArray& lines, std::ostream* os)
{
    *os << "[" << lines.joinIntoString (" | ") << "]";
}
} // namespace juce

namespace quelvo::test
{
/** A processor that only owns parameters, so that gestures reach a host-like listener. */
class WidgetProcessor : public BareProcessor
{
public:
    /** A choice of one (range 0..0, which JUCE's range checks assert on in debug builds) only
        when asked for. */
    explicit WidgetProcessor (bool withChoiceOfOne = false)
    {
        addParameter (level = new wexel::WexelParameterFloat ({ "Level", 1 }, 0.25f, nullptr, ParameterStyle::percent, 0.0f, 1.0f));
        addParameter (pitch = new wexel::WexelParameterChoice ({ "Pitch", 1 }, 0.5f, nullptr, { "Low", "Normal", "High" }));
        if (withChoiceOfOne)
            addParameter (single = new wexel::WexelParameterChoice ({ "Single", 1 }, 0.0f, nullptr, { "Only" }));
        addParameter (toggle = new wexel::WexelParameterBool ({ "Toggle", 1 }, false, nullptr, { "Off", "On" }));
    }

    const juce::String getName() const override { return "WidgetProcessor"; }

    wexel::WexelParameterFloat* level = nullptr;
    wexel::WexelParameterChoice* pitch = nullptr;
    wexel::WexelParameterChoice* single = nullptr;
    wexel::WexelParameterBool* toggle = nullptr;
};

/** What a host hears of one parameter: "begin", "set <value>", "end", in order. */
class GestureRecorder : private juce::AudioProcessorListener
{
public:
    explicit GestureRecorder (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }
    ~GestureRecorder() override { processor.removeListener (this); }

    juce::StringArray events;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override { events.add ("set " + juce::String (value, 3)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { events.add ("begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { events.add ("end"); }

    juce::AudioProcessor& processor;
};

/** Every action message a widget sends, in order. */
struct MessageRecorder : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

/** A mouse event on c at pos with the given modifiers. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                 int clicks = 1, juce::Point<float> downPos = { -1.0f, -1.0f })
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             downPos.x < 0.0f ? pos : downPos, now, clicks, downPos.x >= 0.0f);
}

inline juce::MouseWheelDetails wheel (float deltaX, float deltaY, bool reversed = false)
{
    juce::MouseWheelDetails w {};
    w.deltaX = deltaX;
    w.deltaY = deltaY;
    w.isReversed = reversed;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}

/** Where the tests leave their pictures: build/tests/snapshots. */
inline juce::File snapshotFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("snapshots");
    folder.createDirectory();
    return folder;
}

/** Paints c (with its children) into an ARGB image and writes it as NAME.png. */
inline juce::Image snapshot (juce::Component& c, const juce::String& name, float scale = 1.0f)
{
    auto image = c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    auto file = snapshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return image;
}

/** Paints with a function into an image of w x h on a given background and writes it. */
template <typename Painter>
juce::Image paintInto (int w, int h, juce::Colour background, const juce::String& name, Painter&& painter)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        painter (g);
    }
    auto file = snapshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return image;
}

/** True when two colours differ by at most tolerance in every channel. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace quelvo::test
