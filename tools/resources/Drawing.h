#pragma once

#include "Maker.h"

/** The shared visual language of the pictures: a warm light instrument panel, near-black
    controls with silver caps, and one amber light for everything that is on. */
namespace maker::look
{
const juce::Colour panelLight { 0xffdcd8cf };
const juce::Colour panelDark { 0xffc7c2b6 };
const juce::Colour ink { 0xff232526 };
const juce::Colour controlBody { 0xff1d1e20 };
const juce::Colour controlEdge { 0xff0c0c0d };
const juce::Colour amber { 0xffffa42e };
const juce::Colour amberDeep { 0xffd9661a };
const juce::Colour unlit { 0xff4a3b2c };
const juce::Colour iconIdle { 0xff9c9d9e };
const juce::Colour iconPressed { 0xfff2f2f2 };

inline juce::Image newImage (int w, int h, bool opaque = false)
{
    return juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

/** A soft shadow under a shape: the shape blurred by drawing it repeatedly, slightly grown. */
void softShadow (juce::Graphics& g, const juce::Path& shape, juce::Point<float> offset, float radius, float alpha);

/** A silver cap lit from above: a vertical gradient with a fine ring texture. */
void silverDisc (juce::Graphics& g, juce::Point<float> centre, float radius);

/** A round light with its bezel; level 0 is unlit, 1 fully lit. */
void lamp (juce::Graphics& g, juce::Point<float> centre, float radius, float level, juce::Colour lit = amber);

/** A glow around a point, for lit parts. */
void glow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float alpha);

/** A dark recessed slot with an inner shadow. */
void recess (juce::Graphics& g, juce::Rectangle<float> area, float corner);

/** A raised dark button face with an edge highlight; pressed faces sit lower and darker. */
void buttonFace (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool pressed);

/** A rounded stroke of a path in one colour. */
void strokeGlyph (juce::Graphics& g, const juce::Path& p, float width, juce::Colour colour);
} // namespace maker::look
