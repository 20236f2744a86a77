// The top-bar icons (drawn light on the bar's dark panels) and the padlock of locked controls.
#include "Drawing.h"
#include "Glyphs.h"

namespace maker
{
namespace
{
using namespace look;

using Painter = std::function<void (juce::Graphics&, juce::Colour)>;

// The painter works in the image's own pixels and nothing scales its coordinates, so w and h have
// to match the canvas it was drawn for. pressedColour tints both the glow and the glyph, and has
// no effect when pressed is false.
juce::Image icon (int w, int h, bool pressed, const Painter& paint, juce::Colour pressedColour = iconPressed)
{
    auto image = newImage (w, h);
    juce::Graphics g (image);
    // The glow goes down first so that the glyph lies on top of it. Its size follows the shorter
    // side: 62 x 50 gives 50 * 0.55 = 27.5.
    if (pressed)
        glow (g, { w * 0.5f, h * 0.5f }, (float) juce::jmin (w, h) * 0.55f, pressedColour, 0.18f);
    paint (g, pressed ? pressedColour : iconIdle);
    return image;
}

Painter arrow (bool up)
{
    // up is captured by value, since the returned painter runs long after this call has ended.
    return [up] (juce::Graphics& g, juce::Colour c)
    {
        juce::Path p;
        if (up)
            p.addTriangle (21.0f, 6.0f, 31.0f, 18.0f, 11.0f, 18.0f);
        else
            p.addTriangle (11.0f, 6.0f, 31.0f, 6.0f, 21.0f, 18.0f);
        g.setColour (c);
        g.fillPath (p, {});
        // Stroking the filled outline again rounds its corners and grows the triangle by half the
        // stroke, 0.75 px, on every side.
        g.strokePath (p, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
}

// Drawn for 62 x 50: the outline spans 17 to 45 and 10 to 40, which centres it on (31, 25).
void disk (juce::Graphics& g, juce::Colour c)
{
    juce::Path body;
    body.startNewSubPath (18.0f, 10.0f);
    body.lineTo (39.0f, 10.0f);
    body.lineTo (45.0f, 16.0f);
    body.lineTo (45.0f, 40.0f);
    body.lineTo (17.0f, 40.0f);
    body.lineTo (17.0f, 10.0f);
    body.closeSubPath();
    strokeGlyph (g, body, 2.6f, c);
    g.setColour (c);
    g.fillRoundedRectangle (22.0f, 10.0f, 15.0f, 9.0f, 1.0f);
    g.drawRoundedRectangle (22.0f, 27.0f, 18.0f, 10.0f, 1.5f, 2.0f);
}

void bin (juce::Graphics& g, juce::Colour c)
{
    // Lid, handle, can and ribs are separate open subpaths of one path, so a single stroke gives
    // them all the same width. The can starts at y = 19, 4 px below the lid's line.
    juce::Path p;
    p.startNewSubPath (18.0f, 15.0f);
    p.lineTo (44.0f, 15.0f);
    p.startNewSubPath (27.0f, 15.0f);
    p.lineTo (28.0f, 10.0f);
    p.lineTo (34.0f, 10.0f);
    p.lineTo (35.0f, 15.0f);
    p.startNewSubPath (21.0f, 19.0f);
    p.lineTo (23.0f, 41.0f);
    p.lineTo (39.0f, 41.0f);
    p.lineTo (41.0f, 19.0f);
    for (auto x : { 27.0f, 31.0f, 35.0f })
    {
        p.startNewSubPath (x, 23.0f);
        p.lineTo (x, 37.0f);
    }
    strokeGlyph (g, p, 2.4f, c);
}

void die (juce::Graphics& g, juce::Colour c)
{
    // The pivot is the centre of the face (17 + 14, 11 + 14). Face and pips share this transform,
    // so the pips keep their places on the tilted face.
    const auto t = juce::AffineTransform::rotation (0.2f, 31.0f, 25.0f);
    juce::Path face;
    face.addRoundedRectangle (17.0f, 11.0f, 28.0f, 28.0f, 5.0f);
    g.setColour (c);
    g.strokePath (face, juce::PathStrokeType (2.6f), t);
    const float pips[][2] = { { 24.0f, 18.0f }, { 38.0f, 18.0f }, { 31.0f, 25.0f }, { 24.0f, 32.0f }, { 38.0f, 32.0f } };
    for (auto& pip : pips)
    {
        // A path per pip, because fillPath accepts the transform and fillEllipse does not.
        juce::Path dot;
        dot.addEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ pip[0], pip[1] }));
        g.fillPath (dot, t);
    }
}

void bell (juce::Graphics& g, juce::Colour c)
{
    // Everything mirrors around x = 20. The dome peaks at y = 11.5, so the knob, ending at y = 10,
    // stays a separate dot, as does the clapper 1 px under the rim.
    juce::Path p;
    p.startNewSubPath (9.0f, 28.0f);
    p.quadraticTo (12.0f, 25.0f, 12.0f, 19.0f);
    p.cubicTo (12.0f, 9.0f, 28.0f, 9.0f, 28.0f, 19.0f);
    p.quadraticTo (28.0f, 25.0f, 31.0f, 28.0f);
    p.closeSubPath();
    g.setColour (c);
    g.fillPath (p);
    g.fillEllipse (17.0f, 29.0f, 6.0f, 5.0f);
    g.fillEllipse (18.0f, 6.0f, 4.0f, 4.0f);
}

void gear (juce::Graphics& g, juce::Colour c)
{
    juce::Path p;
    const juce::Point<float> centre (20.0f, 20.0f);
    for (int i = 0; i < 8; ++i)
    {
        juce::Path tooth;
        tooth.addRoundedRectangle (17.0f, 4.5f, 6.0f, 8.0f, 1.5f);
        // Turns the top tooth in steps of 45 degrees. It reaches from 15.5 down to 7.5 px from the
        // centre, well inside the ring's radius of 11.5, so no gap opens between them.
        p.addPath (tooth, juce::AffineTransform::rotation ((float) i * juce::MathConstants<float>::pi / 4.0f, centre.x, centre.y));
    }
    p.addEllipse (8.5f, 8.5f, 23.0f, 23.0f);

    // The hub stays open: the bar's panel shows through it.
    juce::Path outside;
    outside.addRectangle (0.0f, 0.0f, 40.0f, 40.0f);
    outside.addEllipse (15.0f, 15.0f, 10.0f, 10.0f);
    // Even-odd filling counts the hub, which lies inside both shapes, as outside. With non-zero
    // winding it would be filled, as both outlines run the same way.
    outside.setUsingNonZeroWinding (false);

    // Restores the caller's clip region on return.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (outside);
    g.setColour (c);
    g.fillPath (p);
}

void powerIcon (juce::Graphics& g, juce::Colour c)
{
    strokeGlyph (g, glyphs::fitted (glyphs::power(), { 8.0f, 7.0f, 24.0f, 24.0f }), 2.8f, c);
}

/** A closed padlock in warm yellow, for locked controls. */
juce::Image padlock()
{
    auto image = newImage (64, 64);
    juce::Graphics g (image);

    juce::Path shackle;
    shackle.startNewSubPath (20.0f, 30.0f);
    shackle.lineTo (20.0f, 20.0f);
    shackle.cubicTo (20.0f, 6.0f, 44.0f, 6.0f, 44.0f, 20.0f);
    shackle.lineTo (44.0f, 30.0f);
    g.setColour (juce::Colour (0xff3a2c05));
    // The dark stroke is 3 px wider than the one laid over it, leaving a 1.5 px rim that matches
    // the body's. The shackle's ends at y = 30 vanish under the body, which starts at 28 and is
    // painted later.
    g.strokePath (shackle, juce::PathStrokeType (9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff4f1e6), 20.0f, 8.0f, juce::Colour (0xff9d988a), 44.0f, 30.0f, false));
    g.strokePath (shackle, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const juce::Rectangle<float> body (10.0f, 28.0f, 44.0f, 31.0f);
    g.setColour (juce::Colour (0xff4a3604));
    g.fillRoundedRectangle (body.expanded (1.5f), 7.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffe45c), 0.0f, body.getY(), juce::Colour (0xffd99a06), 0.0f, body.getBottom(), false));
    g.fillRoundedRectangle (body, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.fillRoundedRectangle (body.reduced (4.0f, 3.0f).withHeight (6.0f), 3.0f);

    juce::Path keyhole;
    keyhole.addEllipse (28.0f, 38.0f, 8.0f, 8.0f);
    // The points run clockwise like the ellipse, so the overlap is filled; in the opposite order
    // the two windings would cancel and leave a hole there.
    keyhole.addTriangle (32.0f, 41.0f, 35.5f, 52.0f, 28.5f, 52.0f);
    g.setColour (juce::Colour (0xff4a3604));
    g.fillPath (keyhole);
    return image;
}
} // namespace

void makeIcons (Output& out)
{
    struct Entry
    {
        const char* name;
        // The canvas the painter's coordinates are laid out for; change one only together with the
        // other.
        int w, h;
        Painter paint;
        juce::Colour pressedColour;
    };

    const Entry entries[] = {
        { "icon_prev", 42, 24, arrow (true), iconPressed },
        { "icon_next", 42, 24, arrow (false), iconPressed },
        { "icon_save", 62, 50, disk, iconPressed },
        { "icon_delete", 62, 50, bin, iconPressed },
        { "icon_random", 62, 50, die, iconPressed },
        { "icon_notifications", 40, 40, bell, iconPressed },
        { "icon_options", 40, 40, gear, iconPressed },
        // The bypass switch's "on" picture shows the effect running.
        { "icon_bypass", 40, 40, powerIcon, amber },
    };

    for (auto& e : entries)
    {
        out.png (juce::String (e.name) + "_on.png", icon (e.w, e.h, true, e.paint, e.pressedColour));
        out.png (juce::String (e.name) + "_off.png", icon (e.w, e.h, false, e.paint, e.pressedColour));
    }

    // The padlock has a single state, so it skips the _on and _off pair.
    out.png ("padlock.png", padlock());
}
} // namespace maker
