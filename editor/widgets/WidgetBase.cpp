/*
 * Reads the mouse modifiers, writes a parameter inside host gestures, and runs the lock and learn
 * parts of a widget's context menu. A builder fills contextMenu, showContextMenu opens it and
 * returns at once, and the choice comes back later through handleContextMenuResult, from where
 * handleSharedResult can take the lock and learn ids. That step changes the widget's own state
 * first and sends its action message afterwards. The padlock is a member of the widget but
 * normally a child of the owner's parent, so it is placed and hidden separately from the owner.
 */
#include "editor/widgets/WidgetBase.h"

#include "BinaryData.h"

namespace wexel
{
namespace
{
std::optional<juce::ModifierKeys> modifierOverride;

std::unique_ptr<juce::Drawable> padlockIcon (bool closed, juce::Colour colour)
{
    auto icon = closed ? juce::Drawable::createFromImageData (BinaryData::padlock_closed_svg, BinaryData::padlock_closed_svgSize)
                       : juce::Drawable::createFromImageData (BinaryData::padlock_open_svg, BinaryData::padlock_open_svgSize);
    // Picture data that does not parse gives a null drawable, and the menu entry then simply has
    // no picture.
    if (icon != nullptr)
        icon->replaceColour (juce::Colours::black, colour);
    return icon;
}
} // namespace

juce::ModifierKeys MouseModifiers::getRealtime()
{
    return modifierOverride ? *modifierOverride : juce::ModifierKeys::getCurrentModifiersRealtime();
}

juce::ModifierKeys MouseModifiers::swapButtons (juce::ModifierKeys mods)
{
    // All button flags go first, so the result holds exactly one: shift with the right button
    // becomes shift with the left.
    const auto keys = mods.withoutMouseButtons();
    return mods.isRightButtonDown() ? keys.withFlags (juce::ModifierKeys::leftButtonModifier)
                                    : keys.withFlags (juce::ModifierKeys::rightButtonModifier);
}

// Remembers the override it replaces, so overrides can nest: B inside A gives A back when B ends.
// They must end in the reverse order of their creation.
MouseModifiers::ScopedOverride::ScopedOverride (juce::ModifierKeys mods)
    : previous (modifierOverride)
{
    modifierOverride = mods;
}

MouseModifiers::ScopedOverride::~ScopedOverride()
{
    modifierOverride = previous;
}

//==============================================================================
void ParameterGesture::begin()
{
    if (parameter != nullptr && ! inGesture)
    {
        // Set before the call, because the parameter's listeners run inside it and may ask whether
        // a gesture is open. A second begin() is ignored, so the host sees one begin for each end.
        inGesture = true;
        parameter->beginChangeGesture();
    }
}

void ParameterGesture::set (float normalisedValue)
{
    // An equal value is not sent again, so a drag that stays on one step does not flood the host.
    // No gesture is opened here; that is the caller's part.
    if (parameter != nullptr && parameter->getValue() != normalisedValue)
        parameter->setValueNotifyingHost (normalisedValue);
}

void ParameterGesture::end()
{
    if (parameter != nullptr && inGesture)
    {
        inGesture = false;
        parameter->endChangeGesture();
    }
}

void ParameterGesture::setAsCompleteGesture (float normalisedValue)
{
    if (parameter == nullptr)
        return;

    // A gesture already open (a drag) is left open; the value joins it.
    const bool own = ! inGesture;
    if (own)
        begin();
    set (normalisedValue);
    if (own)
        end();
}

//==============================================================================
WidgetBase::WidgetBase (juce::Component& ownerComponent, juce::ActionBroadcaster& broadcaster, MenuIds ids)
    : owner (ownerComponent)
    , messages (broadcaster)
    , menuIds (ids)
{
    // Decoded here rather than kept in JUCE's image cache: the cache's timer would still run when
    // the module's last instance shuts JUCE down from a host's thread. The picture is tiny.
    lockPicture = juce::ImageFileFormat::loadFrom (BinaryData::padlock_png, BinaryData::padlock_pngSize);
    lockIcon.setImage (lockPicture, juce::RectanglePlacement::centred);
    // Clicks go through the padlock to what lies beneath, so the corner it covers still reacts as
    // the widget.
    lockIcon.setInterceptsMouseClicks (false, false);
    lockIcon.setVisible (false);
}

WidgetBase::~WidgetBase() = default;

juce::ModifierKeys WidgetBase::pressModifiers() const
{
    const auto mods = MouseModifiers::getRealtime();
    return leftHanded ? MouseModifiers::swapButtons (mods) : mods;
}

void WidgetBase::showContextMenu (int standardItemHeight)
{
    auto* target = &owner;
    if (menuOnGrandparent != 0 && owner.getParentComponent() != nullptr && owner.getParentComponent()->getParentComponent() != nullptr)
        target = owner.getParentComponent()->getParentComponent();

    // Both calls set the target area and the later one wins, so the menu opens at the mouse and
    // not at the target's edge.
    auto options = juce::PopupMenu::Options().withTargetComponent (target).withMousePosition();
    if (standardItemHeight > 0)
        options = options.withStandardItemHeight (standardItemHeight);

    // The menu outlives this call, and the widget may be deleted while it is open. The owner is
    // the widget itself, so a live owner means that `this` can still be used. Id 0 is a dismissal.
    juce::Component::SafePointer<juce::Component> alive (&owner);
    contextMenu.showMenuAsync (options, [this, alive] (int id)
                               {
                                   if (alive != nullptr && id != 0)
                                       handleContextMenuResult (id); });
}

void WidgetBase::addLockEntries (juce::PopupMenu& menu) const
{
    const auto colour = owner.findColour (juce::Label::textColourId);

    // The text names the action, the picture the present state: a locked widget offers "Unlock"
    // beside a closed padlock.
    if (locked)
        menu.addItem (menuIds.unlock, "Unlock", true, false, padlockIcon (true, colour));
    else
        menu.addItem (menuIds.lock, "Lock", true, false, padlockIcon (false, colour));

    menu.addSeparator();
    menu.addItem (menuIds.lockAll, "Lock All");
    menu.addItem (menuIds.unlockAll, "Unlock All");
}

juce::PopupMenu WidgetBase::makeLearnMenu() const
{
    juce::PopupMenu learn;

    switch (learnState)
    {
        case 0:
            learn.addItem (menuIds.learn, "Learn...");
            break;
        case 1:
            // Greyed out, so while learning only the stop entry can be chosen.
            learn.addItem (menuIds.learn, "Learning...", false);
            learn.addItem (menuIds.stopLearning, "Stop Learning");
            break;
        case 2:
            learn.addItem (menuIds.removeLearned, "Remove CC(" + juce::String (learnedController) + ")");
            break;
        default:
            break;
    }

    return learn;
}

void WidgetBase::buildSwitchStyleMenu()
{
    // contextMenu lives as long as the widget; without this, each rebuild would add its entries to
    // the old ones.
    contextMenu.clear();

    if (learnable)
    {
        if (lockable)
        {
            juce::PopupMenu lock;
            addLockEntries (lock);
            contextMenu.addSubMenu ("Parameter Lock", lock);
            contextMenu.addSeparator();
        }

        contextMenu.addSubMenu ("MIDI Learn", makeLearnMenu());
        contextMenu.addSeparator();
    }
    else if (lockable)
    {
        addLockEntries (contextMenu);
    }
}

// Compares with this widget's own ids, since the same number differs by kind: 5 is learn for a
// knob but lock for a box. False leaves the id to the caller.
bool WidgetBase::handleSharedResult (int id)
{
    if (id == menuIds.lock || id == menuIds.unlock)
    {
        setLocked (id == menuIds.lock);
        messages.sendActionMessage (WidgetMessages::lockChanged);
    }
    else if (id == menuIds.lockAll)
    {
        messages.sendActionMessage (WidgetMessages::lockAll);
    }
    else if (id == menuIds.unlockAll)
    {
        messages.sendActionMessage (WidgetMessages::unlockAll);
    }
    else if (id == menuIds.learn)
    {
        learnState = 1;
        messages.sendActionMessage (WidgetMessages::learning);
    }
    else if (id == menuIds.stopLearning)
    {
        learnState = 0;
        messages.sendActionMessage (WidgetMessages::learnCancelled);
    }
    else if (id == menuIds.removeLearned)
    {
        learnState = 0;
        // The message names no sender, so this flag marks the widget that asked. It is not cleared
        // here.
        removeLearnedRequested = true;
        messages.sendActionMessage (WidgetMessages::removeLearned);
    }
    else
    {
        return false;
    }

    return true;
}

void WidgetBase::placeLockIcon (bool alwaysOnTop)
{
    if (auto* parent = owner.getParentComponent())
    {
        // Added without being made visible; updateLockIconVisibility decides that at the end. The
        // bounds are in the parent's coordinates, so an owner at (40, 30) gets its padlock at (42,
        // 32), and a moved owner needs this method called again.
        parent->addChildComponent (lockIcon);
        lockIcon.setBounds (owner.getX() + 2, owner.getY() + 2, 13, 13);
    }
    else
    {
        owner.addChildComponent (lockIcon);
        lockIcon.setBounds (2, 2, 13, 13);
    }

    lockIcon.setImage (lockPicture, juce::RectanglePlacement::centred);
    lockIcon.setInterceptsMouseClicks (false, false);
    lockIcon.setAlwaysOnTop (alwaysOnTop);
    updateLockIconVisibility();
}

void WidgetBase::updateLockIconVisibility()
{
    // A widget that offers no lock counts as locked so that nothing moves it, but it has no
    // lock to show: its padlock would only cover its own picture.
    lockIcon.setVisible (owner.isVisible() && lockable && locked);
}
} // namespace wexel
