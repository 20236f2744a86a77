// The window's background panel and the eight instrument pictures.
#include "Drawing.h"

namespace maker
{
namespace
{
using namespace look;

/** Fine film-like grain, so that large gradients do not band and surfaces look real. */
void addGrain (juce::Image& image, juce::int64 seed, int strength)
{
    juce::Random random (seed);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            auto c = data.getPixelColour (x, y);
            const auto d = random.nextInt (2 * strength + 1) - strength;
            auto channel = [d] (juce::uint8 v)
            { return (juce::uint8) juce::jlimit (0, 255, (int) v + d); };
            data.setPixelColour (x, y, juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha()));
        }
}

void screw (juce::Graphics& g, juce::Point<float> c, float r, float slotAngle)
{
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.fillEllipse (juce::Rectangle<float> (r * 2.0f + 1.0f, r * 2.0f + 1.0f).withCentre (c.translated (0.3f, 0.5f)));
    silverDisc (g, c, r);
    const juce::Point<float> d (std::cos (slotAngle) * r * 0.75f, std::sin (slotAngle) * r * 0.75f);
    g.setColour (juce::Colour (0xff2b2b2b));
    g.drawLine ({ c - d, c + d }, r * 0.28f);
}

/** A shallow engraved field of the panel: a touch darker, its upper edge in shadow. */
void field (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (0xff000000).withAlpha (0.045f));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.drawRoundedRectangle (area, 5.0f, 0.6f);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawRoundedRectangle (area.translated (0.0f, 0.8f).expanded (0.4f), 5.0f, 0.5f);
}

juce::Image background()
{
    auto image = newImage (1266, 1360, true);
    {
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (panelLight.brighter (0.05f), 0.0f, 0.0f, panelDark, 0.0f, 1360.0f, false));
        g.fillAll();

        // Brushed metal: every pixel row a little lighter or darker than its neighbours.
        juce::Random random (4401);
        for (int y = 0; y < 1360; ++y)
        {
            const auto v = random.nextFloat();
            g.setColour ((v > 0.5f ? juce::Colours::white : juce::Colours::black).withAlpha (0.02f + 0.035f * std::abs (v - 0.5f)));
            g.fillRect (0, y, 1266, 1);
        }

        // Everything else in the window's own units.
        g.addTransform (juce::AffineTransform::scale (2.0f));

        // The top bar is a separate, slightly lighter strip.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), 0.0f, 0.0f, juce::Colours::white.withAlpha (0.0f), 0.0f, 47.0f, false));
        g.fillRect (0.0f, 0.0f, 633.0f, 47.0f);
        g.setColour (juce::Colours::black.withAlpha (0.28f));
        g.fillRect (0.0f, 46.5f, 633.0f, 0.7f);
        g.setColour (juce::Colours::white.withAlpha (0.75f));
        g.fillRect (0.0f, 47.2f, 633.0f, 0.6f);

        // The sections of the right column and of the bottom row.
        field (g, { 436.0f, 53.0f, 193.0f, 193.0f });
        field (g, { 436.0f, 255.0f, 193.0f, 229.0f });
        field (g, { 4.0f, 492.0f, 423.0f, 184.0f });
        field (g, { 436.0f, 492.0f, 193.0f, 184.0f });

        // The picture sits in a well.
        const juce::Rectangle<float> well (4.0f, 50.0f, 423.0f, 435.0f);
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.drawRoundedRectangle (well.expanded (2.0f).translated (0.0f, 0.6f), 3.0f, 0.8f);
        g.setColour (juce::Colour (0xff17181a));
        g.fillRoundedRectangle (well.expanded (1.5f), 3.0f);

        const float screws[][2] = { { 443.0f, 61.0f }, { 622.0f, 61.0f }, { 443.0f, 263.0f }, { 622.0f, 263.0f }, { 11.0f, 499.0f }, { 420.0f, 499.0f }, { 443.0f, 499.0f }, { 622.0f, 499.0f } };
        for (size_t i = 0; i < std::size (screws); ++i)
            screw (g, { screws[i][0], screws[i][1] }, 3.2f, 0.4f + 0.9f * (float) i);
    }
    addGrain (image, 4402, 2);
    return image;
}

//==============================================================================
// The instrument: a wooden resonator box on a dark stage, with its two chains and the pillow.

void woodGrain (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour base, juce::int64 seed, bool vertical)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.toNearestInt());
    g.setGradientFill (juce::ColourGradient (base.brighter (0.25f), area.getX(), area.getY(), base.darker (0.35f), area.getRight(), area.getBottom(), false));
    g.fillRect (area);

    juce::Random random (seed);
    const auto across = vertical ? area.getWidth() : area.getHeight();
    const auto along = vertical ? area.getHeight() : area.getWidth();
    for (int i = 0; i < (int) across / 3; ++i)
    {
        const auto offset = random.nextFloat() * across;
        const auto waviness = 2.0f + 6.0f * random.nextFloat();
        const auto period = 120.0f + 260.0f * random.nextFloat();
        const auto phase = random.nextFloat() * 6.28f;
        juce::Path line;
        for (float t = 0.0f; t <= along; t += 6.0f)
        {
            const auto d = offset + waviness * std::sin (t / period * 6.28f + phase) + 3.0f * std::sin (t / 37.0f + phase * 2.0f);
            const auto p = vertical ? juce::Point<float> (area.getX() + d, area.getY() + t) : juce::Point<float> (area.getX() + t, area.getY() + d);
            if (t == 0.0f)
                line.startNewSubPath (p);
            else
                line.lineTo (p);
        }
        const auto dark = random.nextFloat() < 0.7f;
        g.setColour ((dark ? juce::Colour (0xff2a1408) : juce::Colour (0xffffe0b0)).withAlpha (0.05f + 0.12f * random.nextFloat()));
        g.strokePath (line, juce::PathStrokeType (0.8f + 2.5f * random.nextFloat()));
    }
}

void metalStroke (juce::Graphics& g, const juce::Path& p, float width)
{
    g.setColour (juce::Colour (0xff111111));
    g.strokePath (p, juce::PathStrokeType (width + 2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colour (0xff8d8f92));
    g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colour (0xffe9ebee).withAlpha (0.85f));
    g.strokePath (p, juce::PathStrokeType (width * 0.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (-width * 0.22f, -width * 0.25f));
}

/** A chain of steel links along a path, alternately seen face-on and edge-on. */
void chain (juce::Graphics& g, const juce::Path& route)
{
    // Its shadow on the box first.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.strokePath (route, juce::PathStrokeType (18.0f), juce::AffineTransform::translation (9.0f, 12.0f));

    const auto length = route.getLength();
    const float linkLength = 40.0f, spacing = 28.0f;
    int index = 0;
    for (float d = 0.0f; d <= length; d += spacing, ++index)
    {
        const auto p = route.getPointAlongPath (d);
        const auto q = route.getPointAlongPath (std::min (length, d + 1.0f));
        const auto angle = (d + 1.0f <= length) ? std::atan2 (q.y - p.y, q.x - p.x) : 0.0f;

        juce::Path link;
        if (index % 2 == 0)
            link.addRoundedRectangle (-linkLength * 0.5f, -11.0f, linkLength, 22.0f, 11.0f);
        else
            link.addRoundedRectangle (-linkLength * 0.5f, -3.5f, linkLength, 7.0f, 3.5f);
        link.applyTransform (juce::AffineTransform::rotation (angle).translated (p));
        metalStroke (g, link, index % 2 == 0 ? 5.5f : 4.5f);
    }
}

void hook (juce::Graphics& g, juce::Point<float> p)
{
    juce::Path h;
    h.addCentredArc (p.x, p.y + 8.0f, 9.0f, 9.0f, 0.0f, -2.2f, 2.6f, true);
    g.setColour (juce::Colour (0xff3a2a10));
    g.strokePath (h, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colour (0xffc9a14e));
    g.strokePath (h, juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colour (0xffc9a14e));
    g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (p.translated (0.0f, -4.0f)));
}

/** A chain from a hook at from, bending towards via, to its end (hooked too when hookedAtEnd). */
void hangChain (juce::Graphics& g, juce::Point<float> from, juce::Point<float> via, juce::Point<float> to, bool hookedAtEnd)
{
    juce::Path route;
    route.startNewSubPath (from);
    route.quadraticTo (via, to);
    chain (g, route);
    hook (g, from.translated (0.0f, -14.0f));
    if (hookedAtEnd)
        hook (g, to.translated (0.0f, -14.0f));
}

/** A wine-red cushion leaning against the front of the box. */
void pillow (juce::Graphics& g)
{
    juce::Path shape;
    shape.startNewSubPath (232.0f, 612.0f);
    shape.cubicTo (330.0f, 580.0f, 520.0f, 575.0f, 628.0f, 598.0f);
    shape.cubicTo (660.0f, 660.0f, 662.0f, 748.0f, 640.0f, 810.0f);
    shape.cubicTo (520.0f, 838.0f, 330.0f, 840.0f, 215.0f, 818.0f);
    shape.cubicTo (195.0f, 750.0f, 200.0f, 670.0f, 232.0f, 612.0f);
    shape.closeSubPath();

    softShadow (g, shape, { 10.0f, 18.0f }, 22.0f, 0.75f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffa53a48), 300.0f, 600.0f, juce::Colour (0xff4a1219), 620.0f, 830.0f, false));
    g.fillPath (shape);

    // Puffed up in the middle, pulled in at the tuft.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.28f), 360.0f, 660.0f, juce::Colours::white.withAlpha (0.0f), 520.0f, 760.0f, true));
    g.fillPath (shape);

    juce::Path seam = shape;
    seam.applyTransform (juce::AffineTransform::scale (0.9f, 0.84f, 430.0f, 712.0f));
    juce::Path dashed;
    const float dashes[] = { 7.0f, 6.0f };
    juce::PathStrokeType (2.0f).createDashedStroke (dashed, seam, dashes, 2);
    g.setColour (juce::Colour (0xffe7b5b9).withAlpha (0.55f));
    g.fillPath (dashed);

    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.3f), 430.0f, 712.0f, juce::Colours::black.withAlpha (0.0f), 500.0f, 712.0f, true));
    g.fillEllipse (juce::Rectangle<float> (140.0f, 140.0f).withCentre ({ 430.0f, 712.0f }));
    g.setColour (juce::Colour (0xff5e1821));
    g.fillEllipse (juce::Rectangle<float> (16.0f, 14.0f).withCentre ({ 430.0f, 712.0f }));
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.fillEllipse (juce::Rectangle<float> (6.0f, 4.0f).withCentre ({ 427.0f, 708.0f }));
}

juce::Image instrumentBase()
{
    auto image = newImage (846, 870, true);
    juce::Graphics g (image);

    // The stage: a warm dark backdrop over a floor.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4038), 423.0f, 360.0f, juce::Colour (0xff100e0d), 0.0f, 0.0f, true));
    g.fillAll();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2d2723), 0.0f, 700.0f, juce::Colour (0xff0e0c0b), 0.0f, 870.0f, false));
    g.fillRect (0.0f, 700.0f, 846.0f, 170.0f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRect (0.0f, 699.0f, 846.0f, 2.0f);

    // The box's shadow on the floor.
    juce::Path floorShadow;
    floorShadow.addEllipse (150.0f, 730.0f, 640.0f, 70.0f);
    softShadow (g, floorShadow, { 0.0f, 0.0f }, 30.0f, 0.85f);

    const juce::Rectangle<float> front (190.0f, 200.0f, 466.0f, 560.0f);
    const float depthX = 70.0f, depthY = -60.0f;

    juce::Path top;
    top.startNewSubPath (front.getTopLeft());
    top.lineTo (front.getTopRight());
    top.lineTo (front.getRight() + depthX, front.getY() + depthY);
    top.lineTo (front.getX() + depthX, front.getY() + depthY);
    top.closeSubPath();

    juce::Path side;
    side.startNewSubPath (front.getTopRight());
    side.lineTo (front.getRight() + depthX, front.getY() + depthY);
    side.lineTo (front.getRight() + depthX, front.getBottom() + depthY);
    side.lineTo (front.getBottomRight());
    side.closeSubPath();

    const juce::Colour wood (0xff9b6234);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (top);
        woodGrain (g, top.getBounds(), wood.brighter (0.35f), 5101, false);
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (side);
        woodGrain (g, side.getBounds(), wood.darker (0.55f), 5102, true);
    }
    woodGrain (g, front, wood, 5103, true);

    // The front board sits in a darker hardwood frame.
    const auto board = front.reduced (26.0f);
    g.setColour (juce::Colour (0xff3b1f0c).withAlpha (0.45f));
    g.drawRect (front, 26.0f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawRect (board.expanded (1.0f), 2.0f);
    g.setColour (juce::Colour (0xffffd9a8).withAlpha (0.3f));
    g.drawRect (board.expanded (3.0f).translated (1.0f, 1.0f), 1.0f);

    // Light from the upper left.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), front.getX(), front.getY(),
                                             juce::Colours::black.withAlpha (0.3f), front.getRight(), front.getBottom(), false));
    g.fillRect (front);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (top, juce::PathStrokeType (1.5f));
    g.strokePath (side, juce::PathStrokeType (1.5f));
    g.drawRect (front, 1.5f);

    // The sound hole with its rosette.
    const juce::Point<float> hole (423.0f, 420.0f);
    for (int ring = 0; ring < 3; ++ring)
    {
        const auto r = 118.0f - (float) ring * 7.0f;
        g.setColour (ring % 2 == 0 ? juce::Colour (0xff2a160a).withAlpha (0.7f) : juce::Colour (0xffe2c08c).withAlpha (0.6f));
        g.drawEllipse (juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (hole), 3.0f);
    }
    const auto holeArea = juce::Rectangle<float> (190.0f, 190.0f).withCentre (hole);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1d120b), hole.x + 30.0f, hole.y + 40.0f, juce::Colour (0xff030202), hole.x - 95.0f, hole.y - 95.0f, true));
    g.fillEllipse (holeArea);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.8f), hole.x, hole.y - 95.0f, juce::Colours::black.withAlpha (0.0f), hole.x, hole.y - 40.0f, false));
    g.fillEllipse (holeArea);
    g.setColour (juce::Colour (0xffd7ae78).withAlpha (0.55f));
    g.drawEllipse (holeArea.expanded (1.5f), 2.0f);

    // Brass corner guards.
    for (auto corner : { front.getTopLeft(), front.getTopRight(), front.getBottomLeft(), front.getBottomRight() })
    {
        const auto sx = corner.x < front.getCentreX() ? 1.0f : -1.0f;
        const auto sy = corner.y < front.getCentreY() ? 1.0f : -1.0f;
        juce::Path guard;
        guard.startNewSubPath (corner);
        guard.lineTo (corner.x + sx * 40.0f, corner.y);
        guard.quadraticTo (corner.x + sx * 12.0f, corner.y + sy * 12.0f, corner.x, corner.y + sy * 40.0f);
        guard.closeSubPath();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe9c97a), corner.x, corner.y, juce::Colour (0xff7a5a1e), corner.x + sx * 30.0f, corner.y + sy * 30.0f, false));
        g.fillPath (guard);
        g.setColour (juce::Colour (0xff3a2a10));
        g.strokePath (guard, juce::PathStrokeType (1.2f));
        g.setColour (juce::Colour (0xff5b4416));
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ corner.x + sx * 12.0f, corner.y + sy * 12.0f }));
    }

    return image;
}

juce::Image instrument (const juce::Image& base, bool chain1, bool chain2, bool withPillow, int index)
{
    auto image = base.createCopy();
    {
        juce::Graphics g (image);

        // Chain 2 hangs down the right side from one hook; chain 1 sags across the front between two.
        if (chain2)
            hangChain (g, { 620.0f, 236.0f }, { 650.0f, 520.0f }, { 612.0f, 790.0f }, false);
        if (chain1)
            hangChain (g, { 232.0f, 248.0f }, { 410.0f, 650.0f }, { 588.0f, 262.0f }, true);

        if (withPillow)
            pillow (g);

        // A soft vignette, as through a lens.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.0f), 423.0f, 450.0f, juce::Colours::black.withAlpha (0.5f), 0.0f, 0.0f, true));
        g.fillAll();
    }
    addGrain (image, 5200 + index, 3);
    return image;
}
} // namespace

void makePanels (Output& out)
{
    out.png ("background.png", background());

    const auto base = instrumentBase();
    // The picture index: chain 1, chain 2 and pillow as the editor numbers the combinations.
    const bool combos[8][3] = { { false, false, false }, { true, false, false }, { false, true, false }, { false, false, true }, { true, true, false }, { true, false, true }, { false, true, true }, { true, true, true } };
    for (int i = 0; i < 8; ++i)
        out.jpeg ("instrument" + juce::String (i) + ".jpg", instrument (base, combos[i][0], combos[i][1], combos[i][2], i), 0.9f);
}
} // namespace maker
