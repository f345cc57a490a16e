# Installs the build into a fresh prefix and checks that the installed zqc
# finds its own tree there: zqc, bin/<target>/, inc/ and lib/<target>/. It
# installs as README says, with --strip: a compiler without its debug information.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --strip
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
# TARGETS: the host's target and the cross targets the build lays out.
set(paths zqc inc/zq.h inc/zqformat.bi)
foreach(target IN LISTS TARGETS)
  list(APPEND paths "bin/${target}")
  set(files libzq.a libzqmt.a libzqpic.a libzqmtpic.a zqrt0.o zqrt0pic.o zqextra.x crtbegin.o crtend.o libgcc.a)
  if(target MATCHES "^win")
    # The MinGW start-up objects and import libraries, and the tool links.
    list(APPEND files crt2.o dllcrt2.o libgcc_eh.a libmsvcrt.a libkernel32.a libuser32.a libmingw32.a
         libmingwex.a libmoldname.a)
    foreach(tool gcc as ld ar dlltool)
      list(APPEND paths "bin/${target}/${tool}")
    endforeach()
  else()
    list(APPEND files crt1.o crti.o crtn.o)
  endif()
  foreach(file IN LISTS files)
    list(APPEND paths "lib/${target}/${file}")
  endforeach()
endforeach()
foreach(path IN LISTS paths)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "missing from the installed tree: ${path}")
  endif()
endforeach()
# Stripped: no symbol table and no debug sections left (sizes say little:
# a sanitizer build is large even stripped).
execute_process(COMMAND readelf -S --wide "${PREFIX}/zqc" OUTPUT_VARIABLE sections RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf cannot read the installed zqc (exit ${result})")
endif()
if(sections MATCHES "\\.symtab|\\.debug_")
  message(FATAL_ERROR "installed zqc is not stripped: it keeps a symbol table or debug sections")
endif()
foreach(target IN LISTS TARGETS)
  execute_process(COMMAND "${PREFIX}/zqc" -target ${target} -print zqlibdir OUTPUT_VARIABLE libdir
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT libdir STREQUAL "${PREFIX}/lib/${target}")
    message(FATAL_ERROR "installed zqc reports lib dir '${libdir}' for ${target} (exit ${result})")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
