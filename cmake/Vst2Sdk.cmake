# JUCE's VST2 wrapper and host include the VST 2.4 API as pluginterfaces/vst2.x/*.h.
# We provide that API from Debian's FST headers, with the few layout fixes that JUCE
# relies on, generated into the build tree at configure time.
function(quelvo_make_vst2_sdk dir)
    find_path(QUELVO_FST_DIR fst.h PATHS /usr/include/pluginterfaces/fst REQUIRED NO_DEFAULT_PATH)
    file(READ "${QUELVO_FST_DIR}/fst.h" fst)

    # JUCE writes up to 9 bytes into shortLabel; the 2.4 structure is 128 bytes long.
    string(REPLACE "  char shortLabel[8];\n} FST_UNKNOWN(t_fstPinProperties);"
                   "  char shortLabel[8];\n  char _reserved[48];\n} FST_UNKNOWN(t_fstPinProperties);" fst "${fst}")
    # JUCE allocates arrangements with room for eight speakers.
    string(REPLACE "  t_fstSpeakerProperties speakers[];" "  t_fstSpeakerProperties speakers[8];" fst "${fst}")

    # FST marks the names it has not traced to a source with #warning lines and deprecations, as
    # notes to its own developers; the copy here drops the notes, so that the project's sources
    # that include it build with warnings as errors.
    string(REGEX REPLACE "\n# *warning [^\n]*" "\n" fst "${fst}")

    foreach(needle "char _reserved[48];" "speakers[8];")
        string(FIND "${fst}" "${needle}" found)
        if(found EQUAL -1)
            message(FATAL_ERROR "The FST headers have an unexpected layout: could not apply '${needle}'")
        endif()
    endforeach()

    set(out "${dir}/pluginterfaces/vst2.x")
    file(MAKE_DIRECTORY "${out}")
    file(WRITE "${out}/fst.h.in" "${fst}")
    configure_file("${out}/fst.h.in" "${out}/fst.h" COPYONLY)
    foreach(name aeffect.h aeffectx.h)
        file(WRITE "${out}/${name}.in" "#pragma once\n#define FST2VST 1\n#define FST_DONT_DEPRECATE_UNKNOWN 1\n#include \"fst.h\"\n")
        configure_file("${out}/${name}.in" "${out}/${name}" COPYONLY)
    endforeach()
    configure_file("${CMAKE_SOURCE_DIR}/formats/vst2/vstfxstore.h" "${out}/vstfxstore.h" COPYONLY)
endfunction()
