# Mends in Debian's JUCE 7.0.5 that the project needs, applied in the build, never to the
# installed files: a corrected copy of a JUCE header is written into the build folder and put
# ahead of JUCE's on the include path of the target that needs it.
#
# VST3 wrapper: for every audio block, JUCE's juce_VST3Common.h copies each bus's channel map
# by value (`const auto mapping = map[busIndex];`), which allocates and frees on the audio
# thread. The copy here takes it by reference.
function(quelvo_mend_juce_vst3_wrapper target)
    set(original "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
    set(mended_root "${CMAKE_BINARY_DIR}/juce-mended")
    set(mended "${mended_root}/juce_audio_processors/format_types/juce_VST3Common.h")
    set(faulty_line "const auto mapping = map[busIndex];")

    file(READ "${original}" text)
    string(FIND "${text}" "${faulty_line}" at)

    if(at EQUAL -1)
        # A JUCE without the fault needs no copy.
        message(STATUS "JUCE's VST3 channel map is taken by reference already; no mended copy")
        file(REMOVE "${mended}")
        return()
    endif()

    string(REPLACE "${faulty_line}" "const auto& mapping = map[busIndex];" text "${text}")
    # Written only when it changes, so that a new configure rebuilds nothing.
    set(old "")
    if(EXISTS "${mended}")
        file(READ "${mended}" old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE "${mended}" "${text}")
    endif()
    # The copy follows the installed header when a JUCE update changes it.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
    target_include_directories(${target} BEFORE PRIVATE "${mended_root}")
endfunction()
