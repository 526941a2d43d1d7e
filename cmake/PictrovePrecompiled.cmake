# Headers nearly every file includes, compiled once and loaded by each batch:
# parsing them was most of a batch's compile time, and most of a test file's.
option(PICTROVE_PCH "Precompile the headers most files include" ON)

set(PICTROVE_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
  <string_view> <thread> <unordered_map> <utility> <variant> <vector>
  <nlohmann/json.hpp>)
set(PICTROVE_PCH_QT
  <QObject> <QString> <QStringList> <QByteArray> <QTimer> <QPointer> <QImage> <QPainter>
  <QPainterPath> <QColor> <QRect> <QUrl> <QCoreApplication> <QGuiApplication>)
set(PICTROVE_PCH_WIDGETS
  <QApplication> <QWidget> <QLabel> <QPushButton> <QToolButton> <QHBoxLayout> <QVBoxLayout>
  <QKeyEvent> <QMouseEvent> <QScreen> <QLineEdit> <QMenu>)
set(PICTROVE_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

# kind: std, qt, widgets (each includes the one before); then any headers of
# the target's own that nearly all of its files include.
function(pictrove_precompile target kind)
  if(NOT PICTROVE_PCH)
    return()
  endif()
  set(headers ${PICTROVE_PCH_STD})
  if(kind STREQUAL "qt" OR kind STREQUAL "widgets")
    list(APPEND headers ${PICTROVE_PCH_QT})
  endif()
  if(kind STREQUAL "widgets")
    list(APPEND headers ${PICTROVE_PCH_WIDGETS})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers} ${ARGN})
endfunction()

# Test executables share two precompiled headers, one without Qt and one with
# it, made by these two empty libraries: the tests' flags are all alike, and
# a header per executable would cost more than the parsing it saves.
function(pictrove_test_headers)
  if(NOT PICTROVE_PCH)
    return()
  endif()
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/pch-empty.cpp" "")
  add_library(PictroveTestHeaders OBJECT "${CMAKE_CURRENT_BINARY_DIR}/pch-empty.cpp")
  target_link_libraries(PictroveTestHeaders PRIVATE GTest::gtest GTest::gmock PictroveCore)
  target_compile_definitions(PictroveTestHeaders PRIVATE _REENTRANT)
  target_precompile_headers(PictroveTestHeaders PRIVATE ${PICTROVE_PCH_STD} ${PICTROVE_PCH_TEST})
  find_package(Qt6 REQUIRED COMPONENTS Core Gui)
  add_library(PictroveQtTestHeaders OBJECT "${CMAKE_CURRENT_BINARY_DIR}/pch-empty.cpp")
  target_link_libraries(PictroveQtTestHeaders PRIVATE GTest::gtest GTest::gmock PictroveCore
                                                      Qt6::Gui)
  target_compile_definitions(PictroveQtTestHeaders PRIVATE QT_NO_KEYWORDS QT_CORE_LIB QT_GUI_LIB _REENTRANT)
  # Qt's Core and Gui only: every Qt test has their headers, not all have the others'.
  target_precompile_headers(PictroveQtTestHeaders PRIVATE ${PICTROVE_PCH_STD} ${PICTROVE_PCH_QT} ${PICTROVE_PCH_TEST})
endfunction()

function(pictrove_test_precompile target kind)
  if(NOT PICTROVE_PCH)
    return()
  endif()
  # GLib's and PipeWire's flags define it for some tests; the C library's
  # headers read it, so every test and both headers define it.
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  if(kind STREQUAL "qt")
    # A header is used only where the macros it reads are defined alike: the
    # application's code is built without Qt's keywords, and every Qt test
    # reaches Qt's Gui one way or another.
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_CORE_LIB QT_GUI_LIB)
    target_precompile_headers(${target} REUSE_FROM PictroveQtTestHeaders)
  else()
    # The header's library is compiled as a library is; Qt's tests already are.
    target_compile_options(${target} PRIVATE -fPIC)
    target_precompile_headers(${target} REUSE_FROM PictroveTestHeaders)
  endif()
endfunction()
