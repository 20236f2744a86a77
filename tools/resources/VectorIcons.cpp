// The SVG icons: the maker's logo, the resize corner, the notification icons, the social-page
// icons and the two padlocks. Each is drawn in exactly #000000, the colour the editor replaces.
#include "Maker.h"

namespace maker
{
namespace
{
juce::String n (float v) { return juce::String (v, 0); }

/** A rounded rectangle outline, clockwise or counter-clockwise (a hole under non-zero filling). */
juce::String roundedRect (float x, float y, float w, float h, float r, bool clockwise = true)
{
    const auto s = clockwise ? " 0 0 1 " : " 0 0 0 ";
    const auto arc = "A " + n (r) + " " + n (r) + s;
    if (clockwise)
        return "M " + n (x + r) + " " + n (y) + " H " + n (x + w - r) + " " + arc + n (x + w) + " " + n (y + r)
               + " V " + n (y + h - r) + " " + arc + n (x + w - r) + " " + n (y + h)
               + " H " + n (x + r) + " " + arc + n (x) + " " + n (y + h - r)
               + " V " + n (y + r) + " " + arc + n (x + r) + " " + n (y) + " Z ";

    return "M " + n (x + r) + " " + n (y) + " " + arc + n (x) + " " + n (y + r)
           + " V " + n (y + h - r) + " " + arc + n (x + r) + " " + n (y + h)
           + " H " + n (x + w - r) + " " + arc + n (x + w) + " " + n (y + h - r)
           + " V " + n (y + r) + " " + arc + n (x + w - r) + " " + n (y)
           + " H " + n (x + r) + " Z ";
}

juce::String circle (float cx, float cy, float r, bool clockwise = true)
{
    const auto s = clockwise ? " 0 1 1 " : " 0 1 0 ";
    const auto arc = "A " + n (r) + " " + n (r) + s;
    return "M " + n (cx - r) + " " + n (cy) + " " + arc + n (cx + r) + " " + n (cy) + " " + arc + n (cx - r) + " " + n (cy) + " Z ";
}

/** A ring whose outer edge is knurled with the given number of flat-topped teeth. */
juce::String knurledRing (float cx, float cy, float outer, float valley, float inner, int teeth)
{
    juce::String d;
    const auto step = juce::MathConstants<float>::twoPi / (float) teeth;
    for (int k = 0; k < teeth; ++k)
        for (auto [fraction, r] : { std::pair<float, float> { 0.0f, valley }, { 0.12f, outer }, { 0.58f, outer }, { 0.7f, valley } })
        {
            const auto a = step * ((float) k + fraction);
            d << (k == 0 && fraction == 0.0f ? "M " : "L ") << n (cx + r * std::sin (a)) << " " << n (cy - r * std::cos (a)) << " ";
        }
    return d + "Z " + circle (cx, cy, inner);
}

/** The knobs' scale: ticks spread over 270 degrees around the bottom gap. */
juce::String knobScale (float cx, float cy, float from, float to, float width, int ticks)
{
    juce::String d;
    for (int k = 0; k < ticks; ++k)
    {
        const auto a = juce::degreesToRadians (-135.0f + 270.0f * (float) k / (float) (ticks - 1));
        const juce::Point<float> along (std::sin (a), -std::cos (a)), across (std::cos (a), std::sin (a));
        const auto outer = (k == 0 || k == ticks - 1 || k == ticks / 2) ? to + 18.0f : to;
        const juce::Point<float> corners[] = { along * from - across * width * 0.5f, along * outer - across * width * 0.5f,
                                               along * outer + across * width * 0.5f, along * from + across * width * 0.5f };
        for (int c = 0; c < 4; ++c)
            d << (c == 0 ? "M " : "L ") << n (cx + corners[c].x) << " " << n (cy + corners[c].y) << " ";
        d << "Z ";
    }
    return d;
}

juce::String svg (int w, int h, const juce::String& pathData, bool evenOdd = false)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\""
           + juce::String (w) + "\" height=\"" + juce::String (h) + "\" viewBox=\"0 0 " + juce::String (w) + " " + juce::String (h) + "\">\n"
           + "  <path fill=\"#000000\"" + (evenOdd ? " fill-rule=\"evenodd\"" : "") + " d=\"" + pathData.trim() + "\"/>\n"
           + "</svg>\n";
}
} // namespace

void makeVectorIcons (Output& out)
{
    // The maker's mark, cut like the plug-in's knobs: a knurled ring with the knobs' scale of
    // eleven ticks inside it, and a cap with its pointer slot and a bold N let into it.
    out.text ("nemrithlogo.svg", svg (1500, 1500, knurledRing (750, 750, 700, 676, 604, 90) + knobScale (750, 750, 486, 566, 22, 11) + circle (750, 750, 440) + "M 735 318 H 765 V 402 H 735 Z " + "M 560 970 L 560 530 L 665 530 L 845 800 L 845 530 L 940 530 L 940 970 L 835 970 L 655 700 L 655 970 Z", true));

    // The resize corner: an L-shaped bar 174 units thick with rounded ends and outer corner.
    out.text ("corner.svg", svg (512, 512, "M 300 125 A 87 87 0 0 1 474 125 L 474 387 A 87 87 0 0 1 387 474 L 125 474 A 87 87 0 0 1 125 300 L 300 300 Z"));

    out.text ("download.svg", svg (512, 512, "M 216 32 H 296 V 256 H 376 L 256 384 L 136 256 H 216 Z M 32 320 H 112 V 432 H 400 V 320 H 480 V 480 H 32 Z"));
    out.text ("mehblank.svg", svg (496, 512, circle (248, 256, 232) + circle (168, 208, 32) + circle (328, 208, 32), true));
    out.text ("newspaper.svg", svg (576, 512,
                                    roundedRect (96, 64, 448, 384, 24) + "M 144 112 H 496 V 176 H 144 Z M 144 224 H 496 V 248 H 144 Z "
                                        + "M 144 288 H 496 V 312 H 144 Z M 144 352 H 400 V 376 H 144 Z "
                                        + roundedRect (24, 160, 48, 288, 20),
                                    true));

    // Social pages: plain glyphs of what each page is for (chat, photos, sky, people, videos).
    out.text ("social_discord.svg", svg (640, 512,
                                         roundedRect (32, 48, 400, 288, 64) + "M 96 320 L 96 432 L 208 320 Z "
                                             + roundedRect (352, 192, 256, 224, 56) + "M 560 400 L 560 480 L 472 400 Z"));
    out.text ("social_instagram.svg", svg (448, 512,
                                           roundedRect (16, 144, 416, 304, 48) + roundedRect (128, 88, 160, 88, 24)
                                               + circle (224, 296, 112, false) + circle (224, 296, 72) + circle (368, 200, 20, false)));
    out.text ("social_bluesky.svg", svg (512, 512, circle (176, 272, 96) + circle (288, 224, 128) + circle (384, 296, 80) + roundedRect (80, 272, 384, 128, 64)));
    out.text ("social_facebook.svg", svg (512, 512,
                                          circle (192, 176, 72) + circle (344, 200, 56)
                                              + "M 64 448 A 128 128 0 0 1 320 448 Z M 264 448 A 104 104 0 0 1 472 448 Z"));
    out.text ("social_youtube.svg", svg (576, 512,
                                         roundedRect (32, 64, 512, 320, 32) + roundedRect (72, 104, 432, 240, 12, false)
                                             + "M 248 160 L 360 224 L 248 288 Z M 248 384 H 328 V 440 H 248 Z " + roundedRect (168, 424, 240, 32, 16)));

    const juce::String keyhole = "M 204 356 A 36 36 0 1 1 244 356 L 256 432 L 192 432 Z ";
    out.text ("padlock_closed.svg", svg (448, 512,
                                         "M 112 224 V 160 A 112 112 0 0 1 336 160 V 224 H 280 V 160 A 56 56 0 0 0 168 160 V 224 Z "
                                             + roundedRect (32, 224, 384, 272, 48) + keyhole,
                                         true));
    out.text ("padlock_open.svg", svg (448, 512,
                                       "M 112 176 V 128 A 112 112 0 0 1 336 128 V 224 H 280 V 128 A 56 56 0 0 0 168 128 V 176 Z "
                                           + roundedRect (32, 224, 384, 272, 48) + keyhole,
                                       true));
}
} // namespace maker
