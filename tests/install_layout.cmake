# Installs the build into a fresh prefix and checks that the installed zqc
# finds its own tree there: zqc, bin/<target>/, inc/ and lib/<target>/.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
# TARGETS: the host's target and the cross targets the build lays out.
set(paths zqc inc/zq.h)
foreach(target IN LISTS TARGETS)
  list(APPEND paths "bin/${target}")
  foreach(file libzq.a libzqmt.a libzqpic.a libzqmtpic.a zqrt0.o zqrt0pic.o zqextra.x crt1.o crti.o crtn.o
          crtbegin.o crtend.o libgcc.a)
    list(APPEND paths "lib/${target}/${file}")
  endforeach()
endforeach()
foreach(path IN LISTS paths)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "missing from the installed tree: ${path}")
  endif()
endforeach()
foreach(target IN LISTS TARGETS)
  execute_process(COMMAND "${PREFIX}/zqc" -target ${target} -print zqlibdir OUTPUT_VARIABLE libdir
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT libdir STREQUAL "${PREFIX}/lib/${target}")
    message(FATAL_ERROR "installed zqc reports lib dir '${libdir}' for ${target} (exit ${result})")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
