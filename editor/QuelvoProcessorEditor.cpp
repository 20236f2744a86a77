/*
 * Hosts the plug-in window in a resizable editor of fixed proportions and turns the editor's width
 * into one scale factor. The window keeps its design size and is drawn through a scaling
 * transform, while the processor holds the scale, so a reopened editor starts from it. One timer
 * serves both the delayed settings save and the size reset, told apart only by its interval.
 */
#include "editor/QuelvoProcessorEditor.h"

#include "editor/QuelvoPluginWindow.h"
#include "editor/WindowLayout.h"
#include "editor/widgets/WexelLookAndFeel.h"
#include "engine/QuelvoAudioProcessor.h"

namespace
{
constexpr int designWidth = WindowLayout::width, designHeight = WindowLayout::height;
} // namespace

QuelvoProcessorEditor::QuelvoProcessorEditor (QuelvoAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , processor (&processorToEdit)
{
    setLookAndFeel (processor->getEditorLookAndFeel());

    setResizable (true, true);
    setResizeLimits ((int) (designWidth * minimumScale), (int) (designHeight * minimumScale), (int) (designWidth * maximumScale),
                     (int) (designHeight * maximumScale));
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    const double s = processor->guiScale;
    // Any resized() call up to here returns early because the window does not exist yet, so the
    // stored scale is not overwritten; the explicit call below applies it.
    setSize ((int) (designWidth * s), (int) (designHeight * s));
    setOpaque (true);

    window = std::make_unique<QuelvoPluginWindow> (*processor, this);
    addAndMakeVisible (*window);
    resized();

    if (resizableCorner != nullptr)
        resizableCorner->addMouseListener (this, true);
    window->addMouseListener (this, true);
}

QuelvoProcessorEditor::~QuelvoProcessorEditor()
{
    setLookAndFeel (nullptr);
    stopTimer();
    if (resizableCorner != nullptr)
        resizableCorner->removeMouseListener (this);
    if (window != nullptr)
        window->removeMouseListener (this);
    window.reset();
}

void QuelvoProcessorEditor::resized()
{
    if (window == nullptr)
        return;

    // Width alone sets the scale, as the aspect ratio is fixed: with a design width of 633, 1266
    // pixels give 2.0 before limiting.
    const double s = juce::jlimit (minimumScale, maximumScale, getWidth() / (double) designWidth);
    processor->guiScale = s;
    window->setTransform (juce::AffineTransform::scale ((float) s));
    window->setTopLeftPosition (0, 0);

    // A running timer is left alone, so a continuous drag does not keep postponing the save, and a
    // pending corner reset keeps its interval.
    if (! isTimerRunning())
        startTimer (saveDelayMs);
}

void QuelvoProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (wexel::WexelColours::editorBackground));
}

void QuelvoProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // The window's mouse events arrive here too, hence the check on the component. Starting the
    // timer replaces a pending save, which the reset callback then performs.
    if (resizableCorner != nullptr && e.eventComponent == resizableCorner.get() && e.getNumberOfClicks() >= 2)
        startTimer (cornerResetMs);
}

void QuelvoProcessorEditor::timerCallback()
{
    if (isTimerRunning() && getTimerInterval() == cornerResetMs)
    {
        processor->guiScale = 1.0;
        setSize (designWidth, designHeight);
        // setSize() triggers no resized() when the size is unchanged, so it is called directly.
        resized();
        repaint();
        if (resizableCorner != nullptr)
            resizableCorner->repaint();
    }

    processor->saveGlobalSettings();
    stopTimer();
}
