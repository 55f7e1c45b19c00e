# vorb_add_gtest(<target> SOURCES <files...> [LIBS <libs...>] [SERIAL] [LABELS <labels...>])
#
# One GoogleTest executable; every TEST becomes its own CTest entry, run in its
# own process with the isolation of tests/support/TestMain.cpp (vorb_testmain) (temporary HOME,
# XDG folders, TZ=UTC, LC_ALL=C, no proxy variables).
find_package(GTest REQUIRED)
include(GoogleTest)

function(vorb_add_gtest target)
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE vorb_testmain ${ARG_LIBS} GTest::gtest GTest::gmock)
  set(props TIMEOUT 300)
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  if(ARG_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  # A case of a table is named by its name generator; NO_PRETTY_VALUES keeps
  # CTest from putting the printed parameter (raw bytes, addresses) in its name.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ${props})
endfunction()
