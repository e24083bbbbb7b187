# Warnings for our own code, as one target every one of our targets links.
# JUCE's module sources are never built with them: they bring warnings of their
# own. MVT_WERROR (on in CI) makes ours errors.
option(MVT_WERROR "Treat warnings in our own sources as errors" OFF)

add_library(mvt_warnings INTERFACE)
target_compile_options(mvt_warnings INTERFACE -Wall -Wextra)
if(MVT_WERROR)
    target_compile_options(mvt_warnings INTERFACE -Werror)
endif()

# For a target that also compiles JUCE's modules (the plug-in's shared code):
# the same warnings on the given sources of ours only.
function(mvt_warnings_for_sources target)
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "$<TARGET_PROPERTY:mvt_warnings,INTERFACE_COMPILE_OPTIONS>")
endfunction()
