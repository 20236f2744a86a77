/*
 * Puts a plug-in's editor on an X11 screen and captures what is drawn there. screenshot runs the
 * whole path: it writes the settings, loads and prepares the module, shows the editor, reads the
 * pixels back and takes everything down again, with the other functions as its steps. The settings
 * must be on disk before the module loads, and the editor must be gone before its plug-in is.
 * Waiting means pumping JUCE's message loop, so the calls belong on the message thread.
 */
#include "EditorHosting.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Hosting.h"
#include "foundation/SettingsKeys.h"

namespace quelvo::host
{
void writeScratchSettings (const juce::File& home, bool openGL, double scale)
{
    const auto folder = home.getChildFile ("Documents/Nemrith/Settings");
    folder.createDirectory();

    juce::XmlElement maker ("NEMRITH_GLOBAL_SETTINGS");
    maker.setAttribute (SettingsKeys::newsGate, 0);
    maker.setAttribute (SettingsKeys::accelerateGui, openGL ? 1 : 0);
    folder.getChildFile ("Nemrith.qvs").replaceWithText (maker.toString());

    juce::XmlElement own ("Quelvo_GLOBAL_SETTINGS");
    own.setAttribute (SettingsKeys::windowSize, scale);
    folder.getChildFile ("Quelvo.qvs").replaceWithText (own.toString());
}

void runMessages (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    if (editor == nullptr)
        return;

    editor->setVisible (false);
    editor->removeFromDesktop();
    runMessages (100);
    editor.reset();
    // Messages posted by the deletion itself get their turn here, before the caller goes on to
    // release the plug-in.
    runMessages (20);
}

void showAndRun (juce::Component& window, int x, int y, int ms)
{
    // The position comes first so that the native window is created in its place instead of being
    // moved there.
    window.setTopLeftPosition (x, y);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    window.toFront (false);
    runMessages (ms);
}

juce::Image grabScreen (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr || area.isEmpty())
        return {};

    juce::Image image;
    // The area has to lie wholly on the screen: X answers a rectangle past the root window's edge
    // with an error and no data, and if the error handler returns, the result stays a null image.
    if (auto* x = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                             (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < area.getHeight(); ++row)
            for (int column = 0; column < area.getWidth(); ++column)
            {
                // The shifts expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so
                // 0x336699 gives 51, 102, 153.
                const auto pixel = XGetPixel (x, column, row);
                out.setPixelColour (column, row, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
            }
        XDestroyImage (x);
    }

    XCloseDisplay (display);
    return image;
}

juce::String screenshot (const juce::File& module, const juce::File& png, double scale, bool openGL, const juce::File& scratchHome)
{
    // The module reads its scale and options from the settings under HOME.
    if (juce::File::getSpecialLocation (juce::File::userHomeDirectory) != scratchHome)
        return "not running in the scratch home " + scratchHome.getFullPathName();

    writeScratchSettings (scratchHome, openGL, scale);

    juce::String error;
    {
        auto loaded = loadPlugin (module, formatOf (module));
        if (loaded.instance == nullptr)
        {
            error = loaded.error;
        }
        else
        {
            auto& plugin = *loaded.instance;
            plugin.enableAllBuses();
            plugin.setPlayConfigDetails (2, 2, 44100.0, 512);
            plugin.prepareToPlay (44100.0, 512);
            settle (plugin, 512); // the impulse responses loaded, so no loading bar shows

            // This pointer owns the editor, which refers to the plug-in and so must be deleted
            // while loaded still holds it.
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
            if (editor == nullptr)
            {
                error = "the module has no editor";
            }
            else
            {
                showAndRun (*editor, 0, 0, 1500);
                const auto shot = grabScreen (editor->getScreenBounds());
                // A FileOutputStream on an existing file appends to it, so an old picture has to
                // go first.
                png.deleteFile();
                juce::FileOutputStream out (png);
                if (! shot.isValid() || ! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (shot, out))
                    error = "could not write " + png.getFullPathName();
                closeEditor (editor);
            }
            plugin.releaseResources();
        }
    }

    return error;
}
} // namespace quelvo::host
