# What a module shows the process it is loaded into: its format's entry points and nothing else.
# Everything else (the shared code, JUCE, the embedded resources under their common BinaryData
# names, the C++ library's template instances) stays local to the module, so an object of the
# same name elsewhere in the process can neither replace one of ours nor be replaced by it.
#
# The module also stays mapped once loaded (-z nodelete): JUCE keeps process-wide state that
# outlives the last instance (the message manager and its thread, the X display connection,
# singletons and caches it frees only at process exit, the GL driver that libGL loads with its
# own threads), so unmapping the code under them would leave a host with threads and callbacks
# into freed pages. GLib, which the module also loads, is resident for the same reason.
function(quelvo_export_only target)
    set(script "${CMAKE_BINARY_DIR}/exports/${target}.map")
    set(text "{\n    global:\n")

    foreach(symbol IN LISTS ARGN)
        string(APPEND text "        ${symbol};\n")
    endforeach()

    string(APPEND text "    local:\n        *;\n};\n")
    file(CONFIGURE OUTPUT "${script}" CONTENT "${text}" @ONLY)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}" "LINKER:-z,nodelete")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()
