# Build-speed settings: ccache and mold when installed, hidden visibility.

find_program(WF_CCACHE ccache)
if(WF_CCACHE)
    # CCACHE_BASEDIR makes paths relative so that a fresh clone elsewhere hits the same cache.
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_NOHASHDIR=1 ${WF_CCACHE})
endif()

find_program(WF_MOLD mold)
if(WF_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-Wall -Wextra -Wno-unused-parameter -fdiagnostics-color=always)
# A warning nobody reads hides the one that matters: the CI build fails on any in our own code.
add_compile_options($<$<CONFIG:CI>:-Werror>)
add_compile_definitions(QT_NO_KEYWORDS WF_VERSION="${PROJECT_VERSION}")
