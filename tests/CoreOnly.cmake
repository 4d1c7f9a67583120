# Tests of the Qt-free core where only it is built (the Windows cross build).
set(QUILLO_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian package googletest)")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUILLO_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_library(quillo_test_options INTERFACE)
target_compile_definitions(quillo_test_options INTERFACE QUILLO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(quillo_test_options INTERFACE quillo_options)

# quillo_add_test(name SOURCES ... LIBS ...): one gtest executable, one CTest test.
function(quillo_add_test name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE gtest_main quillo_test_options ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
endfunction()

foreach(dir net_text net_windows)
  add_subdirectory(${dir})
endforeach()
