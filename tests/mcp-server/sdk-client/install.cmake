# Installs the official MCP client for the tests into the build folder:
#   cmake -DSOURCE=<this folder> -DDEST=<build folder> -P install.cmake
# npm ci runs only when the lock file changed since the last install; node_modules never
# enters the source tree. Without npm, or without the registry, this step fails with npm's
# own message, and the tests that need the client are reported as not run.

file(MAKE_DIRECTORY ${DEST})
foreach(name IN ITEMS package.json package-lock.json drive.mjs)
    file(COPY_FILE ${SOURCE}/${name} ${DEST}/${name} ONLY_IF_DIFFERENT)
endforeach()
file(SHA256 ${DEST}/package-lock.json lock_hash)
set(stamp ${DEST}/node_modules/.wrenfold-lock-hash)
if(EXISTS ${stamp})
    file(READ ${stamp} installed_hash)
    if(installed_hash STREQUAL lock_hash)
        message(STATUS "the MCP client is installed")
        return()
    endif()
endif()
find_program(NPM npm)
if(NOT NPM)
    message(FATAL_ERROR "npm is not installed: the MCP client cannot be installed (scripts/install-deps installs it)")
endif()
execute_process(COMMAND ${NPM} ci --ignore-scripts --no-audit --no-fund
                WORKING_DIRECTORY ${DEST} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "npm ci failed (${result}):\n${out}\n${err}")
endif()
file(WRITE ${stamp} ${lock_hash})
message(STATUS "installed the MCP client")
