# vt_add_module(<GROUP> LANGUAGE_MODULE <n> SOURCES <files...> [LIBS <targets...>])
#
# A test module builds twice from the same sources: <GROUP>.so, the shared object the
# shell loads, and <GROUP>.EXE, the standalone program (its main lists the tests).
# The sources define the module's image (VT_EXPORT_MODULE_IMAGE) and `int ModuleMain()`.
# Framework and string code are compiled into each; only vt_module_image is exported,
# and the module binds to its own copies (-Bsymbolic).
function(vt_add_module group)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  set(lib ${group}_module)
  add_library(${lib} MODULE ${M_SOURCES})
  set_target_properties(${lib} PROPERTIES PREFIX "" OUTPUT_NAME ${group} SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${lib} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined)
  target_link_libraries(${lib} PRIVATE vtframework ${M_LIBS})

  set(exe ${group}_standalone)
  add_executable(${exe} ${M_SOURCES} ${PROJECT_SOURCE_DIR}/framework/standalone_main.cpp)
  set_target_properties(${exe} PROPERTIES OUTPUT_NAME ${group}.EXE)
  target_link_libraries(${exe} PRIVATE vtframework ${M_LIBS})
  # The suite's modules are installed (cmake/VtInstall.cmake); test fixtures are not.
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/modules/" at)
  if(at EQUAL 0)
    set_property(GLOBAL APPEND PROPERTY VT_INSTALLED_PROGRAMS ${lib} ${exe})
  endif()
endfunction()

# vt_add_module_core(<name> <sources...>)
#
# A module's code as one static library that its builds and its tests link: hidden
# visibility, as the module's own copy of the framework and string code.
function(vt_add_module_core name)
  add_library(${name} STATIC ${ARGN})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC vtframework vtstrings)
endfunction()
