#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "foundation/GlobalSettings.h"
#include "foundation/WebAddresses.h"

#include <array>

class QuelvoAudioProcessor;

/** The main window's options menu: every setting that is not a parameter.

    Rebuilt from the current state every time it opens, so each tick shows that moment; every
    item carries its own action. The plug-in's own settings are saved at once through the
    processor; the settings every plug-in of the maker shares are written at once into the
    maker-wide file through the window's settings store, which is reloaded before each write so
    that another instance's changes survive. Message thread only.
*/
class OptionsMenu
{
public:
    /** What the menu changes in the window around it. */
    struct Window
    {
        juce::Component* editor = nullptr; // resized by the GUI size items
        std::function<void (bool)> setLeftHanded; // every knob and switch takes the flag
        std::function<void (bool)> setAccelerated; // attaches (true) or detaches OpenGL
        std::function<void()> applyBrightnessContrast; // overlay, then the pictures re-tinted
        std::function<void()> showAbout;
        juce::String webPage { WebAddresses::makerSite }; // the maker's page
    };

    OptionsMenu (QuelvoAudioProcessor& processor, GlobalSettings& windowSettings, Window window);

    /** Clears the menu and fills it from the current state. Reads the maker-wide file once. */
    void build (juce::PopupMenu& menu);

    struct Adjustment
    {
        const char* label;
        float value;
    };

    static constexpr std::array<int, 10> tailBlockSizes { 0, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192 };
    static constexpr std::array<Adjustment, 13> adjustments { {
        { "-30%", -0.3f },
        { "-25%", -0.25f },
        { "-20%", -0.2f },
        { "-15%", -0.15f },
        { "-10%", -0.1f },
        { "-5%", -0.05f },
        { "0%", 0.0f },
        { "+5%", 0.05f },
        { "+10%", 0.1f },
        { "+15%", 0.15f },
        { "+20%", 0.2f },
        { "+25%", 0.25f },
        { "+30%", 0.3f },
    } };
    static constexpr std::array<double, 3> guiSizes { 0.75, 1.0, 1.25 };

    /** Whether GUI size item index is ticked at a scale: [0.5, 0.99), [0.99, 1.01], (1.01, 2.0]. */
    static bool isGuiSizeTicked (int index, double scale);

    // The labels.
    static constexpr const char* tailBlockSizeMenu = "Convolution Tail Block Size";
    static constexpr const char* automatic = "Auto";
    static constexpr const char* caseSound = "Case Sound";
    static constexpr const char* transferMenu = "Copy & Paste";
    static constexpr const char* copyItem = "Copy Settings";
    static constexpr const char* pasteItem = "Paste Settings";
    static constexpr const char* notificationsItem = "Notifications";
    static constexpr const char* leftHandedItem = "Left-Handed Mouse";
    static constexpr const char* acceleratedItem = "OpenGL Acceleration";
    static constexpr const char* picturesMenu = "Pictures";
    static constexpr const char* brightnessMenu = "Brightness";
    static constexpr const char* contrastMenu = "Contrast";
    static constexpr const char* resetItem = "Reset";
    static constexpr const char* guiSizeMenu = "GUI Size";
    static constexpr std::array<const char*, 3> guiSizeItems { "75%", "100%", "125%" };
    static constexpr const char* webPageItem = "Visit Nemrith";
    static constexpr const char* aboutItem = "About Quelvo";

private:
    void setTailBlockSize (int size);
    void setBrightnessContrast (float brightness, float contrast);
    void setGuiSize (double scale);
    void writeSharedFlag (const char* key, bool value);

    QuelvoAudioProcessor& processor;
    GlobalSettings& settings;
    Window window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionsMenu)
};

/** Has the shared store re-tint the pictures with the processor's brightness and contrast, then
    runs whenDone on the message thread while the window still exists. The re-tint thread only
    posts the call and never waits for the message thread, which may itself be waiting for a
    re-tint another instance asked for. */
void retintPictures (QuelvoAudioProcessor& processor, juce::Component& window, std::function<void()> whenDone);
