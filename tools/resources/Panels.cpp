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

/** Smooth value noise on a unit grid, from a hash of the grid points: 0..1. */
double valueNoise (double x, double y, juce::uint32 seed)
{
    const auto hash = [seed] (juce::int64 ix, juce::int64 iy)
    {
        auto h = (juce::uint32) (ix * 374761393 + iy * 668265263) ^ (seed * 2246822519u);
        h = (h ^ (h >> 13)) * 1274126177u;
        return (double) ((h ^ (h >> 16)) & 0xffffff) / 16777216.0;
    };
    const auto fx = std::floor (x), fy = std::floor (y);
    const auto tx = x - fx, ty = y - fy;
    const auto sx = tx * tx * (3.0 - 2.0 * tx), sy = ty * ty * (3.0 - 2.0 * ty);
    const auto ix = (juce::int64) fx, iy = (juce::int64) fy;
    const auto top = hash (ix, iy) + (hash (ix + 1, iy) - hash (ix, iy)) * sx;
    const auto bottom = hash (ix, iy + 1) + (hash (ix + 1, iy + 1) - hash (ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

/** Four octaves of value noise: -0.5..0.5 around its middle. */
double turbulence (double x, double y, juce::uint32 seed)
{
    double sum = 0.0, weight = 0.5;
    for (int octave = 0; octave < 4; ++octave, weight *= 0.5, x *= 2.03, y *= 2.03)
        sum += weight * (valueNoise (x, y, seed + (juce::uint32) octave) - 0.5);
    return sum;
}

/** A flat-sawn board, grain running down the picture: the growth rings cut into arches, each
    with its light early wood and dark late wood, the fibres and pores along the grain and the
    slow changes of colour across a plank. */
juce::Image woodTexture (int width, int height, juce::Colour base, juce::uint32 seed, float ringSpacing, bool arches = true)
{
    auto image = newImage (width, height, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const auto early = base.brighter (0.2f), late = base.darker (0.8f).withMultipliedSaturation (1.2f);
    const auto heart = (double) width * (0.3 + 0.4 * valueNoise (0.5, 0.5, seed));

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto u = (double) x, v = (double) y;
            // The rings bend around knots and wander with the tree's growth.
            const auto warp = 40.0 * turbulence (u * 0.004, v * 0.0012, seed) + 6.0 * turbulence (u * 0.03, v * 0.006, seed + 11);
            const auto across = u - heart + warp;
            const auto arch = arches ? 0.9 * std::pow (std::max (0.0, (double) height * 1.2 - v), 1.3) : 0.0;
            // Some years grew more than others: the rings' widths wander.
            const auto distance = std::sqrt (across * across + arch);
            const auto ring = distance / ringSpacing + 1.5 * turbulence (distance * 0.02, 0.5, seed + 53);
            const auto t = ring - std::floor (ring);
            const auto strength = 0.55 + 0.9 * valueNoise (std::floor (ring) * 0.7, 0.5, seed + 61);
            const auto lateWood = strength * std::pow (juce::jlimit (0.0, 1.0, (t - 0.6) / 0.35), 2.0) * (t < 0.96 ? 1.0 : (1.0 - t) / 0.04);

            const auto fibres = valueNoise (u * 0.9, v * 0.03, seed + 23) - 0.5;
            const auto pores = valueNoise (u * 0.45, v * 0.06, seed + 31) > 0.86 ? 0.12 : 0.0;
            const auto figure = turbulence (u * 0.006, v * 0.003, seed + 41);

            auto colour = early.interpolatedWith (late, (float) juce::jlimit (0.0, 1.0, 0.45 * lateWood + pores + 0.08 * fibres));
            colour = colour.withMultipliedBrightness ((float) juce::jlimit (0.0, 2.0, 1.0 + 0.12 * fibres + 0.45 * figure));
            pixels.setPixelColour (x, y, colour);
        }
    return image;
}

/** Draws the board texture into a face of the box: the picture's rectangle lands on the
    parallelogram origin, origin + right, origin + down. */
void woodFace (juce::Graphics& g, const juce::Image& texture, juce::Point<float> origin, juce::Point<float> right, juce::Point<float> down, float brightness)
{
    juce::Path face;
    face.startNewSubPath (origin);
    face.lineTo (origin + right);
    face.lineTo (origin + right + down);
    face.lineTo (origin + down);
    face.closeSubPath();

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (face);
    const auto w = (float) texture.getWidth(), h = (float) texture.getHeight();
    g.setOpacity (1.0f); // images are drawn with the current colour's opacity
    g.drawImageTransformed (texture, juce::AffineTransform::fromTargetPoints (0.0f, 0.0f, origin.x, origin.y, w, 0.0f, origin.x + right.x, origin.y + right.y, 0.0f, h, origin.x + down.x, origin.y + down.y));
    g.setColour (brightness < 1.0f ? juce::Colours::black.withAlpha (1.0f - brightness) : juce::Colours::white.withAlpha (brightness - 1.0f));
    g.fillPath (face);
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

/** One face of the cushion: its corners joined by edges that bulge outwards by the given amount,
    as the stuffing pushes the cover out between the seams. */
juce::Path puffedFace (std::initializer_list<juce::Point<float>> corners, float bulge)
{
    const std::vector<juce::Point<float>> c (corners);
    juce::Point<float> centre;
    for (auto p : c)
        centre += p / (float) c.size();

    juce::Path face;
    face.startNewSubPath (c[0]);
    for (size_t i = 0; i < c.size(); ++i)
    {
        const auto from = c[i], to = c[(i + 1) % c.size()];
        const auto middle = (from + to) * 0.5f;
        auto outwards = middle - centre;
        outwards /= std::max (1.0f, outwards.getDistanceFromOrigin());
        const auto control = middle + outwards * bulge;
        face.quadraticTo (control, to);
    }
    face.closeSubPath();
    return face;
}

/** A wine-red velvet cushion leaning against the front of the box, seen like the box from the
    front left and above: its front, its top and its right side, puffed up, piped along the
    seams and pulled in at a buttoned tuft. */
void pillow (juce::Graphics& g)
{
    // The box recedes by (70, -60) over its depth; the cushion is about half as deep.
    const juce::Point<float> depth (34.0f, -29.0f);
    const juce::Point<float> fl (214.0f, 634.0f), fr (606.0f, 622.0f), br (620.0f, 836.0f), bl (200.0f, 844.0f);

    const auto front = puffedFace ({ fl, fr, br, bl }, 26.0f);
    const auto top = puffedFace ({ fl, fr, fr + depth, fl + depth }, 11.0f);
    const auto side = puffedFace ({ fr, fr + depth, br + depth, br }, 11.0f);
    juce::Path whole;
    whole.addPath (top);
    whole.addPath (side);
    whole.addPath (front);

    // Its shadow on the floor and against the box behind it.
    softShadow (g, whole, { 16.0f, 10.0f }, 24.0f, 0.8f);

    const juce::Colour velvet (0xff8e2a37), deep (0xff3e0d15);
    g.setGradientFill (juce::ColourGradient (velvet.brighter (0.35f), fl.x + 40.0f, fl.y - 30.0f, velvet, fr.x, fr.y, false));
    g.fillPath (top);
    g.setGradientFill (juce::ColourGradient (velvet.darker (0.5f), fr.x, fr.y, deep.darker (0.4f), br.x + depth.x, br.y, false));
    g.fillPath (side);
    g.setGradientFill (juce::ColourGradient (velvet.brighter (0.1f), fl.x, fl.y, deep, br.x, br.y, false));
    g.fillPath (front);

    const juce::Point<float> tuft ((fl.x + fr.x + br.x + bl.x) * 0.25f + 6.0f, (fl.y + fr.y + br.y + bl.y) * 0.25f + 4.0f);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (front);

        // Velvet: the pile catches the light where the cushion swells towards it.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffc7cf).withAlpha (0.38f), tuft.x - 110.0f, tuft.y - 70.0f,
                                                 juce::Colours::transparentWhite, tuft.x + 60.0f, tuft.y + 40.0f, true));
        g.fillPath (front);
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, tuft.x, tuft.y - 40.0f,
                                                 juce::Colours::black.withAlpha (0.45f), tuft.x + 120.0f, br.y, false));
        g.fillPath (front);

        // Rounded towards the seams: the cover turns away from the light near its edges.
        for (auto width = 100.0f; width > 4.0f; width -= 6.0f)
        {
            g.setColour (juce::Colours::black.withAlpha (0.022f));
            g.strokePath (front, juce::PathStrokeType (width));
        }

        // The tuft pulls the cover into soft creases towards its button.
        for (auto corner : { fl, fr, br, bl })
        {
            juce::Path crease;
            const auto from = tuft + (corner - tuft) * 0.42f;
            crease.startNewSubPath (from);
            crease.quadraticTo (tuft + (corner - tuft) * 0.2f + juce::Point<float> (0.0f, 6.0f), tuft);
            for (auto width : { 16.0f, 10.0f, 5.0f })
            {
                g.setColour (juce::Colours::black.withAlpha (0.1f));
                g.strokePath (crease, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
            g.setColour (juce::Colour (0xffffc7cf).withAlpha (0.1f));
            g.strokePath (crease, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), juce::AffineTransform::translation (-6.0f, -6.0f));
        }
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.4f), tuft.x, tuft.y,
                                                 juce::Colours::transparentBlack, tuft.x + 60.0f, tuft.y, true));
        g.fillEllipse (juce::Rectangle<float> (120.0f, 96.0f).withCentre (tuft));

        // The pile's fine texture.
        juce::Random random (5301);
        for (int i = 0; i < 2600; ++i)
        {
            const auto x = bl.x + random.nextFloat() * (fr.x - bl.x + 20.0f), y = fr.y + random.nextFloat() * (bl.y - fr.y);
            g.setColour ((random.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (0.05f + 0.05f * random.nextFloat()));
            g.fillRect (x, y, 1.0f + 2.0f * random.nextFloat(), 1.0f);
        }
    }

    // A covered button on the tuft, lit from the upper left.
    const auto button = juce::Rectangle<float> (20.0f, 17.0f).withCentre (tuft);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (button.translated (2.0f, 3.0f).expanded (2.0f));
    g.setGradientFill (juce::ColourGradient (velvet.brighter (0.5f), button.getX(), button.getY(), deep, button.getRight(), button.getBottom(), false));
    g.fillEllipse (button);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.fillEllipse (juce::Rectangle<float> (7.0f, 4.0f).withCentre (tuft.translated (-3.0f, -4.0f)));

    // Piping along the seams where the faces meet: a cord, dark below, bright on its crown.
    for (const auto* seam : { &front, &top, &side })
    {
        g.setColour (deep.darker (0.5f).withAlpha (0.9f));
        g.strokePath (*seam, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (velvet.brighter (0.25f));
        g.strokePath (*seam, juce::PathStrokeType (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (juce::Colour (0xffffd0d6).withAlpha (0.45f));
        g.strokePath (*seam, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), juce::AffineTransform::translation (-0.8f, -0.8f));
    }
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

    // Walnut-toned boards; the top catches the light, the side is in shade.
    const juce::Colour wood (0xff8e5128);
    woodFace (g, woodTexture (120, 466, wood.brighter (0.1f), 5101, 9.0f), { front.getX() + depthX, front.getY() + depthY }, { front.getWidth(), 0.0f }, { -depthX, -depthY }, 1.12f);
    woodFace (g, woodTexture (90, 560, wood, 5102, 11.0f), front.getTopRight(), { depthX, depthY }, { 0.0f, front.getHeight() }, 0.45f);
    woodFace (g, woodTexture ((int) front.getWidth(), (int) front.getHeight(), wood, 5103, 13.0f), front.getTopLeft(), { front.getWidth(), 0.0f }, { 0.0f, front.getHeight() }, 1.0f);

    // The front board sits in a frame of darker hardwood, mitred at the corners, its grain
    // running along each piece, with a bevel that catches the light on its upper edges.
    const auto frameWidth = 26.0f;
    const auto board = front.reduced (frameWidth);
    const auto frameWood = woodTexture (40, 600, wood.darker (0.6f), 5104, 5.0f, false);
    {
        const auto tl = front.getTopLeft(), tr = front.getTopRight(), bl = front.getBottomLeft(), br = front.getBottomRight();
        const auto itl = board.getTopLeft(), itr = board.getTopRight(), ibl = board.getBottomLeft(), ibr = board.getBottomRight();
        const juce::Point<float> pieces[4][4] = { { tl, tr, itr, itl }, { bl, br, ibr, ibl }, { tl, bl, ibl, itl }, { tr, br, ibr, itr } };
        const float light[4] = { 1.18f, 0.72f, 1.05f, 0.85f };
        for (int i = 0; i < 4; ++i)
        {
            juce::Path piece;
            piece.startNewSubPath (pieces[i][0]);
            for (int k = 1; k < 4; ++k)
                piece.lineTo (pieces[i][k]);
            piece.closeSubPath();

            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (piece);
            const auto along = pieces[i][1] - pieces[i][0];
            const auto length = along.getDistanceFromOrigin();
            const auto unit = along / length;
            const juce::Point<float> normal (-unit.y, unit.x);
            const auto start = pieces[i][0] - unit * 20.0f;
            // The grain runs down the texture: turn it to run along the piece.
            g.setOpacity (1.0f);
            g.drawImageTransformed (frameWood, juce::AffineTransform::fromTargetPoints (0.0f, 0.0f, start.x - normal.x * 40.0f, start.y - normal.y * 40.0f,
                                                                                        40.0f, 0.0f, start.x + normal.x * 40.0f, start.y + normal.y * 40.0f,
                                                                                        0.0f, 600.0f, start.x - normal.x * 40.0f + unit.x * 600.0f, start.y - normal.y * 40.0f + unit.y * 600.0f));
            g.setColour (light[i] < 1.0f ? juce::Colours::black.withAlpha (1.0f - light[i]) : juce::Colours::white.withAlpha (light[i] - 1.0f));
            g.fillPath (piece);
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.strokePath (piece, juce::PathStrokeType (1.0f));
        }
    }
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRect (board.expanded (1.0f), 2.0f);
    g.setColour (juce::Colour (0xffffd9a8).withAlpha (0.25f));
    g.drawRect (board.expanded (3.0f).translated (1.0f, 1.0f), 1.0f);

    // Light from the upper left, and the varnish's sheen across the board.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.14f), front.getX(), front.getY(),
                                             juce::Colours::black.withAlpha (0.32f), front.getRight(), front.getBottom(), false));
    g.fillRect (front);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (board.toNearestInt());
        juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.0f), board.getX(), board.getY() + 60.0f,
                                    juce::Colours::white.withAlpha (0.0f), board.getX() + 260.0f, board.getBottom(), false);
        sheen.addColour (0.45, juce::Colours::white.withAlpha (0.0f));
        sheen.addColour (0.55, juce::Colour (0xfffff1dc).withAlpha (0.13f));
        sheen.addColour (0.65, juce::Colours::white.withAlpha (0.0f));
        g.setGradientFill (sheen);
        g.fillRect (board);
    }
    // The top's front edge is rounded over and catches the light.
    g.setColour (juce::Colour (0xffffe3bd).withAlpha (0.35f));
    g.drawLine (front.getX() + 2.0f, front.getY() + 1.0f, front.getRight() - 2.0f, front.getY() + 1.0f, 2.0f);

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
