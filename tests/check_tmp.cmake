# The tests' shared temporary directory, in which every test process makes a
# directory of its own (run-PID-XXXXXX, see tmp_launcher.cpp) and removes it.
# MODE=prepare makes it and removes what a killed launcher left and what
# does not belong there; MODE=check fails when anything but the directories
# of live launchers is in it. Another test run of the same
# build tree may be going on: the directories of live launchers are its.
file(MAKE_DIRECTORY "${DIR}")
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${DIR}" "${DIR}/*" "${DIR}/.*")
set(left "")
foreach(name IN LISTS entries)
  if(name MATCHES "^run-([0-9]+)-")
    if(NOT EXISTS "/proc/${CMAKE_MATCH_1}")
      file(REMOVE_RECURSE "${DIR}/${name}")
    endif()
  elseif(NOT name MATCHES "^wine-")
    # Wine keeps a directory of its own while its server lingers after a program.
    list(APPEND left "${name}")
  endif()
endforeach()
foreach(name IN LISTS left)
  file(REMOVE_RECURSE "${DIR}/${name}")
endforeach()
if(MODE STREQUAL "check" AND left)
  list(JOIN left "\n  " text)
  message(FATAL_ERROR "these were left in the tests' temporary directory (TMPDIR):\n  ${text}")
endif()
