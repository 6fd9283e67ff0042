# The chart: the same painting code on the Win32 API (Windows) or on our own layer (Linux),
# shown by the window program and written as a picture by trackchart-export.

if(WIN32)
  # The canvas on GDI's device contexts (GBK texts drawn with the wide calls), the SVG and the
  # PNG pictures.
  add_library(platform_drawing STATIC
    platform/svg_target.cpp
    platform/text_cells.cpp
    platform/windows/device_canvas.cpp
    platform/windows/gbk_calls.cpp
    platform/windows/picture.cpp)
  use_layer(platform_drawing PUBLIC platform)
  target_link_libraries(platform_drawing PUBLIC user32 gdi32 ole32 windowscodecs)

  # The window program's own services: its trace output.
  add_library(platform_window STATIC platform/windows/file_chooser.cpp
    platform/windows/standard_output.cpp)
  target_link_libraries(platform_window PUBLIC platform_drawing comdlg32 shell32)


  # Looks at and steers the chart window from another process, for the tests under Wine.
  add_executable(win_tool tests/tools/win_tool.cpp)
  target_link_libraries(win_tool PRIVATE user32 gdi32)
  # The GBK decoding of the Linux tests' cases, for the tests under Wine.
  add_executable(gbk_check tests/tools/gbk_check.cpp)
  target_link_libraries(gbk_check PRIVATE platform_drawing)
else()
  find_package(PkgConfig REQUIRED)
  # The pictures need FreeType, fontconfig and libpng alone; cairo, with X11 below it, only the
  # window, which puts its back buffer and its boxes on the screen with it.
  pkg_check_modules(FONTS REQUIRED IMPORTED_TARGET freetype2 fontconfig)
  pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-xlib x11)

  # The canvas of our device contexts, the drawing targets (window back buffer, PNG, SVG) and
  # the texts.
  add_library(platform_drawing STATIC
    platform/linux/raster/gbk.cpp
    platform/linux/raster/picture.cpp
    platform/linux/raster/png_file.cpp
    platform/linux/raster/raster_target.cpp
    platform/linux/raster/text_font.cpp
    platform/svg_target.cpp
    platform/text_cells.cpp)
  use_layer(platform_drawing PUBLIC platform)
  target_link_libraries(platform_drawing PUBLIC PkgConfig::FONTS PkgConfig::PNG)

  # The window's icon at the sizes window managers ask for most, made from the SVG at build time.
  find_program(TRACKCHART_MAGICK NAMES convert REQUIRED
    DOC "ImageMagick's convert, which makes the window's icon from packaging/trackchart.svg")
  set(iconSizes 16 32 48)
  set(iconRaws "")
  foreach(size ${iconSizes})
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icon-${size}.rgba
      COMMAND ${TRACKCHART_MAGICK} -background none -density 384
              ${PROJECT_SOURCE_DIR}/packaging/trackchart.svg -resize ${size}x${size} -depth 8
              RGBA:${CMAKE_BINARY_DIR}/icon-${size}.rgba
      DEPENDS ${PROJECT_SOURCE_DIR}/packaging/trackchart.svg VERBATIM)
    list(APPEND iconRaws ${CMAKE_BINARY_DIR}/icon-${size}.rgba)
  endforeach()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/program_icon.cpp
    COMMAND ${CMAKE_COMMAND} "-DSIZES=${iconSizes}" -DINPUT_PREFIX=${CMAKE_BINARY_DIR}/icon-
            -DOUTPUT=${CMAKE_BINARY_DIR}/program_icon.cpp -P ${PROJECT_SOURCE_DIR}/cmake/embed_icon.cmake
    DEPENDS ${iconRaws} ${PROJECT_SOURCE_DIR}/cmake/embed_icon.cmake VERBATIM)

  # Windows, messages and message boxes on X11.
  add_library(platform_window STATIC
    ${CMAKE_BINARY_DIR}/program_icon.cpp
    platform/linux/x11/entry.cpp
    platform/linux/x11/file_chooser.cpp
    platform/linux/x11/message_box.cpp
    platform/linux/posix/standard_output.cpp
    platform/linux/x11/message_loop.cpp
    platform/linux/x11/window_table.cpp
    platform/linux/x11/x11_display.cpp
    platform/linux/x11/xdnd.cpp)
  target_link_libraries(platform_window PUBLIC platform_drawing standard_descriptors tool_files
    PkgConfig::CAIRO)

endif()

add_library(chart_paint STATIC chart/chart_plot.cpp chart/client_area.cpp chart/season_chart.cpp
  chart/statistics_panel.cpp)
target_link_libraries(chart_paint PUBLIC track value_text platform_drawing)

if(WIN32)
  add_executable(trackchart WIN32 chart/main_window.cpp chart/trace_output.cpp)
else()
  add_executable(trackchart chart/main_window.cpp chart/trace_output.cpp)
endif()
target_link_libraries(trackchart PRIVATE chart_paint platform_window load_message)

add_executable(trackchart-export
  tools/trackchart_export.cpp
  tools/export_batch.cpp
  tools/export_charts.cpp
  tools/export_csv.cpp
  tools/export_messages.cpp
  tools/export_outputs.cpp
  tools/export_season.cpp)
target_link_libraries(trackchart-export PRIVATE chart_paint stats_csv load_message workers)

if(WIN32)
  # Each program's resources: our icon (made from packaging/trackchart.svg with ImageMagick),
  # a manifest and version information.
  enable_language(RC)
  find_program(TRACKCHART_MAGICK NAMES convert REQUIRED
    DOC "ImageMagick's convert, which makes the Windows icon from packaging/trackchart.svg")
  set(icon ${CMAKE_BINARY_DIR}/trackchart.ico)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${TRACKCHART_MAGICK} -background none ${PROJECT_SOURCE_DIR}/packaging/trackchart.svg
            -depth 8 -define icon:auto-resize=256,48,32,16 ${icon}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/trackchart.svg
    COMMENT "Making the Windows icon from packaging/trackchart.svg")
  set(TRACKCHART_VERSION_QUAD "${PROJECT_VERSION}.0")
  string(REPLACE "." "," TRACKCHART_VERSION_COMMAS "${TRACKCHART_VERSION_QUAD}")
  set(MANIFEST ${CMAKE_BINARY_DIR}/trackchart.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/trackchart.manifest ${MANIFEST} @ONLY)
  set(ICON ${icon})
  foreach(program trackchart trackchart-export)
    set(PROGRAM ${program})
    if(program STREQUAL "trackchart")
      set(DESCRIPTION "trackchart: speed over time of a walk logged by a GPS receiver")
    else()
      set(DESCRIPTION "trackchart-export: trackchart's chart as a picture, statistics as CSV")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/packaging/trackchart.rc.in
      ${CMAKE_BINARY_DIR}/${program}.rc @ONLY)
    target_sources(${program} PRIVATE ${CMAKE_BINARY_DIR}/${program}.rc ${icon})
    set_source_files_properties(${CMAKE_BINARY_DIR}/${program}.rc PROPERTIES
      OBJECT_DEPENDS "${icon};${MANIFEST}")
  endforeach()
endif()
