#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/WexelBubble.h"

#include <array>

/** The About panel: a rounded light panel centred over the plug-in window with the maker's
    logo, the product, version and build, the credits and the maker line.

    It covers the whole window while shown, and a click anywhere but the logo and the bubble
    fades it out. Clicking the logo again and again brings up a bubble with a series of texts.
*/
class AboutWindow : public juce::Component
{
public:
    static constexpr int fadeMs = 35;
    static constexpr const char* buildIdentifier = "Q7N4";

    /** The labels, in the order of the panel from top to bottom. */
    enum LabelIndex
    {
        productLabel,
        versionLabel,
        role1Label,
        name1Label,
        role2Label,
        name2Label,
        role3Label,
        name3Label,
        role4Label,
        name4Label,
        makerLabel,
        numLabels
    };

    AboutWindow();
    ~AboutWindow() override;

    /** Lays out, fades in, and starts the click counts from nothing with the bubble hidden. */
    void showPanel();

    /** Fades out and hides, without counting a click. */
    void fadeOut();

    /** Rebuilds the logo, the labels and the bubble at the panel's place. */
    void buildContent();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

    /** The logo's clickable zone, in this component's coordinates (edges included). */
    juce::Rectangle<int> getLogoZone() const { return { panelX, panelY + 11, panelWidth + 1, 49 }; }

    std::unique_ptr<juce::Drawable> logo;
    std::array<juce::Label, numLabels> labels;
    wexel::WexelBubble bubble;
    juce::ComponentAnimator animator;
    int panelWidth = 240, panelHeight = 354;
    int panelX = 1, panelY = 1;
    int closeClicks = 0;
    int closeThreshold = 1;
    int logoClicks = 0;

private:
    void logoClicked();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
