# The Windows build of what runs there so far: the plain platform part, its contract tests
# and the fake trading programs. Qt for mingw-w64 is not in Debian, so the Qt parts and the
# program itself are not built here. The tests run under Wine (CMAKE_CROSSCOMPILING_EMULATOR).

add_compile_options(-Wall -Wextra)
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)

add_library(velarix_platform_native STATIC ${PLATFORM_NATIVE_SOURCES})
target_include_directories(velarix_platform_native PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velarix_platform_native PUBLIC psapi)

set(FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/fixtures)
set(FIXTURE_SRC ${PROJECT_SOURCE_DIR}/tests/fixtures)
add_library(fixture_fakeprogram STATIC ${FIXTURE_SRC}/fakeprogram.cpp ${FIXTURE_SRC}/fakeprogram_win32.cpp)
target_include_directories(fixture_fakeprogram PUBLIC ${FIXTURE_SRC})

add_library(fixture_viewthem64 SHARED ${FIXTURE_SRC}/viewthem.cpp)
set_target_properties(fixture_viewthem64 PROPERTIES PREFIX "" OUTPUT_NAME "Viewthem64" SUFFIX ".dll"
  RUNTIME_OUTPUT_DIRECTORY ${FIXTURE_DIR})

foreach(exe tdxw tdxw64)
  add_executable(fixture_${exe} WIN32 ${FIXTURE_SRC}/tdxfake.cpp)
  target_link_libraries(fixture_${exe} PRIVATE fixture_fakeprogram fixture_viewthem64)
  set_target_properties(fixture_${exe} PROPERTIES OUTPUT_NAME "${exe}" RUNTIME_OUTPUT_DIRECTORY ${FIXTURE_DIR})
endforeach()
add_executable(fixture_hexin WIN32 ${FIXTURE_SRC}/thsfake.cpp)
target_link_libraries(fixture_hexin PRIVATE fixture_fakeprogram)
set_target_properties(fixture_hexin PROPERTIES OUTPUT_NAME "hexin" RUNTIME_OUTPUT_DIRECTORY ${FIXTURE_DIR})
add_executable(fixture_decoy WIN32 ${FIXTURE_SRC}/decoy.cpp)
target_link_libraries(fixture_decoy PRIVATE fixture_fakeprogram)
set_target_properties(fixture_decoy PROPERTIES OUTPUT_NAME "decoy" RUNTIME_OUTPUT_DIRECTORY ${FIXTURE_DIR})

enable_testing()
add_executable(tst_platformcontract ${PROJECT_SOURCE_DIR}/tests/platform/tst_platformcontract.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/childprocess.cpp)
target_include_directories(tst_platformcontract PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(tst_platformcontract PRIVATE velarix_platform_native)
set_target_properties(tst_platformcontract PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(tst_platformcontract fixture_tdxw fixture_tdxw64 fixture_hexin fixture_decoy)
add_test(NAME tst_platformcontract COMMAND tst_platformcontract)
set_tests_properties(tst_platformcontract PROPERTIES TIMEOUT 180 LABELS "windows")
