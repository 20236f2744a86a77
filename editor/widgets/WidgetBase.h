#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace wexel
{
/** The mouse buttons and keys as the widgets read them.

    Widgets take the real-time state rather than the event's, as hosts on some systems deliver
    a press before the keys are known. On X11 the buttons come from the server, so a
    synthesised right-click is read as a left press: tests put their own state in through
    ScopedOverride.
*/
struct MouseModifiers
{
    /** The current modifiers: the override while one is in place, else JUCE's real-time state. */
    static juce::ModifierKeys getRealtime();

    /** The left-handed swap: a right-button press reads as left, anything else as right; the
        keyboard modifiers stay. */
    static juce::ModifierKeys swapButtons (juce::ModifierKeys mods);

    /** Replaces the real-time modifiers while it lives (message thread only). */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (juce::ModifierKeys mods);
        ~ScopedOverride();

    private:
        std::optional<juce::ModifierKeys> previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedOverride)
    };
};

//==============================================================================
/** Writes one parameter the way a host expects a user's change: a gesture begins, values are
    set and the host notified, the gesture ends. The window writes every control's parameter
    through one of these; an unbound helper does nothing.
*/
class ParameterGesture
{
public:
    explicit ParameterGesture (juce::RangedAudioParameter* parameterToWrite = nullptr)
        : parameter (parameterToWrite)
    {
    }

    void begin();
    void set (float normalisedValue);
    void end();

    /** A whole gesture around one value. */
    void setAsCompleteGesture (float normalisedValue);

    bool isInGesture() const noexcept { return inGesture; }
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }

private:
    juce::RangedAudioParameter* parameter = nullptr;
    bool inGesture = false;
};

//==============================================================================
/** The action messages a widget sends its listeners. A message carries no sender and no value. */
namespace WidgetMessages
{
inline constexpr const char* knobEntered = "WexelKnobName";
inline constexpr const char* lockChanged = "LockParameterUpdate";
inline constexpr const char* lockAll = "LockParameterAll";
inline constexpr const char* unlockAll = "unLockParameterAll";
inline constexpr const char* learning = "midiLearning";
inline constexpr const char* learnCancelled = "midiLearnCancel";
inline constexpr const char* removeLearned = "removeMidiLearned";
inline constexpr const char* randomLockChanged = "LockRandomUpdate";
inline constexpr const char* randomLockAll = "LockRandomAll";
inline constexpr const char* randomUnlockAll = "unLockRandomAll";
} // namespace WidgetMessages

//==============================================================================
/** What every widget of the editor shares: the bound parameter, the parameter lock with its
    padlock icon, the controller-learn state, the left-handed swap and the context menu of lock
    and learn entries.

    It lives beside the widget's JUCE bases; the widget hands it itself as a component and as
    the broadcaster of its action messages.
*/
class WidgetBase
{
public:
    /** The menu ids of one widget kind. */
    struct MenuIds
    {
        int lock, unlock, lockAll, unlockAll, learn, stopLearning, removeLearned;
    };

    static constexpr MenuIds knobAndSwitchIds { 1, 2, 3, 4, 5, 6, 7 };
    static constexpr MenuIds boxIds { 5, 6, 7, 8, 9, 10, 11 };
    static constexpr int editValueId = 8;

    WidgetBase (juce::Component& owner, juce::ActionBroadcaster& messages, MenuIds ids);
    virtual ~WidgetBase();

    /** Fills contextMenu from the flags. */
    virtual void buildContextMenu() = 0;

    /** Acts on a chosen menu id; ids the widget does not know do nothing. */
    virtual void handleContextMenuResult (int id) = 0;

    /** Marks the widget locked or unlocked. */
    virtual void setLocked (bool shouldBeLocked) = 0;

    /** The modifiers for a mouse press, swapped when leftHanded is set. */
    juce::ModifierKeys pressModifiers() const;

    /** Shows contextMenu at the mouse; a choice other than dismissal reaches
        handleContextMenuResult while the widget still exists. An item height of 0 keeps JUCE's. */
    void showContextMenu (int standardItemHeight);

    /** The lock entries: "Lock" or "Unlock" with its padlock, a separator, "Lock All", "Unlock All". */
    void addLockEntries (juce::PopupMenu& menu) const;

    /** The learn entries for the current learn state. */
    juce::PopupMenu makeLearnMenu() const;

    /** The switch's menu layout, shared with the box: lock entries flat unless learnable. */
    void buildSwitchStyleMenu();

    /** Handles the lock and learn ids; true when the id was one of them. */
    bool handleSharedResult (int id);

    /** Puts the padlock beside the widget in its parent (or inside it without one). */
    void placeLockIcon (bool alwaysOnTop);

    /** The padlock shows exactly while the widget is visible, lockable and locked. */
    void updateLockIconVisibility();

    juce::RangedAudioParameter* parameter = nullptr;
    bool lockable = false, locked = false;
    bool learnable = false;
    int learnState = 0;
    int learnedController = -1;
    bool removeLearnedRequested = false;
    bool leftHanded = false;
    int menuOnGrandparent = 0;

    juce::PopupMenu contextMenu;
    juce::ImageComponent lockIcon;
    juce::Image lockPicture;

protected:
    juce::Component& owner;
    juce::ActionBroadcaster& messages;
    const MenuIds menuIds;
};
} // namespace wexel
