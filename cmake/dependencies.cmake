# Third-party libraries, as Debian packages them. The Windows build compiles
# SQLite and GoogleTest from the sources that scripts/setup prepares and uses
# copies of the header-only libraries (never the glibc /usr/include).

if(WIN32)
  set(_win "${VXL_DEPS_DIR}/windows")
  if(NOT EXISTS "${_win}/sqlite/sqlite3.c")
    message(FATAL_ERROR "Windows dependencies missing in ${_win}: run scripts/setup first")
  endif()

  # Debian's SQLITE_* options (one per line), so that both builds accept the
  # same schemas; a new amalgamation from scripts/setup reconfigures.
  file(STRINGS "${_win}/sqlite/options.txt" _sqlite_defs)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${_win}/sqlite/options.txt" "${_win}/sqlite/version")
  add_library(vxl_sqlite3 STATIC "${_win}/sqlite/sqlite3.c")
  # Only the header is exposed: the folder also holds a file named "version",
  # which would shadow the standard header <version>.
  configure_file("${_win}/sqlite/sqlite3.h" "${PROJECT_BINARY_DIR}/sqlite-include/sqlite3.h" COPYONLY)
  target_include_directories(vxl_sqlite3 SYSTEM PUBLIC "${PROJECT_BINARY_DIR}/sqlite-include")
  target_compile_definitions(vxl_sqlite3 PRIVATE ${_sqlite_defs})
  target_compile_options(vxl_sqlite3 PRIVATE -w -O2)
  add_library(vxl::sqlite3 ALIAS vxl_sqlite3)

  add_library(vxl_headers INTERFACE)
  target_include_directories(vxl_headers SYSTEM INTERFACE "${_win}/include")
  target_compile_definitions(vxl_headers INTERFACE FMT_HEADER_ONLY)
  add_library(vxl::fmt ALIAS vxl_headers)

  add_library(vxl_platform_libs INTERFACE)
  target_link_libraries(vxl_platform_libs INTERFACE bcrypt advapi32 userenv shell32 ole32 user32)
  add_library(vxl::platform_libs ALIAS vxl_platform_libs)

  # Static runtime: the program needs no MinGW DLL beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)

  if(VXL_BUILD_TESTS)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory("${_win}/googletest" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
    add_library(vxl::gtest ALIAS gtest)
    add_library(vxl::gmock ALIAS gmock)
  endif()
else()
  find_package(SQLite3 REQUIRED)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  find_package(ICU REQUIRED COMPONENTS uc)
  find_package(fmt REQUIRED)

  add_library(vxl::sqlite3 ALIAS SQLite::SQLite3)
  add_library(vxl_fmt INTERFACE)
  target_link_libraries(vxl_fmt INTERFACE fmt::fmt)
  add_library(vxl::fmt ALIAS vxl_fmt)

  add_library(vxl_platform_libs INTERFACE)
  target_link_libraries(vxl_platform_libs INTERFACE OpenSSL::Crypto ICU::uc)
  add_library(vxl::platform_libs ALIAS vxl_platform_libs)

  if(VXL_BUILD_TESTS)
    find_package(GTest REQUIRED)
    add_library(vxl::gtest ALIAS GTest::gtest)
    add_library(vxl::gmock ALIAS GTest::gmock)
  endif()
endif()
