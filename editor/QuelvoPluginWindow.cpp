/*
 * Builds the plugin's main window from the layout tables and keeps it in step with the processor.
 * Construction makes the top bar, then the controls and captions, and a new brightness or contrast
 * runs the same builders again on the same widgets. User input goes out through parameter
 * gestures, while a repeating timer brings parameter values, levels, the picture and the loading
 * bar back in. The arrays knobs and switches are the shared lists that binding, locking,
 * randomising and refreshing walk through. createTopBar empties them and createControls refills
 * them, so the two must run in that order.
 */
#include "editor/QuelvoPluginWindow.h"

#include "BinaryData.h"
#include "editor/QuelvoProcessorEditor.h"
#include "editor/widgets/WexelLookAndFeel.h"
#include "engine/QuelvoAudioProcessor.h"
#include "foundation/SettingsKeys.h"
#include "foundation/WebAddresses.h"
#include "news/PluginNotifications.h"
#include "resources/ResourceNames.h"

namespace layout = WindowLayout;
namespace colours = wexel::WexelColours;
using juce::Colour;

namespace
{
juce::Rectangle<int> toRect (const layout::Box& b)
{
    return { b.x, b.y, b.w, b.h };
}

// Tests a click zone with both borders excluded. The x and y of the point are compared directly
// with w and h, so for a zone these act as the far edges, while toRect takes them as a size.
bool inside (const layout::Box& zone, int x, int y)
{
    return zone.x < x && x < zone.w && zone.y < y && y < zone.h;
}

void styleTopBox (wexel::WexelTopBox& box)
{
    box.cornerSize = 3;
    box.fillColour = Colour (colours::topBoxFill);
    box.borderColour = Colour (colours::topBoxBorder);
    box.highlightColour = Colour (colours::topBoxHighlight).withAlpha (0.7f);
}
} // namespace

//==============================================================================
QuelvoPluginWindow::QuelvoPluginWindow (QuelvoAudioProcessor& processorToShow, QuelvoProcessorEditor* owningEditor)
    : inactiveCaptionColour (Colour (colours::caption).brighter (0.06f))
    , activeCaptionColour (colours::activeCaption)
    , processor (&processorToShow)
    , editor (owningEditor)
    , presetDialogs (*this, processorToShow, presetBrowser)
{
    random.setSeedRandomly();

    openGLContext.setRenderer (this);
    // JUCE requires the renderer and the multisampling choice to be set before the context is
    // attached, so both precede the attachTo call below.
    openGLContext.setMultisamplingEnabled (true);

    // Must come before the first read of a shared setting on the next line.
    settings.loadSharedSettings();
    if (settings.getSharedBool (SettingsKeys::accelerateGui, false))
        openGLContext.attachTo (*getTopLevelComponent());

    // Sets the size before anything is built, because the background and the three covering panels
    // take their bounds from getWidth() and getHeight().
    setSize (layout::width, layout::height);
    setOpaque (true);

    processor->addEngineListener (this);

    // The menu reaches the window only through these hooks. They capture this, which is sound as
    // long as the options object does not outlive the window.
    OptionsMenu::Window hooks;
    hooks.editor = editor;
    hooks.setLeftHanded = [this] (bool leftHanded)
    {
        for (auto* k : knobs)
            k->leftHanded = leftHanded;
        for (auto* s : switches)
            s->leftHanded = leftHanded;
        for (auto* b : boxes)
            b->leftHanded = leftHanded;
    };
    hooks.setAccelerated = [this] (bool on)
    { setOpenGLEnabled (on); };
    hooks.applyBrightnessContrast = [this]
    { applyBrightnessContrast(); };
    hooks.showAbout = [this]
    { aboutWindow.showPanel(); };
    hooks.webPage = WebAddresses::makerSite;
    options = std::make_unique<OptionsMenu> (*processor, settings, std::move (hooks));

    // Loaded once, ahead of createTopBar, which hands the images to its buttons. A later rebuild
    // uses the same images again.
    loadIconImages();
    createTopBar();
    createControls();
    buildOptionsMenu();
    optionsMenu.setLookAndFeel (processor->getEditorLookAndFeel());
    linksMenu.setLookAndFeel (processor->getEditorLookAndFeel());

    startTimer (refreshTimer, processor->refreshIntervalMs);

    // Added after the controls so that they lie above them, and with addChildComponent so that
    // they start hidden.
    for (juce::Component* panel : { (juce::Component*) &aboutWindow, (juce::Component*) &notificationWindow, (juce::Component*) &loadingOverlay })
    {
        addChildComponent (panel);
        panel->setSize (getWidth(), getHeight());
    }

    // The tooltip window has no parent to inherit from: without its own look-and-feel it would
    // draw in JUCE's default colours.
    tooltipWindow.setLookAndFeel (processor->getEditorLookAndFeel());
    setLookAndFeel (processor->getEditorLookAndFeel());
}

QuelvoPluginWindow::~QuelvoPluginWindow()
{
    // Both timers stop first, so no refresh can be started on a window that is being taken apart.
    stopTimer (refreshTimer);
    stopTimer (lockMarkTimer);
    // The look-and-feel belongs to the processor's side, and JUCE expects no component to be using
    // one when it is destroyed, so each user set up in this class lets go of it here.
    setLookAndFeel (nullptr);
    optionsMenu.setLookAndFeel (nullptr);
    linksMenu.setLookAndFeel (nullptr);
    tooltipWindow.setLookAndFeel (nullptr);
    presetBrowser.applyLookAndFeel (nullptr);

    processor->removeEngineListener (this);

    // Menus run asynchronously and may still be open over buttons of this window.
    juce::PopupMenu::dismissAllActiveMenus();
    // The context renders through this object, so it has to be detached while the window still
    // exists.
    openGLContext.detach();
}

// Finds a parameter by its display name with a linear search. Names are read with a limit of 50
// characters, the same limit the lock list uses, so both sides compare the same text. A null name
// is allowed in the layout and gives null without the assertion.
juce::RangedAudioParameter* QuelvoPluginWindow::parameterNamed (const char* name) const
{
    if (name == nullptr)
        return nullptr;

    for (auto* p : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getName (50) == name)
            return ranged;

    jassertfalse; // every name in the layout is one of the processor's parameters
    return nullptr;
}

void QuelvoPluginWindow::buildOptionsMenu()
{
    options->build (optionsMenu);
}

void QuelvoPluginWindow::showOptionsMenu()
{
    // Built afresh on every opening, so that the menu reflects the state at the moment of the
    // click.
    buildOptionsMenu();
    optionsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&topBarButtons[layout::optionsIndex]));
}

void QuelvoPluginWindow::applyBrightnessContrast()
{
    loadingOverlay.start();
    // The re-tint thread only posts the rebuild; a window closed meanwhile is never touched.
    retintPictures (*processor, *this, [this]
                    {
                        // Same order as in the constructor: the top bar clears the widget lists
                        // before the controls are added to them. The overlay stays up until
                        // everything has been rebuilt.
                        createTopBar();
                        createControls();
                        buildOptionsMenu();
                        loadingOverlay.stop(); });
}

void QuelvoPluginWindow::setOpenGLEnabled (bool enabled)
{
    // Acts only on a real change of state, so repeating the current setting neither attaches twice
    // nor detaches a context that is not attached.
    if (enabled && ! isOpenGLAttached())
        openGLContext.attachTo (*getTopLevelComponent());
    else if (! enabled && isOpenGLAttached())
        openGLContext.detach();
}

//==============================================================================
void QuelvoPluginWindow::loadIconImages()
{
    for (size_t i = 0; i < iconImages.size(); ++i)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (ResourceNames::topBarIcons[i], size);
        // A resource that is not found leaves an invalid image in its slot, so the remaining icons
        // keep their indices.
        iconImages[i] = data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
    }
}

void QuelvoPluginWindow::createTopBar()
{
    // The lists hold plain pointers to widgets that live on, so clearing them destroys nothing.
    // Without it, a rebuild would enter each widget a second time.
    knobs.clear();
    switches.clear();
    auto& pictures = processor->getSharedData();

    addAndMakeVisible (backgroundImage);
    backgroundImage.setImage (pictures.getPicture (SharedData::background));
    backgroundImage.setBounds (0, 0, getWidth(), getHeight());
    backgroundImage.setInterceptsMouseClicks (false, false);

    // Parsed anew on every build, so the black that is replaced below is there each time.
    // Assigning it also destroys the previous drawable, which takes itself out of the window.
    logoDrawable = juce::Drawable::createFromImageData (BinaryData::nemrithlogo_svg, BinaryData::nemrithlogo_svgSize);
    if (logoDrawable != nullptr)
    {
        addAndMakeVisible (*logoDrawable);
        logoDrawable->setTransformToFit (toRect (layout::logo).toFloat(), juce::RectanglePlacement::centred);
        logoDrawable->replaceColour (juce::Colours::black, Colour (colours::caption));
        logoDrawable->setInterceptsMouseClicks (false, false);
    }

    addAndMakeVisible (productNameLabel);
    productNameLabel.setName ("pluginName");
    productNameLabel.setBounds (toRect (layout::productName));
    productNameLabel.setJustificationType (juce::Justification::left);
    productNameLabel.setInterceptsMouseClicks (false, false);
    productNameLabel.setText (processor->getName().toUpperCase(), juce::dontSendNotification);
    productNameLabel.setColour (juce::Label::textColourId, Colour (colours::caption));

    // Sits above the logo and the name and opens the links menu.
    addAndMakeVisible (logoStrip);
    logoStrip.setBounds (0, 0, productNameLabel.getWidth() + 35, 46);
    logoStrip.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoStrip.onClick = [this]
    { linksMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&logoStrip).withStandardItemHeight (24)); };

    addAndMakeVisible (presetPanel);
    presetPanel.setBounds (toRect (layout::presetPanel));
    styleTopBox (presetPanel);
    presetPanel.repaint();

    const auto setUpButton = [this] (int index)
    {
        auto& spec = layout::topBarButtons[index];
        auto& button = topBarButtons[(size_t) index];
        // A negative x in the table means "relative to the browser's right edge": the distance is
        // spec.x minus afterBrowser, so x equal to afterBrowser touches the edge and afterBrowser
        // + 5 leaves a gap of 5. Such a button can only be set up once the browser has its bounds.
        const int x = spec.x < 0 ? presetBrowser.getRight() + (spec.x - layout::afterBrowser) : spec.x;

        addAndMakeVisible (button);
        // Icons lie in pairs, so pair 3 uses images 7 and 6, with the odd one passed first.
        button.setupAction (iconImages[(size_t) (2 * spec.iconPair + 1)], iconImages[(size_t) (2 * spec.iconPair)], x, spec.y, this);
        button.setImageScale (2);
        button.setTitle (spec.title);
    };

    // These two come before the browser because its left edge is taken from the right edge of the
    // next button. The save, delete and random buttons follow after it.
    setUpButton (layout::prevIndex);
    setUpButton (layout::nextIndex);
    topBarButtons[layout::prevIndex].onClick = [this]
    { presetBrowser.selectPrevious(); };
    topBarButtons[layout::nextIndex].onClick = [this]
    { presetBrowser.selectNext(); };

    addAndMakeVisible (presetBrowser);
    const auto& next = topBarButtons[layout::nextIndex];
    presetBrowser.setBounds (next.getRight(), layout::presetBrowserArea.y, layout::presetBrowserArea.w, layout::presetBrowserArea.h);
    // Adding the same listener again on a rebuild has no effect, so one choice still gives one
    // callback.
    presetBrowser.addChangeListener (this);
    // Shows the name without a broadcast, so building the bar never loads the preset over the
    // current settings.
    presetBrowser.setCurrentName (processor->getCurrentPresetFile(), false, false);
    presetBrowser.setTitle ("Preset Box");
    presetBrowser.applyLookAndFeel (processor->getEditorLookAndFeel());

    for (int i : { layout::saveIndex, layout::deleteIndex, layout::randomIndex })
        setUpButton (i);
    topBarButtons[layout::saveIndex].onClick = [this]
    { presetDialogs.savePreset(); };
    topBarButtons[layout::deleteIndex].onClick = [this]
    { presetDialogs.deletePreset(); };
    topBarButtons[layout::randomIndex].onClick = [this]
    { TopBarActions::randomiseControls (knobs, switches, random); };

    addAndMakeVisible (buttonPanel);
    buttonPanel.setBounds (toRect (layout::buttonPanel));
    styleTopBox (buttonPanel);
    buttonPanel.repaint();

    setUpButton (layout::notificationsIndex);
    auto& notifications = topBarButtons[layout::notificationsIndex];
    notifications.setToggleable (true);
    notifications.onClick = [this]
    { TopBarActions::showNotifications (notificationWindow, notificationBadge, settings, processor->getNewsFetcher()); };

    // The badge takes the unseen flag only here, when the top bar is built.
    addAndMakeVisible (notificationBadge);
    notificationBadge.setInterceptsMouseClicks (false, false);
    notificationBadge.setBounds (notifications.getX() + 12, notifications.getY() - 3, 11, 16);
    notificationBadge.number = processor->getNewsFetcher().hasUnseen() ? 1 : 0;
    notificationBadge.repaint();
    notificationWindow.setAnchor (notifications.getX() + 19, notifications.getY() + 3);
    notificationWindow.resized();
    setUpButton (layout::optionsIndex);
    topBarButtons[layout::optionsIndex].onClick = [this]
    { showOptionsMenu(); };

    switches.add (&bypassButton);
    addAndMakeVisible (bypassButton);
    // Bypass has its own parameter pointer and no row in the layout's control table, so it is set
    // up here and joins the switches by hand. Its icons follow the same pair rule as the buttons.
    bypassButton.setup (processor->bypass, iconImages[2 * layout::bypassIconPair + 1], iconImages[2 * layout::bypassIconPair],
                        layout::bypassButton.x, layout::bypassButton.y);
    bypassButton.setListeners (this, nullptr);
    // "Bypass" is never locked away from the user and never randomised, and it is always in
    // the lock list, which presets skip anyway.
    bypassButton.lockable = false;
    bypassButton.setLocked (true);
    bypassButton.setImageScale (2);
    bypassButton.setTitle ("Bypass");

    TopBarActions::fillLinksMenu (linksMenu);
}

//==============================================================================
void QuelvoPluginWindow::placeCaption (WexelLabel& label, const layout::CaptionRow& row)
{
    const auto c = row.control;
    const auto b = layout::controls[c].isKnob() ? knob (c).getBounds() : switchOf (c).getBounds();

    int x = b.getX();
    switch (row.xFrom)
    {
        case layout::CaptionRow::left:
            x = b.getX();
            break;
        case layout::CaptionRow::right:
            x = b.getRight();
            break;
        case layout::CaptionRow::third:
            x = b.getX() + b.getWidth() / 3;
            break;
        case layout::CaptionRow::half:
            x = b.getX() + b.getWidth() / 2;
            break;
    }

    label.setBounds (x + row.dx, (row.fromBottom ? b.getBottom() : b.getY()) + row.dy, row.widthFromControl ? b.getWidth() + row.w : row.w, row.h);
}

// Creates one row of the control table at a position derived from earlier rows. The x and the y
// may hang on different anchors, and the result is stored in positions for later rows, so an
// anchor has to be placed before the rows that use it: one not placed yet reads as 0, 0.
void QuelvoPluginWindow::addControl (const layout::ControlRow& row, std::array<juce::Point<int>, layout::numControls>& positions)
{
    const auto anchor = [&positions] (int anchorIndex)
    {
        if (anchorIndex == layout::tripCaption)
        {
            const auto& caption = layout::sectionCaptions[layout::tripSectionIndex].bounds;
            return juce::Point<int> (caption.x, caption.y);
        }

        // A negative index that is not the caption means no anchor, so dx and dy count from the
        // window's origin.
        return anchorIndex >= 0 ? positions[(size_t) anchorIndex] : juce::Point<int>();
    };

    const juce::Point<int> at (anchor (row.anchorX).x + row.dx, anchor (row.anchorY).y + row.dy);
    positions[(size_t) row.control] = at;
    auto& pictures = processor->getSharedData();

    // Toggles are finished here and return early, since the rest of the method deals with knobs.
    if (row.kind == layout::Kind::toggle)
    {
        auto& s = switchOf (row.control);
        switches.add (&s);
        addAndMakeVisible (s);
        s.setup (parameterNamed (row.parameterName), pictures.getPicture (row.offPicture), pictures.getPicture (row.onPicture), at.x, at.y);

        if (row.tooltip != nullptr)
            s.setTooltip (row.tooltip);

        return;
    }

    auto& k = knob (row.control);

    if (row.kind == layout::Kind::display)
    {
        // The refresh drives it; it takes no mouse and shows no value.
        k.popupMode = 3;
        k.valueLabel.setVisible (false);
        k.popupParent = nullptr;
        k.setEnabled (false);
    }
    else
    {
        // Displays are left out of this list, so they are never bound to listeners, randomised,
        // locked or updated from a parameter with the others.
        knobs.add (&k);
    }

    addAndMakeVisible (k);
    k.setup (parameterNamed (row.parameterName), pictures.getPicture (row.strip), row.frames, at.x, at.y);
    k.bubbleOffsetY = row.bubbleOffsetY;

    // A display never passes through finishKnob, where the other knobs get this call.
    if (row.kind == layout::Kind::display)
        k.updateLockIcon();

    // Zero in the table keeps the interval that setup gave. The same holds for the drag
    // sensitivity below.
    if (row.interval > 0.0)
        k.setInterval (0.0, 1.0, row.interval);

    if (row.dragSensitivity > 0)
        k.setMouseDragSensitivity (row.dragSensitivity);
}

// Binds a knob to this window: its slider callbacks become parameter gestures and its action
// messages drive the lock list.
void QuelvoPluginWindow::finishKnob (wexel::WexelKnob& k)
{
    k.popupMode = 2;
    k.valueLabel.setVisible (false);
    k.popupParent = this;
    k.popupDistance = 10;
    k.popupArrowLength = -1;
    k.addListener (this);
    k.addActionListener (this);
    k.popupPlacement = 2;
    k.bubbleAlpha = 0.95f;
    k.bubbleOffsetX = 0.0f;
    k.updateLockIcon();
}

void QuelvoPluginWindow::finishSwitch (wexel::WexelButton& s)
{
    s.setListeners (this, this);
    s.setImageScale (2);
}

void QuelvoPluginWindow::createControls()
{
    auto& pictures = processor->getSharedData();

    addAndMakeVisible (verticalSeparator);
    verticalSeparator.setBounds (toRect (layout::verticalSeparator));
    addAndMakeVisible (horizontalSeparator);
    horizontalSeparator.setBounds (toRect (layout::horizontalSeparator));

    addAndMakeVisible (picture);
    picture.setImage (pictures.getInstrumentPicture (0));
    picture.setBounds (toRect (layout::picture));
    picture.setInterceptsMouseClicks (false, false);
    // Remembered so that refresh changes the picture only when the processor's index moves away
    // from it.
    shownPictureIndex = processor->display.getPictureIndex();
    picture.setImage (pictures.getInstrumentPicture (shownPictureIndex));

    addAndMakeVisible (loadingProgress); // overlaps no control
    loadingProgress.setBounds (toRect (layout::loadingBar));

    // Starts at 0, 0 for every control and is shared by both passes over the table, so a control
    // above a section caption can hang on one from the first pass.
    std::array<juce::Point<int>, layout::numControls> positions {};

    // A control above a section caption's plate is built with that caption, below.
    for (auto& row : layout::controls)
        if (row.aboveSection == layout::none)
            addControl (row, positions);

    lastTripSync = switchOf (layout::tripSync).getToggleState();
    // Synced, the knob moves in 20 steps of 0.05. Otherwise it takes one step per parameter step,
    // so 200 steps give an interval of 0.005. refresh applies the same rule when the switch flips.
    knob (layout::tripSpeed).setInterval (0.0, 1.0, lastTripSync ? 0.05 : 1.0 / processor->tripSpeed->getNumSteps());

    // Bound once all of them are in, so that their padlocks lie above every control; "Bypass"
    // is bound with the switches again.
    for (auto* k : knobs)
        finishKnob (*k);
    knob (layout::pitch).suppressBubble = true;

    for (auto* s : switches)
        finishSwitch (*s);

    // Captions.
    knobCaptions.clear();
    sectionCaptions.clear();
    controlCaptions.clear();
    stateCaptions.clear();

    const auto makeCaption = [] (juce::OwnedArray<WexelLabel>& into, const char* text)
    { return into.add (new WexelLabel ({}, juce::translate (text))); };

    for (size_t i = 0; i < std::size (layout::sectionCaptions); ++i)
    {
        auto& spec = layout::sectionCaptions[i];
        auto* label = makeCaption (sectionCaptions, spec.text);
        label->setBounds (toRect (spec.bounds));

        auto& plate = captionPlates[i];
        addAndMakeVisible (plate);
        plate.setBounds (label->getX(), label->getY(), label->getWidth() + spec.plateExtraWidth, label->getHeight() + 1);

        for (auto& row : layout::controls)
        {
            // Rows for this section are added right after its plate, which puts them in front of
            // it. They missed the binding loops above, so each is finished here.
            if (row.aboveSection != (int) i)
                continue;

            addControl (row, positions);

            if (row.kind == layout::Kind::toggle)
                finishSwitch (switchOf (row.control));
            else if (row.kind == layout::Kind::knob)
                finishKnob (knob (row.control));
        }
    }

    // Each state caption sets its parameter to its own state.
    const auto stateAction = [this] (layout::Control c, int state, int states)
    {
        auto* parameter = parameterNamed (layout::controls[c].parameterName);
        // Spreads the states evenly over 0 to 1: three states give 0, 0.5 and 1. A group with
        // captions needs at least two states, since the divisor is states - 1.
        const float value = (float) state / (float) (states - 1);
        return [parameter, value]
        { wexel::ParameterGesture (parameter).setAsCompleteGesture (value); };
    };

    // Runs on across the groups, so the state caption table must list its entries group by group,
    // in the order of the control captions.
    size_t stateIndex = 0;
    for (size_t group = 0; group < std::size (layout::controlCaptions); ++group)
    {
        auto& spec = layout::controlCaptions[group];
        placeCaption (*makeCaption (controlCaptions, spec.text), spec);

        const int states = layout::statesPerGroup[group];
        for (int s = 0; s < states; ++s, ++stateIndex)
        {
            auto& stateSpec = layout::stateCaptions[stateIndex];
            auto* label = makeCaption (stateCaptions, stateSpec.text);
            placeCaption (*label, stateSpec);
            label->onClick = stateAction (stateSpec.control, s, states);
            stateCaptionOf[stateIndex] = label;
        }
    }

    for (auto& spec : layout::knobCaptions)
        placeCaption (*makeCaption (knobCaptions, spec.text), spec);

    // Gives each family of captions one look. Section captions let clicks through, because
    // controls may lie beneath them.
    struct Style
    {
        juce::OwnedArray<WexelLabel>* captions;
        juce::Font font;
        Colour colour;
        bool clickable;
    };
    const Style styles[] = {
        { &knobCaptions, juce::Font (14.0f), Colour (colours::caption), true },
        { &controlCaptions, juce::Font (12.0f), Colour (colours::caption), true },
        { &stateCaptions, juce::Font (11.0f), Colour (colours::caption), true },
        { &sectionCaptions, juce::Font (14.0f, juce::Font::bold), Colour (colours::sectionCaption), false },
    };
    for (auto& style : styles)
        for (auto* label : *style.captions)
        {
            addAndMakeVisible (label);
            label->setJustificationType (juce::Justification::centred);
            label->setFont (style.font);
            label->setColour (juce::Label::textColourId, style.colour);
            if (! style.clickable)
                label->setInterceptsMouseClicks (false, false);
        }

    // Has to follow the styling loop, which has just given every state caption the same colour.
    // Forced, because the states themselves may be the same as before a rebuild.
    updateStateCaptions (true);

    for (auto* k : knobs)
        k->leftHanded = processor->leftHandedMouse;
    for (auto* s : switches)
        s->leftHanded = processor->leftHandedMouse;
    for (auto* b : boxes)
        b->leftHanded = processor->leftHandedMouse;

    // A single shot: the callback marks the locked controls and then stops this timer. Each
    // rebuild starts it again.
    startTimer (lockMarkTimer, 1000);
}

//==============================================================================
float QuelvoPluginWindow::driveIndicatorValue (float drive, float level)
{
    const float h = (float) ((double) (drive * (level * 9.0f)) + (double) drive * 0.2);
    return h < 0.1f ? 0.0f : (h - 0.1f) * 1.2500001f;
}

void QuelvoPluginWindow::updateControlsFromParameters()
{
    for (auto* k : knobs)
        k->updateFromParameter();
    for (auto* s : switches)
        s->updateFromParameter();
    for (auto* b : boxes)
        b->updateFromParameter();
}

// One pass of the repeating timer. Parameter values go in first and live levels after them, so a
// level shown on a knob is not overwritten within the same pass.
void QuelvoPluginWindow::refresh()
{
    updateControlsFromParameters();

    const auto& display = processor->display;

    if (processor->tripEnable->isOn())
    {
        // The order must match the path numbers used by the display: 0 mono, 1 stereo, 2 resonate.
        // The enables further down rely on the same order.
        const layout::Control levels[] = { layout::mono, layout::stereo, layout::resonate };
        for (int p = 0; p < 3; ++p)
        {
            auto& k = knob (levels[p]);
            // Sent without notification, otherwise sliderValueChanged would write the moving level
            // into the parameter.
            k.setValue (display.getPathLevel (p), juce::dontSendNotification);
            if (! k.showNameInLabel)
                k.updateValueLabel();
        }
    }

    auto& tripSync = switchOf (layout::tripSync);
    // The interval changes only when the switch flips, not on every pass.
    if (tripSync.getToggleState() != lastTripSync)
    {
        lastTripSync = tripSync.getToggleState();
        knob (layout::tripSpeed).setInterval (0.0, 1.0, lastTripSync ? 0.05 : 1.0 / processor->tripSpeed->getNumSteps());
    }

    auto& indicator = knob (layout::driveLevel);
    indicator.setValue (driveIndicatorValue (processor->drive->getValue(), display.getInputLevel()), juce::dontSendNotification);
    if (! indicator.showNameInLabel)
        indicator.updateValueLabel();

    if (display.getPictureIndex() != shownPictureIndex)
    {
        shownPictureIndex = display.getPictureIndex();
        picture.setImage (processor->getSharedData().getInstrumentPicture (shownPictureIndex));
    }

    updateStateCaptions (false);

    // The loading bar: a quarter for each enabled path whose engine is switching, creeping on
    // while any is, gone when all are steady.
    int w = 4;
    const wexel::WexelParameterBool* enables[] = { processor->monoEnable, processor->stereoEnable, processor->resonateEnable };
    for (int p = 0; p < 3; ++p)
        if (enables[p]->isOn() && display.isPathLoading (p))
            --w;

    // Kept in the processor's window state, so the progress carries over when the window is closed
    // and opened again.
    auto& offset = processor->windowState.loadingProgressOffset;
    float a = 1.0f;
    if (w == 4)
    {
        offset = 0.0;
    }
    else
    {
        const double b = w * 0.25;
        // With two paths loading, w is 2 and b is 0.5, so each pass adds 2 * 0.0005 + 0.0006 =
        // 0.0016. With three, b is 0.25 and the step is 0.0021. At 0.75, with one path left, the
        // offset keeps what it has gathered.
        if (b < 0.75)
            offset += (4 - w) * 0.0005 + 0.0006;
        a = (float) (b + offset);
        // A full bar starts again from b on the next pass if paths are still loading.
        if (a >= 1.0f)
            offset = 0.0;
    }

    // Repaints only on a change; a steady state compares 1 with 1 and draws nothing.
    if (! (a == (float) loadingProgress.progress))
    {
        loadingProgress.progress = juce::jlimit (0.0f, 1.0f, a);
        loadingProgress.repaint();
    }

    // Follows the panel itself, so the button is also released when the panel is closed by other
    // means than the button.
    topBarButtons[layout::notificationsIndex].setToggleState (notificationWindow.isVisible(), juce::dontSendNotification);
}

void QuelvoPluginWindow::updateStateCaptions (bool force)
{
    // Highlights one caption of a group and dims the others. The indices are positions in the
    // state caption table: for pitch, active 1 in { 2, 3, 4 } lights caption 3. Reordering that
    // table means changing these lists too.
    const auto recolour = [this] (std::initializer_list<size_t> captions, int active)
    {
        int i = 0;
        for (auto index : captions)
            if (auto* label = stateCaptionOf[index])
                label->setColour (juce::Label::textColourId, i++ == active ? activeCaptionColour : inactiveCaptionColour);
    };

    const int dynamic = processor->dynamic->isOn() ? 1 : 0;
    if (force || dynamic != shownDynamic)
    {
        shownDynamic = dynamic;
        recolour ({ 0, 1 }, dynamic);
    }

    const int pitch = processor->pitch->getIndex();
    if (force || pitch != shownPitch)
    {
        shownPitch = pitch;
        recolour ({ 2, 3, 4 }, pitch);
    }

    const int howl = processor->howl->isOn() ? 1 : 0;
    if (force || howl != shownHowl)
    {
        shownHowl = howl;
        recolour ({ 5, 6 }, howl);
    }
}

//==============================================================================
void QuelvoPluginWindow::markLockedControls()
{
    // Carries the processor's list over to the widgets. It only ever locks: a control missing from
    // the list keeps the state it has.
    const auto names = processor->getLockedParameters();
    const auto listed = [&names] (juce::RangedAudioParameter* p)
    { return p != nullptr && names.contains (p->getName (50)); };

    for (auto* k : knobs)
        if (listed (k->parameter))
            k->setLocked (true);
    for (auto* s : switches)
        if (listed (s->parameter))
            s->setLocked (true);
    for (auto* b : boxes)
        if (listed (b->parameter))
            b->setLocked (true);
}

void QuelvoPluginWindow::setLockAll (bool shouldLock)
{
    for (auto* k : knobs)
        k->setLocked (shouldLock);
    for (auto* s : switches)
        s->setLocked (shouldLock);
    for (auto* b : boxes)
        b->setLocked (shouldLock);
    // Written once, after all widgets have their new state.
    updateLockedParameters();
}

// Rebuilds the whole list from the widgets and replaces the processor's with it, so the widgets
// are the source here, the reverse of markLockedControls.
void QuelvoPluginWindow::updateLockedParameters()
{
    juce::StringArray names;
    for (auto* k : knobs)
        if (k->parameter != nullptr && k->locked)
            names.add (k->parameter->getName (50));
    for (auto* s : switches)
        if (s->parameter != nullptr && s->locked)
            names.add (s->parameter->getName (50));
    for (auto* b : boxes)
        if (b->parameter != nullptr && b->lockable && b->locked)
            names.add (b->parameter->getName (50));

    processor->setLockedParameters (names);
}

void QuelvoPluginWindow::actionListenerCallback (const juce::String& message)
{
    // A single padlock has already changed its own widget, so only the list needs updating. The
    // other two messages change every widget first.
    if (message == wexel::WidgetMessages::lockChanged)
        updateLockedParameters();
    else if (message == wexel::WidgetMessages::lockAll)
        setLockAll (true);
    else if (message == wexel::WidgetMessages::unlockAll)
        setLockAll (false);
}

void QuelvoPluginWindow::timerCallback (int timerID)
{
    if (timerID == refreshTimer)
    {
        refresh();
    }
    else if (timerID == lockMarkTimer)
    {
        markLockedControls();
        stopTimer (lockMarkTimer);
    }
}

//==============================================================================
void QuelvoPluginWindow::sliderDragStarted (juce::Slider* slider)
{
    if (auto* k = dynamic_cast<wexel::WexelKnob*> (slider); k != nullptr && k->parameter != nullptr)
    {
        // Closes a gesture that may still be open, so that the host sees each begin matched by an
        // end before the next one starts.
        drag.end();
        drag = wexel::ParameterGesture (k->parameter);
        drag.begin();
    }
}

void QuelvoPluginWindow::sliderValueChanged (juce::Slider* slider)
{
    auto* k = dynamic_cast<wexel::WexelKnob*> (slider);
    if (k == nullptr || k->parameter == nullptr)
        return;

    const auto value = (float) slider->getValue();
    // During a drag, the values belong to the gesture opened at its start. A change outside it
    // gets a gesture of its own, with begin, value and end together.
    if (drag.isInGesture() && drag.getParameter() == k->parameter)
        drag.set (value);
    else
        wexel::ParameterGesture (k->parameter).setAsCompleteGesture (value); // the discrete wheel steps
}

void QuelvoPluginWindow::sliderDragEnded (juce::Slider* slider)
{
    // Ends only the gesture of this knob; a late end from another knob leaves the current drag
    // open.
    if (auto* k = dynamic_cast<wexel::WexelKnob*> (slider); k != nullptr && k->parameter == drag.getParameter())
        drag.end();
}

void QuelvoPluginWindow::buttonClicked (juce::Button* button)
{
    if (auto* s = dynamic_cast<wexel::WexelButton*> (button); s != nullptr && s->parameter != nullptr)
        wexel::ParameterGesture (s->parameter).setAsCompleteGesture (s->getToggleState() ? 1.0f : 0.0f);
}

void QuelvoPluginWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &presetBrowser)
        return; // the convolver engines' messages

    const auto path = presetBrowser.getCurrentName();
    // Text that is no full path, such as an empty name, loads nothing. The controls are still
    // brought up to date below, without waiting for the timer.
    if (juce::File::isAbsolutePath (path))
        processor->loadPresetFile (juce::File (path));

    updateControlsFromParameters();
}

void QuelvoPluginWindow::mouseDown (const juce::MouseEvent& e)
{
    // Converted to this window's coordinates, because the event may have come through a child
    // component.
    const auto at = e.getEventRelativeTo (this).getPosition();
    const int x = at.x, y = at.y;

    if (processor->windowState.caseSoundEnabled.load() && inside (layout::strikeZone, x, y))
    {
        // Only this thread writes the request record, so reading the last index here is safe.
        const int last = processor->windowState.pendingStrike.index;
        StrikeRequest strike;
        // Cycles through 0 to 5: after 4 comes 5, and after 5 comes 0.
        strike.index = last <= 4 ? last + 1 : 0;
        // The loud zone is tested only inside the strike zone. It doubles the gain and raises the
        // speed offset from 0 to 1.
        const bool loud = inside (layout::loudStrikeZone, x, y);
        strike.gain = loud ? 2.0f : 1.0f;
        strike.speedOffset = loud ? 1.0f : 0.0f;
        // Between 0 and just under 0.5, drawn anew for each strike.
        strike.randomOffset = (double) (random.nextFloat() * 0.5f);
        processor->requestStrike (strike);
    }

    // Counts presses inside the zone, whatever the time between them. The third one sends the
    // request and starts the count again; a press elsewhere leaves the count alone.
    if (inside (layout::tripleClickZone, x, y) && ++tripleClickCount > 2)
    {
        processor->requestTripleClick();
        tripleClickCount = 0;
    }

    // Runs for every press that arrives here, in a zone or not, and skips knobs that have no edit
    // bubble open.
    for (auto* k : knobs)
        if (auto* bubble = k->getEditBubble())
            bubble->startTimer (100);
}
