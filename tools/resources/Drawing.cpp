/*
 * Paints the shared parts of the control pictures with plain fills, strokes and gradients on
 * whatever graphics context the caller passes. Depth comes from the order of painting: shadows and
 * light edges go down first and the bodies then cover most of them. The functions keep no state of
 * their own, but they leave the context's colour or gradient changed, so a caller must set its own
 * fill again afterwards. lamp() builds on glow(), and buttonFace() on softShadow().
 */
#include "Drawing.h"

namespace maker::look
{
void softShadow (juce::Graphics& g, const juce::Path& shape, juce::Point<float> offset, float radius, float alpha)
{
    // Layers from wide and faint to tight and darker approximate a blur.
    const int layers = 8;
    // Each layer has an eighth of the alpha, and the overlap builds up the dark core. With alpha
    // 0.55 the core reaches about 0.43, not 0.55, because translucent layers do not simply add.
    for (int i = layers; i >= 1; --i)
    {
        const auto grow = radius * (float) i / (float) layers;
        auto bounds = shape.getBounds();
        // A shape without width or height would cause a division by zero in the scale below, so it
        // gets no shadow.
        if (bounds.isEmpty())
            return;
        auto p = shape;
        // Scales about the shape's centre so that its bounds grow by the same distance on each
        // side: 100 wide with a grow of 8 gives a factor of 1.16. The offset is applied after the
        // scale and so is not enlarged.
        p.applyTransform (juce::AffineTransform::scale ((bounds.getWidth() + 2.0f * grow) / bounds.getWidth(),
                                                        (bounds.getHeight() + 2.0f * grow) / bounds.getHeight(),
                                                        bounds.getCentreX(), bounds.getCentreY())
                              .translated (offset));
        g.setColour (juce::Colours::black.withAlpha (alpha / (float) layers));
        g.fillPath (p);
    }
}

void silverDisc (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    const auto area = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff4f3ef), centre.x, centre.y - radius,
                                             juce::Colour (0xff8e8d8a), centre.x, centre.y + radius, false));
    g.fillEllipse (area);

    // Turned rings catch the light unevenly.
    for (float r = radius * 0.96f; r > radius * 0.12f; r -= std::max (0.8f, radius * 0.035f))
    {
        // The fractional part of a multiple of the radius serves as a repeatable irregular
        // pattern. It depends on nothing but the radius, so the rings do not flicker between the
        // frames of a knob strip.
        const auto shade = std::fmod (r * 7.31f, 1.0f);
        g.setColour ((shade > 0.5f ? juce::Colours::white : juce::Colours::black).withAlpha (0.05f));
        g.drawEllipse (juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (centre), std::max (0.6f, radius * 0.012f));
    }

    // A soft sheen on the upper left.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.45f), centre.x - radius * 0.35f, centre.y - radius * 0.45f,
                                             juce::Colours::white.withAlpha (0.0f), centre.x - radius * 0.35f + radius * 0.7f, centre.y, true));
    // The sheen fades out about 0.83 of the radius from its own off-centre middle. Filling the
    // disc's area keeps it from reaching past the edge.
    g.fillEllipse (area);

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawEllipse (area.reduced (0.5f), std::max (1.0f, radius * 0.03f));
}

// The second gradient point sets the radius at which the light ends. It has the same colour with
// zero alpha, so the glow fades without shifting towards another hue. The colour's own alpha is
// replaced.
void glow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float alpha)
{
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (alpha), centre.x, centre.y,
                                             colour.withAlpha (0.0f), centre.x + radius, centre.y, true));
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

// The radius is that of the lens alone: the bezel reaches 1.3 times as far and the glow 2.4 times,
// which matters when placing a lamp near an image's edge.
void lamp (juce::Graphics& g, juce::Point<float> centre, float radius, float level, juce::Colour lit)
{
    const auto bezel = juce::Rectangle<float> (radius * 2.6f, radius * 2.6f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6d6d6b), centre.x, bezel.getY(),
                                             juce::Colour (0xff151516), centre.x, bezel.getBottom(), false));
    g.fillEllipse (bezel);

    const auto lens = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    // The level acts several times, on this mix, the brightening, the glow and the highlight, so
    // the light seen is not proportional to it.
    const auto colour = unlit.interpolatedWith (lit, level);
    g.setGradientFill (juce::ColourGradient (colour.brighter (0.6f * level + 0.1f), centre.x - radius * 0.3f, centre.y - radius * 0.3f,
                                             colour.darker (0.6f), centre.x + radius, centre.y + radius, true));
    g.fillEllipse (lens);

    // Painted over lens and bezel, so a lit lamp brightens its own bezel too.
    if (level > 0.0f)
        glow (g, centre, radius * 2.4f, lit, 0.55f * level);

    g.setColour (juce::Colours::white.withAlpha (0.35f + 0.3f * level));
    g.fillEllipse (juce::Rectangle<float> (radius * 0.7f, radius * 0.45f).withCentre (centre.translated (-radius * 0.25f, -radius * 0.45f)));
}

void recess (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    // The light lip is laid down first, 1.5 lower and 0.5 larger. The slot then covers it except
    // for about 2 pixels at the bottom and a hairline at the sides.
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.fillRoundedRectangle (area.translated (0.0f, 1.5f).expanded (0.5f), corner);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0b0b0c), 0.0f, area.getY(),
                                             juce::Colour (0xff26272a), 0.0f, area.getBottom(), false));
    g.fillRoundedRectangle (area, corner);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

// Draws the face exactly where the area says; the caller shifts the area if a pressed button
// should sit lower. A pressed face casts no shadow.
void buttonFace (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool pressed)
{
    juce::Path face;
    face.addRoundedRectangle (area, corner);
    if (! pressed)
        softShadow (g, face, { 0.0f, area.getHeight() * 0.06f }, area.getHeight() * 0.08f, 0.5f);

    const auto top = pressed ? juce::Colour (0xff232427) : juce::Colour (0xff3c3e42);
    const auto bottom = pressed ? juce::Colour (0xff141516) : juce::Colour (0xff18191b);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, area.getY(), bottom, 0.0f, area.getBottom(), false));
    g.fillPath (face);

    g.setColour (juce::Colours::white.withAlpha (pressed ? 0.06f : 0.16f));
    g.drawRoundedRectangle (area.reduced (1.0f), corner, 1.2f);
    g.setColour (controlEdge);
    g.drawRoundedRectangle (area, corner, 1.0f);
}

void strokeGlyph (juce::Graphics& g, const juce::Path& p, float width, juce::Colour colour)
{
    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace maker::look
