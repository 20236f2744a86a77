#pragma once

#include <juce_opengl/juce_opengl.h>

#include "editor/AboutWindow.h"
#include "editor/OptionsMenu.h"
#include "editor/PresetBrowser.h"
#include "editor/PresetDialogs.h"
#include "editor/TopBarActions.h"
#include "editor/WindowLayout.h"
#include "editor/widgets/SmallComponents.h"
#include "editor/widgets/WexelBox.h"
#include "editor/widgets/WexelButton.h"
#include "editor/widgets/WexelKnob.h"
#include "foundation/GlobalSettings.h"
#include "news/NotificationWindow.h"

#include <array>

class QuelvoAudioProcessor;
class QuelvoProcessorEditor;

/** The plug-in's whole user interface, 633 x 680 design units.

    It owns every control, caption and overlay, binds each knob and switch to its parameter
    (every user change inside a change gesture), and every 55 ms shows the parameters again
    together with what the audio thread publishes: the modulated path levels while "Trip" is on,
    the drive level, the instrument picture and the convolvers' loading state. It keeps the
    processor's lock list, loads chosen presets, and hands strikes on the picture and the
    triple click to the audio thread through the processor's requests. Message thread only.
*/
class QuelvoPluginWindow : public juce::Component
    , public juce::Slider::Listener
    , public juce::Button::Listener
    , public juce::ChangeListener
    , public juce::ActionListener
    , public juce::MultiTimer
    , public juce::OpenGLRenderer
{
public:
    QuelvoPluginWindow (QuelvoAudioProcessor& processorToShow, QuelvoProcessorEditor* owningEditor);
    ~QuelvoPluginWindow() override;

    enum Timers
    {
        refreshTimer = 0,
        lockMarkTimer = 1
    };

    void loadIconImages();
    void createTopBar();
    void createControls();

    /** Every control takes its parameter's value, without notifying anyone. */
    void updateControlsFromParameters();

    /** The refresh: controls re-read their parameters, the display parts follow the audio side. */
    void refresh();

    /** Marks the controls whose parameters are in the processor's lock list; never unlocks. */
    void markLockedControls();

    void updateStateCaptions (bool force);

    /** Rebuilds the processor's lock list from the controls: knobs, then switches, then boxes. */
    void updateLockedParameters();

    /** The drive-level display's value for a drive value and an input level. */
    static float driveIndicatorValue (float drive, float level);

    /** Fills optionsMenu from the current state. */
    void buildOptionsMenu();

    /** Shows the options menu at its button. */
    void showOptionsMenu();

    /** Shows the loading overlay and re-tints the pictures; the window rebuilds when they are
        done, unless it has gone by then. */
    void applyBrightnessContrast();

    /** Attaches or detaches the OpenGL renderer. */
    void setOpenGLEnabled (bool enabled);
    /** True while the renderer is attached (its native context comes once the window shows). */
    bool isOpenGLAttached() const { return openGLContext.getTargetComponent() != nullptr; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void actionListenerCallback (const juce::String& message) override;
    void timerCallback (int timerID) override;

    void newOpenGLContextCreated() override {}
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    //==============================================================================
    AboutWindow aboutWindow;
    wexel::NotificationWindow notificationWindow;
    juce::ImageComponent backgroundImage;
    juce::PopupMenu linksMenu;
    juce::PopupMenu optionsMenu;
    std::array<juce::Image, 16> iconImages;
    juce::Label productNameLabel;
    std::unique_ptr<juce::Drawable> logoDrawable;
    wexel::WexelTopBox presetPanel, buttonPanel;
    wexel::WexelTopNotificationAmount notificationBadge;
    wexel::ComboboxSubmenu presetBrowser;

    wexel::WexelButton logoStrip;
    std::array<wexel::WexelButton, WindowLayout::numTopBarButtons> topBarButtons;
    wexel::WexelButton bypassButton;

    juce::Array<wexel::WexelKnob*> knobs;
    juce::Array<wexel::WexelButton*> switches;
    juce::Array<wexel::WexelBox*> boxes; // the window places no box; the loops stay ready for one

    /** The controls below the top bar, by WindowLayout::Control; each is a knob or a switch. */
    std::array<wexel::WexelKnob, WindowLayout::numControls> controlKnobs;
    std::array<wexel::WexelButton, WindowLayout::numControls> controlSwitches;
    wexel::WexelKnob& knob (WindowLayout::Control c) { return controlKnobs[(size_t) c]; }
    wexel::WexelButton& switchOf (WindowLayout::Control c) { return controlSwitches[(size_t) c]; }

    bool lastTripSync = false;

    std::array<LabelBackground, 4> captionPlates;
    SeparatorVertical verticalSeparator;
    SeparatorHorizontal horizontalSeparator;
    juce::ImageComponent picture;
    int shownPictureIndex = -1;
    LoadingProgress loadingProgress;

    juce::OwnedArray<WexelLabel> knobCaptions, controlCaptions, stateCaptions, sectionCaptions;
    /** The state captions by group: Dynamic LO, HI; Pitch LO, OFF, HI; Howl OFF, ON. */
    std::array<WexelLabel*, 7> stateCaptionOf {};
    int shownDynamic = -1, shownPitch = -1, shownHowl = -1;
    const juce::Colour inactiveCaptionColour;
    const juce::Colour activeCaptionColour;

    juce::Random random;
    GlobalSettings settings;
    int tripleClickCount = 0;

    QuelvoAudioProcessor* processor;
    QuelvoProcessorEditor* editor;

    juce::OpenGLContext openGLContext;
    wexel::LoadingOverlay loadingOverlay;
    juce::TooltipWindow tooltipWindow { nullptr, 700 };

    PresetDialogs presetDialogs;
    std::unique_ptr<OptionsMenu> options;

private:
    juce::RangedAudioParameter* parameterNamed (const char* name) const;
    void placeCaption (WexelLabel& label, const WindowLayout::CaptionRow& row);

    /** Builds one control of the layout at its place, which goes into positions for the
        controls anchored to it; finishKnob and finishSwitch then bind it to the window. */
    void addControl (const WindowLayout::ControlRow& row, std::array<juce::Point<int>, WindowLayout::numControls>& positions);
    void finishKnob (wexel::WexelKnob& k);
    void finishSwitch (wexel::WexelButton& s);
    void setLockAll (bool shouldLock);

    // The parameter of the knob being dragged: its gesture is open from drag start to end.
    wexel::ParameterGesture drag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoPluginWindow)
};
