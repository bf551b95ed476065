# How an area folder joins the three layers.
#
#   wf_area()          in src/<area>/CMakeLists.txt
#
# Every .cpp/.h below the area folder joins wf_core, except files under a folder named
# "widgets", which join wf_ui. src/platform is its own library (wf_platform) and calls
# wf_platform_sources() instead. Files are found by glob (CONFIGURE_DEPENDS), so adding
# a file needs no edit here.

function(wf_collect_sources out_core out_ui)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    set(core "")
    set(ui "")
    foreach(f IN LISTS all)
        file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${f})
        if(rel MATCHES "(^|/)widgets/")
            list(APPEND ui ${f})
        elseif(rel MATCHES "(^|/)main\\.cpp$")
            # executables' entry points are added by their own targets
        else()
            list(APPEND core ${f})
        endif()
    endforeach()
    set(${out_core} ${core} PARENT_SCOPE)
    set(${out_ui} ${ui} PARENT_SCOPE)
endfunction()

function(wf_area)
    wf_collect_sources(core ui)
    if(core)
        target_sources(wf_core PRIVATE ${core})
    endif()
    if(ui)
        target_sources(wf_ui PRIVATE ${ui})
    endif()
endfunction()

# A test folder: every *.cpp in tests/<area> makes one executable, test_<area>,
# linked against the UI library (which brings the core and platform layers) and
# the shared test support (main with a sandboxed home, fixtures).
function(wf_test_area area)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.h)
    if(NOT srcs)
        return()
    endif()
    set(target test_${area})
    add_executable(${target} ${srcs})
    target_link_libraries(${target} PRIVATE wf_test_support)
    target_precompile_headers(${target} REUSE_FROM wf_test_support)
    wf_autogen_tracks_sources(${target})
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${area} TIMEOUT 300)
endfunction()

# Ninja runs a target's moc step again only for headers it already knew (CMake 3.25 makes
# the step's other inputs order-only), so a header that joins the glob later would get no moc
# output. When a target's source list changes, its moc stamp is removed, which makes the step
# run again. Call in the folder that created the target.
function(wf_autogen_tracks_sources target)
    get_target_property(srcs ${target} SOURCES)
    list(SORT srcs)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.sources)
    set(old "")
    if(EXISTS ${list_file})
        file(READ ${list_file} old)
    endif()
    if(NOT old STREQUAL "${srcs}")
        file(WRITE ${list_file} "${srcs}")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
endfunction()
