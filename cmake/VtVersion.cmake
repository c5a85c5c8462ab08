# Writes OUTPUT: `#define VT_VERSION "<version>+<commit>"` from `git describe` of
# SOURCE_DIR (just VERSION outside a git checkout). Run at every build, the file is
# rewritten only when the text changes, so a new commit rebuilds only what names it.
execute_process(COMMAND git describe --always --dirty --abbrev=10
                WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(version "${VERSION}")
if(commit)
  set(version "${VERSION}+${commit}")
endif()
set(text "// Made by cmake/VtVersion.cmake.\n#define VT_VERSION \"${version}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
