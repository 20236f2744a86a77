# Embedded resources. The resource maker (tools/resources) synthesises every sound and draws every
# picture and icon at build time; the fonts come from Debian's fonts-open-sans. Nothing generated
# is kept in the repository. The names of the embedded files are listed in resources/ResourceNames.h.
add_subdirectory(tools/resources)

set(QUELVO_RESOURCE_DIR "${CMAKE_BINARY_DIR}/resources")

# Keep in step with the files the maker writes (tools/resources/Main.cpp).
set(QUELVO_MADE_RESOURCES
    ir_mono_lo.flac ir_mono_hi.flac ir_stereo_lo.flac ir_stereo_hi.flac ir_resonate_lo.flac ir_resonate_hi.flac
    chain_loop.flac triple_click.ogg
    strike1.ogg strike2.ogg strike3.ogg strike4.ogg strike5.ogg strike6.ogg
    background.png knob_big.png knob_middle.png knob_small.png pitch_switch.png drive_indicator.png
    small_switch_on.png dynamic_off.png howl_off.png
    trip_sync_off.png trip_sync_on.png trip_enable_off.png trip_enable_on.png
    mono_enable_off.png mono_enable_on.png stereo_enable_off.png stereo_enable_on.png
    resonate_enable_off.png resonate_enable_on.png soft_clip_off.png soft_clip_on.png
    chain1_off.png chain1_on.png chain2_off.png chain2_on.png pillow_off.png pillow_on.png
    instrument0.jpg instrument1.jpg instrument2.jpg instrument3.jpg
    instrument4.jpg instrument5.jpg instrument6.jpg instrument7.jpg
    icon_prev_on.png icon_prev_off.png icon_next_on.png icon_next_off.png
    icon_save_on.png icon_save_off.png icon_delete_on.png icon_delete_off.png
    icon_random_on.png icon_random_off.png icon_notifications_on.png icon_notifications_off.png
    icon_options_on.png icon_options_off.png icon_bypass_on.png icon_bypass_off.png
    padlock.png
    nemrithlogo.svg corner.svg download.svg mehblank.svg newspaper.svg
    social_discord.svg social_instagram.svg social_bluesky.svg social_facebook.svg social_youtube.svg
    padlock_closed.svg padlock_open.svg)
list(TRANSFORM QUELVO_MADE_RESOURCES PREPEND "${QUELVO_RESOURCE_DIR}/")

# juce_add_binary_data wants every file to exist when CMake configures; until the maker has run,
# empty stand-ins take their places.
file(MAKE_DIRECTORY "${QUELVO_RESOURCE_DIR}")
foreach(made_file IN LISTS QUELVO_MADE_RESOURCES)
    if(NOT EXISTS "${made_file}")
        file(WRITE "${made_file}" "")
    endif()
endforeach()

add_custom_command(OUTPUT ${QUELVO_MADE_RESOURCES}
    COMMAND QuelvoResourceMaker "${QUELVO_RESOURCE_DIR}"
    DEPENDS QuelvoResourceMaker
    COMMENT "Making the embedded sounds and pictures"
    VERBATIM)

find_file(QUELVO_FONT_REGULAR OpenSans-Regular.ttf PATHS /usr/share/fonts/truetype/open-sans REQUIRED NO_DEFAULT_PATH)
find_file(QUELVO_FONT_BOLD OpenSans-Bold.ttf PATHS /usr/share/fonts/truetype/open-sans REQUIRED NO_DEFAULT_PATH)
configure_file("${QUELVO_FONT_REGULAR}" "${QUELVO_RESOURCE_DIR}/OpenSansRegular.ttf" COPYONLY)
configure_file("${QUELVO_FONT_BOLD}" "${QUELVO_RESOURCE_DIR}/OpenSansBold.ttf" COPYONLY)
set(QUELVO_FONTS "${QUELVO_RESOURCE_DIR}/OpenSansRegular.ttf" "${QUELVO_RESOURCE_DIR}/OpenSansBold.ttf")

juce_add_binary_data(quelvo_resources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${QUELVO_MADE_RESOURCES} ${QUELVO_FONTS})
set_target_properties(quelvo_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)

# JUCE's binary-data rule only depends on its list of file names, so a changed resource would not
# be re-encoded; make the rule depend on the files themselves.
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_quelvo_resources/JuceLibraryCode/BinaryData1.cpp"
    APPEND
    DEPENDS ${QUELVO_MADE_RESOURCES} ${QUELVO_FONTS})
