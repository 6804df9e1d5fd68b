# Build-speed settings every target of the project gets without asking for them:
#  - unity builds: each target's sources are compiled in batches of CORVEL_UNITY_BATCH files
#    (a file whose file-local names clash with another file's of its target is named in its
#    folder's corvel_unity_skip() and compiled on its own);
#  - precompiled headers: corvel_precompile_all() gives each library and program, once all
#    folders are added, the standard, Qt and GoogleTest headers matching what it links, one
#    precompiled header shared by all targets of the same kind;
#  - the sanitizer and fuzz builds keep line tables only, which is all their stack traces need.
# Turn them off with -DCORVEL_UNITY=OFF / -DCORVEL_PCH=OFF to check that every file still
# includes what it uses. A file that forgets an include still compiles in a batch when a file
# before it there includes the header; neighbours in the source list tend to include the same
# headers, so -DCORVEL_UNITY_STRIDE=ON (corvel_unity_stride_all) batches the 1st, (k+1)th,
# (2k+1)th ... source together instead, and a build of each kind puts every file among others.

option(CORVEL_UNITY "Compile each target's sources in batches (unity build)" ON)
option(CORVEL_PCH "Precompile the common headers of each target" ON)
set(CORVEL_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")
option(CORVEL_UNITY_STRIDE "Batch each target's sources by stride rather than as neighbours" OFF)

if(CORVEL_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${CORVEL_UNITY_BATCH})
  # GCC takes the files a batch includes for headers and then warns of every test fixture in
  # an anonymous namespace; alone, each file compiles without that warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# Debug information: line tables give the sanitizers' and libFuzzer's stack traces file and
# line; full debug information only makes the objects larger and the links slower.
if(CORVEL_SANITIZE OR CORVEL_FUZZ)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(_corvel_lines -gline-tables-only)
  else()
    set(_corvel_lines -g1)
  endif()
  foreach(_config DEBUG RELWITHDEBINFO)
    string(REGEX REPLACE "(^| )-g[0-9]*( |$)" " " CMAKE_CXX_FLAGS_${_config} "${CMAKE_CXX_FLAGS_${_config}}")
    string(REGEX REPLACE "(^| )-g[0-9]*( |$)" " " CMAKE_C_FLAGS_${_config} "${CMAKE_C_FLAGS_${_config}}")
    string(APPEND CMAKE_CXX_FLAGS_${_config} " ${_corvel_lines}")
    string(APPEND CMAKE_C_FLAGS_${_config} " ${_corvel_lines}")
  endforeach()
endif()

# The headers precompiled for every target, and for those linking Qt Widgets, QtTest or
# GoogleTest. Only headers that are heavy and used by many files belong here.
set(CORVEL_PCH_STD
  <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <mutex> <optional> <sstream> <string> <string_view> <thread>
  <vector>)
set(CORVEL_PCH_QT
  <QAbstractItemView> <QApplication> <QComboBox> <QDialog> <QHeaderView> <QImage> <QKeyEvent>
  <QLabel> <QLineEdit> <QMouseEvent> <QPainter> <QPixmap> <QPushButton> <QString> <QTimer>
  <QWidget>)
set(CORVEL_PCH_QTTEST <QSignalSpy> <QTest>)
set(CORVEL_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# Collects into ${out} the libraries ${target} links, directly or through the project's own
# libraries.
function(_corvel_link_closure target out)
  set(_seen ${${out}})
  get_target_property(_libs ${target} LINK_LIBRARIES)
  if(NOT _libs)
    return()
  endif()
  foreach(_lib IN LISTS _libs)
    if(_lib IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_lib})
    if(TARGET ${_lib})
      get_target_property(_imported ${_lib} IMPORTED)
      if(NOT _imported)
        _corvel_link_closure(${_lib} _seen)
      endif()
    endif()
  endforeach()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Collects into ${out} the targets defined in ${dir} and its subfolders.
function(_corvel_targets_under dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    _corvel_targets_under(${_sub} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# Gives every library and program of the project its precompiled headers. Targets that need
# the same headers share one: the first of them (in the order the folders are added) compiles
# it, the others reuse it, so there are at most four. Called once at the end of the top-level
# CMakeLists.txt, so folders added later get them too. A target opts out with the property
# CORVEL_NO_PCH.
function(corvel_precompile_all)
  if(NOT CORVEL_PCH)
    return()
  endif()
  _corvel_targets_under(${CMAKE_SOURCE_DIR} _targets)
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    get_target_property(_skip ${_target} CORVEL_NO_PCH)
    if(_skip OR NOT _type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    set(_closure "")
    _corvel_link_closure(${_target} _closure)
    set(_kind std)
    set(_headers ${CORVEL_PCH_STD})
    if("Qt6::Widgets" IN_LIST _closure)
      string(APPEND _kind _qt)
      list(APPEND _headers ${CORVEL_PCH_QT})
    endif()
    if("Qt6::Test" IN_LIST _closure)
      string(APPEND _kind _qttest)
      list(APPEND _headers ${CORVEL_PCH_QTTEST})
    endif()
    if("GTest::gtest" IN_LIST _closure OR "GTest::gmock" IN_LIST _closure)
      string(APPEND _kind _gtest)
      list(APPEND _headers ${CORVEL_PCH_GTEST})
    endif()
    if(DEFINED _donor_${_kind})
      target_precompile_headers(${_target} REUSE_FROM ${_donor_${_kind}})
    else()
      target_precompile_headers(${_target} PRIVATE ${_headers})
      set(_donor_${_kind} ${_target})
    endif()
  endforeach()
endfunction()

# Compiles the named files of the calling folder on their own, outside the unity batches: each
# defines a file-local name that another file of its target defines with another meaning.
function(corvel_unity_skip)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# With CORVEL_UNITY_STRIDE, gives each library and program the same number of unity batches as
# consecutive batching would, but fills batch i with its sources i, i+k, i+2k ... (k batches).
# Called once at the end of the top-level CMakeLists.txt. A source shared by several targets of
# one folder takes the batch its last target gives it: batch names are per target, so that only
# evens the batches less.
function(corvel_unity_stride_all)
  if(NOT CORVEL_UNITY OR NOT CORVEL_UNITY_STRIDE)
    return()
  endif()
  _corvel_targets_under(${CMAKE_SOURCE_DIR} _targets)
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(_sources ${_target} SOURCES)
    set(_batched "")
    foreach(_source IN LISTS _sources)
      get_source_file_property(_skip ${_source} TARGET_DIRECTORY ${_target}
                               SKIP_UNITY_BUILD_INCLUSION)
      if(_source MATCHES "\\.cpp$" AND NOT _skip)
        list(APPEND _batched ${_source})
      endif()
    endforeach()
    list(LENGTH _batched _count)
    if(_count EQUAL 0)
      continue()
    endif()
    math(EXPR _batches "(${_count} + ${CORVEL_UNITY_BATCH} - 1) / ${CORVEL_UNITY_BATCH}")
    set(_index 0)
    foreach(_source IN LISTS _batched)
      math(EXPR _group "${_index} % ${_batches}")
      set_source_files_properties(${_source} TARGET_DIRECTORY ${_target}
                                  PROPERTIES UNITY_GROUP stride${_group})
      math(EXPR _index "${_index} + 1")
    endforeach()
    set_target_properties(${_target} PROPERTIES UNITY_BUILD_MODE GROUP)
  endforeach()
endfunction()
