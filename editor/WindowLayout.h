#pragma once

#include "engine/SharedData.h"

/** The main window's layout as data, in design units of the 633 x 680 window.

    The window walks these tables to place its controls and captions; positions that follow
    another control are given as offsets from that control, so other pictures move the
    dependent controls with them.
*/
namespace WindowLayout
{
inline constexpr int width = 633;
inline constexpr int height = 680;

//==============================================================================
/** A top-bar action button: its icon pair (pressed image 2 x pair, normal 2 x pair + 1 of
    ResourceNames::topBarIcons), its place and its accessible title. */
struct TopBarButton
{
    int iconPair;
    int x, y;
    const char* title;
};

enum TopBarIndex
{
    prevIndex,
    nextIndex,
    saveIndex,
    deleteIndex,
    randomIndex,
    notificationsIndex,
    optionsIndex,
    numTopBarButtons
};

inline constexpr int bypassIconPair = 7;
inline constexpr int afterBrowser = -1000; // a negative x is the browser's right edge + (x - afterBrowser)

inline constexpr TopBarButton topBarButtons[numTopBarButtons] = {
    { 0, 201, 12, "Prev Preset" },
    { 1, 201, 26, "Next Preset" },
    { 2, afterBrowser + 1, 12, "Save Preset" },
    { 3, afterBrowser + 33, 12, "Delete Preset" },
    { 4, afterBrowser + 65, 12, "Randomizer" },
    { 5, 537, 15, "Notifications" },
    { 6, 567, 15, "Options" },
};

struct Box
{
    int x, y, w, h;
};

inline constexpr Box presetPanel { 199, 11, 300, 29 };
inline constexpr Box buttonPanel { 532, 11, 92, 29 };
inline constexpr Box presetBrowserArea { -1, 12, 180, 25 }; // x: the next button's right edge
inline constexpr Box productName { 39, 1, 150, 50 };
inline constexpr Box logo { 7, 8, 35, 35 };
inline constexpr Box bypassButton { 597, 15, 0, 0 };

//==============================================================================
/** Controls below the top bar, in the order they are built. */
enum Control
{
    drive,
    driveLevel,
    mono,
    stereo,
    resonate,
    monoEnable,
    stereoEnable,
    resonateEnable,
    dry,
    wet,
    softClip,
    chain1,
    chain2,
    pillow,
    dynamic,
    pitch,
    modulation,
    howl,
    tripSpeed,
    tripSpread,
    tripSync,
    tripEnable,
    numControls
};

inline constexpr int none = -1;
inline constexpr int tripCaption = -2; // the "TRIP" section caption
inline constexpr int tripSectionIndex = 1;

/** What a control is: a knob bound to its parameter, a knob that only shows what the refresh
    gives it (no parameter, no mouse), or a switch with its off and on pictures. */
enum class Kind
{
    knob,
    display,
    toggle
};

/** One control. Its position is (anchorX's x + dx, anchorY's y + dy), an anchor of none meaning
    0. The last columns hold what only some controls have; a control placed above a section
    caption's plate is built when that caption is. */
struct ControlRow
{
    Control control;
    const char* parameterName; // nullptr for a display
    Kind kind;
    SharedData::Picture strip, offPicture, onPicture;
    int frames;
    int anchorX, dx, anchorY, dy;
    float bubbleOffsetY = 0.0f; // knobs only
    const char* tooltip = nullptr;
    double interval = 0.0; // 0: the parameter's own steps
    int dragSensitivity = 0; // pixels for the whole range; 0: the knob's own
    int aboveSection = none; // index into sectionCaptions

    bool isKnob() const noexcept { return kind != Kind::toggle; }
};

using P = SharedData::Picture;
inline constexpr Kind knob = Kind::knob, display = Kind::display, toggle = Kind::toggle;
inline constexpr auto bigKnob = P::bigKnobStrip, noPicture = P::background;
inline constexpr auto knobFrames = SharedData::knobFrames;

// "Pitch" has three positions, 0, 0.501 and 1 (the slider keeps 1.002 at 1), over 80 pixels.
inline constexpr ControlRow controls[numControls] = {
    { drive, "Drive", knob, bigKnob, noPicture, noPicture, knobFrames, none, 20, none, 569, -125.0f },
    { driveLevel, nullptr, display, P::driveIndicatorStrip, noPicture, noPicture, SharedData::driveIndicatorFrames, drive, 35, drive, -34 },
    { mono, "Mono", knob, bigKnob, noPicture, noPicture, knobFrames, drive, 102, drive, 0, -125.0f },
    { stereo, "Stereo", knob, bigKnob, noPicture, noPicture, knobFrames, mono, 102, drive, 0, -125.0f },
    { resonate, "Resonate", knob, bigKnob, noPicture, noPicture, knobFrames, stereo, 102, drive, 0, -125.0f },
    { monoEnable, "Mono Enable", toggle, noPicture, P::monoEnableOff, P::monoEnableOn, 0, mono, 26, mono, -42 },
    { stereoEnable, "Stereo Enable", toggle, noPicture, P::stereoEnableOff, P::stereoEnableOn, 0, stereo, 26, stereo, -42 },
    { resonateEnable, "Resonate Enable", toggle, noPicture, P::resonateEnableOff, P::resonateEnableOn, 0, resonate, 26, resonate, -42 },
    { dry, "Dry", knob, bigKnob, noPicture, noPicture, knobFrames, resonate, 114, drive, 0, -125.0f },
    { wet, "Wet", knob, bigKnob, noPicture, noPicture, knobFrames, dry, 95, drive, 0, -125.0f },
    { softClip, "Soft Clip", toggle, noPicture, P::softClipOff, P::softClipOn, 0, wet, 26, wet, -42, 0.0f, "SOFT CLIP" },
    { chain1, "Chain 1", toggle, noPicture, P::chain1Off, P::chain1On, 0, none, 110, none, 55 },
    { chain2, "Chain 2", toggle, noPicture, P::chain2Off, P::chain2On, 0, chain1, 90, chain1, 0 },
    { pillow, "Pillow", toggle, noPicture, P::pillowOff, P::pillowOn, 0, chain2, 90, chain1, 0 },
    { dynamic, "Dynamic", toggle, noPicture, P::dynamicOff, P::smallSwitchOn, 0, none, 464, none, 106 },
    { pitch, "Pitch", knob, P::pitchStrip, noPicture, noPicture, SharedData::pitchFrames, none, 546, dynamic, 0, -125.0f, nullptr, 0.501, 80 },
    { modulation, "Modulation", knob, P::smallKnobStrip, noPicture, noPicture, knobFrames, none, 456, none, 156, -90.0f },
    { howl, "Howl", toggle, noPicture, P::howlOff, P::smallSwitchOn, 0, none, 554, modulation, 20 },
    { tripSpeed, "Trip Speed", knob, P::middleKnobStrip, noPicture, noPicture, knobFrames, none, 440, none, 309, -120.0f },
    { tripSpread, "Trip Spread", knob, P::middleKnobStrip, noPicture, noPicture, knobFrames, tripSpeed, 96, tripSpeed, 0, -120.0f },
    { tripSync, "Trip Sync", toggle, noPicture, P::tripSyncOff, P::tripSyncOn, 0, none, 440, tripSpeed, -15 },
    { tripEnable, "Trip Enable", toggle, noPicture, P::tripEnableOff, P::tripEnableOn, 0, tripCaption, 50, tripCaption, 2, 0.0f, nullptr, 0.0, 0, tripSectionIndex },
};

//==============================================================================
/** A caption's place relative to its control: x from the control's left edge, right edge, a
    third or half of its width; y from its top or bottom; the width fixed or the control's
    width plus widthAdd. */
struct CaptionRow
{
    const char* text;
    Control control;
    enum XFrom
    {
        left,
        right,
        third,
        half
    } xFrom;
    int dx;
    bool fromBottom;
    int dy;
    bool widthFromControl;
    int w; // the fixed width, or what is added to the control's
    int h;
};

using C = CaptionRow;

/** "PERFORMANCE", "TRIP", "MIXER", "MASTER": fixed bounds; each has a plate one unit taller. */
struct SectionCaption
{
    const char* text;
    Box bounds;
    int plateExtraWidth;
};

inline constexpr SectionCaption sectionCaptions[] = {
    { "PERFORMANCE", { 474, 58, 120, 24 }, 0 },
    { "TRIP", { 492, 260, 60, 24 }, 20 },
    { "MIXER", { 184, 496, 70, 24 }, 0 },
    { "MASTER", { 492, 496, 70, 24 }, 0 },
};

/** The three state groups, each a control caption followed by its state captions. */
inline constexpr CaptionRow controlCaptions[] = {
    { "DYNAMIC", dynamic, C::left, -10, true, 4, true, 20, 12 },
    { "PITCH", pitch, C::left, -10, true, 4, true, 20, 12 },
    { "HOWL", howl, C::left, -10, true, 4, true, 20, 12 },
};

inline constexpr CaptionRow stateCaptions[] = {
    { "LO", dynamic, C::left, -10, false, -11, false, 25, 12 },
    { "HI", dynamic, C::right, -15, false, -11, false, 25, 12 },
    { "LO", pitch, C::left, -10, false, -11, false, 25, 12 },
    { "OFF", pitch, C::third, -5, false, -11, false, 30, 12 },
    { "HI", pitch, C::half, 10, false, -11, false, 25, 12 },
    { "OFF", howl, C::left, -10, false, -11, false, 25, 12 },
    { "ON", howl, C::right, -15, false, -11, false, 25, 12 },
};
/** How many state captions follow each control caption, in order. */
inline constexpr int statesPerGroup[] = { 2, 3, 2 };

inline constexpr CaptionRow knobCaptions[] = {
    { "DRIVE", drive, C::left, -10, true, -4, true, 20, 12 },
    { "MONO", mono, C::left, -10, true, -4, true, 20, 12 },
    { "STEREO", stereo, C::left, -10, true, -4, true, 20, 12 },
    { "RESONATE", resonate, C::left, -10, true, -4, true, 20, 12 },
    { "DRY", dry, C::left, -10, true, -4, true, 20, 12 },
    { "WET", wet, C::left, -10, true, -4, true, 20, 12 },
    { "MODULATION", modulation, C::left, -15, true, 0, true, 30, 12 },
    { "SPEED", tripSpeed, C::left, -15, true, 0, true, 30, 12 },
    { "SPREAD", tripSpread, C::left, -15, true, 0, true, 30, 12 },
};

inline constexpr Box verticalSeparator { 431, 489, 2, 187 };
inline constexpr Box horizontalSeparator { 431, 250, 198, 2 };
inline constexpr Box picture { 4, 50, 423, 435 };
inline constexpr Box loadingBar { 445, 235, 169, 8 };

//==============================================================================
/** Clicks on the instrument picture: any strike inside the outer zone, a loud one inside the
    middle; three clicks in the small zone play the triple-click sound (bounds exclusive). */
inline constexpr Box strikeZone { 50, 105, 382, 448 }; // x1, y1, x2, y2
inline constexpr Box loudStrikeZone { 116, 187, 316, 363 };
inline constexpr Box tripleClickZone { 462, 431, 596, 463 };
} // namespace WindowLayout
