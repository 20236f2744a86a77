#include "news/NotificationWindow.h"
#include "foundation/DesktopServices.h"
#include "editor/widgets/WexelLookAndFeel.h"

#include <BinaryData.h>

namespace wexel
{
namespace
{
// A notice's type chooses its icon: an update shows the download arrow, a quiet notice the
// blank face, anything else the newspaper.
constexpr const char* updateKeyword = "update";
constexpr const char* quietKeyword = "silent";

const juce::Colour inkColour { WexelColours::darkText };

bool isNoLink (const juce::String& link) { return link.isEmpty() || link.equalsIgnoreCase ("#"); }
} // namespace

//==============================================================================
NotificationList::NotificationEntry::NotificationEntry()
{
    content.setJustification (juce::Justification::topLeft);
    content.setWordWrap (juce::AttributedString::byWord);
}

void NotificationList::NotificationEntry::setContent (const juce::String& title, const juce::String& text, const juce::String& newLink, const juce::String& type)
{
    content.clear();
    content.append (title + "\n", WexelLookAndFeel::makeFont (14.0f, true), inkColour);
    content.append (text + "\n", WexelLookAndFeel::makeFont (14.0f), inkColour);
    content.setJustification (juce::Justification::topLeft);
    content.setWordWrap (juce::AttributedString::byWord);

    link = newLink;
    setMouseCursor (hasLink() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    const auto matches = [&type] (const char* keyword)
    { return juce::String (keyword).isEmpty() || type.containsIgnoreCase (keyword); };

    iconName = matches (updateKeyword) ? "download_svg" : matches (quietKeyword) ? "mehblank_svg"
                                                                                 : "newspaper_svg";

    if (icon != nullptr)
        removeChildComponent (icon.get());

    int size = 0;
    const auto* data = BinaryData::getNamedResource (iconName, size);
    icon = data != nullptr ? juce::Drawable::createFromImageData (data, (size_t) size) : nullptr;

    if (icon != nullptr)
    {
        addAndMakeVisible (*icon);
        icon->setInterceptsMouseClicks (false, false);
        icon->setTransformToFit ({ 5.0f, 5.0f, 15.0f, 15.0f }, juce::RectanglePlacement::centred);
        icon->replaceColour (juce::Colours::black, inkColour);
    }

    repaint();
}

bool NotificationList::NotificationEntry::hasLink() const { return ! isNoLink (link); }

void NotificationList::NotificationEntry::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (hovered)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).brighter (0.08f).withAlpha (0.95f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h - 6.0f, 7.0f);
    }

    content.draw (g, { 26.0f, 4.0f, w - 30.0f, h - 6.0f });

    if (! last)
    {
        g.setColour (inkColour);
        g.drawLine (0.0f, h - 3.0f, w, h - 3.0f);
    }
}

void NotificationList::NotificationEntry::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void NotificationList::NotificationEntry::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void NotificationList::NotificationEntry::mouseDown (const juce::MouseEvent&)
{
    // The pop-up stays open; the page opens through the launcher, which takes web pages only.
    if (hasLink())
        openWebPage (link);
}

//==============================================================================
void NotificationList::addEntry (const juce::String& title, const juce::String& text, const juce::String& link, const juce::String& type)
{
    auto* entry = rows.add (std::make_unique<NotificationEntry>());
    addAndMakeVisible (entry);

    const auto n = rows.size();
    entry->setBounds (0, (n - 1) * rowHeight, getWidth(), rowHeight);
    entry->setContent (title, text, link, type);
    setBounds (0, 0, getWidth(), n * rowHeight);

    if (n > 1)
    {
        rows[n - 2]->last = false;
        rows[n - 2]->repaint();
    }
}

void NotificationList::clear()
{
    rows.clear();
}

//==============================================================================
NotificationWindow::NotificationWindow()
    : viewport (juce::String())
{
    setAlwaysOnTop (true);
    viewport.setScrollBarThickness (12);
}

NotificationWindow::~NotificationWindow()
{
    animator.cancelAllAnimations (false);
    viewport.setViewedComponent (nullptr, false);
}

void NotificationWindow::addNotification (const juce::String& title, const juce::String& text, const juce::String& link, const juce::String& type)
{
    list.addEntry (title, text, link, type);
}

void NotificationWindow::clearNotifications()
{
    list.clear();
}

void NotificationWindow::showNotifications()
{
    const auto n = list.getNumRows();
    extraWidth = n <= 2 ? -10 : 0;
    panelHeight = n < 2 ? 66 : 130;

    // A scroll bar only when the rows do not fit; without one the list does not scroll.
    viewport.setScrollBarsShown (n > 2, false, false, false);

    resized();
    repaint();
    animator.fadeIn (this, fadeMs);
    clickCount = 0;
    clickThreshold = 1;
}

void NotificationWindow::setAnchor (int x, int y)
{
    anchor = { x, y };
    resized();
}

void NotificationWindow::resized()
{
    panelX = anchor.x - panelWidth;
    panelY = anchor.y + 24;
    layoutContent();
}

void NotificationWindow::layoutContent()
{
    if (viewport.getParentComponent() != this)
        addAndMakeVisible (viewport);

    viewport.setVisible (true);
    viewport.setBounds (panelX + 4, panelY + 4, panelWidth - 6, panelHeight - 8);
    viewport.setScrollBarThickness (12);

    if (viewport.getViewedComponent() != &list)
        viewport.setViewedComponent (&list, false);

    // The viewport places the list at its scroll position; only the size is the list's own.
    list.setSize (panelWidth - 18, list.getNumRows() * NotificationList::rowHeight);

    for (int i = 0; i < list.getNumRows(); ++i)
        list.getRow (i)->setSize (list.getWidth(), NotificationList::rowHeight);
}

juce::Rectangle<float> NotificationWindow::getPanelArea() const
{
    return { (float) panelX + 0.5f, (float) panelY + 0.5f, (float) (panelWidth + extraWidth - 1), (float) (panelHeight - 1) };
}

void NotificationWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (WexelColours::popUpBackdrop));

    const auto panel = getPanelArea();
    g.setColour (juce::Colour (WexelColours::panelFill));
    g.fillRoundedRectangle (panel, 7.0f);
    g.setColour (juce::Colour (WexelColours::panelOutline));
    g.drawRoundedRectangle (panel, 7.0f, 1.0f);
}

void NotificationWindow::mouseDown (const juce::MouseEvent&)
{
    if (++clickCount < clickThreshold)
        return;

    fadeOut();
}

void NotificationWindow::fadeOut()
{
    if (getAlpha() <= 0.0f)
        return;

    if (isShowing())
        animator.animateComponent (this, getBounds(), 0.0f, fadeMs, true, 1.0, 1.0);

    setVisible (false);
}

//==============================================================================
void WexelTopNotificationAmount::paint (juce::Graphics& g)
{
    if (number <= 0)
        return;

    const auto w = getWidth(), h = getHeight();
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0), (float) cornerSize);

    g.setColour (textColour);
    g.setFont (WexelLookAndFeel::makeFont (12.0f));
    g.drawFittedText (juce::String (number), 2, 2, juce::jmax (w - 4, 0), juce::jmax (h - 4, 0), juce::Justification::centred, 1);
}
} // namespace wexel
