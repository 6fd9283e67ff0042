# The chart: the same painting code on the Win32 API (Windows) or on our own layer (Linux).
set(CHART_PAINT_SOURCES chart/chart_plot.cpp chart/client_area.cpp chart/statistics_panel.cpp)

if(WIN32)
  add_executable(trackchart WIN32 chart/main_window.cpp chart/trace_output.cpp
    ${CHART_PAINT_SOURCES} platform/windows/gbk_calls.cpp platform/windows/standard_output.cpp)
  target_link_libraries(trackchart PRIVATE track value_text user32 gdi32)
  use_layer(trackchart PRIVATE platform)
  # Looks at and steers the chart window from another process, for the tests under Wine.
  add_executable(win_tool tests/tools/win_tool.cpp)
  target_link_libraries(win_tool PRIVATE user32 gdi32)
  return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-xlib cairo-ft fontconfig x11)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)

# Device contexts, the drawing targets (window back buffer, PNG, SVG) and the texts.
add_library(platform_gdi STATIC
  platform/linux/gdi.cpp
  platform/linux/png_file.cpp
  platform/linux/raster_target.cpp
  platform/linux/svg_target.cpp
  platform/linux/text_font.cpp)
use_layer(platform_gdi PUBLIC platform)
target_link_libraries(platform_gdi PUBLIC PkgConfig::CAIRO PkgConfig::PNG)

# Windows, messages and message boxes on X11.
add_library(platform_window STATIC
  platform/linux/entry.cpp
  platform/linux/message_box.cpp
  platform/linux/standard_output.cpp
  platform/linux/window.cpp
  platform/linux/x11_display.cpp)
target_link_libraries(platform_window PUBLIC platform_gdi standard_descriptors)

add_library(chart_paint STATIC ${CHART_PAINT_SOURCES})
target_link_libraries(chart_paint PUBLIC track value_text platform_gdi)

add_executable(trackchart chart/main_window.cpp chart/trace_output.cpp)
target_link_libraries(trackchart PRIVATE chart_paint platform_window)

add_executable(trackchart-export tools/trackchart_export.cpp)
target_link_libraries(trackchart-export PRIVATE chart_paint stats_csv standard_descriptors)
