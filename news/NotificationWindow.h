#pragma once

#include "editor/widgets/WexelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace wexel
{
/** The rows of the notification pop-up: one per notice, 64 units high, in order of addition.
    Paints nothing itself; deleting the list deletes its rows. */
class NotificationList : public juce::Component
{
public:
    static constexpr int rowHeight = 64;

    /** One notice: an icon, a bold title over a text, and an optional link that a click opens. */
    class NotificationEntry : public juce::Component
    {
    public:
        NotificationEntry();

        void setContent (const juce::String& title, const juce::String& text, const juce::String& link, const juce::String& type);

        /** True when the row has a page to open: a link that is neither empty nor "#". */
        bool hasLink() const;

        void paint (juce::Graphics& g) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;

        bool last = true; // the last row draws no separator under it
        bool hovered = false;
        juce::AttributedString content;
        std::unique_ptr<juce::Drawable> icon;
        juce::String link;

        /** Which embedded icon the row shows, by its name. */
        const char* iconName = nullptr;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationEntry)
    };

    void addEntry (const juce::String& title, const juce::String& text, const juce::String& link, const juce::String& type);

    /** Deletes every row; the list keeps its size until it is laid out again. */
    void clear();

    int getNumRows() const { return rows.size(); }
    NotificationEntry* getRow (int index) const { return rows[index]; }

private:
    juce::OwnedArray<NotificationEntry> rows;
};

/** The notification pop-up: covers the whole plug-in window, dims it, and hangs a rounded light
    panel below and to the left of its anchor (the "Notifications" button), whose viewport scrolls
    the rows. A click on the backdrop or the panel's margin fades it out; clicks inside the
    viewport stay with the rows. Hidden until showNotifications. */
class NotificationWindow : public juce::Component
{
public:
    static constexpr int fadeMs = 35;

    NotificationWindow();
    ~NotificationWindow() override;

    void addNotification (const juce::String& title, const juce::String& text, const juce::String& link, const juce::String& type);
    void clearNotifications();

    /** Sizes the panel for its rows, lays out and fades in. */
    void showNotifications();

    /** The point the panel hangs from: its right edge, 24 units above its top. */
    void setAnchor (int x, int y);

    /** The viewport and list layout of resized, without placing the panel again. */
    void layoutContent();

    /** Fades out and hides, without counting a click. */
    void fadeOut();

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** The panel as painted, in this component's coordinates. */
    juce::Rectangle<float> getPanelArea() const;

    juce::ComponentAnimator animator;
    juce::Viewport viewport;
    NotificationList list;
    int panelWidth = 300;
    int panelHeight = 72;
    int extraWidth = 0;
    int panelX = 1, panelY = 1;
    int clickCount = 0;
    int clickThreshold = 1;
    juce::Point<int> anchor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationWindow)
};

/** The unseen badge beside the "Notifications" button: a small red rounded box with a number,
    drawn only while the number is above 0. Its creator makes it ignore clicks, which then reach
    the button below. */
class WexelTopNotificationAmount : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;

    int cornerSize = 1;
    int number = 0;
    juce::Colour backgroundColour { WexelColours::badgeFill };
    juce::Colour textColour { WexelColours::badgeText };
};
} // namespace wexel
