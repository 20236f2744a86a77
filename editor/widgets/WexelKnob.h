#pragma once

#include "editor/widgets/WidgetBase.h"

namespace wexel
{
/** The rotary control of the editor: a slider that draws one frame of a vertical film strip for
    its value, bound to one parameter (or to none, as a display).

    While it is touched a small bubble shows its value; Shift+click or the menu opens an edit
    bubble for a typed value; Alt+click and double click return to the default; the wheel steps
    a discrete parameter by whole choices. The knob never writes its parameter on a drag: its
    slider listener (the window) does, inside a change gesture. A typed value is the exception,
    written through the parameter's own parser.
*/
class WexelKnob : public juce::Slider
    , public juce::ActionBroadcaster
    , public juce::Label::Listener
    , public juce::MultiTimer
    , public WidgetBase
{
public:
    //==============================================================================
    /** What the bubbles share: a fade to their final opacity and back. */
    class FadingBubble : public juce::Component
        , public juce::Timer
    {
    public:
        explicit FadingBubble (WexelKnob& ownerKnob);
        ~FadingBubble() override;

        /** Shows the bubble and fades it in over 300 ms, unless it is already (partly) shown. */
        void fadeIn();

        /** Fades the bubble out over 300 ms (through a picture of it) and hides it. */
        void fadeOut();

        void timerCallback() override { fadeOut(); }
        void paint (juce::Graphics&) override;

        /** Ends a running fade at once, in its final state. */
        void finishAnimation() { animator.cancelAllAnimations (true); }
        bool isFading() const { return animator.isAnimating(); }

    protected:
        WexelKnob& knob;
        juce::ComponentAnimator animator;
        const float finalAlpha;
    };

    /** The value bubble under the knob. */
    class WexelBubbleKnob : public FadingBubble
    {
    public:
        explicit WexelBubbleKnob (WexelKnob& ownerKnob);

        /** Sets the text and places the bubble under the knob, sized to the text. */
        void showText (const juce::String& newText);

        void paint (juce::Graphics&) override;
        const juce::String& getText() const noexcept { return text; }

    private:
        juce::Font font;
        juce::String text;
    };

    /** The edit bubble: a text field for a typed value, written through the parameter's parser. */
    class WexelBubbleEditValueKnob : public FadingBubble
        , public juce::TextEditor::Listener
    {
    public:
        explicit WexelBubbleEditValueKnob (WexelKnob& ownerKnob);
        ~WexelBubbleEditValueKnob() override;

        /** Places the bubble under the knob and replaces the text. */
        void showText (const juce::String& newText);

        void textEditorReturnKeyPressed (juce::TextEditor&) override;
        void textEditorEscapeKeyPressed (juce::TextEditor&) override;
        void textEditorFocusLost (juce::TextEditor&) override;

        juce::TextEditor editor;
    };

    /** A bubble with an arrow pointing at the knob (a display mode this plug-in does not use). */
    class PopupDisplayComponent : public juce::BubbleComponent
        , public juce::Timer
    {
    public:
        explicit PopupDisplayComponent (WexelKnob& ownerKnob);
        ~PopupDisplayComponent() override;

        void updatePosition (const juce::String& newText);
        void getContentSize (int& width, int& height) override;
        void paintContent (juce::Graphics&, int width, int height) override;

        /** Deletes the display; the knob forgets it first. */
        void timerCallback() override;

        const juce::String& getText() const noexcept { return text; }

    private:
        WexelKnob& knob;
        juce::Font font;
        juce::String text;
    };

    //==============================================================================
    WexelKnob();
    ~WexelKnob() override;

    /** Binds the knob to parameter (or to none), takes its film strip and places it at (x, y). */
    void setup (juce::RangedAudioParameter* parameterToBind, const juce::Image& image, int frames, int x, int y);

    /** Takes a vertical film strip of frames equally tall pictures. */
    void setFilmstrip (const juce::Image& image, int frames);

    /** Places and sizes the knob from its frame size and imageScale. */
    void setPosition (int x, int y, int extraWidth, int newLabelX, int newExtraHeight);

    /** The slider's range and step; the frame follows the value's place in it. */
    void setInterval (double minimum, double maximum, double interval);

    /** Takes the parameter's value without notifying, unless the mouse holds the knob. */
    void updateFromParameter();

    void updateValueLabel();

    /** Halves the drawn size (the pictures are drawn at twice the design size) and places the
        padlock. */
    void updateLockIcon();

    void setLocked (bool shouldBeLocked) override;

    /** Binds a parameter without touching range, value or flags. */
    void setParameter (juce::RangedAudioParameter* parameterToBind);

    /** The parameter's reading of a text; 0 without a parameter. */
    double valueFromText (const juce::String& text);

    /** Opens the edit bubble with the parameter's text and gives it the keyboard focus. */
    void openEditBubble();

    void buildContextMenu() override;
    void handleContextMenuResult (int id) override;

    /** The frame drawn for the current value. */
    int getFrameIndex() const;

    juce::String getTextFromValue (double value) override;

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    void timerCallback (int timerID) override;

    WexelBubbleKnob* getValueBubble() const noexcept { return valueBubble.get(); }
    WexelBubbleEditValueKnob* getEditBubble() const noexcept { return editBubble.get(); }
    PopupDisplayComponent* getPopupDisplay() const noexcept { return popupDisplay.get(); }

    //==============================================================================
    juce::Image filmstrip;
    int frameCount = 0;
    int frameWidth = 0, frameHeight = 0;
    int imageScale = 1;
    float filmstripX = 0.0f;
    float labelX = 0.0f;
    float extraHeight = 10.0f;
    double rangeLength = 1.0;

    /** 0 value label, 1 pointing bubble, 2 value bubble, 3 neither (and no menu). */
    int popupMode = 1;
    float bubbleAlpha = 0.95f;
    int popupDistance = 10;
    int popupArrowLength = 15;
    int popupPlacement = 15;
    float bubbleOffsetX = 0.0f, bubbleOffsetY = 0.0f;
    int editBubbleWidth = -1;
    juce::Component* popupParent = nullptr;

    juce::Label valueLabel;
    juce::Font labelFont;
    int labelEditWidth = 70;
    juce::String parameterName;
    bool showNameInLabel = false;
    bool mouseIsDown = false;
    bool editable = false;
    bool randomLockable = false, randomLocked = false;
    bool suppressBubble = false;

private:
    WexelBubbleKnob& showValueBubble();
    void showPopupDisplay();
    void refreshNameLabel();
    void stepDiscrete (const juce::MouseWheelDetails& wheel);

    std::unique_ptr<WexelBubbleKnob> valueBubble;
    std::unique_ptr<WexelBubbleEditValueKnob> editBubble;
    std::unique_ptr<PopupDisplayComponent> popupDisplay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WexelKnob)
};
} // namespace wexel
