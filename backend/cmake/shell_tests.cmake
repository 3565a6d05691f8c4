# Tests of the shell: the embedded table (no display), the program without a display, and
# the real window under Xvfb (label gui).
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_executable(zirerir_shell_tests tests/shell/embedded_table_test.cpp tests/shell/crash_budget_test.cpp
  tests/shell/graphics_facts_test.cpp tests/shell/splash_colour_test.cpp tests/shell/request_rule_test.cpp)
target_include_directories(zirerir_shell_tests PRIVATE tests)
target_compile_options(zirerir_shell_tests PRIVATE ${ZIRERIR_WARNINGS})
target_compile_definitions(zirerir_shell_tests PRIVATE ZIRERIR_FRONTEND_DIST="${ZIRERIR_FRONTEND_DIST}")
target_link_libraries(zirerir_shell_tests PRIVATE zirerir_shell GTest::gtest GTest::gtest_main)
gtest_discover_tests(zirerir_shell_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)

if(ZIRERIR_ORDERED_LINK)
  add_test(NAME shell.startup_order COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell/startup_order_test.py
    $<TARGET_FILE:lumatrope-zirerir> ${CMAKE_CURRENT_SOURCE_DIR}/cmake/startup-symbols.txt)
  set_tests_properties(shell.startup_order PROPERTIES TIMEOUT 60)
endif()

add_executable(x_close_window tests/shell/x_close_window.cpp)
target_link_libraries(x_close_window PRIVATE PkgConfig::X11)
add_executable(x_frame_watch tests/shell/x_frame_watch.cpp)
target_compile_options(x_frame_watch PRIVATE ${ZIRERIR_WARNINGS})
target_link_libraries(x_frame_watch PRIVATE PkgConfig::X11)

set(ZIRERIR_GUI_TEST "${CMAKE_CURRENT_SOURCE_DIR}/tests/shell/window_test.py")
set(ZIRERIR_GUI_TEST_ENV
  "ZIRERIR_PROGRAM=$<TARGET_FILE:lumatrope-zirerir-test>"
  "ZIRERIR_SHIPPED=$<TARGET_FILE:lumatrope-zirerir>"
  "ZIRERIR_X_CLOSE=$<TARGET_FILE:x_close_window>")
# Each case its own CTest entry; those needing a display carry the label gui.
foreach(case no_display)
  add_test(NAME shell.${case} COMMAND ${Python3_EXECUTABLE} ${ZIRERIR_GUI_TEST} -v -k test_${case})
  set_tests_properties(shell.${case} PROPERTIES ENVIRONMENT "${ZIRERIR_GUI_TEST_ENV}" TIMEOUT 60)
endforeach()
foreach(case bridge_refuses_frames bridge_bounds_nesting second_start_brings_window_front lock_held_without_socket_exits_4
        watchdog_exits_5 window_state_restored setup_failure_exits_101 settings_folder_others_may_write_is_refused
        shipped_program_has_no_test_hooks web_process_keeps_few_helper_threads)
  add_test(NAME shell.gui.${case} COMMAND ${Python3_EXECUTABLE} ${ZIRERIR_GUI_TEST} -v -k test_${case})
  set_tests_properties(shell.gui.${case} PROPERTIES ENVIRONMENT "${ZIRERIR_GUI_TEST_ENV}" TIMEOUT 120 LABELS gui)
endforeach()

add_executable(zirerir_shell_gui_tests tests/shell/shell_gui_test.cpp)
target_include_directories(zirerir_shell_gui_tests PRIVATE tests)
target_compile_options(zirerir_shell_gui_tests PRIVATE ${ZIRERIR_WARNINGS})
target_link_libraries(zirerir_shell_gui_tests PRIVATE zirerir_shell GTest::gtest GTest::gtest_main)
gtest_discover_tests(zirerir_shell_gui_tests TEST_PREFIX shell.gui. DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120 LABELS gui ENVIRONMENT "GSETTINGS_BACKEND=memory;NO_AT_BRIDGE=1")

# The fake player as a program, and the window uploading to it.
add_executable(zirerir-fake-player tests/tools/fake_player_main.cpp tests/fakes/fake_player.cpp tests/fakes/loopback.cpp)
target_include_directories(zirerir-fake-player PRIVATE tests)
target_compile_options(zirerir-fake-player PRIVATE ${ZIRERIR_WARNINGS})
target_link_libraries(zirerir-fake-player PRIVATE zirerir_core)
add_test(NAME shell.gui.upload_to_fake_player
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell/upload_window_test.py -v)
set_tests_properties(shell.gui.upload_to_fake_player PROPERTIES TIMEOUT 180 LABELS gui ENVIRONMENT
  "ZIRERIR_PROGRAM=$<TARGET_FILE:lumatrope-zirerir-test>;ZIRERIR_FAKE_PLAYER=$<TARGET_FILE:zirerir-fake-player>;GSETTINGS_BACKEND=memory;NO_AT_BRIDGE=1")

# The window driven end to end by its page's script (tests/shell/window_driver.py).
function(zirerir_window_e2e_test name file)
  add_test(NAME shell.gui.${name} COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell/${file} -v)
  set_tests_properties(shell.gui.${name} PROPERTIES TIMEOUT 120 LABELS gui RUN_SERIAL TRUE ENVIRONMENT
    "ZIRERIR_PROGRAM=$<TARGET_FILE:lumatrope-zirerir-test>;GSETTINGS_BACKEND=memory;NO_AT_BRIDGE=1;${ARGN}")
endfunction()
zirerir_window_e2e_test(page_in_window page_window_test.py "ZIRERIR_X_CLOSE=$<TARGET_FILE:x_close_window>")
zirerir_window_e2e_test(designer_round_trip designer_window_test.py)
zirerir_window_e2e_test(canvas_focus_ring focus_window_test.py)
# Three windows in turn, one of them filled with a hundred elements through the Add menu.
set_tests_properties(shell.gui.designer_round_trip PROPERTIES TIMEOUT 300)
zirerir_window_e2e_test(unsaved_work unsaved_window_test.py "ZIRERIR_X_CLOSE=$<TARGET_FILE:x_close_window>")
zirerir_window_e2e_test(drafts_survive_crashes draft_window_test.py "ZIRERIR_X_CLOSE=$<TARGET_FILE:x_close_window>")
zirerir_window_e2e_test(previews_in_window previews_window_test.py)
zirerir_window_e2e_test(web_process_crash crash_window_test.py)
zirerir_window_e2e_test(previews_keep_to_the_network guard_window_test.py)
zirerir_window_e2e_test(video_with_and_without_gpu video_modes_window_test.py)
zirerir_window_e2e_test(first_frames first_frame_window_test.py
  "ZIRERIR_X_CLOSE=$<TARGET_FILE:x_close_window>;ZIRERIR_X_FRAME_WATCH=$<TARGET_FILE:x_frame_watch>")

# The fake SMTPS server as a program, and the feedback form sending to it.
add_executable(zirerir-fake-smtp tests/tools/fake_smtp_main.cpp tests/fakes/fake_smtp.cpp tests/fakes/tcp_listener.cpp)
target_include_directories(zirerir-fake-smtp PRIVATE tests)
target_compile_options(zirerir-fake-smtp PRIVATE ${ZIRERIR_WARNINGS})
target_link_libraries(zirerir-fake-smtp PRIVATE zirerir_core)
zirerir_window_e2e_test(feedback_to_fake_smtp feedback_window_test.py "ZIRERIR_FAKE_SMTP=$<TARGET_FILE:zirerir-fake-smtp>")
