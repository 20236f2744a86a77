#pragma once

/** The embedded resources and their names.

    The build makes every sound, picture and icon with the resource maker (tools/resources) and
    embeds them, with the two Open Sans fonts from Debian's fonts-open-sans, into the static
    library `quelvo_resources`. Code reaches each one through the generated header "BinaryData.h"
    as `BinaryData::NAME` (the bytes) and `BinaryData::NAMESize` (their count), or by its name
    with `BinaryData::getNamedResource`. The names below are stable.

    Sounds
    - ir_mono_lo_flac, ir_mono_hi_flac, ir_stereo_lo_flac, ir_stereo_hi_flac, ir_resonate_lo_flac,
      ir_resonate_hi_flac: the impulse responses of the three paths, sets "Lo" and "Hi" (FLAC,
      48 kHz, 24-bit; the Mono pair mono, the others stereo).
    - chain_loop_flac: the seamless chain rattle loop (FLAC, mono, 44.1 kHz).
    - triple_click_ogg: the triple-click sound (Ogg Vorbis, mono, 44.1 kHz).
    - strike1_ogg .. strike6_ogg: the six knocks on the case (Ogg Vorbis, mono, 44.1 kHz).

    Pictures (PNG unless named .jpg; sizes in pixels, film strips stack their frames vertically)
    - background_png 1266 x 1360 (opaque).
    - knob_big_png 188 x 24252, knob_middle_png 174 x 22446, knob_small_png 116 x 14964: 129 frames each.
    - pitch_switch_png 106 x 132: 3 frames; drive_indicator_png 46 x 1886: 41 frames.
    - small_switch_on_png, dynamic_off_png, howl_off_png: 78 x 44.
    - trip_sync_off_png, trip_sync_on_png, trip_enable_off_png, trip_enable_on_png: 40 x 40.
    - mono_enable_off_png .. soft_clip_on_png (off and on of Mono Enable, Stereo Enable,
      Resonate Enable, Soft Clip): 80 x 88.
    - chain1_off_png, chain1_on_png, chain2_off_png, chain2_on_png, pillow_off_png, pillow_on_png: 72 x 84.
    - instrument0_jpg .. instrument7_jpg: 846 x 870, one per picture index.
    - icon_prev_on_png .. icon_bypass_off_png: the 16 top-bar icons, see topBarIcons.
    - padlock_png: 64 x 64, the closed padlock of locked controls.

    Vector icons (SVG, drawn in 0xff000000 for recolouring)
    - nemrithlogo_svg (0 0 1500 1500), corner_svg (0 0 512 512),
      download_svg (0 0 512 512), mehblank_svg (0 0 496 512), newspaper_svg (0 0 576 512),
      social_discord_svg (0 0 640 512), social_instagram_svg (0 0 448 512),
      social_bluesky_svg (0 0 512 512), social_facebook_svg (0 0 512 512),
      social_youtube_svg (0 0 576 512), padlock_closed_svg and padlock_open_svg (0 0 448 512).

    Fonts
    - OpenSansRegular_ttf, OpenSansBold_ttf.
*/
namespace ResourceNames
{
/** The impulse responses in the store's entry order: entry e is path e / 2 of set e % 2. */
inline constexpr const char* impulseResponses[6] = { "ir_mono_lo_flac", "ir_mono_hi_flac", "ir_stereo_lo_flac",
                                                     "ir_stereo_hi_flac", "ir_resonate_lo_flac", "ir_resonate_hi_flac" };

/** The strike sounds in the order the processor loads them. */
inline constexpr const char* strikeSounds[6] = { "strike1_ogg", "strike2_ogg", "strike3_ogg", "strike4_ogg", "strike5_ogg", "strike6_ogg" };

inline constexpr const char* chainLoop = "chain_loop_flac";
inline constexpr const char* tripleClick = "triple_click_ogg";

/** The top-bar icons as eight pairs, pressed ("on") image first: previous, next, save, delete,
    randomiser, notifications, options, bypass. */
inline constexpr const char* topBarIcons[16] = {
    "icon_prev_on_png", "icon_prev_off_png", "icon_next_on_png", "icon_next_off_png",
    "icon_save_on_png", "icon_save_off_png", "icon_delete_on_png", "icon_delete_off_png",
    "icon_random_on_png", "icon_random_off_png", "icon_notifications_on_png", "icon_notifications_off_png",
    "icon_options_on_png", "icon_options_off_png", "icon_bypass_on_png", "icon_bypass_off_png"
};

/** The pictures of the shared store, in the order of SharedData::Picture. */
inline constexpr const char* pictures[35] = {
    "background_png", "knob_big_png", "knob_middle_png", "knob_small_png", "pitch_switch_png", "drive_indicator_png",
    "small_switch_on_png", "dynamic_off_png", "howl_off_png",
    "trip_sync_off_png", "trip_sync_on_png", "trip_enable_off_png", "trip_enable_on_png",
    "mono_enable_off_png", "mono_enable_on_png", "stereo_enable_off_png", "stereo_enable_on_png",
    "resonate_enable_off_png", "resonate_enable_on_png", "soft_clip_off_png", "soft_clip_on_png",
    "chain1_off_png", "chain1_on_png", "chain2_off_png", "chain2_on_png", "pillow_off_png", "pillow_on_png",
    "instrument0_jpg", "instrument1_jpg", "instrument2_jpg", "instrument3_jpg",
    "instrument4_jpg", "instrument5_jpg", "instrument6_jpg", "instrument7_jpg"
};

/** The SVG icons. */
inline constexpr const char* logo = "nemrithlogo_svg";
inline constexpr const char* resizeCorner = "corner_svg";
inline constexpr const char* notificationIcons[3] = { "download_svg", "mehblank_svg", "newspaper_svg" };
/** The links menu's icons, in menu order: Discord, Instagram, Bluesky, Facebook, YouTube. */
inline constexpr const char* socialIcons[5] = { "social_discord_svg", "social_instagram_svg", "social_bluesky_svg",
                                                "social_facebook_svg", "social_youtube_svg" };
inline constexpr const char* padlockClosed = "padlock_closed_svg";
inline constexpr const char* padlockOpen = "padlock_open_svg";
inline constexpr const char* lockPicture = "padlock_png";

inline constexpr const char* fontRegular = "OpenSansRegular_ttf";
inline constexpr const char* fontBold = "OpenSansBold_ttf";
} // namespace ResourceNames
