# Third-party libraries, all from Debian's packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)
add_library(orv_freeimage INTERFACE)
target_include_directories(orv_freeimage SYSTEM INTERFACE ${FREEIMAGE_INCLUDE_DIR})
target_link_libraries(orv_freeimage INTERFACE ${FREEIMAGE_LIBRARY})

pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
# The image libraries: FreeImage (some twenty libraries with the codecs it
# stands on) and libtiff. The effect module and orvane-host call them
# through stubs (orv_defer_libraries), so that a render that reads and
# writes no image file through them never maps them: the stand-in host
# deflates its PNG files itself.
set(ORV_IMAGE_LIBRARIES ${FREEIMAGE_LIBRARY} ${LIBTIFF_LINK_LIBRARIES})

find_package(Boost 1.74 REQUIRED COMPONENTS filesystem)
# The stand-in host deflates its PNG files itself, band by band.
find_package(ZLIB REQUIRED)

pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)

pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
# The window binding reads the keyboard and the pointer of the X display.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
# The user interface's libraries: GTK with what it stands on, and Xlib. The
# effect module and orvane-host call them through stubs
# (orv_defer_libraries), so that a process that opens no window never maps
# them. GLib and zlib are not among them: the known folders and the PNG
# writer use those in every command.
set(ORV_UI_LIBRARIES ${GTK3_LINK_LIBRARIES} ${X11_LINK_LIBRARIES})
list(FILTER ORV_UI_LIBRARIES EXCLUDE REGEX "/lib(glib-2\\.0|z)\\.so$")
list(REMOVE_DUPLICATES ORV_UI_LIBRARIES)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
find_library(GLU_LIBRARY GLU REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

if(ORV_TESTS)
  find_package(GTest REQUIRED)
  # Window tests press keys and buttons through the X server.
  pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
  include(GoogleTest)
endif()
if(ORV_BENCH)
  find_package(benchmark REQUIRED)
endif()
