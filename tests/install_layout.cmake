# Installs the build into a fresh prefix and checks that the installed zqc
# finds its own tree there: zqc, bin/<target>/, inc/ and lib/<target>/.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path zqc "bin/${TARGET}" inc/zq.h "lib/${TARGET}/libzq.a" "lib/${TARGET}/zqrt0.o"
        "lib/${TARGET}/zqextra.x" "lib/${TARGET}/crt1.o")
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "missing from the installed tree: ${path}")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/zqc" -print zqlibdir OUTPUT_VARIABLE libdir
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT libdir STREQUAL "${PREFIX}/lib/${TARGET}")
  message(FATAL_ERROR "installed zqc reports lib dir '${libdir}' (exit ${result})")
endif()
file(REMOVE_RECURSE "${PREFIX}")
