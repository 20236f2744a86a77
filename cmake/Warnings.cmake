# Warnings are errors in the project's own sources. JUCE's module sources, the generated binary
# data and whatever else a target compiles from outside the source tree keep theirs as warnings,
# and JUCE's headers are read as system headers, so their warnings do not show in our files.
function(quelvo_warnings_are_errors)
    foreach(target IN LISTS ARGN)
        if(NOT TARGET ${target})
            continue()
        endif()

        target_include_directories(${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}")
        get_target_property(sources ${target} SOURCES)
        get_target_property(directory ${target} SOURCE_DIR)
        set(own)

        foreach(source IN LISTS sources)
            if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(c|cc|cpp)$")
                continue()
            endif()

            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${directory}")
            cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${path}" NORMALIZE inSources)
            cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE inBuild)

            if(inSources AND NOT inBuild)
                list(APPEND own "${path}")
            endif()
        endforeach()

        if(own)
            set_property(SOURCE ${own} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Werror)

            # The convolution kernels pass vectors between functions built for different
            # instruction sets on purpose; the compilers' note that this changes the calling
            # convention is no fault here.
            set_property(SOURCE ${own} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Wno-psabi)

            # The processor base keeps the name playHead for the host's play head, as JUCE's
            # AudioProcessor does for its own private member; clang reports the same name twice.
            if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
                set_property(SOURCE ${own} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Wno-shadow-field)
            endif()
        endif()
    endforeach()
endfunction()
