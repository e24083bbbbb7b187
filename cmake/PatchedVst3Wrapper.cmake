# JUCE 7.0.5's VST3 wrapper trusts the size fields of a saved state and the
# host's block length: a damaged project or a host that sends more samples
# than it prepared for crashes the host. It also lets a host keep a value
# between a parameter's steps that the processor never uses, and when one of
# several open editors closes, it detaches the module from the host's run loop
# that every editor shares, so the others stop hearing from their web engine
# until another one opens. The module builds with a patched copy of that one
# file, made in the build tree from the installed JUCE.
set(MVT_PATCHED_JUCE_VERSION 7.0.5)

if(NOT JUCE_VERSION VERSION_EQUAL MVT_PATCHED_JUCE_VERSION)
    message(FATAL_ERROR
        "The VST3 wrapper patch (cmake/patches/juce_VST3_Wrapper.cpp.patch) was made for JUCE "
        "${MVT_PATCHED_JUCE_VERSION}, but JUCE ${JUCE_VERSION} is installed. Remake the patch for this "
        "JUCE's juce_VST3_Wrapper.cpp before building.")
endif()

find_program(MVT_PATCH_EXECUTABLE patch)
if(NOT MVT_PATCH_EXECUTABLE)
    message(FATAL_ERROR "The 'patch' program is needed to build the VST3 wrapper (scripts/setup.sh installs it).")
endif()

get_target_property(mvtJuceModulesDir juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(mvtWrapperOriginal "${mvtJuceModulesDir}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set(mvtWrapperPatch "${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3_Wrapper.cpp.patch")
set(mvtWrapperDir "${CMAKE_BINARY_DIR}/juce-patched")
set(mvtWrapperPatched "${mvtWrapperDir}/juce_VST3_Wrapper.cpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${mvtWrapperOriginal}" "${mvtWrapperPatch}")

# Patched into a scratch file first and copied only when it differs, so a
# re-configure does not recompile the wrapper.
file(MAKE_DIRECTORY "${mvtWrapperDir}")
execute_process(
    COMMAND "${MVT_PATCH_EXECUTABLE}" --batch --forward --fuzz=0 --reject-file=- --silent
            --output=${mvtWrapperPatched}.new "${mvtWrapperOriginal}" "${mvtWrapperPatch}"
    RESULT_VARIABLE mvtPatchResult
    OUTPUT_VARIABLE mvtPatchOutput
    ERROR_VARIABLE mvtPatchOutput)
if(NOT mvtPatchResult EQUAL 0)
    file(REMOVE "${mvtWrapperPatched}.new")
    message(FATAL_ERROR
        "The VST3 wrapper patch does not apply to ${mvtWrapperOriginal} (JUCE ${JUCE_VERSION}); "
        "the installed file differs from the one the patch was made for.\n${mvtPatchOutput}")
endif()
file(COPY_FILE "${mvtWrapperPatched}.new" "${mvtWrapperPatched}" ONLY_IF_DIFFERENT)
file(REMOVE "${mvtWrapperPatched}.new")

# Debian's JUCE declares the wrapper as an interface source of this target; the
# module file that includes it is swapped for the patched copy itself.
get_target_property(mvtVst3ClientSources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM mvtVst3ClientSources REPLACE "^.*/juce_audio_plugin_client_VST3\\.cpp$" "${mvtWrapperPatched}"
     OUTPUT_VARIABLE mvtPatchedClientSources)
if(NOT mvtWrapperPatched IN_LIST mvtPatchedClientSources)
    message(FATAL_ERROR "juce_audio_plugin_client_VST3 does not list juce_audio_plugin_client_VST3.cpp; "
                        "this JUCE's CMake set-up is not the one the wrapper patch was made for.")
endif()
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${mvtPatchedClientSources}")
