/*
 * Builds each symbol as an unfilled path in unit coordinates, with y growing downwards, and
 * fitted() then places it in a control's pixel box. Stroking comes after fitting, so line widths
 * are given in pixels and do not scale with the symbol.
 */
#pragma once

#include "Maker.h"

/** Line drawings for the control faces, each in a unit box (0..1), to be stroked. */
namespace maker::glyphs
{
// Scales first and then moves: in a box at (12, 12) of 16 by 16, the unit centre lands on (20,
// 20). A box that is not square stretches the drawing. The path is taken by value, so the caller's
// own stays as it was.
inline juce::Path fitted (juce::Path p, juce::Rectangle<float> area)
{
    p.applyTransform (juce::AffineTransform::scale (area.getWidth(), area.getHeight()).translated (area.getPosition()));
    return p;
}

inline juce::Path mono()
{
    juce::Path p;
    p.addEllipse (0.28f, 0.28f, 0.44f, 0.44f);
    return p;
}

inline juce::Path stereo()
{
    juce::Path p;
    p.addEllipse (0.12f, 0.3f, 0.42f, 0.42f);
    p.addEllipse (0.46f, 0.3f, 0.42f, 0.42f);
    return p;
}

inline juce::Path resonate()
{
    juce::Path p;
    p.addEllipse (0.43f, 0.43f, 0.14f, 0.14f);
    // Angles are clockwise from the top, so each radius gets one arc on the right and one on the
    // left. The final true starts a new sub-path; without it a line would join the arcs.
    for (auto r : { 0.22f, 0.38f })
    {
        p.addCentredArc (0.5f, 0.5f, r, r, 0.0f, juce::degreesToRadians (40.0f), juce::degreesToRadians (140.0f), true);
        p.addCentredArc (0.5f, 0.5f, r, r, 0.0f, juce::degreesToRadians (220.0f), juce::degreesToRadians (320.0f), true);
    }
    return p;
}

inline juce::Path softClip()
{
    juce::Path p;
    p.startNewSubPath (0.05f, 0.5f);
    for (int i = 1; i <= 60; ++i)
    {
        const auto x = (float) i / 60.0f;
        const auto s = std::sin (x * juce::MathConstants<float>::twoPi);
        // Dividing by tanh (2.6) brings the flattened peaks back to full height: at x = 0.25 the
        // curve reaches exactly 0.5 - 0.32 = 0.18.
        p.lineTo (0.05f + 0.9f * x, 0.5f - 0.32f * std::tanh (2.6f * s) / std::tanh (2.6f));
    }
    return p;
}

inline juce::Path chainLinks()
{
    juce::Path p;
    p.addRoundedRectangle (0.08f, 0.36f, 0.5f, 0.28f, 0.14f);
    p.addRoundedRectangle (0.42f, 0.36f, 0.5f, 0.28f, 0.14f);
    // The negative angle turns the overlapping links anticlockwise on screen, by about 34 degrees,
    // so the right end rises.
    p.applyTransform (juce::AffineTransform::rotation (-0.6f, 0.5f, 0.5f));
    return p;
}

inline juce::Path pillow()
{
    juce::Path p;
    p.startNewSubPath (0.1f, 0.24f);
    p.quadraticTo (0.5f, 0.34f, 0.9f, 0.24f);
    p.quadraticTo (0.8f, 0.5f, 0.9f, 0.76f);
    p.quadraticTo (0.5f, 0.66f, 0.1f, 0.76f);
    p.quadraticTo (0.2f, 0.5f, 0.1f, 0.24f);
    p.closeSubPath();
    p.addEllipse (0.46f, 0.46f, 0.08f, 0.08f);
    return p;
}

inline juce::Path power()
{
    juce::Path p;
    // Runs clockwise from 35 to 325 degrees, leaving a 70 degree gap at the top for the upright
    // bar.
    p.addCentredArc (0.5f, 0.54f, 0.32f, 0.32f, 0.0f, juce::degreesToRadians (35.0f), juce::degreesToRadians (325.0f), true);
    p.startNewSubPath (0.5f, 0.1f);
    p.lineTo (0.5f, 0.5f);
    return p;
}

inline juce::Path clock()
{
    juce::Path p;
    p.addEllipse (0.14f, 0.14f, 0.72f, 0.72f);
    p.startNewSubPath (0.5f, 0.26f);
    p.lineTo (0.5f, 0.5f);
    p.lineTo (0.68f, 0.6f);
    return p;
}
} // namespace maker::glyphs
