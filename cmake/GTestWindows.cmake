# GoogleTest and GoogleMock for the Windows target, built from Debian's googletest sources
# (the Linux packages' libraries cannot link into a Windows executable).
set(_gtest_src /usr/src/googletest)
if(NOT EXISTS ${_gtest_src}/googletest/src/gtest-all.cc)
  message(FATAL_ERROR "GoogleTest sources not found in ${_gtest_src} (Debian package googletest)")
endif()

add_library(launcher_gtest STATIC ${_gtest_src}/googletest/src/gtest-all.cc
                                  ${_gtest_src}/googlemock/src/gmock-all.cc)
target_include_directories(launcher_gtest SYSTEM PUBLIC ${_gtest_src}/googletest/include
                                                        ${_gtest_src}/googlemock/include)
target_include_directories(launcher_gtest PRIVATE ${_gtest_src}/googletest ${_gtest_src}/googlemock)
target_compile_options(launcher_gtest PRIVATE -w)

add_library(launcher_gtest_main STATIC ${_gtest_src}/googletest/src/gtest_main.cc)
target_link_libraries(launcher_gtest_main PUBLIC launcher_gtest)
target_compile_options(launcher_gtest_main PRIVATE -w)

add_library(GTest::gtest ALIAS launcher_gtest)
add_library(GTest::gmock ALIAS launcher_gtest)
add_library(GTest::gtest_main ALIAS launcher_gtest_main)
