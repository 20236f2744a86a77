#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A caption that can act as a button: with onClick set, any press of any mouse button calls it
    and the pointer becomes a hand over it; without, it is a plain caption. */
class WexelLabel : public juce::Label
{
public:
    using juce::Label::Label;
    ~WexelLabel() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    std::function<void()> onClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WexelLabel)
};

/** The dark rounded plate behind a section caption. */
class LabelBackground : public juce::Component
{
public:
    LabelBackground();
    void paint (juce::Graphics&) override;
    void resized() override { repaint(); }
};

/** A thin vertical pair of lines that fades at both ends. */
class SeparatorVertical : public juce::Component
{
public:
    SeparatorVertical();
    void paint (juce::Graphics&) override;
    void resized() override { repaint(); }
};

/** A thin horizontal pair of lines that fades at its left end. */
class SeparatorHorizontal : public juce::Component
{
public:
    SeparatorHorizontal();
    void paint (juce::Graphics&) override;
    void resized() override { repaint(); }
};

/** The impulse-response loading bar: drawn only while progress is below 1. */
class LoadingProgress : public juce::Component
{
public:
    LoadingProgress();
    void paint (juce::Graphics&) override;

    /** 0..1; the owner sets it and repaints. */
    double progress = 0.0;
};

/** A corner-and-dot decoration that links two controls. */
class Link : public juce::Component
{
public:
    Link();
    void paint (juce::Graphics&) override;
};

namespace wexel
{
/** A rounded panel of the top bar, with a highlight line one unit under its border. */
class WexelTopBox : public juce::Component
{
public:
    WexelTopBox();
    void paint (juce::Graphics&) override;

    int cornerSize = 3;
    juce::Colour fillColour, borderColour, highlightColour;
};

/** The veil over the window while the pictures are re-tinted, with a text and counting dots.
    It takes the mouse clicks, so nothing below it can be touched meanwhile. */
class LoadingOverlay : public juce::Component
    , private juce::Timer
{
public:
    LoadingOverlay();

    /** Shows the overlay and counts the dots every 350 ms. */
    void start();

    /** Hides the overlay and stops counting; the dots keep their count for the next showing. */
    void stop();

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    const juce::String& getDots() const noexcept { return dots; }

    static constexpr const char* labelText = "Loading";

private:
    juce::String dots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadingOverlay)
};
} // namespace wexel
