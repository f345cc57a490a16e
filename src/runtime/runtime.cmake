# The runtime's sources and the function that builds one target's runtime
# into lib/<target>/; included by the main build (host and linux-x86) and by
# the cross build of the Windows runtimes (cross/).
set(ZQRT_DIR "${CMAKE_CURRENT_LIST_DIR}")

set(ZQRT_SOURCES)

# Context, errors, strings, number texts, wide strings, arrays
list(APPEND ZQRT_SOURCES
  rt_init.cpp
  rt_error.cpp
  rt_str.cpp
  rt_strfn.cpp
  rt_num.cpp
  rt_wstr.cpp
  rt_array.cpp
  rt_gosub.cpp
  rt_data.cpp
  rt_math.cpp
  rt_thread.cpp
  rt_threadcall.cpp
  rt_rtti.cpp
)

# Environment, processes, files, devices, console, PRINT and INPUT
list(APPEND ZQRT_SOURCES
  rt_file.cpp
  rt_dev.cpp
  rt_con.cpp
  rt_print.cpp
  rt_input.cpp
  rt_sys.cpp
  rt_scrn.cpp
  rt_fsys.cpp
)

# Date serials, locale texts and FORMAT
list(APPEND ZQRT_SOURCES
  rt_date.cpp
  rt_format.cpp
  rt_using.cpp
)

# Platform layer
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  list(APPEND ZQRT_SOURCES platform/plat_win.cpp platform/plat_wincon.cpp)
else()
  list(APPEND ZQRT_SOURCES platform/plat_posix.cpp)
endif()
list(TRANSFORM ZQRT_SOURCES PREPEND "${ZQRT_DIR}/")

set(ZQRT_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-asynchronous-unwind-tables)
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # localtime_r and friends from the MinGW headers; Windows 8 and later.
  list(APPEND ZQRT_FLAGS -D_POSIX_THREAD_SAFE_FUNCTIONS=200112L -D_WIN32_WINNT=0x0602 -DWIN32_LEAN_AND_MEAN)
endif()

# One target's runtime in lib/<target>/: the library variants the link step
# names ("" plain, mt multithreaded, pic position-independent), the start-up
# objects zqrt0.o and zqrt0pic.o, the linker-script addition, and the target's
# C start-up objects and libgcc, linked from where the system compiler keeps
# them (asked with the target's flags), so that zqc can link with ld alone.
# `tag` keeps the target names of a second target apart from the host's.
function(zqc_add_runtime tag libdir)
  set(flags ${ARGN})
  file(MAKE_DIRECTORY "${libdir}")
  foreach(variant IN ITEMS "" mt pic mtpic)
    set(lib zq${variant}${tag})
    add_library(${lib} STATIC ${ZQRT_SOURCES})
    target_compile_options(${lib} PRIVATE ${ZQRT_FLAGS} ${flags})
    target_include_directories(${lib} PUBLIC ${ZQRT_DIR})
    set_target_properties(${lib} PROPERTIES OUTPUT_NAME zq${variant} ARCHIVE_OUTPUT_DIRECTORY "${libdir}")
    if(variant MATCHES "mt")
      target_compile_definitions(${lib} PRIVATE ZQ_MT=1)
    endif()
    if(variant MATCHES "pic")
      set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    elseif(tag STREQUAL "_x86")
      # Programs link the plain variants into fixed-address executables; the
      # toolchain's default position-independent code costs 32-bit code a
      # register and a call in every function that reaches a global.
      target_compile_options(${lib} PRIVATE -fno-pie)
    endif()
  endforeach()

  add_library(zqrt0_obj${tag} OBJECT ${ZQRT_DIR}/rt_start.cpp)
  target_compile_options(zqrt0_obj${tag} PRIVATE ${ZQRT_FLAGS} ${flags})
  add_library(zqrt0pic_obj${tag} OBJECT ${ZQRT_DIR}/rt_start.cpp)
  target_compile_options(zqrt0pic_obj${tag} PRIVATE ${ZQRT_FLAGS} ${flags})
  set_target_properties(zqrt0pic_obj${tag} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  add_custom_command(OUTPUT "${libdir}/zqrt0.o" "${libdir}/zqrt0pic.o"
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_OBJECTS:zqrt0_obj${tag}> "${libdir}/zqrt0.o"
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_OBJECTS:zqrt0pic_obj${tag}> "${libdir}/zqrt0pic.o"
    DEPENDS zqrt0_obj${tag} zqrt0pic_obj${tag} $<TARGET_OBJECTS:zqrt0_obj${tag}>
            $<TARGET_OBJECTS:zqrt0pic_obj${tag}>
    COMMAND_EXPAND_LISTS)
  add_custom_target(zqrt0${tag} ALL DEPENDS "${libdir}/zqrt0.o" "${libdir}/zqrt0pic.o")

  configure_file("${ZQRT_DIR}/../compiler/driver/zqextra.x" "${libdir}/zqextra.x" COPYONLY)

  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    # What the Windows link lines name: start-up objects, libgcc and the
    # import libraries of the system DLLs.
    set(crt_files crt2.o dllcrt2.o gcrt2.o crtbegin.o crtend.o libgcc.a libgcc_eh.a)
    foreach(name msvcrt kernel32 user32 mingw32 mingwex moldname gdi32 winmm advapi32 gmon)
      list(APPEND crt_files lib${name}.a)
    endforeach()
  else()
    set(crt_files crt1.o gcrt1.o crti.o crtn.o crtbegin.o crtend.o crtbeginS.o crtendS.o libgcc.a libgcc_eh.a)
  endif()
  separate_arguments(c_flags UNIX_COMMAND "${CMAKE_C_FLAGS}")
  foreach(name IN LISTS crt_files)
    execute_process(COMMAND ${CMAKE_C_COMPILER} ${c_flags} ${flags} -print-file-name=${name}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
      file(CREATE_LINK "${path}" "${libdir}/${name}" SYMBOLIC)
    endif()
  endforeach()
endfunction()
