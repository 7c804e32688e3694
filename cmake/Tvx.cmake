# The sanitizer build of CI: every target of the tree with AddressSanitizer and
# UndefinedBehaviorSanitizer; undefined behaviour stops the program like an
# address error instead of printing and going on.
option(TVX_SANITIZE "build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TVX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # instrumented code runs a few times slower; tests that wait for a program
  # to reach a point scale their waits by TVX_TIME_FACTOR
  set(TVX_TEST_TIMEOUT 1800)
  set(TVX_TEST_ENV "TVX_TIME_FACTOR=4")
else()
  set(TVX_TEST_TIMEOUT 600)
  set(TVX_TEST_ENV "TVX_TIME_FACTOR=1")
endif()

# Unity builds (-DCMAKE_UNITY_BUILD=ON, used for CI's sanitizer tree) compile a
# library's files in batches, so the Qt headers are parsed once per batch. These
# files define file-local helpers under the same name as a neighbour and are
# compiled on their own.
set(TVX_UNITY_APART
    platform/dataset/fieldbinding.cpp platform/dataset/filterexpr.cpp richtext/u_texteerfassen.cpp)

# Build-time trials for the Qt-heavy libraries (see the README for the figures).
option(TVX_PCH "precompile the common Qt headers of each library" OFF)

# Warnings for every target of the tree; the CI build turns them into errors
# (-DTVX_WERROR=ON) so a new one cannot slip in.
option(TVX_WERROR "treat compiler warnings as errors" OFF)
set(TVX_WARNINGS -Wall -Wextra)
if(TVX_WERROR)
  list(APPEND TVX_WARNINGS -Werror)
endif()

# tvx_library(<name> SOURCES <files>... [DEPS <targets>...])
# A static library from the listed files of the calling folder. The list is
# explicit so that a file lost in a merge breaks the build instead of vanishing
# from it (see tvx_check_unbuilt for the other direction).
function(tvx_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SOURCES)
    message(FATAL_ERROR "tvx_library(${name}): no SOURCES listed")
  endif()
  foreach(src ${A_SOURCES})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src})
      message(FATAL_ERROR "tvx_library(${name}): ${src} is missing")
    endif()
  endforeach()
  add_library(${name} STATIC ${A_SOURCES})
  foreach(src ${A_SOURCES})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    if(rel IN_LIST TVX_UNITY_APART)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  if(TVX_PCH)
    target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TVX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# tvx_check_unbuilt(<folder>)
# Stops the configure step when a .cpp or .h in <folder> or below is part of no
# target there: a file that a merge added but no list names would otherwise
# never be compiled. A header is listed with the target that includes it.
function(tvx_check_unbuilt dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(source_dir DIRECTORY ${dir} PROPERTY SOURCE_DIR)
  set(used)
  foreach(t ${targets})
    get_target_property(srcs ${t} SOURCES)
    if(srcs)
      foreach(src ${srcs})
        get_filename_component(src ${src} ABSOLUTE BASE_DIR ${source_dir})
        list(APPEND used ${src})
      endforeach()
    endif()
  endforeach()
  file(GLOB present ${source_dir}/*.cpp ${source_dir}/*.h)
  set(unbuilt)
  foreach(f ${present})
    if(NOT f IN_LIST used)
      list(APPEND unbuilt ${f})
    endif()
  endforeach()
  if(unbuilt)
    message(FATAL_ERROR "part of no target (list them in their folder's CMakeLists.txt): ${unbuilt}")
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tvx_check_unbuilt(${sub})
  endforeach()
endfunction()

# tvx_test(<name> SOURCES <files>... LIBS <targets>...)
# One QtTest executable registered with CTest, offscreen, German locale, fixed zone.
function(tvx_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  foreach(src ${A_SOURCES})
    if(NOT IS_ABSOLUTE ${src} AND NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src})
      message(FATAL_ERROR "test ${name}: ${src} is missing")
    endif()
  endforeach()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} Qt6::Test)
  target_compile_definitions(${name} PRIVATE SQLITE_HAS_CODEC)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TVX_WARNINGS})
  add_test(NAME ${name} COMMAND ${name})
  set_property(GLOBAL APPEND PROPERTY TVX_TEST_TARGETS ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;LANG=de_DE.UTF-8;LC_MESSAGES=C;TVX_SOURCE_DIR=${PROJECT_SOURCE_DIR};TVX_BINARY_DIR=${PROJECT_BINARY_DIR};${TVX_TEST_ENV}"
    TIMEOUT ${TVX_TEST_TIMEOUT})
endfunction()

# The test registered once more as NAME_server: the same executable with the
# main database of its fixtures on the PostgreSQL test server.
function(tvx_test_server name)
  get_test_property(${name} ENVIRONMENT env)
  add_test(NAME ${name}_server
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/aufdemserver.sh $<TARGET_FILE:${name}>)
  set_tests_properties(${name}_server PROPERTIES
    ENVIRONMENT "${env};TVX_HAUPT_SERVER=1"
    SKIP_RETURN_CODE 77
    TIMEOUT 600)
endfunction()
