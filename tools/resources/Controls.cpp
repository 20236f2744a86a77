// The knob film strips, the pitch and drive-indicator strips and every switch picture.
#include "Drawing.h"
#include "Glyphs.h"

namespace maker
{
namespace
{
using namespace look;

// Angles run clockwise from twelve o'clock in radians, so the travel goes from -135 to +135
// degrees: 270 degrees in all, with the gap at the bottom.
constexpr float startAngle = -0.75f * juce::MathConstants<float>::pi;
constexpr float endAngle = 0.75f * juce::MathConstants<float>::pi;

// Sine gives x and the negated cosine gives y because y grows downwards: angle 0 is the top and a
// quarter turn gives { c.x + r, c.y }. JUCE's addCentredArc measures angles the same way, which is
// what makes ticks, arc and pointer line up.
juce::Point<float> onCircle (juce::Point<float> c, float r, float angle)
{
    return { c.x + r * std::sin (angle), c.y - r * std::cos (angle) };
}

/** One knob frame: a fixed scale with a lit value arc, and the knob turned to the value. */
void drawKnob (juce::Graphics& g, float s, float value)
{
    const juce::Point<float> c (s * 0.5f, s * 0.5f);
    // The value is expected in 0..1 and is not clamped here. 0 points to -135 degrees, 0.5
    // straight up and 1 to +135 degrees.
    const auto angle = startAngle + value * (endAngle - startAngle);

    // Scale ticks, longer at the ends and the middle.
    for (int i = 0; i <= 10; ++i)
    {
        const auto a = startAngle + (float) i / 10.0f * (endAngle - startAngle);
        const auto major = i % 5 == 0;
        g.setColour (ink.withAlpha (major ? 0.85f : 0.55f));
        g.drawLine ({ onCircle (c, s * (major ? 0.44f : 0.455f), a), onCircle (c, s * 0.49f, a) }, std::max (1.0f, s * (major ? 0.014f : 0.01f)));
    }

    // The value track: dark groove, lit from the start to the value.
    const auto arcRadius = s * 0.405f;
    juce::Path track;
    track.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    strokeGlyph (g, track, s * 0.034f, juce::Colour (0xff3a3631).withAlpha (0.75f));

    // At zero there is no arc to light, so the first frame keeps the whole groove dark instead of
    // stroking a path without length.
    if (value > 0.0f)
    {
        juce::Path lit;
        lit.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
        // The halo is stroked first and wider (0.06 of the size against 0.024), so the solid amber
        // line lies on top of it.
        g.setColour (amber.withAlpha (0.25f));
        g.strokePath (lit, juce::PathStrokeType (s * 0.06f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        strokeGlyph (g, lit, s * 0.024f, amber);
    }

    // The knob: a knurled dark skirt with a silver cap.
    const auto radius = s * 0.33f;
    juce::Path body;
    body.addEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c));
    softShadow (g, body, { 0.0f, s * 0.03f }, s * 0.04f, 0.55f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff45474b), c.x, c.y - radius, juce::Colour (0xff0e0e0f), c.x, c.y + radius, false));
    g.fillPath (body);

    // The 72 ridges stand 5 degrees apart and are counted from the pointer's angle, so the
    // knurling turns with the knob. Their lightness depends on the final angle on screen, so the
    // highlight stays about 34 degrees left of the top in each frame.
    for (int i = 0; i < 72; ++i)
    {
        const auto a = angle + (float) i / 72.0f * juce::MathConstants<float>::twoPi;
        const auto lightness = 0.5f + 0.5f * std::cos (a + 0.6f); // the ridges facing the light shine
        g.setColour (juce::Colours::white.withAlpha (0.04f + 0.1f * lightness));
        // The ridges stop at 0.985 of the radius, inside the outline. The width has a floor for
        // small knobs: at size 116 the factor gives just under 0.7.
        g.drawLine ({ onCircle (c, radius * 0.84f, a), onCircle (c, radius * 0.985f, a) }, std::max (0.7f, s * 0.006f));
    }

    g.setColour (controlEdge);
    g.drawEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c), std::max (1.0f, s * 0.008f));

    // The amber index on the skirt.
    g.setColour (amber);
    g.drawLine ({ onCircle (c, radius * 0.8f, angle), onCircle (c, radius * 0.97f, angle) }, s * 0.022f);

    // The cap covers the skirt out to 0.74 of the radius. The index line starts at 0.8 and stays
    // visible, while the pointer ends at 0.66 and has to be drawn after the cap.
    silverDisc (g, c, radius * 0.74f);

    // The pointer groove across the cap.
    juce::Path pointer;
    pointer.startNewSubPath (onCircle (c, radius * 0.12f, angle));
    pointer.lineTo (onCircle (c, radius * 0.66f, angle));
    strokeGlyph (g, pointer, s * 0.03f, juce::Colour (0xff161617));
    // A thin light line repeats the pointer, moved down in screen coordinates rather than along
    // the turned knob, so the light seems to come from the same side at each angle.
    juce::Path edge;
    edge.startNewSubPath (onCircle (c, radius * 0.12f, angle).translated (0.0f, s * 0.008f));
    edge.lineTo (onCircle (c, radius * 0.66f, angle).translated (0.0f, s * 0.008f));
    strokeGlyph (g, edge, s * 0.008f, juce::Colours::white.withAlpha (0.4f));
}

// Stacks square frames from top to bottom, frame i starting at y = i * size. The callback draws in
// the frame's own coordinates, from 0 to size, and is called before this returns, so it may
// capture locals by reference.
juce::Image filmStrip (int size, int frames, const std::function<void (juce::Graphics&, int)>& drawFrame)
{
    auto strip = newImage (size, size * frames);
    juce::Graphics g (strip);
    for (int i = 0; i < frames; ++i)
    {
        // Restores origin and clip at the end of each pass. setOrigin is relative to the current
        // origin, so without this the offsets would add up: with size 46, frame 2 would land at
        // 138 instead of 92.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin ({ 0, i * size });
        // The clip is set after the origin because it is given in the frame's coordinates. It
        // keeps shadows and glows from spilling into the neighbouring frames.
        g.reduceClipRegion (0, 0, size, size);
        drawFrame (g, i);
    }
    return strip;
}

// 129 frames make 128 steps, so the values 0, 0.5 (frame 64) and 1 are all hit exactly. The
// divisor must stay one less than the frame count. A size of 188 gives a strip 24252 pixels high.
juce::Image knobStrip (int size)
{
    return filmStrip (size, 129, [size] (juce::Graphics& g, int i)
                      { drawKnob (g, (float) size, (float) i / 128.0f); });
}

/** The drive-level indicator: a lamp whose brightness follows the frame in even steps, as the
    eye sees it on the panel (the mean brightness of the lens and its bezel). The lamp's light is not linear in its level (the lens saturates
    early), so each frame's level is found by bisection on the measured brightness. */
juce::Image driveIndicator()
{
    // The lamp radius of 9.5 used below puts the glow's edge at 9.5 * 2.4 = 22.8, just inside the
    // 23 pixels from the centre to the frame's edge.
    constexpr int size = 46, frames = 41;
    const auto drawLamp = [] (juce::Graphics& g, float level) { // Small enough that the glow fades out inside the frame.
        lamp (g, { 23.0f, 23.0f }, 9.5f, level, juce::Colour (0xffff6a24));
    };
    // Measures one level by drawing the lamp on an opaque panel-coloured image, so translucent
    // glow pixels count as they look on that background. The strip itself is drawn on
    // transparency.
    const auto brightnessAt = [&drawLamp] (float level)
    {
        auto image = newImage (size, size, true);
        {
            juce::Graphics g (image);
            g.fillAll (panelDark);
            drawLamp (g, level);
        }
        // The lens and its bezel, where the light is.
        double sum = 0.0;
        // The circle of radius 12 lies wholly inside the 46 pixel image, so the count is never
        // zero when it divides the sum.
        int count = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if ((x - 23) * (x - 23) + (y - 23) * (y - 23) <= 12 * 12)
                {
                    sum += image.getPixelAt (x, y).getPerceivedBrightness();
                    ++count;
                }
        return sum / count;
    };

    // The two ends of the brightness range; the frames' targets are spread evenly between them.
    const auto darkest = brightnessAt (0.0f), brightest = brightnessAt (1.0f);
    std::vector<float> levels;
    for (int i = 0; i < frames; ++i)
    {
        // Multiplying by i before dividing keeps this in floating point. Frame 20 of 0..40 aims
        // exactly halfway between darkest and brightest.
        const auto target = darkest + (brightest - darkest) * i / (frames - 1);
        float low = 0.0f, high = 1.0f;
        // Each step halves the interval, so 24 steps leave about 6e-8 of the 0..1 range. This
        // relies on brightness rising with level. Each step renders the lamp once, 984 times over
        // the 41 frames, so a larger frame or more frames cost build time directly.
        for (int step = 0; step < 24; ++step)
        {
            // The conditional below selects the variable to assign, not a value. If level 0.5 is
            // still too dark, low becomes 0.5 and the next try is 0.75; otherwise high becomes 0.5
            // and the next try is 0.25.
            const auto middle = 0.5f * (low + high);
            (brightnessAt (middle) < target ? low : high) = middle;
        }
        // The ends are pinned because bisection only comes close to them. A tiny level above zero
        // would still make lamp() draw its glow, while exactly 0 skips it.
        levels.push_back (i == 0 ? 0.0f : i == frames - 1 ? 1.0f
                                                          : 0.5f * (low + high));
    }

    return filmStrip (size, frames, [&] (juce::Graphics& g, int i)
                      { drawLamp (g, levels[(size_t) i]); });
}

/** A slide switch: a cap in a slot at one of several stops; lit slots show the active side. */
void drawSlide (juce::Graphics& g, juce::Rectangle<float> area, int stops, int stop, bool lit, juce::Colour light = amber)
{
    // For an area 40 high the slot is 13.6 high, and a corner of half that height gives it round
    // ends.
    const auto slot = area.reduced (area.getWidth() * 0.08f, area.getHeight() * 0.33f);
    recess (g, slot, slot.getHeight() * 0.5f);

    // A light with zero alpha leaves the slot dark even when lit is set, which gives callers a way
    // to ask for an unlit off side.
    if (lit && ! light.isTransparent())
    {
        // The fill scales the light's own alpha, so 0.55 becomes about 0.47. The glow replaces
        // that alpha with 0.25 whatever the light brings.
        g.setColour (light.withMultipliedAlpha (0.85f));
        g.fillRoundedRectangle (slot.reduced (2.5f), slot.getHeight() * 0.4f);
        glow (g, slot.getCentre(), slot.getWidth() * 0.55f, light, 0.25f);
    }

    // Stop dots appear only with three or more stops, which also keeps stops - 1 from being zero
    // in the division below.
    for (int i = 0; i < stops && stops > 2; ++i)
    {
        const auto x = slot.getX() + slot.getHeight() * 0.5f + (slot.getWidth() - slot.getHeight()) * (float) i / (float) (stops - 1);
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.fillEllipse (juce::Rectangle<float> (3.0f, 3.0f).withCentre ({ x, slot.getCentreY() }));
    }

    // The cap's width comes from the area's height, and 2 pixels stay free at each end. For the
    // pitch switch (102 by 40 at x = 2) the cap is 31.2 wide, travel is 66.8, and stops 0, 1 and 2
    // put its left edge at 4, 37.4 and 70.8. A stop must lie in 0..stops - 1.
    const auto capW = area.getHeight() * 0.78f, capH = area.getHeight() * 0.86f;
    const auto travel = area.getWidth() - capW - 4.0f;
    const auto capX = area.getX() + 2.0f + travel * (float) stop / (float) std::max (1, stops - 1);
    const auto cap = juce::Rectangle<float> (capX, area.getCentreY() - capH * 0.5f, capW, capH);

    juce::Path capPath;
    capPath.addRoundedRectangle (cap, 4.0f);
    softShadow (g, capPath, { 0.0f, 2.0f }, 3.0f, 0.6f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff0efeb), 0.0f, cap.getY(), juce::Colour (0xff8f8e8a), 0.0f, cap.getBottom(), false));
    g.fillPath (capPath);
    for (int i = -2; i <= 2; ++i)
    {
        const auto x = cap.getCentreX() + (float) i * cap.getWidth() * 0.14f;
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.drawLine (x, cap.getY() + cap.getHeight() * 0.25f, x, cap.getBottom() - cap.getHeight() * 0.25f, 1.2f);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.drawLine (x + 1.0f, cap.getY() + cap.getHeight() * 0.25f, x + 1.0f, cap.getBottom() - cap.getHeight() * 0.25f, 0.8f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (cap, 4.0f, 1.0f);
}

// Does what filmStrip does, but for frames that are not square: three of 106 by 44, hence the
// height of 132.
juce::Image pitchStrip()
{
    auto strip = newImage (106, 132);
    juce::Graphics g (strip);
    for (int i = 0; i < 3; ++i)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin ({ 0, i * 44 });
        g.reduceClipRegion (0, 0, 106, 44);
        drawSlide (g, { 2.0f, 2.0f, 102.0f, 40.0f }, 3, i, false);
    }
    return strip;
}

// The slot is lit in both states; offLight only matters when the switch is off.
juce::Image smallSwitch (bool on, juce::Colour offLight)
{
    auto image = newImage (78, 44);
    juce::Graphics g (image);
    drawSlide (g, { 2.0f, 2.0f, 74.0f, 40.0f }, 2, on ? 1 : 0, true, on ? amber : offLight);
    return image;
}

/** A round push button with a light ring and a glyph. */
juce::Image tripSwitch (bool on, const juce::Path& glyph)
{
    auto image = newImage (40, 40);
    juce::Graphics g (image);
    const juce::Point<float> c (20.0f, 20.0f);

    // The glow comes first, so the button of radius 17 covers its middle and only the rim out to
    // 20 shows.
    if (on)
        glow (g, c, 20.0f, amber, 0.45f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6f6f6c), 20.0f, 3.0f, juce::Colour (0xff141415), 20.0f, 37.0f, false));
    g.fillEllipse (3.0f, 3.0f, 34.0f, 34.0f);
    g.setColour (on ? amber : juce::Colour (0xff3b3128));
    g.drawEllipse (6.0f, 6.0f, 28.0f, 28.0f, 2.2f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (on ? 0xff2a2b2e : 0xff3a3c40), 20.0f, 8.0f, juce::Colour (0xff131415), 20.0f, 32.0f, false));
    g.fillEllipse (8.0f, 8.0f, 24.0f, 24.0f);
    strokeGlyph (g, glyphs::fitted (glyph, { 12.0f, 12.0f, 16.0f, 16.0f }), 2.0f, on ? amber : iconIdle);
    return image;
}

/** A square push button with a lamp above it; on buttons sit pressed with the lamp lit. */
juce::Image largeSwitch (bool on, const juce::Path& glyph)
{
    auto image = newImage (80, 88);
    juce::Graphics g (image);
    lamp (g, { 40.0f, 14.0f }, 6.5f, on ? 1.0f : 0.0f);
    // The pressed face sits 2 pixels lower. The glyph's box is derived from the face, so it moves
    // along.
    const auto face = juce::Rectangle<float> (12.0f, on ? 33.0f : 31.0f, 56.0f, 50.0f);
    buttonFace (g, face, 7.0f, on);
    strokeGlyph (g, glyphs::fitted (glyph, face.reduced (13.0f, 10.0f)), 2.6f, on ? amber : iconIdle);
    return image;
}

/** An enamel plaque on the instrument: glyph, count marks and a lamp. */
juce::Image chainSwitch (bool on, const juce::Path& glyph, int marks)
{
    auto image = newImage (72, 84);
    juce::Graphics g (image);
    const auto plate = juce::Rectangle<float> (5.0f, 4.0f, 62.0f, 76.0f);

    juce::Path platePath;
    platePath.addRoundedRectangle (plate, 9.0f);
    softShadow (g, platePath, { 0.0f, 2.5f }, 3.5f, 0.7f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd8d6d0), 0.0f, plate.getY(), juce::Colour (0xff77766f), 0.0f, plate.getBottom(), false));
    g.fillPath (platePath);

    const auto enamel = plate.reduced (4.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (on ? 0xff2d2a26 : 0xff2a2b2d), 0.0f, enamel.getY(),
                                             juce::Colour (0xff101112), 0.0f, enamel.getBottom(), false));
    g.fillRoundedRectangle (enamel, 6.0f);
    if (on)
        glow (g, { 36.0f, 32.0f }, 30.0f, amber, 0.22f);

    strokeGlyph (g, glyphs::fitted (glyph, { 16.0f, 12.0f, 40.0f, 40.0f }), 3.0f, on ? amber : iconIdle);

    for (int i = 0; i < marks; ++i)
    {
        // Centres the marks on x = 36 with 8 pixels between them: one lands on 36, two on 32 and
        // 40. With zero marks the loop does not run.
        const auto x = 36.0f + ((float) i - (float) (marks - 1) * 0.5f) * 8.0f;
        g.setColour (on ? amber : iconIdle);
        g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre ({ x, 55.0f }));
    }

    lamp (g, { 36.0f, 68.0f }, 4.5f, on ? 1.0f : 0.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (enamel.reduced (0.5f), 6.0f, 1.0f);
    return image;
}
} // namespace

void makeControls (Output& out)
{
    out.png ("knob_big.png", knobStrip (188));
    out.png ("knob_middle.png", knobStrip (174));
    out.png ("knob_small.png", knobStrip (116));
    out.png ("pitch_switch.png", pitchStrip());
    out.png ("drive_indicator.png", driveIndicator());

    // These are made outside the loop below because one "on" picture goes with two different "off"
    // pictures.
    out.png ("small_switch_on.png", smallSwitch (true, amber));
    // "Dynamic" off is the low set, not silence: its slot keeps a cool light.
    out.png ("dynamic_off.png", smallSwitch (false, juce::Colour (0xff8fb3c9).withAlpha (0.55f)));
    out.png ("howl_off.png", smallSwitch (false, juce::Colour (0x00000000)));

    for (bool on : { false, true })
    {
        // This has to be a juce::String: the names below are joined to it with +, which two plain
        // literals don't support.
        const juce::String state = on ? "_on.png" : "_off.png";
        out.png ("trip_sync" + state, tripSwitch (on, glyphs::clock()));
        out.png ("trip_enable" + state, tripSwitch (on, glyphs::power()));
        out.png ("mono_enable" + state, largeSwitch (on, glyphs::mono()));
        out.png ("stereo_enable" + state, largeSwitch (on, glyphs::stereo()));
        out.png ("resonate_enable" + state, largeSwitch (on, glyphs::resonate()));
        out.png ("soft_clip" + state, largeSwitch (on, glyphs::softClip()));
        out.png ("chain1" + state, chainSwitch (on, glyphs::chainLinks(), 1));
        out.png ("chain2" + state, chainSwitch (on, glyphs::chainLinks(), 2));
        out.png ("pillow" + state, chainSwitch (on, glyphs::pillow(), 0));
    }
}
} // namespace maker
