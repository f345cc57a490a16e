# The tests' private temporary directory: MODE=prepare empties it before the
# tests start, MODE=check fails when any test left something in it.
if(MODE STREQUAL "prepare")
  file(REMOVE_RECURSE "${DIR}")
  file(MAKE_DIRECTORY "${DIR}")
  return()
endif()
file(GLOB left LIST_DIRECTORIES true RELATIVE "${DIR}" "${DIR}/*" "${DIR}/.*")
# Wine keeps a directory of its own while its server lingers after a program.
list(FILTER left EXCLUDE REGEX "^wine-")
if(left)
  list(JOIN left "\n  " text)
  file(REMOVE_RECURSE "${DIR}")
  file(MAKE_DIRECTORY "${DIR}")
  message(FATAL_ERROR "tests left these in their temporary directory (TMPDIR):\n  ${text}")
endif()
